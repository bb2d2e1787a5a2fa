/*
 * Keeps a drawing in an off-screen image and copies it to the widget on each paint. Code that
 * touches the image calls FitImage first, so a resize takes effect at the next use. Cls and
 * DrawLine then call update to schedule the repaint.
 */
#include "platform/progress_strip.h"
#include "platform/vb_color.h"
#include <QPainter>
#include <algorithm>

ProgressStrip::ProgressStrip(QWidget* parent) : QFrame(parent), backColor_(kButtonFace) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
}

void ProgressStrip::SetBackColor(uint32_t color) {
    backColor_ = color;
    Cls();
}

const QImage& ProgressStrip::Image() const {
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
    if (x1 == x2) {
        // Vertical lines, the painter's every stroke, are set pixel by pixel: far cheaper than a
        // painter per line.
        if (x1 < 0 || x1 >= image_.width()) return;
        const QRgb rgb = VbColor(foreColor_).rgb();
        const int top = std::max(0, std::min(y1, y2));
        // A line wholly above or below the image leaves top greater than bottom, so nothing is
        // written.
        const int bottom = std::min(image_.height() - 1, std::max(y1, y2));
        for (int y = top; y <= bottom; ++y) reinterpret_cast<QRgb*>(image_.scanLine(y))[x1] = rgb;
    } else {
        QPainter p(&image_);
        p.setPen(QPen(VbColor(foreColor_), 0));
        p.drawLine(x1, y1, x2, y2);
    }
    update();
}

void ProgressStrip::paintEvent(QPaintEvent* event) {
    FitImage();
    {
        // The inner block ends this painter before QFrame paints on the same widget.
        QPainter p(this);
        p.drawImage(contentsRect().topLeft(), image_);
    }
    QFrame::paintEvent(event);
}

void ProgressStrip::FitImage() const {
    // A widget smaller than its frame can give a negative size, which becomes zero here.
    const QSize size = contentsRect().size().expandedTo(QSize(0, 0));
    if (size == image_.size()) return;
    QImage fitted(size, QImage::Format_RGB32);
    // Area gained by growing shows the back colour; what a shrink cuts off is lost.
    fitted.fill(VbColor(backColor_));
    if (!image_.isNull() && !fitted.isNull()) {
        QPainter p(&fitted);
        p.drawImage(0, 0, image_);
    }
    image_ = fitted;
}
