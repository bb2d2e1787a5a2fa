#include "platform/progress_strip.h"
#include "platform/vb_color.h"
#include <QPainter>

ProgressStrip::ProgressStrip(QWidget* parent) : QFrame(parent), backColor_(kButtonFace) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

void ProgressStrip::SetBackColor(uint32_t color) {
    backColor_ = color;
    Cls();
}

const QPixmap& ProgressStrip::Image() const {
    FitImage();
    return image_;
}

void ProgressStrip::Cls() {
    FitImage();
    image_.fill(VbColor(backColor_));
    update();
}

void ProgressStrip::DrawLine(int x1, int y1, int x2, int y2) {
    FitImage();
    if (image_.isNull()) return;
    QPainter p(&image_);
    p.setPen(QPen(VbColor(foreColor_), 0));
    p.drawLine(x1, y1, x2, y2);
    update();
}

void ProgressStrip::paintEvent(QPaintEvent* event) {
    FitImage();
    {
        QPainter p(this);
        p.drawPixmap(contentsRect().topLeft(), image_);
    }
    QFrame::paintEvent(event);
}

void ProgressStrip::FitImage() const {
    const QSize size = contentsRect().size().expandedTo(QSize(0, 0));
    if (size == image_.size()) return;
    QPixmap fitted(size);
    fitted.fill(VbColor(backColor_));
    if (!image_.isNull() && !fitted.isNull()) {
        QPainter p(&fitted);
        p.drawPixmap(0, 0, image_);
    }
    image_ = fitted;
}
