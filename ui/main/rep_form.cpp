/*
 * Builds the main search window, lays it out in twips and turns its buttons, menus and mouse
 * events into calls on helper objects. Instance() constructs the window with its controls, menus
 * and helpers and then runs Form_Load, which brings in the settings. Find, Replace and Extract
 * meet in RunFromButton, which lets runHost_ do the work and then, in most modes, has preview_
 * draw the first hits. The flags runBusy_ and closeAfterRun_ link that method to closeEvent, so
 * the window is not deleted while a run or a drawing is still inside it. The heights of the list
 * and the preview both follow from the position of DragLine, so ArrangeControls has to run after
 * each move of it.
 */
#include "ui/main/rep_form.h"
#include "app/app_state.h"
#include "app/loaded_forms.h"
#include "app/main_mod.h"
#include "app/settings_store.h"
#include "platform/click_label.h"
#include "platform/control_builders.h"
#include "platform/control_geometry.h"
#include "platform/window_font.h"
#include "platform/events.h"
#include "platform/file_functions.h"
#include "platform/folder_dialog.h"
#include "platform/image_list.h"
#include "platform/message_box.h"
#include "platform/path_compact.h"
#include "platform/progress_strip.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/vb_math.h"
#include "engine/find_replace_run.h"
#include "ui/main/extract_form.h"
#include "ui/main/frm_about.h"
#include "ui/main/hit_preview.h"
#include "ui/main/main_window_run_host.h"
#include "ui/main/result_list.h"
#include "ui/tools/batch_frm.h"
#include "ui/tools/frm_options.h"
#include "ui/tools/reg_ex_lib_frm.h"
#include "ui/tools/reg_ex_test_frm.h"
#include "ui/main/web_pages.h"
#include "app/program_folder.h"
#include <QFile>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace {

// The window's own values: client area and its top-left corner on the screen, in twips.
constexpr double kClientWidth = 10335;
constexpr double kClientHeight = 8970;
constexpr double kClientLeft = 165;
constexpr double kClientTop = 555;
constexpr double kStatusBarHeight = 255;

// Splitter bounds: the bar stays at least this far from the window's top and from its bottom.
constexpr double kSplitterMinTop = 2000;
constexpr double kSplitterBottomGap = 5000;

const QString kDefaultFont = QStringLiteral("MS Sans Serif");

// A page label of the preview: white bold arrow on light blue.
ClickLabel* MakePageLabel(QWidget* parent, const char* name, const QString& caption, double left, const QString& tip) {
    auto* label = PlaceControl<ClickLabel>(parent, name, left, 0, 375, 375);
    label->setText(caption);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setFont(WindowFont(QStringLiteral("Arial"), 12, true));
    // Colour numbers hold blue in the high byte and red in the low one: 0xFF8080 is blue FF, green
    // 80, red 80, a light blue. Read in the usual web order it would be a light red. The other
    // numeric colours in the window are written the same way, but the style sheet of ShowLibBtn
    // uses web order.
    SetBackColor(label, QPalette::Window, 0xFF8080);
    SetForeColor(label, 0xFFFFFF);
    // The palette is copied after the two colour calls so that it carries their colours along. A
    // copy taken earlier and set back here would undo them.
    QPalette pal = label->palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, VbColor(0xE0C0C0));
    label->setPalette(pal);
    label->setToolTip(tip);
    label->setEnabled(false);
    return label;
}

// The menu owns the action it creates, so the window keeps the returned pointer without ever
// deleting it.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}
}  // namespace

RepForm* RepForm::Instance() {
    // Loading reads the settings into the window, which finds it through Instance().
    return FormSlot<RepForm>::Get([] { return new RepForm; }, [](RepForm* form) { form->Form_Load(); });
}

RepForm* RepForm::Existing() {
    return FormSlot<RepForm>::Existing();
}

RepForm::RepForm() {
    setObjectName(QStringLiteral("RepForm"));
    // An accepted close deletes the window. Code still running inside it would then return into a
    // freed object, which is why closeEvent refuses to close during a run or a preview drawing.
    setAttribute(Qt::WA_DeleteOnClose, true);
    LoadedForms::Instance().Register(this);
    setWindowTitle(QStringLiteral("Scrivelmoor"));
    setWindowIcon(QIcon(QStringLiteral(":/resources/scrivelmoor.png")));
    // The order matters: the tab order and the three helpers work with controls, so these are
    // created first, and the menu bar's height further down is measured once its menus are filled.
    CreateControls();
    CreateMenus();
    SetTabOrder();
    Results = new ResultList(*this);
    runHost_ = std::make_unique<MainWindowRunHost>(*this);
    preview_ = std::make_unique<HitPreview>(*this);

    // The sizes are of the client area, below the menu bar.
    const int menuHeight = menuBar()->sizeHint().height();
    // The stored top and height describe the area under the menu bar, so the bar is added above
    // it. With a bar 22 pixels high the window starts 22 pixels higher and is 22 pixels taller,
    // and the client area stays where the constants put it.
    setGeometry(TwipsToPx(kClientLeft),
                TwipsToPxY(kClientTop) - menuHeight,
                TwipsToPx(kClientWidth),
                TwipsToPxY(kClientHeight) + menuHeight);
}

