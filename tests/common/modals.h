// Answers the modal windows that a button opens (a file or print dialog, a message
// box), one step per window, from a timer that polls QApplication::activeModalWidget():
// the real dialogs run their own event loops, so a test can only answer them from
// inside those loops. A window of the wrong kind, or one more than expected, is closed
// and fails the test.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class Modals {
  public:
    using Step = std::function<void(QWidget*)>;
    explicit Modals(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    std::size_t answered() const { return next_; }

  private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || !w->isVisible())
            return;
        last_ = w;
        if (next_ >= steps_.size()) {
            const auto* box = qobject_cast<QMessageBox*>(w);
            ADD_FAILURE() << "unexpected modal window " << w->metaObject()->className() << ": "
                          << (box ? (box->text() + QLatin1Char(' ') + box->informativeText()).toStdString()
                                  : std::string());
            w->close();
            return;
        }
        steps_[next_++](w);
    }
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QPointer<QWidget> last_;
};

// A step that hands the window to `answer` when it is a T, and fails the test otherwise.
template <class T> Modals::Step expect(std::function<void(T*)> answer) {
    return [answer](QWidget* w) {
        if (auto* t = qobject_cast<T*>(w)) {
            answer(t);
        } else {
            ADD_FAILURE() << "expected " << T::staticMetaObject.className() << ", got "
                          << w->metaObject()->className();
            w->close();
        }
    };
}
