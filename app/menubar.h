// The tool's one menu bar: File ("Quit") and Edit (the standard editing items).
#pragma once

#include <QMenuBar>

class QAction;

class MenuBar1 : public QMenuBar {
    Q_OBJECT

  public:
    // The single instance, made with both menus on the first call.
    static MenuBar1* instance();
    // The instance if there is one; never builds it.
    static MenuBar1* existing();

    QMenu* FileMenu = nullptr;
    QAction* FileQuit = nullptr;
    QMenu* EditMenu = nullptr;
    QAction* EditUndo = nullptr;
    QAction* UntitledMenu0 = nullptr;
    QAction* EditCut = nullptr;
    QAction* EditCopy = nullptr;
    QAction* EditPaste = nullptr;
    QAction* EditClear = nullptr;

  private:
    MenuBar1();
    void Constructor();
    void Untitled1();
    void Untitled2();
};
