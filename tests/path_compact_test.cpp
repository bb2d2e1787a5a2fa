/*
 * Checks PathCompactPathA, which shortens a path to a pixel width by replacing its middle with
 * dots. Widths are measured with the same font metrics that the call gets, so the limits hold
 * whatever font is installed. A path that fits stays whole, a longer one loses the end of its
 * folders first, and a file name that cannot fit is cut itself.
 */
#include "platform/window_font.h"
#include "platform/path_compact.h"
#include "ui/main/rep_form.h"
#include <gtest/gtest.h>

namespace {

class PathCompact : public ::testing::Test {
protected:
    QFontMetrics fm{WindowFont(QStringLiteral("MS Sans Serif"), 8.25)};
    int Width(const QString& s) const { return fm.horizontalAdvance(s); }
};

TEST_F(PathCompact, APathThatFitsStaysWhole) {
    const QString path = QStringLiteral("/home/user/notes.txt");
    EXPECT_EQ(PathCompactPathA(fm, path, Width(path)), path);
    EXPECT_EQ(PathCompactPathA(fm, path, Width(path) + 100), path);
    EXPECT_EQ(RepForm::CompactPathToWidth(path, fm, Width(path)), path);
}

TEST_F(PathCompact, TheMiddleGivesWayAndTheFileNameStays) {
    const QString path =
        QStringLiteral(" Results 1-100: /home/user/projects/scrivelmoor/some/deep/folder/report-2024.html");
    // From one pixel too few down to the width of the dots and file name alone, where no head
    // fits.
    for (int width : {Width(path) - 1, 300, 200, Width(QStringLiteral(".../report-2024.html"))}) {
        SCOPED_TRACE(width);
        const QString s = PathCompactPathA(fm, path, width);
        EXPECT_LE(Width(s), width);
        EXPECT_TRUE(s.endsWith(QStringLiteral(".../report-2024.html"))) << s.toStdString();
        const QString head = s.left(s.size() - QStringLiteral(".../report-2024.html").size());
        EXPECT_TRUE(path.startsWith(head));
        // As much of the start as fits: one more character would not.
        if (head.size() < path.lastIndexOf('/')) {
            EXPECT_GT(Width(path.left(head.size() + 1) + QStringLiteral(".../report-2024.html")), width);
        }
    }
}

TEST_F(PathCompact, AFileNameTooLongKeepsItsStart) {
    const QString path = QStringLiteral("/tmp/an-extremely-long-file-name-that-cannot-fit.txt");
    const int width = Width(QStringLiteral("an-extremely"));
    const QString s = PathCompactPathA(fm, path, width);
    EXPECT_LE(Width(s), width);
    EXPECT_TRUE(s.endsWith(QStringLiteral("...")));
    // chopped(3) takes off the dots; the rest must be a start of the file name, with the folder
    // gone.
    EXPECT_TRUE(QStringLiteral("an-extremely-long").startsWith(s.chopped(3))) << s.toStdString();
    // Nothing fits at all: the result is as wide as allowed, no wider.
    EXPECT_LE(Width(PathCompactPathA(fm, path, 2)), 2);
    // A negative width gives an empty string.
    EXPECT_TRUE(PathCompactPathA(fm, path, -5).isEmpty());
}

}  // namespace