// The members runHost_ and preview_ are freed after this body, and the child controls later still,
// in the base class destructor. The helpers are therefore gone before the controls they work on.
RepForm::~RepForm() {
    // The result list's handlers read this window's members: they go before the controls, whose
    // destruction still sends them events.
    delete Results;
    Results = nullptr;
    FormSlot<RepForm>::Forget(this);
}

void RepForm::ShowExecfile() {
    Results->ShowExecfile();
}

void RepForm::mShowAll_Click() {
    Results->mShowAll_Click();
}

// The four numbers of a control are left, top, width and height in twips, relative to its parent.
// They give the starting layout; ArrangeControlsFor recalculates many of them with fixed offsets
// that match these positions. FindText, for example, is 4695 wide here, which is the 8535 of
// MidFrame less the 3840 used there. A control moved here may need its offset changed there as
// well.
void RepForm::CreateControls() {
    auto* client = new QWidget(this);
    client->setFont(WindowFont(kDefaultFont, 8.25));
    setCentralWidget(client);

    UpperFrame = PlaceContainer(client, "UpperFrame", 1680, 120, 8535, 675);
    ffiltLbl =
        PlaceLabel(UpperFrame, "ffiltLbl", QStringLiteral("Filename/Filter:"), 60, 180, 1095, 255, Qt::AlignRight);
    WidenLeftToCaption(ffiltLbl);
    FilterCombo = PlaceEditableCombo(UpperFrame, "FilterCombo", 1200, 120, 2235, 315);
    StLocLbl =
        PlaceLabel(UpperFrame, "StLocLbl", QStringLiteral("Start Location:"), 3600, 180, 1035, 195, Qt::AlignRight);
    SizeLabelToCaption(StLocLbl);
    StartDir = PlaceEditableCombo(UpperFrame, "StartDir", 4680, 120, 3255, 315);
    FolderButton = PlaceButton(UpperFrame, "FolderButton", {}, 7980, 60, 375, 375);
    SetButtonPicture(FolderButton, QStringLiteral(":/resources/folder16.png"));

    MidFrame = PlaceContainer(client, "MidFrame", 1680, 900, 8535, 1035);
    Findcaption = PlaceLabel(MidFrame, "Findcaption", QStringLiteral("Find:"), 525, 180, 435, 195, Qt::AlignRight);
    Findcaption->setFont(WindowFont(kDefaultFont, 8.25, true));
    SizeLabelToCaption(Findcaption);
    FindText = PlaceEditableCombo(MidFrame, "FindText", 1020, 60, 4695, 315);
    Label4 = PlaceLabel(MidFrame, "Label4", QStringLiteral("Replace:"), 180, 540, 780, 195, Qt::AlignRight);
    Label4->setFont(WindowFont(kDefaultFont, 8.25, true));
    SizeLabelToCaption(Label4);
    RepText = PlaceEditableCombo(MidFrame, "RepText", 1020, 420, 4695, 315);
    ShowLibBtn = PlaceButton(MidFrame, "ShowLibBtn", {}, 5760, 60, 375, 375);
    SetButtonPicture(ShowLibBtn, QStringLiteral(":/resources/library16.png"));
    ShowLibBtn->setToolTip(QStringLiteral("Regular Expression Library"));
    // Gradient from the button face down to light green; light green under the pointer.
    ShowLibBtn->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid palette(dark); border-radius: 2px;"
                       " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 palette(button), stop:1 #80ff80); }"
                       "QPushButton:hover { background: #80ff80; }"
                       "QPushButton:pressed { background: #60d060; }"));
    RegExpFind = PlaceCheckBox(MidFrame, "RegExpFind", QStringLiteral("Use Regular Expressions"), 6240, 60, 2175, 255);
    CaseSensChk = PlaceCheckBox(MidFrame, "CaseSensChk", QStringLiteral("Case Sensitive"), 6240, 300, 1755, 255);
    WholeWordsChk = PlaceCheckBox(MidFrame, "WholeWordsChk", QStringLiteral("Whole words only"), 6240, 540, 1815, 255);
    // This label and the cancel button start hidden on top of the find and replace rows. The label
    // is created after Findcaption and so is stacked above it, which its opaque background relies
    // on. BatchCancelBtn_Click hides both and brings the input boxes back.
    BatchLbl = PlaceLabel(MidFrame, "BatchLbl", QStringLiteral("Batch Commands Queued"), 120, 120, 5415, 375);
    BatchLbl->setFont(WindowFont(QStringLiteral("Trebuchet MS"), 9.75));
    SetForeColor(BatchLbl, 0xFF0000);
    BatchLbl->setAutoFillBackground(true);  // opaque: in queue mode it covers the find box's caption
    BatchLbl->hide();
    BatchCancelBtn = PlaceButton(MidFrame, "BatchCancelBtn", QStringLiteral("Cancel Queue"), 120, 480, 1515, 315);
    BatchCancelBtn->hide();

    LowerFrame = PlaceControl<QGroupBox>(client, "LowerFrame", 60, 1980, 10215, 6735);
    ButtonsPic = PlaceControl<QWidget>(LowerFrame, "ButtonsPic", 120, 120, 10035, 495);
    const QFont arial = WindowFont(QStringLiteral("Arial"), 8.25);
    FindBtn = PlaceButton(ButtonsPic, "FindBtn", QStringLiteral("Find"), 60, 60, 1695, 375);
    SetButtonPicture(FindBtn, QStringLiteral(":/resources/find16.png"));
    FindBtn->setFont(WindowFont(QStringLiteral("Arial"), 8.25, true));
    SetForeColor(FindBtn, 0x8000);
    RepBtn = PlaceButton(ButtonsPic, "RepBtn", QStringLiteral("Replace"), 1500, 60, 1575, 375);
    SetButtonPicture(RepBtn, QStringLiteral(":/resources/replace16.png"));
    RepBtn->setFont(arial);
    SetForeColor(RepBtn, 0xFF0000);
    // Covers Find and Replace together: it runs from 60 to 60 + 3015 = 3075, exactly where Replace
    // ends (1500 + 1575). If either of those is moved, this width has to follow.
    StopBtn = PlaceButton(ButtonsPic, "StopBtn", QStringLiteral("Stop"), 60, 60, 3015, 375);
    SetBackColor(StopBtn, QPalette::Button, 0xC0C0FF);
    StopBtn->hide();
    // The 32 x 32 pictures are drawn at the size that fits the button's height.
    ExtrBtn = PlaceButton(ButtonsPic, "ExtrBtn", QStringLiteral("Extract"), 3180, 60, 1335, 375);
    SetButtonPicture(ExtrBtn, QStringLiteral(":/resources/extract32.png"), 20);
    ExtrBtn->setFont(arial);
    SetForeColor(ExtrBtn, 0xFF);
    // Matches a RegExpFind box that is not ticked; UpdateFindMode enables the button when the box
    // is ticked.
    ExtrBtn->setEnabled(false);
    MarkedChk = PlaceCheckBox(ButtonsPic, "MarkedChk", QStringLiteral("In Marked Files Only"), 4680, 120, 1815, 255);
    // While the box is disabled, RunFromButton ignores its tick, so a leftover tick does not limit
    // a run.
    MarkedChk->setEnabled(false);
    lvButtons_H1 = PlaceButton(ButtonsPic, "lvButtons_H1", QStringLiteral("Reg Ex Tester..."), 6840, 60, 1635, 375);
    SetButtonPicture(lvButtons_H1, QStringLiteral(":/resources/tester32.png"), 20);
    OptBtn = PlaceButton(ButtonsPic, "OptBtn", QStringLiteral("Options..."), 8580, 60, 1335, 375);
    SetButtonPicture(OptBtn, QStringLiteral(":/resources/options16.png"));
    OptBtn->setFont(arial);
    SetForeColor(OptBtn, 0x000000);

    ImageList1 = new ImageList(this);
    ImageList1->setObjectName(QStringLiteral("ImageList1"));
    ImageList1->Add(QIcon(QStringLiteral(":/resources/file16.png")));
    ListView1 = PlaceControl<QTreeWidget>(LowerFrame, "ListView1", 120, 660, 9975, 2415);
    ListView1->setFont(arial);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSortingEnabled(false);  // rows keep their places when their texts change
    ListView1->setIconSize(QSize(16, 16));
    // With the built-in sorting off, the header reports clicks on a column only if its sections
    // are clickable.
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    ProgressBar = PlaceControl<ProgressStrip>(LowerFrame, "ProgressBar", 120, 3120, 9975, 135);
    DragLine = PlaceControl<QWidget>(LowerFrame, "DragLine", 120, 3240, 9975, 135);
    DragLine->setCursor(Qt::SizeVerCursor);
    // The bar is a plain widget with no mouse code of its own. Its presses, moves and releases are
    // handled in eventFilter, so the splitter stops working without this line.
    DragLine->installEventFilter(this);

    PrevFrame = PlaceContainer(LowerFrame, "PrevFrame", 120, 3360, 9975, 2895);
    LineBackButton =
        MakePageLabel(PrevFrame, "LineBackButton", QStringLiteral("<"), 0, QStringLiteral("Previous Matches"));
    LineFwdButton = MakePageLabel(PrevFrame, "LineFwdButton", QStringLiteral(">"), 360, QStringLiteral("Next Matches"));
    PreviewLbl = PlaceLabel(PrevFrame, "PreviewLbl", {}, 720, 0, 9135, 375);
    PreviewLbl->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    SetBackColor(PreviewLbl, QPalette::Window, 0xFF0000);
    SetForeColor(PreviewLbl, 0xFFFFFF);
    RTB1 = PlaceControl<RichTextBox>(PrevFrame, "RTB1", 0, 360, 9855, 2415);
    RTB1->setFont(WindowFont(QStringLiteral("Arial"), 9.75));

    Picture2 = PlacePicture(client, "Picture2", 120, 120, 1455, 1815, QStringLiteral(":/resources/logo.png"));
    Picture2->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    SetBackColor(Picture2, QPalette::Window, 0xFFFFFF);
    Picture2->setToolTip(QStringLiteral("Visit Web Site"));
    VLabel = PlaceLabel(Picture2, "VLabel", QStringLiteral("Version 1.x-x"), 0, 1440, 1455, 255, Qt::AlignHCenter);
    SetForeColor(VLabel, 0x808080);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFont(WindowFont(kDefaultFont, 8.25, true));
    StatusBar1->setFixedHeight(TwipsToPxY(kStatusBarHeight));
    statusPane_ = new QLabel(QStringLiteral("Ready."), StatusBar1);
    StatusBar1->addWidget(statusPane_, 1);
    setStatusBar(StatusBar1);

    // This only configures the timer. After a start() it fires once, 577 milliseconds later, and
    // SplashTimer_Timer opens the about window.
    SplashTimer = new QTimer(this);
    SplashTimer->setObjectName(QStringLiteral("SplashTimer"));
    SplashTimer->setSingleShot(true);
    SplashTimer->setInterval(577);

    connect(FindBtn, &QPushButton::clicked, this, &RepForm::FindBtn_Click);
    connect(RepBtn, &QPushButton::clicked, this, &RepForm::RepBtn_Click);
    connect(ExtrBtn, &QPushButton::clicked, this, &RepForm::ExtrBtn_Click);
    connect(StopBtn, &QPushButton::clicked, this, &RepForm::StopBtn_Click);
    connect(FolderButton, &QPushButton::clicked, this, &RepForm::FolderButton_Click);
    connect(ShowLibBtn, &QPushButton::clicked, this, &RepForm::ShowLibBtn_Click);
    // Uses toggled rather than clicked, so a tick set from code also reaches UpdateFindMode.
    // Setting the state the box already has emits nothing.
    connect(RegExpFind, &QCheckBox::toggled, this, &RepForm::RegExpFind_Click);
    connect(BatchCancelBtn, &QPushButton::clicked, this, &RepForm::BatchCancelBtn_Click);
    connect(lvButtons_H1, &QPushButton::clicked, this, &RepForm::lvButtons_H1_Click);
    connect(OptBtn, &QPushButton::clicked, this, &RepForm::OptBtn_Click);
    connect(Picture2, &ClickLabel::clicked, this, &RepForm::Picture2_Click);
    connect(LineBackButton, &ClickLabel::clicked, this, &RepForm::LineBackButton_Click);
    connect(LineFwdButton, &ClickLabel::clicked, this, &RepForm::LineFwdButton_Click);
    connect(SplashTimer, &QTimer::timeout, this, &RepForm::SplashTimer_Timer);
    // The box itself: it hands its keys to the inner line edit by a direct call, which no filter
    // on the line edit sees.
    FindText->installEventFilter(this);
}

void RepForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    auto menu = [bar](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    mnuFile = menu("mnuFile", QStringLiteral("&File"));
    mExportMatch = AddItem(mnuFile, "mExportMatch", QStringLiteral("Export Match List..."));
    mExportDetail = AddItem(mnuFile, "mExportDetail", QStringLiteral("Export Match Details..."));
    mdiv0 = AddSeparator(mnuFile, "mdiv0");
    mOpts = AddItem(mnuFile, "mOpts", QStringLiteral("Options..."));
    mDiv2 = AddSeparator(mnuFile, "mDiv2");
    mExit = AddItem(mnuFile, "mExit", QStringLiteral("Exit"));
    mView = menu("mView", QStringLiteral("&View"));
    mViewExtrWin = AddItem(mView, "mViewExtrWin", QStringLiteral("Extract Window"));
    mDiv3 = AddSeparator(mView, "mDiv3");
    mShowAll = AddItem(mView, "mShowAll", QStringLiteral("Only List Files with Matches"));
    mAllFound = AddItem(mView, "mAllFound", QStringLiteral("Preview all matches together"));
    mTools = menu("mTools", QStringLiteral("&Tools"));
    mRETest = AddItem(mTools, "mRETest", QStringLiteral("Regular Expression Tester"));
    mDiv4 = AddSeparator(mTools, "mDiv4");
    mBatch = AddItem(mTools, "mBatch", QStringLiteral("Batch Commands"));
    mnuHelp = menu("mnuHelp", QStringLiteral("&Help"));
    mInstructions = AddItem(mnuHelp, "mInstructions", QStringLiteral("Show Help"));
    mweb = AddItem(mnuHelp, "mweb", QStringLiteral("Visit Tessavorn on the web"));
    mweb2 = AddItem(mnuHelp, "mweb2", QStringLiteral("Scrivelmoor Home"));
    mDiv1 = AddSeparator(mnuHelp, "mDiv1");
    mAbout = AddItem(mnuHelp, "mAbout", QStringLiteral("About..."));

    connect(mExportMatch, &QAction::triggered, this, &RepForm::mExportMatch_Click);
    connect(mExportDetail, &QAction::triggered, this, &RepForm::mExportDetail_Click);
    connect(mOpts, &QAction::triggered, this, &RepForm::mOpts_Click);
    connect(mExit, &QAction::triggered, this, &RepForm::mExit_Click);
    connect(mViewExtrWin, &QAction::triggered, this, &RepForm::mViewExtrWin_Click);
    connect(mRETest, &QAction::triggered, this, &RepForm::mRETest_Click);
    connect(mBatch, &QAction::triggered, this, &RepForm::mBatch_Click);
    connect(mInstructions, &QAction::triggered, this, &RepForm::mInstructions_Click);
    connect(mweb, &QAction::triggered, this, &RepForm::mweb_Click);
    connect(mweb2, &QAction::triggered, this, &RepForm::mweb2_Click);
    connect(mAbout, &QAction::triggered, this, &RepForm::mAbout_Click);
    // The two switches show a check mark that only their handlers set: choosing the item does not
    // toggle it by itself.
    for (auto [item, handler] :
         {std::pair{mShowAll, &RepForm::mShowAll_Click}, std::pair{mAllFound, &RepForm::mAllFound_Click}}) {
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item, handler](bool checked) {
            // Qt has already flipped the mark when triggered arrives, so it is flipped back and
            // the handler sees the state from before the click. A ticked item arrives with checked
            // false and is ticked again here. setChecked does not emit triggered, so this cannot
            // call itself.
            item->setChecked(!checked);
            (this->*handler)();
        });
    }
}

