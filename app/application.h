// The application object and the start-up routine.
#pragma once

#include <QApplication>
#include <functional>

class MenuBar1;

class App : public QApplication {
    Q_OBJECT

public:
    App(int& argc, char** argv);
    // Where there is no application-wide menu bar, each window installs this one.
    MenuBar1* menuBar() const { return menuBar_; }
    void setMenuBar(MenuBar1* bar) { menuBar_ = bar; }

private:
    MenuBar1* menuBar_ = nullptr;
};

// Start-up, in order: file types, the application's menu bar, no menu handlers of
// its own, then the default view (the main window), which makeDefaultView builds.
int _Startup(App& app, const std::function<void()>& makeDefaultView);
