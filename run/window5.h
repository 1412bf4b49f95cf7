// The first-guess dialog: asks for the operator's best guess of the threshold and
// turns it into the seed bounds of a run.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Window5 : public QDialog {
    Q_OBJECT

  public:
    static Window5* instance();

    QLineEdit* EditField1 = nullptr;
    QPushButton* PushButton1 = nullptr; // "Enter"
    QPushButton* PushButton2 = nullptr; // "Cancel"
    QLabel* StaticText1 = nullptr;

    void PushButton1_Action();
    void PushButton2_Action();

    Window5();

  protected:
    // Only "Enter" and "Cancel" close the dialog: Escape and the window manager do not.
    void reject() override {}
    void closeEvent(QCloseEvent* e) override;

  private:
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void finish();
    bool closing_ = false;
};

// The seed bounds that a guess gives, by the rule of each method that is on
// (method 3 first, then method 4, so that method 4 wins when both are on).
struct SeedBounds {
    double pass1;
    double pass2;
};
SeedBounds seedBoundsFromGuess(double guess, bool method3, bool method4, SeedBounds current);