// Labels and frames are listed along with the input controls, and the position in the list is what
// decides the order. The pointers have to be set already, so CreateControls must run first; a new
// control has to be added here by hand.
void RepForm::SetTabOrder() {
    const QList<QWidget*> order = {
        LowerFrame,   ListView1,     ProgressBar,    StatusBar1, Picture2,   VLabel,         PrevFrame,   RTB1,
        PreviewLbl,   LineFwdButton, LineBackButton, DragLine,   ButtonsPic, lvButtons_H1,   StopBtn,     MarkedChk,
        ExtrBtn,      OptBtn,        FindBtn,        RepBtn,     MidFrame,   BatchCancelBtn, RegExpFind,  FindText,
        RepText,      CaseSensChk,   WholeWordsChk,  ShowLibBtn, BatchLbl,   Label4,         Findcaption, UpperFrame,
        FolderButton, StartDir,      FilterCombo,    ffiltLbl,   StLocLbl};
    ChainTabOrder(order);
}

// LoadSettings comes before the steps that use its results: the layout, and the two check marks
// taken from App(). The length limit is lifted before that too, because a line edit cuts text at
// 32767 characters by default and would shorten a longer entry without notice.
void RepForm::Form_Load() {
    // The find, replacement and folder boxes take text of any length; the filter box keeps the
    // default limit.
    for (QComboBox* box : {FindText, RepText, StartDir}) box->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    setWindowTitle(QStringLiteral("Scrivelmoor"));
    VLabel->setText(QStringLiteral("Version %1.%2.%3")
                        .arg(SCRIVELMOOR_VERSION_MAJOR)
                        .arg(SCRIVELMOOR_VERSION_MINOR)
                        .arg(SCRIVELMOOR_VERSION_PATCH));
    LoadSettings();
    SetUpResultColumns();
    LoadIntroText();
    ArrangeControls();
    mAllFound->setChecked(App().PreviewAll);
    // The item reads "Only List Files with Matches", the opposite of ShowAll, so the value is
    // negated: ShowAll true leaves it without a mark. setChecked does not emit triggered, so
    // neither handler runs during loading.
    mShowAll->setChecked(!App().ShowAll);
}

