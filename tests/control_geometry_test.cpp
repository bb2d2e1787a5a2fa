/*
 * Places and measures widgets in twips, at 15 to the pixel. The tests cover positions counted from
 * inside a container's border, rounding to whole pixels and the refusal of negative sizes.
 */
#include "platform/control_geometry.h"
#include <QFrame>
#include <QGroupBox>
#include <gtest/gtest.h>

namespace {

TEST(ControlGeometry, TwipsAreMeasuredFromTheInsideOfTheContainer) {
    struct Case {
        QWidget* container;
        int inset;  // pixels of border
    };
    QWidget plain;
    QFrame bordered;
    bordered.setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    QGroupBox frame;  // a frame whose children stand from its outer corner
    const Case cases[] = {{&plain, 0}, {&bordered, 2}, {&frame, 0}};
    for (const Case& c : cases) {
        auto* child = new QWidget(c.container);
        SetTwipsGeometry(child, 60, 180, 1095, 255);
        // 60, 180, 1095 and 255 twips are 4, 12, 73 and 17 pixels. The border shifts the position
        // and not the size, so in the bordered frame the child stands at 6, 14.
        EXPECT_EQ(child->geometry(), QRect(4 + c.inset, 12 + c.inset, 73, 17));
        EXPECT_EQ(TwipsLeft(child), 60);
        EXPECT_EQ(TwipsTop(child), 180);
        EXPECT_EQ(TwipsWidth(child), 1095);
        EXPECT_EQ(TwipsHeight(child), 255);
        SetTwipsLeft(child, 0);
        SetTwipsTop(child, -150);
        EXPECT_EQ(child->pos(), QPoint(c.inset, c.inset - 10));
        EXPECT_EQ(TwipsTop(child), -150);
    }
}

TEST(ControlGeometry, TwipsBecomeWholePixelsHalvesToEven) {
    struct Case {
        double twips;
        int px;
    };
    // 337.5 twips are 22.5 pixels and go down to 22; 352.5 are 23.5 and go up to 24.
    const Case cases[] = {{4600, 307}, {2000, 133}, {337.5, 22}, {352.5, 24}, {7, 0}, {8, 1}, {0, 0}};
    QWidget w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twips);
        ASSERT_TRUE(SetTwipsHeight(&w, c.twips));
        EXPECT_EQ(w.height(), c.px);
        SetTwipsTop(&w, c.twips);
        EXPECT_EQ(w.y(), c.px);
        // Reading back gives the rounded pixels, not the twips that were set: 4600 becomes 307
        // pixels and reads as 4605.
        EXPECT_EQ(TwipsTop(&w), c.px * 15.0);
    }
}

TEST(ControlGeometry, ANegativeSizeIsRefused) {
    QWidget w;
    w.resize(30, 40);
    EXPECT_FALSE(SetTwipsWidth(&w, -15));
    // Half a twip below zero would round to 0 pixels, so the sign has to be tested before
    // rounding.
    EXPECT_FALSE(SetTwipsHeight(&w, -0.5));
    EXPECT_FALSE(SetTwipsHeight(&w, std::nan("")));
    EXPECT_EQ(w.size(), QSize(30, 40));
    EXPECT_TRUE(SetTwipsWidth(&w, 0));
    EXPECT_EQ(w.width(), 0);
}

}  // namespace
