#pragma once
#include "engine/preview_layout.h"
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class ClickLabel;
class ImageList;
class ProgressStrip;
class QAction;
class QCheckBox;
class QComboBox;
class QFontMetrics;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeWidget;
class RichTextBox;
class MainWindowRunHost;
class ResultList;
class HitPreview;

// The main window: the inputs of a run, the run buttons, the result list, the preview and the
// status bar. Every control carries its own name as objectName.
class RepForm : public QMainWindow {
    Q_OBJECT
public:
    // The one instance, created and loaded on first use.
    static RepForm* Instance();
    // The instance if it is loaded, else null.
    static RepForm* Existing();

    void SetStartDirText(const QString& text);
    // The text of the status bar's one pane.
    void SetStatusText(const QString& text);
    QString StatusText() const;

    // Re-arranges the controls to the window's outer size and the splitter position.
    void ArrangeControls();
    // The same for a window of outer width W and height H, in twips.
    void ArrangeControlsFor(double W, double H);
    // Brings the controls of the find mode in line with "Use Regular Expressions".
    void UpdateFindMode();
    // Creates the result list's five columns and resets the sort directions.
    void SetUpResultColumns();
    // `Path` shortened to fit `Width` pixels in the given font.
    static QString CompactPathToWidth(const QString& Path, const QFontMetrics& Metrics, int32_t Width);

    // Redraws the single-file preview of the selected row at the current page.
    void ShowPreview();
    // Opens the current result row's file with its associated program.
    void ShowExecfile();
    // Ends a single-file drawing that is yielding: the box is about to show something else.
    void StopPreviewDrawing();
    // Draws the hits of Pattern in Content: a combined block appended during a run, or the
    // single-file page.
    // IgnoreCase: as the run matched; unset, the "Case Sensitive" box's present state.
    void RenderPreview(const QString& Content, const QString& Path, const QString& Pattern, bool Combined,
                       std::optional<bool> IgnoreCase = std::nullopt);
    // A combined block that the run has laid out ahead, for a file with Count hits.
    void RenderCombinedBlock(int64_t Count, const PreviewBlock& Block);
    // A run is in progress.
    bool RunBusy() const { return runBusy_; }
    // The window was closed during the run in progress, which stops it; it closes when the run
    // has ended.
    bool ClosingAfterRun() const { return closeAfterRun_; }

    // The splitter bar's pointer handlers; Y is the pointer's position in the bar, in twips.
    void DragLine_MouseDown();
    void DragLine_MouseMove(double Y);
    void DragLine_MouseUp();

    // File inputs
    QFrame* UpperFrame = nullptr;
    QLabel* ffiltLbl = nullptr;
    QComboBox* FilterCombo = nullptr;
    QLabel* StLocLbl = nullptr;
    QComboBox* StartDir = nullptr;
    QPushButton* FolderButton = nullptr;
    // Pattern inputs
    QFrame* MidFrame = nullptr;
    QLabel* Findcaption = nullptr;
    QComboBox* FindText = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* RepText = nullptr;
    QPushButton* ShowLibBtn = nullptr;
    QCheckBox* RegExpFind = nullptr;
    QCheckBox* CaseSensChk = nullptr;
    QCheckBox* WholeWordsChk = nullptr;
    QLabel* BatchLbl = nullptr;
    QPushButton* BatchCancelBtn = nullptr;
    // Run controls, result list and preview
    QGroupBox* LowerFrame = nullptr;
    QWidget* ButtonsPic = nullptr;
    QPushButton* FindBtn = nullptr;
    QPushButton* RepBtn = nullptr;
    QPushButton* StopBtn = nullptr;
    QPushButton* ExtrBtn = nullptr;
    QCheckBox* MarkedChk = nullptr;
    QPushButton* lvButtons_H1 = nullptr;
    QPushButton* OptBtn = nullptr;
    QTreeWidget* ListView1 = nullptr;
    ProgressStrip* ProgressBar = nullptr;
    QWidget* DragLine = nullptr;
    QFrame* PrevFrame = nullptr;
    ClickLabel* LineBackButton = nullptr;
    ClickLabel* LineFwdButton = nullptr;
    QLabel* PreviewLbl = nullptr;
    RichTextBox* RTB1 = nullptr;
    // Logo and version
    ClickLabel* Picture2 = nullptr;
    QLabel* VLabel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    ImageList* ImageList1 = nullptr;
    QTimer* SplashTimer = nullptr;

    // Menus
    QMenu* mnuFile = nullptr;
    QAction* mExportMatch = nullptr;
    QAction* mExportDetail = nullptr;
    QAction* mdiv0 = nullptr;
    QAction* mOpts = nullptr;
    QAction* mDiv2 = nullptr;
    QAction* mExit = nullptr;
    QMenu* mView = nullptr;
    QAction* mViewExtrWin = nullptr;
    QAction* mDiv3 = nullptr;
    QAction* mShowAll = nullptr;
    QAction* mAllFound = nullptr;
    QMenu* mTools = nullptr;
    QAction* mRETest = nullptr;
    QAction* mDiv4 = nullptr;
    QAction* mBatch = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mInstructions = nullptr;
    QAction* mweb = nullptr;
    QAction* mweb2 = nullptr;
    QAction* mDiv1 = nullptr;
    QAction* mAbout = nullptr;

    // Sort direction of each result column by its 1-based number (index 0 unused).
    QList<int32_t> ColumnSortDir;
    // The full title of the single-file preview; the caption label shows it shortened.
    QString PreviewTitle;
    // The splitter bar is being dragged.
    bool SplitterDragging = false;
    // 1-based numbers of the first and last hit of the single-file page.
    int32_t PageFirstHit = 0;
    int32_t PageLastHit = 0;
    // The result list's marking, keys, clicks, context menu and sorting.
    ResultList* Results = nullptr;

public slots:
    // Menu commands
    void mExportMatch_Click();
    void mExportDetail_Click();
    void mOpts_Click();
    void mExit_Click();
    void mViewExtrWin_Click();
    void mShowAll_Click();
    void mAllFound_Click();
    void mRETest_Click();
    void mBatch_Click();
    void mInstructions_Click();
    void mweb_Click();
    void mweb2_Click();
    void mAbout_Click();
    // Run buttons
    void FindBtn_Click();
    void RepBtn_Click();
    void ExtrBtn_Click();
    void StopBtn_Click();
    // Preview page labels
    void LineBackButton_Click();
    void LineFwdButton_Click();
    // Window commands
    void OptBtn_Click();
    void lvButtons_H1_Click();
    void Picture2_Click();
    void RegExpFind_Click();
    void FolderButton_Click();
    void ShowLibBtn_Click();
    void BatchCancelBtn_Click();
    void FindText_KeyPress(int KeyAscii);
    void SplashTimer_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RepForm();
    ~RepForm() override;
    void CreateControls();
    void CreateMenus();
    void SetTabOrder();
    void Form_Load();
    // Loads "intro.rtf" from the program's folder into the preview; any failure leaves it empty.
    void LoadIntroText();
    void Form_Resize();

    // Runs a search, replace or extract from one of the three run buttons.
    void RunFromButton(bool replaceMode, bool extractMode);

    QLabel* statusPane_ = nullptr;
    QString statusText_ = QStringLiteral("Ready.");
    bool statusUpdatePending_ = false;
    std::unique_ptr<MainWindowRunHost> runHost_;
    std::unique_ptr<HitPreview> preview_;
    bool runBusy_ = false;
    bool closeAfterRun_ = false;
};
