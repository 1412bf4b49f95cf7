// One shared instance per window class: while a window of the class is open every
// caller gets that window; once it has been closed the next request builds a new one.
#pragma once

#include <QPointer>
#include <QWidget>

template <class T> class SingleInstance {
  public:
    static T* instance() {
        QPointer<T>& p = slot();
        if (p && isClosed(p)) {
            // Nothing else holds a closed window: let it go once the handler that
            // closed it has returned (safe also when it deletes itself on close).
            p->deleteLater();
            p = nullptr;
        }
        if (!p)
            p = new T();
        return p;
    }
    // The open instance, or nullptr; never builds one.
    static T* existing() {
        QPointer<T>& p = slot();
        return (p && !isClosed(p)) ? p.data() : nullptr;
    }

  private:
    static QPointer<T>& slot() {
        static QPointer<T> p;
        return p;
    }
    // A window that has been shown and then hidden again has been closed.
    static bool isClosed(const QWidget* w) {
        return w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->isHidden();
    }
};