void RepForm::LoadIntroText() {
    // Read like every other file of the program's: without blocking, a regular file only and
    // within a bound, so a FIFO or a device in its place neither hangs the start nor fills memory.
    constexpr qsizetype kMaxIntroSize = 16 * 1024 * 1024;
    const FileBytes file = ReadRegularFile(ProgramFolder() + QStringLiteral("/intro.rtf"), kMaxIntroSize);
    // A missing, oversized or unreadable file just leaves the preview box as it was. The intro is
    // optional, so no message is shown and loading goes on.
    if (file.fault == FileBytes::Fault::None) RTB1->LoadRtf(file.bytes);
}

void RepForm::SetUpResultColumns() {
    struct Column {
        const char* caption;
        double width;
    };
    static const Column columns[] = {
        {"File Name", 3000}, {"Path", 2500}, {"Matches", 1000}, {"File Size", 1000}, {"Modified", 2000}};
    // Dropping the columns first makes the method repeatable; setHeaderLabels then creates one
    // column for each caption.
    ListView1->setColumnCount(0);
    QStringList captions;
    for (const Column& c : columns) captions << QLatin1String(c.caption);
    ListView1->setHeaderLabels(captions);
    for (int i = 0; i < captions.size(); ++i) ListView1->setColumnWidth(i, TwipsToPx(columns[i].width));
    // Holds one entry more than there are columns, so that columns can be counted from one. With
    // five columns there are six entries: entry 0 is set to 0 and entries 1 to 5 start at 1.
    ColumnSortDir = QList<int32_t>(captions.size() + 1, 1);
    ColumnSortDir[0] = 0;
}

