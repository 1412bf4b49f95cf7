// The main window: owner of all state of a test run, and the one place where the
// estimator, the read-outs, the graph, the sounds and the preferences meet.
#pragma once

#include "engine/citables.h"
#include "engine/estimator.h"
#include "prefs/window2.h"
#include "run/keysdown.h"
#include "run/keygate.h"

#include <QDateTime>
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class Sound;
class Canvas;
template <class T> class SingleInstance;

class Window1 : public QMainWindow, public PrefsTarget {
    Q_OBJECT

  public:
    // The single main window, built and opened on the first call.
    static Window1* instance();
    ~Window1() override;

    // --- run state ---------------------------------------------------------
    double mysetting = 0.0;   // estimate after the latest answer
    double lastsetting = 0.0; // output at which the latest answer was given
    int successkey = 0;
    int failkey = 0;
    bool successall = false;
    bool failall = false;
    QString mydate;
    QString mytime;
    QString myoutput;
    double myspread = 0.0;
    double presentstim = 0.0;
    double laststim = 0.0;
    double teststim = 0.0;
    double pass1 = 0.0;
    double pass2 = 0.0;
    bool mybeep1 = false;
    bool mybeep2 = false;
    bool mybeep3 = false;
    // Per-answer arrays, answers 1..51 (index 0 unused).
    std::array<double, 52> estimate{};
    std::array<double, 52> uciarray{};
    std::array<double, 52> lciarray{};

    // The response list and the estimator over it; the CI bound tables.
    Estimator est;
    CiTables ci;

    // --- controls, in the order they are made --------------------------------
    QGroupBox* GroupBox2 = nullptr;
    QLabel* StaticText3 = nullptr;
    QLabel* StaticText23 = nullptr;
    QLabel* StaticText24 = nullptr;
    QComboBox* PopupMenu3 = nullptr;
    QLabel* StaticText9 = nullptr;
    QLabel* StaticText8 = nullptr;
    QLabel* StaticText7 = nullptr;
    QComboBox* PopupMenu1 = nullptr;
    QComboBox* PopupMenu2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* PushButton3 = nullptr;
    QSlider* Slider1 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton6 = nullptr;
    QSlider* Slider2 = nullptr;
    QSlider* Slider3 = nullptr;
    QLabel* StaticText10 = nullptr;
    QLabel* StaticText11 = nullptr;
    QLabel* StaticText12 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QLabel* StaticText20 = nullptr;
    QPushButton* PushButton1 = nullptr;
    Canvas* Canvas1 = nullptr;
    QPlainTextEdit* EditField2 = nullptr;
    QLabel* StaticText4 = nullptr;
    QLabel* StaticText5 = nullptr;
    QLabel* StaticText6 = nullptr;
    QPushButton* PushButton2 = nullptr;
    QLineEdit* EditField5 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;
    QLineEdit* EditField8 = nullptr;
    QLineEdit* EditField9 = nullptr;
    QLineEdit* EditField10 = nullptr;
    QLabel* StaticText1 = nullptr;
    QLabel* StaticText2 = nullptr;
    QTimer* Timer5 = nullptr;

    // --- handlers ------------------------------------------------------------
    void PopupMenu3_Open();
    void PopupMenu3_Change();
    void PopupMenu1_Open();
    void PopupMenu1_Change();
    void PopupMenu2_Open();
    void PopupMenu2_Change();
    void PushButton3_Action(); // Reset
    void PushButton4_Action(); // Print/Save
    void PushButton6_Action(); // Prefs
    void PushButton1_Action(); // START
    void Canvas1_Paint(QPainter& g);
    void PushButton2_Action(); // Quit
    void Timer1_Action();
    void Timer2_Action();
    void Timer3_Action();
    void Timer5_Action();
    bool Event_KeyDown(const QString& key);
    void Event_Open();

    // --- methods ---------------------------------------------------------------
    void loadprefs();
    // Puts the values of a preferences file into the window.
    void applyPrefs(const PrefsValues& values);

    // What the preferences window's OK writes.
    void setSuccessKey(std::int32_t code) override { successkey = code; }
    void setFailKey(std::int32_t code) override { failkey = code; }
    void setSuccessAll(bool on) override { successall = on; }
    void setFailAll(bool on) override { failall = on; }
    double fixlog(double x) { return est.fixlog(x); }
    double CummGauss(double x, double mu, double s) { return est.CummGauss(x, mu, s); }
    double final(double t) { return est.final(t); }
    double BrentMethod(double ax, double bx, double cx, double tol, double& xmin) {
        return est.BrentMethod(ax, bx, cx, tol, xmin);
    }
    double finalThreshold(double relsigma) { return est.finalThreshold(relsigma); }
    void insertstimulus(double stim, int resp) { est.insertstimulus(stim, resp); }
    void startBestPest(double lo, double hi) { est.startBestPest(lo, hi); }
    void updategraph(int n);

    // The exact text of the history field (CR line ends); the field shows it.
    QString historyText() const { return historyText_; }
    // The picture the graph area shows.
    const QImage& picture() const { return p; }
    int answerCount() const { return stepnum; }
    int spokenNumber() const { return clippedThresh; }
    Sound* digitSound(int d) const { return d >= 0 && d < 12 ? sss[static_cast<std::size_t>(d)] : nullptr; }

  protected:
    void updatescreen(double estimateValue, int response, double lower, double upper);
    void updateguides();
    void resetvariables();
    void delay(double ticks);

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    int stepnum = 0;
    QImage p;
    std::array<Sound*, 12> sss{};
    int clippedThresh = 0;

  private:
    friend class SingleInstance<Window1>;
    friend struct Window1TestProbe;
    Window1();
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();
    void answerCycle(int r);
    void speakStage(int k);
    QImage startPicture() const;
    void setHistoryText(const QString& text);
    bool methodOn(int method) const;
    void beginBusy(std::uint64_t startedBy = 0);
    void endBusy();
    std::array<bool, 4> selectedMethods() const;

    QString historyText_;
    // Called once per pass by the estimator's, the graph's and the wait's loops.
    std::function<void()> yield_;
    // The clock that START stamps the run's date and time from.
    std::function<QDateTime()> clock_;
    bool busy_ = false;      // START, or an answer cycle or its wait, is running
    bool answering_ = false; // an answer is worked out, up to its new spoken number
    // Keys held back while busy may arrive at any later event: they are judged by
    // when they were pressed, against the program's steady clock in milliseconds.
    KeyGate keyGate_;
    // Which keys are down: a held key is one answer, however its repeats arrive.
    KeysDown keysDown_;
    std::function<std::int64_t()> inputClock_;
    // The time of press of the key being handled, while Event_KeyDown runs for it.
    std::uint64_t pressInHand_ = 0;
};
