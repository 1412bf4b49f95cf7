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
