#pragma once
#include <QObject>
#include <QPoint>
#include <QString>

class QTreeWidgetItem;
class RepForm;

// Item data role of a result row's first column that holds the row's tag: the combined preview's
// caret just after the file's block.
inline constexpr int kResultTagRole = Qt::UserRole;

// Column indexes of the result list (0-based, as the widget counts them).
namespace ResultColumn {
constexpr int FileName = 0;
constexpr int Path = 1;
constexpr int Matches = 2;
constexpr int FileSize = 3;
constexpr int Modified = 4;
}  // namespace ResultColumn

// The behaviour of the main window's result list: marking rows and what marking does to
// "In Marked Files Only", keys and clicks, the context menu, sorting by a column and the show-all
// switch. Owned by the main window; the menu's commands live in PopUpForm.
class ResultList : public QObject {
    Q_OBJECT
public:
    explicit ResultList(RepForm& form);

    // The row the commands work on: the focused row when it is selected, else the first selected
    // row; null when no row is selected.
    QTreeWidgetItem* CurrentRow() const;
    // The row's folder followed by its file name.
    static QString FullPath(const QTreeWidgetItem* row);
    static bool IsMarked(const QTreeWidgetItem* row);
    // Walks the rows from the first and stops at the first marked one.
    bool AnyRowMarked() const;

    // "In Marked Files Only" after marks were set: enabled, then ticked.
    void MarkedChkAfterMarking();
    // After marks were taken away: with no row left marked, disabled, then unticked; otherwise
    // enabled when `enableWhenMarksLeft`, else left as it is. The tick is never set here.
    void MarkedChkAfterUnmarking(bool enableWhenMarksLeft);

    // Opens the current row's file with its associated program.
    void ShowExecfile();
    // Sets PageFirstHit to 1 and PageLastHit to LinePrev and draws the current row's preview.
    void ShowFirstPage();

    // Handlers. MarkedChk_Click runs whenever the box's tick or its enabled state changes.
    void MarkedChk_Click();
    void mShowAll_Click();
    void ListView1_ItemCheck(QTreeWidgetItem* item);
    void ListView1_KeyUp(int KeyCode, Qt::KeyboardModifiers Shift);
    void ListView1_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, const QPoint& GlobalPos);
    void ListView1_DblClick();
    // `column` is the header's 0-based index.
    void ListView1_ColumnClick(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PrepareAndShowMenu(QTreeWidgetItem* row, const QPoint& globalPos);
    // Brings the row's blocks of the combined preview into view, the caret at their start.
    void ShowCombinedBlock(const QTreeWidgetItem* row);

    RepForm& form_;
};
