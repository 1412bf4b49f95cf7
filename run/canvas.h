// A drawing area: its backdrop picture first, then whatever its paint handler draws.
#pragma once

#include <QWidget>
#include <functional>

class QImage;

class Canvas : public QWidget {
    Q_OBJECT

  public:
    using PaintHandler = std::function<void(QPainter&)>;
    Canvas(QWidget* parent, PaintHandler onPaint);
    void setBackdrop(const QImage* backdrop) { backdrop_ = backdrop; }

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    PaintHandler onPaint_;
    const QImage* backdrop_ = nullptr;
};
