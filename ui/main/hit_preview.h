#pragma once
#include "engine/match_spans.h"
#include "engine/preview_layout.h"
#include "engine/worker_thread.h"
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

class RepForm;

// The hit preview of the main window's rich-text box: the single-file page of the selected row
// and the combined blocks that a run appends. Every drawing reads the settings afresh and runs
// the pattern again; nothing but the page bounds and the caption is kept between drawings.
class HitPreview {
public:
    explicit HitPreview(RepForm& form) : form_(form) {}

    // Redraws the single-file page of the selected row; any failure shows "Unable to show file.".
    void ShowPreview();
    // Draws the hits of Pattern in Content: a combined block appended at the caret (failures
    // pass to the caller), or the single-file page. IgnoreCase is the run's; unset, the "Case
    // Sensitive" box's present state.
    void RenderPreview(const QString& Content, const QString& Path, const QString& Pattern, bool Combined,
                       std::optional<bool> IgnoreCase = std::nullopt);
    // A combined block laid out ahead (see RepForm::RenderCombinedBlock).
    void RenderCombinedBlock(int64_t Count, const PreviewBlock& Block);

    // Ends a drawing that is yielding; it leaves the box as it stands, enabled.
    void StopDrawing() { ++drawing_; }
    // A drawing is on the way, waiting for its pattern or yielding: the window must outlive it.
    bool Drawing() const { return inDraw_ > 0; }

    void LineBackButton_Click();
    void LineFwdButton_Click();
    void mAllFound_Click();

private:
    using Hit = MatchSpan;
    // False when a newer drawing started while this one yielded; it then leaves the box alone.
    bool Draw(const QString& Content, const QString& Path, const QString& Pattern, bool Combined, bool IgnoreCase,
              uint64_t mine);
    void TurnPage(int64_t step);
    // A combined block is the page: its first hits, as many as a block shows.
    void SetCombinedPage(int64_t count);

    RepForm& form_;
    uint64_t drawing_ = 0;  // counts the drawings started
    int inDraw_ = 0;        // drawings on the way (they nest through their yields)
    WorkerThread matcher_;  // runs a drawing's pattern over the file
};
