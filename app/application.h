// The application object and the start-up routine.
#pragma once

#include "menubar.h"

#include <QApplication>
#include <QPointer>
#include <functional>

class App : public QApplication {
    Q_OBJECT

  public:
    App(int& argc, char** argv);
    // Where there is no application-wide menu bar, each window installs this one.
    MenuBar1* menuBar() const { return menuBar_; }
    void setMenuBar(MenuBar1* bar) { menuBar_ = bar; }

  private:
    QPointer<MenuBar1> menuBar_;
};

// Start-up, in order: file types, the application's menu bar, no menu handlers of
// its own, then the default view (the main window), which makeDefaultView builds.
int _Startup(App& app, const std::function<void()>& makeDefaultView);

// The exit clean-up, after the event loop has ended: releases the cached sounds and
// the menu bar (the file types and the picture live on until the process ends).
void exitCleanup();

// Without a window system the toolkit aborts with a core dump. The program says so
// plainly instead and ends with exit code 1, whether no display is named at all or the
// one named cannot be reached.
//
// True when the environment names a display or a platform to open the window on.
bool displayIsNamed();
// Prints the plain message, "pest: no display to open the window on (<reason>).", to stderr.
void reportNoDisplay(const QString& reason);

// Held from before the application object is made until release(): if the toolkit
// finds no platform to run on, reports that there is no display and ends the process
// with exit code 1. The toolkit's own messages of that time are held back and passed
// on at release(), so a failed start shows the plain message alone.
class PlatformStartGuard {
  public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
    void release();
};
