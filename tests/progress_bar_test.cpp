#include "platform/progress_bar.h"
#include "platform/progress_strip.h"
#include "platform/vb_color.h"
#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kBack = 0xC0C0C0;
constexpr uint32_t kSearching = 0xFF0000;  // blue
constexpr uint32_t kReplacing = 0xFF;      // red

// A strip of the main window's size: 9975 x 135 twips, 665 x 9 pixels with its border.
class DrawProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLastPercent();
        strip.resize(665, 9);
        strip.SetBackColor(kBack);
    }
    QImage Image() const { return strip.Image(); }
    // The last column (from the left) that is not the back colour, or -1.
    int LastPainted() const {
        const QImage img = Image();
        int last = -1;
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, 0) != VbColor(kBack).rgb()) last = x;
        return last;
    }
    bool ColumnIsBack(int x) const {
        const QImage img = Image();
        for (int y = 0; y < img.height(); ++y)
            if (img.pixel(x, y) != VbColor(kBack).rgb()) return false;
        return true;
    }
    ProgressStrip strip;
};

TEST_F(DrawProgressTest, PaintsColumnsUpToTheShareDone) {
    struct Case {
        int32_t percent;
        int lastColumn;  // -1: none
    };
    // Columns 0 to round(6.65 x (percent - 1)); each case starts from a cleared strip.
    const Case cases[] = {{1, 0}, {2, 7}, {30, 193}, {50, 326}, {100, 658}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        ResetLastPercent();
        strip.Cls();
        EXPECT_TRUE(DrawProgress(&strip, c.percent, kBack, kSearching, 3));
        EXPECT_EQ(LastPainted(), c.lastColumn);
        EXPECT_EQ(LastPercent(), c.percent);
        // Every painted column is painted from top to bottom.
        const QImage img = Image();
        for (int y = 0; y < img.height(); ++y) EXPECT_EQ(img.pixel(c.lastColumn, y), img.pixel(c.lastColumn, 0));
    }
    // At 100 the last hundredth keeps the back colour.
    for (int x = 659; x < Image().width(); ++x) EXPECT_TRUE(ColumnIsBack(x)) << x;
}

TEST_F(DrawProgressTest, GradientRunsFromTheSwappedColourToTheForeColour) {
    struct Case {
        uint32_t fore;
        uint32_t firstColumn, rightEnd;
    };
    const Case cases[] = {{kSearching, 0x37FFC, 0xFF0000}, {kReplacing, 0xFC7F03, 0xFF}};
    for (const Case& c : cases) {
        ResetLastPercent();
        ASSERT_TRUE(DrawProgress(&strip, 100, kBack, c.fore, 3));
        const QImage img = Image();
        EXPECT_EQ(img.pixel(0, 2), VbColor(c.firstColumn).rgb());
        EXPECT_EQ(img.pixel(658, 2), VbColor(c.rightEnd).rgb());
    }
    // The first column has the same colour on any bar width.
    for (int width : {104, 300, 1200}) {
        ProgressStrip other;
        other.resize(width, 9);
        ResetLastPercent();
        ASSERT_TRUE(DrawProgress(&other, 100, kBack, kSearching, 3));
        EXPECT_EQ(other.Image().pixel(0, 0), VbColor(0x37FFC).rgb()) << width;
    }
}

TEST_F(DrawProgressTest, RepeatsLowerPercentagesAndZero) {
    // A repeated positive percentage paints nothing, even after the strip was wiped.
    ASSERT_TRUE(DrawProgress(&strip, 40, kBack, kSearching, 3));
    const QImage at40 = Image();
    EXPECT_FALSE(DrawProgress(&strip, 40, kBack, kReplacing, 3));
    EXPECT_EQ(Image(), at40);
    strip.SetBackColor(kBack);  // the run's wipe at its end: same colour, still wiped
    EXPECT_EQ(LastPainted(), -1);
    EXPECT_FALSE(DrawProgress(&strip, 40, kBack, kSearching, 3));
    EXPECT_EQ(LastPainted(), -1);

    // A lower percentage clears first.
    ASSERT_TRUE(DrawProgress(&strip, 60, kBack, kSearching, 3));
    EXPECT_EQ(LastPainted(), 392);
    ASSERT_TRUE(DrawProgress(&strip, 30, kBack, kSearching, 3));
    EXPECT_EQ(LastPainted(), 193);
    EXPECT_EQ(LastPercent(), 30);

    // Zero paints no column and is never skipped.
    EXPECT_TRUE(DrawProgress(&strip, 0, kBack, kSearching, 3));
    EXPECT_EQ(LastPainted(), -1);
    EXPECT_TRUE(DrawProgress(&strip, 0, kBack, kSearching, 3));
    EXPECT_EQ(LastPercent(), 0);
}

TEST_F(DrawProgressTest, FailuresKeepTheLastPercentage) {
    ASSERT_TRUE(DrawProgress(&strip, 20, kBack, kSearching, 3));
    EXPECT_FALSE(DrawProgress(nullptr, 50, kBack, kSearching, 3));
    EXPECT_EQ(LastPercent(), 20);
    ProgressStrip empty;  // no width: the pixels per percent are 0
    empty.resize(0, 9);
    EXPECT_FALSE(DrawProgress(&empty, 50, kBack, kSearching, 3));
    EXPECT_EQ(LastPercent(), 20);
}

TEST_F(DrawProgressTest, BackColourCanBeTheButtonFace) {
    ASSERT_TRUE(DrawProgress(&strip, 50, kButtonFace, kSearching, 3));
    EXPECT_EQ(strip.BackColor(), kButtonFace);
    EXPECT_EQ(Image().pixel(Image().width() - 1, 0), VbColor(kButtonFace).rgb());
}

TEST(SplitRGB, SplitsBlueGreenRed) {
    struct Case {
        uint32_t color;
        int16_t r, g, b;
    };
    const Case cases[] = {{0xFF0000, 0, 0, 255},
                          {0xFF, 255, 0, 0},
                          {0x37FFC, 252, 127, 3},
                          {0x123456, 0x56, 0x34, 0x12},
                          {0x8000000F, 15, 0, 0}};
    for (const Case& c : cases) {
        int16_t r = -1, g = -1, b = -1;
        EXPECT_TRUE(SplitRGB(c.color, r, g, b));
        EXPECT_EQ(r, c.r) << std::hex << c.color;
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
    }
}

TEST(ProgressStrip, KeepsItsDrawingWhenResized) {
    ProgressStrip strip;
    strip.resize(104, 9);
    strip.SetBackColor(0xFFFFFF);
    EXPECT_EQ(strip.Image().size(), QSize(100, 5));  // the inside of the 2-pixel border
    strip.SetForeColor(0xFF);
    strip.DrawLine(3, 0, 3, 9);
    strip.resize(204, 19);
    const QImage img = strip.Image();
    EXPECT_EQ(img.size(), QSize(200, 15));
    EXPECT_EQ(img.pixel(3, 4), QColor(255, 0, 0).rgb());
    EXPECT_EQ(img.pixel(3, 10), QColor(255, 255, 255).rgb());  // the new area has the back colour
    EXPECT_EQ(img.pixel(150, 2), QColor(255, 255, 255).rgb());
}

}  // namespace