void RepForm::SetStartDirText(const QString& text) {
    StartDir->setEditText(text);
}

void RepForm::SetStatusText(const QString& text) {
    // A run names every file here; the pane takes the newest text when the window next gets a
    // turn, not once per file.
    statusText_ = text;
    // An update already queued reads statusText_ when it runs, so storing the new text is enough.
    // Three file names set before the event loop gets a turn lead to one repaint, showing the
    // third.
    if (statusUpdatePending_) return;
    statusUpdatePending_ = true;
    // The queued call is tied to this window, so Qt drops it if the window is destroyed before its
    // turn comes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            statusUpdatePending_ = false;
            statusPane_->setText(statusText_);
        },
        Qt::QueuedConnection);
}

// Returns the newest text given to SetStatusText, which can be ahead of what the pane shows while
// an update is still queued.
QString RepForm::StatusText() const {
    return statusText_;
}

// Width is in pixels, unlike most sizes in this window; ArrangeControlsFor converts from twips
// before it calls this.
QString RepForm::CompactPathToWidth(const QString& Path, const QFontMetrics& Metrics, int32_t Width) {
    return PathCompactPathA(Metrics, Path, Width);
}

// Whole-word matching is offered only for plain text and extraction only for regular expressions.
// Disabling WholeWordsChk keeps its tick, so the choice returns when the mode is switched back.
// The caption is measured again last because its two texts differ in width.
void RepForm::UpdateFindMode() {
    const bool regex = RegExpFind->isChecked();
    WholeWordsChk->setEnabled(!regex);
    ExtrBtn->setEnabled(regex);
    Findcaption->setText(regex ? QStringLiteral("Reg Ex:") : QStringLiteral("Find:"));
    SizeLabelToCaption(Findcaption);
}

void RepForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Keeps the splitter within bounds before the layout is derived from it. Its position is measured
// inside LowerFrame while H is the height of the whole window, so the bottom gap also has to cover
// what lies above that frame. With H = 8000 a bar at 3240 moves up to 3000. With H = 6000 the
// first step gives 1000 and the second raises it to 2000, so the upper bound wins in a short
// window.
void RepForm::Form_Resize() {
    const double H = OuterHeightTwips(this);
    if (TwipsTop(DragLine) > kSplitterMinTop && H - kSplitterBottomGap < TwipsTop(DragLine))
        SetTwipsTop(DragLine, H - kSplitterBottomGap);
    if (TwipsTop(DragLine) < kSplitterMinTop) SetTwipsTop(DragLine, kSplitterMinTop);
    ArrangeControls();
}

void RepForm::ArrangeControls() {
    ArrangeControlsFor(OuterWidthTwips(this), OuterHeightTwips(this));
}

void RepForm::ArrangeControlsFor(double W, double H) {
    // A size the platform refuses (negative) is skipped; later steps read what the controls have.
    SetTwipsTop(PrevFrame, TwipsTop(DragLine) + TwipsHeight(DragLine));
    // Each height builds on the one set before it, so these steps cannot be reordered. With H =
    // 10005 and the bar at 3240, 135 high, PrevFrame starts at 3375, LowerFrame becomes 10005 -
    // 1980 - 1200 = 6825 high, PrevFrame 6825 - 3375 - 150 = 3300 and RTB1 2900, apart from
    // rounding to pixels.
    SetTwipsHeight(LowerFrame, H - TwipsTop(LowerFrame) - 1200);
    SetTwipsHeight(PrevFrame, TwipsHeight(LowerFrame) - TwipsTop(PrevFrame) - 150);
    SetTwipsHeight(RTB1, TwipsHeight(PrevFrame) - 400);
    // The list ends 150 above the bar and the progress strip fills that gap. With the bar at 3240
    // the strip starts at 3090 and, being 135 high, ends at 3225.
    SetTwipsHeight(ListView1, TwipsTop(DragLine) - TwipsTop(ListView1) - 150);
    SetTwipsTop(ProgressBar, TwipsTop(DragLine) - 150);

    // Up to this width the controls keep the widths they last had, and a narrower window cuts them
    // off at the right. Heights are already done, so they follow the window at any width.
    if (W <= 10500) return;
    // The frames come first because the controls inside them are measured from the new frame
    // widths. For W = 12000 LowerFrame becomes 11650 and the upper two frames 10050.
    SetTwipsWidth(LowerFrame, W - 350);
    SetTwipsWidth(MidFrame, W - 350 - 1600);
    SetTwipsWidth(UpperFrame, W - 350 - 1600);
    SetTwipsWidth(PrevFrame, TwipsWidth(LowerFrame) - 350);
    SetTwipsWidth(RTB1, TwipsWidth(PrevFrame) - 50);
    SetTwipsWidth(ListView1, TwipsWidth(LowerFrame) - 350);
    SetTwipsWidth(ProgressBar, TwipsWidth(LowerFrame) - 350);
    SetTwipsWidth(DragLine, TwipsWidth(LowerFrame) - 350);
    SetTwipsWidth(PreviewLbl, TwipsWidth(LowerFrame) - 350 - 720);
    SetTwipsLeft(FolderButton, TwipsWidth(UpperFrame) - 500);
    // Leaves a small gap before the folder button. In a frame 10050 wide the box runs from 4680
    // for 4800 twips, to 9480, and the button starts at 10050 - 500 = 9550.
    SetTwipsWidth(StartDir, TwipsWidth(UpperFrame) - 5250);
    SetTwipsLeft(RegExpFind, TwipsWidth(MidFrame) - 2235);
    SetTwipsLeft(CaseSensChk, TwipsLeft(RegExpFind));
    SetTwipsLeft(WholeWordsChk, TwipsLeft(RegExpFind));
    SetTwipsLeft(ShowLibBtn, TwipsWidth(MidFrame) - 2735);
    SetTwipsWidth(FindText, TwipsWidth(MidFrame) - 3840);
    SetTwipsWidth(RepText, TwipsWidth(FindText));
    if (!PreviewLbl->text().isEmpty()) {
        // A little narrower than the preview's own fit.
        const int32_t width = CInt32(TwipsWidth(PreviewLbl) / kTwipsPerPixelX * 0.96 - 50);
        // The text is shortened again from PreviewTitle, not from what the label shows, because
        // that may already have been cut; a widened window can thus show more of the path. A label
        // 600 pixels wide leaves 600 * 0.96 - 50 = 526 pixels for the text.
        PreviewLbl->setText(CompactPathToWidth(PreviewTitle, PreviewLbl->fontMetrics(), width));
    }
}

