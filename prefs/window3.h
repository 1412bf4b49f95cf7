// The key-capture dialog: waits for one key press and hands its code to the open
// preferences window.
#pragma once

#include <QDialog>

class QLabel;
template <class T> class SingleInstance;

class Window3 : public QDialog {
    Q_OBJECT

  public:
    // The open key-capture dialog, else a new one.
    static Window3* instance();

    QLabel* StaticText1 = nullptr;

    // Takes the code of the key text's first character, case as typed, into the open
    // preferences window's selectedkey and closes the dialog (result Accepted). The
    // arrow keys (28 to 31) and a key without text are refused: the dialog stays open.
    // Returns false, the key not handled, in every case.
    bool Event_KeyDown(const QString& key);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class SingleInstance<Window3>;
    Window3();
    void Layout();
    void CreateControls();
    void _CreateControls0();
};
