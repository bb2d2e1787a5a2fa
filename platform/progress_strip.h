#pragma once
#include <QFrame>
#include <QImage>
#include <cstdint>

// A bordered picture box for persistent drawing: what is drawn goes into an image the size of the
// inside area, which survives repainting and keeps its content when the box is resized.
// Coordinates are pixels from the inside top-left corner.
class ProgressStrip : public QFrame {
    Q_OBJECT
public:
    explicit ProgressStrip(QWidget* parent = nullptr);

    // Colours are window colour values (blue-green-red, or &H8000000F for the button face).
    uint32_t BackColor() const { return backColor_; }
    // Setting the back colour wipes the drawing, also when the colour stays the same.
    void SetBackColor(uint32_t color);
    uint32_t ForeColor() const { return foreColor_; }
    void SetForeColor(uint32_t color) { foreColor_ = color; }

    // Fills the drawing with the back colour.
    void Cls();
    // A straight line in the fore colour, both end points included.
    void DrawLine(int x1, int y1, int x2, int y2);

    // The drawing, the size of the inside area.
    const QImage& Image() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Brings the drawing to the inside area's size, keeping what it holds.
    void FitImage() const;

    uint32_t backColor_;
    uint32_t foreColor_ = 0;
    mutable QImage image_;
};