void RepForm::DragLine_MouseDown() {
    SplitterDragging = true;
}

void RepForm::DragLine_MouseMove(double Y) {
    if (!SplitterDragging) return;
    const double H = OuterHeightTwips(this);
    // Y counts from the bar's own top edge, so adding it puts that edge under the pointer: a bar
    // at 3240 with Y = 300 goes to 3540. The next move is then measured from the new position.
    const double N = TwipsTop(DragLine) + Y;
    if (N < kSplitterMinTop) {
        SetTwipsTop(DragLine, kSplitterMinTop);
    } else if (H - kSplitterBottomGap < N) {
        SetTwipsTop(DragLine, H - kSplitterBottomGap);
    } else {
        SetTwipsTop(DragLine, N);
    }
    ArrangeControls();
}

void RepForm::DragLine_MouseUp() {
    SplitterDragging = false;
}

bool RepForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DragLine) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double-click event in place of the second press. Without this case, a drag
        // begun with a quick second press would not start.
        case QEvent::MouseButtonDblClick:
            DragLine_MouseDown();
            return true;
        case QEvent::MouseMove:
            // The bar keeps the pointer while a button is held, also outside its area.
            DragLine_MouseMove(static_cast<QMouseEvent*>(event)->position().y() * kTwipsPerPixelY);
            return true;
        case QEvent::MouseButtonRelease:
            DragLine_MouseUp();
            return true;
        default:
            break;
        }
    } else if (watched == FindText && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The key is not swallowed: click() runs the whole search before it returns, and the combo
        // box then still handles the key itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) FindText_KeyPress(13);
    }
    return QMainWindow::eventFilter(watched, event);
}

void RepForm::FindText_KeyPress(int KeyAscii) {
    // Enter runs Find, but never while a run has the button disabled.
    if (KeyAscii == 13 && FindBtn->isEnabled()) FindBtn->click();
}

void RepForm::RegExpFind_Click() {
    UpdateFindMode();
}

void RepForm::BatchCancelBtn_Click() {
    FindText->setVisible(true);
    RepText->setVisible(true);
    ShowLibBtn->setVisible(true);
    BatchCancelBtn->setVisible(false);
    BatchLbl->setVisible(false);
}

void RepForm::SplashTimer_Timer() {
    SplashTimer->stop();
    frmAbout::Instance()->exec();
}

void RepForm::mExit_Click() {
    SaveSettings();
    hide();
    CloseAllForms(false);
}

