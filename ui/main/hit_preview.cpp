#include "ui/main/hit_preview.h"
#include "app/app_state.h"
#include "engine/file_scan.h"
#include "engine/preview_layout.h"
#include "platform/message_box.h"
#include "platform/click_label.h"
#include "platform/control_geometry.h"
#include "platform/events.h"
#include "platform/reg_exp.h"
#include "platform/rich_text_box.h"
#include "platform/twips.h"
#include "platform/vb_color.h"
#include "platform/vb_error.h"
#include "platform/vb_math.h"
#include "ui/main/rep_form.h"
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace {

const QString kUnableToShow = QStringLiteral("Unable to show file.");
const QString kNotice = QStringLiteral("Preview will not be updated until the search is performed again.");

// The looks of the pieces (colours in blue-green-red order).
struct Look {
    QColor color;
    bool bold;
};
const Look kHeader{VbColor(0x808080), true};
const Look kLineNumber{VbColor(0xFF0000), true};
const Look kPlain{VbColor(0x000000), false};
const Look kGapMarker{VbColor(0xFF0000), true};
const Look kMatch{VbColor(0x0000FF), true};

// Appends one piece at the caret in its look. The piece is handed over without a copy; the box
// copies it into its own buffer.
void Insert(RichTextBox* box, QStringView piece, const Look& look) {
    box->SetSelColor(look.color);
    box->SetSelBold(look.bold);
    box->SetSelText(QString::fromRawData(piece.data(), piece.size()));
}

const Look& LookOf(PieceLook look) {
    switch (look) {
    case PieceLook::Header:
        return kHeader;
    case PieceLook::LineNumber:
        return kLineNumber;
    case PieceLook::GapMarker:
        return kGapMarker;
    case PieceLook::Match:
        return kMatch;
    case PieceLook::Plain:
        break;
    }
    return kPlain;
}

// Puts a drawing's pieces into the box at the caret. After each hit the single-file page yields
// and gives up when a newer drawing has started; a combined block ends at the hit in hand when
// Stop is pressed.
class BoxSink : public PieceSink {
public:
    BoxSink(RichTextBox* box, std::function<Next()> afterHit) : box_(box), afterHit_(std::move(afterHit)) {}
    void Put(QStringView piece, PieceLook look) override { Insert(box_, piece, LookOf(look)); }
    Next AfterHit() override { return afterHit_(); }

private:
    RichTextBox* box_;
    std::function<Next()> afterHit_;
};

int32_t ClampToInt32(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The current row: the selected row that holds the focus, else the first selected one.
QTreeWidgetItem* SelectedRow(QTreeWidget* list) {
    QTreeWidgetItem* item = list->currentItem();
    if (item && item->isSelected()) return item;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

}  // namespace

void HitPreview::ShowPreview() {
    // Every request wins over a drawing that is yielding, also one that then draws nothing.
    const uint64_t mine = ++drawing_;
    const AppState& s = App();
    QTreeWidgetItem* row = SelectedRow(form_.ListView1);
    if (!row || s.LastPattern.isEmpty()) return;
    RichTextBox* box = form_.RTB1;
    try {
        box->SetFontName(s.Fname);
        box->SetFontSize(s.Fsize);
        box->Clear();
        form_.PreviewLbl->setText(QString());
        form_.PreviewLbl->setToolTip(QString());
        if (row->text(2).toLongLong() == 0) return;
        const QString path = row->text(1) + row->text(0);
        QString failure;
        const QString content = ReadWholeFile(path, &failure);
        if (!failure.isEmpty()) MsgBox(failure);
        if (drawing_ != mine) return;
        box->setEnabled(false);
        // Drawings nest: one that took over during this one's yield has ended by the time this
        // one returns from its yield, so the box is enabled again on every way out.
        const bool drawn = Draw(content, path, s.LastPattern, false, !form_.CaseSensChk->isChecked(), mine);
        box->setEnabled(true);
        if (drawn) box->SetSelStart(0);
    } catch (const std::exception&) {
        box->setEnabled(true);
        if (drawing_ != mine) return;
        box->SetText(kUnableToShow);
    }
}

void HitPreview::RenderPreview(const QString& Content, const QString& Path, const QString& Pattern, bool Combined,
                               std::optional<bool> IgnoreCase) {
    Draw(Content, Path, Pattern, Combined, IgnoreCase.value_or(!form_.CaseSensChk->isChecked()), ++drawing_);
}

void HitPreview::SetCombinedPage(int64_t count) {
    const int32_t shown = App().LinePrev;
    form_.PageFirstHit = 1;
    form_.PageLastHit = count > shown ? shown : ClampToInt32(count);
}

void HitPreview::RenderCombinedBlock(int64_t Count, const PreviewBlock& Block) {
    ++drawing_;
    SetCombinedPage(Count);
    // Each look as the box takes it, by PieceLook.
    static const auto kStyles = [] {
        std::array<RichTextBox::StyledRun, 5> styles{};
        for (int k = 0; k < 5; ++k)
            styles[size_t(k)] = {0, LookOf(PieceLook(k)).color.rgb(), LookOf(PieceLook(k)).bold};
        return styles;
    }();
    thread_local std::vector<RichTextBox::StyledRun> runs;  // keeps its memory from block to block
    runs.clear();
    for (const auto& [start, look] : Block.runs) {
        runs.push_back(kStyles[size_t(look)]);
        runs.back().start = start;
    }
    form_.RTB1->AppendStyled(Block.text, runs);
}

bool HitPreview::Draw(const QString& Content, const QString& Path, const QString& Pattern, bool Combined,
                      bool IgnoreCase, uint64_t mine) {
    struct InDraw {
        int& depth;
        explicit InDraw(int& d) : depth(d) { ++depth; }
        ~InDraw() { --depth; }
    } inDraw(inDraw_);
    const AppState& s = App();
    RichTextBox* box = form_.RTB1;
    RegExp re;
    re.Pattern = Pattern;
    re.Multiline = true;
    re.Global = true;
    re.IgnoreCase = IgnoreCase;

    // The page bounds are read once: a request that comes in during a yield may move the shared
    // ones, and this drawing keeps to its own.
    const int64_t first = Combined ? 1 : std::max<int64_t>(1, form_.PageFirstHit);
    const int64_t wantLast = Combined ? s.LinePrev : form_.PageLastHit;
    // One scan counts every match and keeps those that the page or block can show. It runs on a
    // worker, so that a pattern that takes long over the file leaves the window answering; a
    // newer request or StopDrawing ends a page's wait for it.
    struct Found {
        std::vector<Hit> hits;
        int64_t count = 0;
    };
    const auto found = std::make_shared<Found>();
    found->hits.reserve(size_t(std::clamp<int64_t>(wantLast - first + 1, 0, 1024)));
    const bool matched = matcher_.Run(
        [found, re, Content, first, wantLast] {
            re.ForEachMatch(Content, [&](int start, int length) {
                ++found->count;
                if (found->count >= first && found->count <= wantLast) found->hits.push_back({start, length});
                return true;
            });
        },
        [&] {
            YieldThrottled();
            return Combined || drawing_ == mine;
        });
    if (!matched) return false;
    const std::vector<Hit>& hits = found->hits;
    const int64_t count = found->count;

    const int64_t last = std::min(wantLast, count);
    if (Combined) {
        SetCombinedPage(count);
        Insert(box, CombinedHeader(Path, count, s.LinePrev), kHeader);
    } else {
        if (count > wantLast) {
            form_.LineFwdButton->setEnabled(true);
        } else {
            form_.PageLastHit = ClampToInt32(count);
            form_.LineFwdButton->setEnabled(false);
        }
        form_.LineBackButton->setEnabled(first != 1);
        form_.PreviewTitle = QStringLiteral(" Results %1-%2: ").arg(first).arg(last) + Path;
        const int32_t width = CInt32(TwipsWidth(form_.PreviewLbl) / kTwipsPerPixelX * 0.96);
        form_.PreviewLbl->setText(
            RepForm::CompactPathToWidth(form_.PreviewTitle, form_.PreviewLbl->fontMetrics(), width));
        form_.PreviewLbl->setToolTip(form_.PreviewTitle);
        YieldThrottled();
        if (drawing_ != mine) return false;
    }

    BoxSink sink(box, [&] {
        if (Combined && s.StopRequested) return PieceSink::Next::Stop;
        YieldThrottled();
        if (!Combined && drawing_ != mine) return PieceSink::Next::Abandon;
        return PieceSink::Next::Go;
    });
    return LayOutHits(Content, hits, first, last, PreviewLayout{s.EndPrev, s.MidPrev, s.ShowLineNos}, sink);
}

void HitPreview::TurnPage(int64_t step) {
    const AppState& s = App();
    if (form_.ListView1->topLevelItemCount() < 1 || s.PreviewAll) return;
    // Back from a page that began nearer the start than a page is long (the hits per page were
    // raised since) begins at the first hit.
    form_.PageFirstHit = ClampToInt32(std::max<int64_t>(1, int64_t(form_.PageFirstHit) + step));
    form_.PageLastHit = ClampToInt32(int64_t(form_.PageFirstHit) + s.LinePrev - 1);
    ShowPreview();
}

void HitPreview::LineBackButton_Click() {
    TurnPage(-int64_t(App().LinePrev));
}

void HitPreview::LineFwdButton_Click() {
    TurnPage(App().LinePrev);
}

void HitPreview::mAllFound_Click() {
    AppState& s = App();
    s.PreviewAll = !s.PreviewAll;
    form_.mAllFound->setChecked(s.PreviewAll);
    if (!s.PreviewAll) {
        ShowPreview();
        return;
    }
    ++drawing_;
    RichTextBox* box = form_.RTB1;
    form_.PreviewLbl->setText(QString());
    box->Clear();
    box->SetSelFontSize(s.Fsize);
    box->SetSelFontName(s.Fname);
    // Inserted in the selection font just set, with the caret left at the start.
    box->SetSelText(kNotice);
    box->SetSelStart(0);
}
