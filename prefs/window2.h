// The preferences window: volumes, response keys, all-keys boxes and default method,
// edited as a private copy that only OK hands on (to the main window and to PREFS).
#pragma once

#include "prefs/prefsfile.h"

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
template <class T> class SingleInstance;

// What OK writes into the main window. The main window implements it and registers
// itself once with Window2::setPrefsTarget.
class PrefsTarget {
  public:
    virtual ~PrefsTarget();
    virtual void setSuccessKey(std::int32_t code) = 0;
    virtual void setFailKey(std::int32_t code) = 0;
    virtual void setSuccessAll(bool on) = 0;
    virtual void setFailAll(bool on) = 0;
};

class Window2 : public QDialog {
    Q_OBJECT

  public:
    // The open preferences window, else a new one whose opening has read PREFS
    // (and written it first when it was missing).
    static Window2* instance();
    // The open preferences window, or nullptr; never builds one.
    static Window2* existing();

    // The main window that OK writes into; nullptr (the start value) writes nowhere.
    // The target must unregister before it is destroyed.
    static void setPrefsTarget(PrefsTarget* target);
    static PrefsTarget* prefsTarget();

    // Key codes: the key last captured, and the two keys being edited.
    std::int32_t selectedkey = 0;
    std::int32_t tempfailkey = 0;
    std::int32_t tempsuccesskey = 0;

    // The controls, in the order they are created. Group boxes only frame the
    // controls drawn over them; every control is a direct child of the window.
    QPushButton* PushButton1 = nullptr;
    QSlider* Slider1 = nullptr;
    QLabel* StaticText4 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* StaticText5 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLabel* StaticText6 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton5 = nullptr;
    QSlider* Slider2 = nullptr;
    QLabel* StaticText7 = nullptr;
    QSlider* Slider3 = nullptr;
    QLabel* StaticText8 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;

    void PushButton1_Action(); // Reset Defaults
    void PushButton2_Action(); // select the success key
    void CheckBox1_Action();
    void PushButton3_Action(); // select the failure key
    void CheckBox2_Action();
    void PushButton4_Action(); // OK
    void PushButton5_Action(); // Cancel
    void Event_Open();

    // Reads PREFS into the controls; a missing file is first written from them.
    void loadprefsfromfile();
    // Writes PREFS from the controls and the two keys being edited.
    PrefsWriteResult saveprefs();

    // Ticks or unticks a box as the code does, running its action like a click.
    void setCheckBox1(bool ticked);
    void setCheckBox2(bool ticked);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class SingleInstance<Window2>;
    Window2();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    PrefsValues shownValues() const;
};

// What the main window's loadprefs applies. Reads PREFS; when it is missing, shows
// the preferences window modally (its opening writes the file) and reads it once
// more, never again. Apply the values only when status is Ok. NotPrefs is a foreign
// file, left alone without a word. Missing or Unreadable at the end leave nothing to
// apply; the operator is told in a message box (parent `messageParent`) unless a
// failure has already been told since PREFS was last written or read.
// The method flags are the file's own: the preferences window sets its buttons from
// them in order, as exclusive buttons that a "0" may also switch off, so that of
// several flags on the last is selected and with none on no button is.
PrefsReadResult loadPrefsForMainWindow(QWidget* messageParent = nullptr);