// A close that comes at a bad time is refused and asked for again later. After a run,
// RunFromButton repeats it; for a preview drawing, a zero timer repeats it on the next turn of the
// event loop, as often as Drawing() is still true. Refusing keeps the window alive, since only an
// accepted close deletes it.
void RepForm::closeEvent(QCloseEvent* event) {
    if (runBusy_) {
        // A run is working on this window: stop it as Stop does, and close once it has ended.
        App().StopRequested = true;
        closeAfterRun_ = true;
        event->ignore();
        return;
    }
    if (preview_->Drawing()) {
        // A preview drawing is waiting or yielding inside this window: end it, and close once it
        // has returned.
        preview_->StopDrawing();
        event->ignore();
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // The settings are saved while the windows still exist, then the others are closed, and
    // accepting the event lets Qt delete this one. mExit_Click keeps the same order.
    SaveSettings();
    CloseAllForms(false);
    event->accept();
}

void RepForm::FindBtn_Click() {
    RunFromButton(false, false);
}

void RepForm::RepBtn_Click() {
    RunFromButton(true, false);
}

void RepForm::ExtrBtn_Click() {
    // A button enabled again during a run ("Use Regular Expressions" ticked) must not touch the
    // extracted text that the run is writing.
    if (runBusy_) return;
    // With ClrTxt off, text from an earlier extraction is still in the box when the new run
    // starts.
    if (App().ClrTxt) ExtractForm::Instance()->ExtTxt->Clear();
    RunFromButton(false, true);
}

void RepForm::StopBtn_Click() {
    // Setting the flag ends nothing by itself. The run is still on the call stack below this
    // handler, and runBusy_ stays true until Run has returned.
    App().StopRequested = true;
    DoEvents();
}

void RepForm::RunFromButton(bool replaceMode, bool extractMode) {
    // Events are handled while a run is under way, so a second click can arrive before the first
    // call has returned. It is dropped here instead of starting a run inside the other.
    if (runBusy_) return;
    const bool markedOnly = MarkedChk->isChecked() && MarkedChk->isEnabled();
    // A run limited to marked files has nothing to work on when the list is empty. Leaving before
    // runBusy_ is set means there is nothing to reset.
    if (markedOnly && ListView1->topLevelItemCount() == 0) return;
    runBusy_ = true;
    runHost_->Run(replaceMode, markedOnly, extractMode);
    runBusy_ = false;
    if (closeAfterRun_) {
        closeAfterRun_ = false;
        // The close goes through the event loop so that this method and the button click that
        // called it have returned before the window is deleted. The preview is skipped, as the
        // window is about to go.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    // Needs at least one row to preview. A replace run shows its preview whatever PreviewAll says;
    // a find or extract run does so only when PreviewAll is off.
    if (ListView1->topLevelItemCount() >= 1 && (replaceMode || !App().PreviewAll)) {
        // Starts at the first page of hits, counted from one: with LinePrev at 20 the page covers
        // hits 1 to 20.
        PageFirstHit = 1;
        PageLastHit = App().LinePrev;
        ShowPreview();
    }
}

void RepForm::ShowPreview() {
    preview_->ShowPreview();
}

void RepForm::StopPreviewDrawing() {
    preview_->StopDrawing();
}

void RepForm::RenderPreview(const QString& Content, const QString& Path, const QString& Pattern, bool Combined,
                            std::optional<bool> IgnoreCase) {
    preview_->RenderPreview(Content, Path, Pattern, Combined, IgnoreCase);
}

void RepForm::RenderCombinedBlock(int64_t Count, const PreviewBlock& Block) {
    preview_->RenderCombinedBlock(Count, Block);
}

void RepForm::LineBackButton_Click() {
    preview_->LineBackButton_Click();
}
void RepForm::LineFwdButton_Click() {
    preview_->LineFwdButton_Click();
}
void RepForm::mAllFound_Click() {
    preview_->mAllFound_Click();
}

void RepForm::FolderButton_Click() {
    // Exceptions must not escape from a slot into Qt's event loop, so any failure ends in a
    // message here.
    try {
        AppState& s = App();
        if (s.LastDir.isEmpty()) s.LastDir = QStringLiteral("/");
        const QString folder = BrowseForFolder(QStringLiteral("Select Folder:"), s.LastDir, false);
        // An empty result means no folder was picked; the start location and the remembered folder
        // then stay as they are.
        if (folder.isEmpty()) return;
        StartDir->setEditText(folder);
        s.LastDir = folder;
    } catch (...) {
        MsgBox(QStringLiteral("Error selecting folder."));
    }
}

void RepForm::mViewExtrWin_Click() {
    ExtractForm* extract = ExtractForm::Instance();
    extract->show();
    // show() does nothing for a window that is already visible, so raise() is needed to bring it
    // out from behind this one.
    extract->raise();
}

void RepForm::mInstructions_Click() {
    OpenDocument(ProgramFolder() + QStringLiteral("/readme.html"));
}

void RepForm::mweb_Click() {
    OpenDocument(QString::fromLatin1(kMakerWebPage));
}

void RepForm::Picture2_Click() {
    OpenDocument(QString::fromLatin1(kMakerWebPage));
}

void RepForm::mweb2_Click() {
    OpenDocument(QString::fromLatin1(kProductWebPage));
}

void RepForm::mBatch_Click() {
    BatchFrm::Instance()->exec();
}
void RepForm::mOpts_Click() {
    frmOptions::Instance()->exec();
}
void RepForm::OptBtn_Click() {
    mOpts_Click();
}
void RepForm::mRETest_Click() {
    // Opened without blocking, so the tester can stay open beside this window; the batch, options
    // and about windows use exec() and hold up their handler until they are closed.
    RegExTestFrm::Instance()->ShowModeless();
}
void RepForm::lvButtons_H1_Click() {
    mRETest_Click();
}
void RepForm::mAbout_Click() {
    frmAbout::Instance()->exec();
}
void RepForm::ShowLibBtn_Click() {
    // Both boxes are passed in and both are replaced together, so the pattern and its replacement
    // stay a pair. If nothing is chosen, neither changes.
    if (const auto choice = ChooseFromLibrary(this, FindText->currentText(), RepText->currentText())) {
        FindText->setEditText(choice->Find);
        RepText->setEditText(choice->Replace);
    }
}
