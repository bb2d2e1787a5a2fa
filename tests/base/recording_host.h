#pragma once
#include "engine/find_replace_run.h"
#include "engine/run_host.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// A run host without widgets: it records everything the run tells it, as text, and answers
// questions from a queue (Yes when it is empty).
class RecordingHost : public RunHost {
public:
    QStringList statuses;
    QStringList messages;  // "title|text"
    QList<ResultRow> rows;
    QString preview;    // the combined blocks
    QString extracted;  // the extracted texts, as appended
    QStringList histories;
    QList<MsgResult> answers;
    bool stop = false;
    std::function<void()> onFile;   // called after each file
    std::function<void()> onYield;  // called at each turn of the message loop

    void SetStatusText(const QString& text) override { statuses << text; }
    void Yield() override {
        if (onYield) onYield();
    }
    MsgResult ShowMessage(const QString& text, MsgIcon, MsgButtons buttons, const QString& title) override {
        messages << title + QLatin1Char('|') + text;
        if (buttons == MsgButtons::Ok) return MsgResult::Ok;
        return answers.isEmpty() ? MsgResult::Yes : answers.takeFirst();
    }
    bool StopRequested() const override { return stop; }
    void EnterBusyState(bool) override {}
    void BeginIdleState() override {}
    void FinishIdleState() override {}
    void DrawRunProgress(int32_t, uint32_t) override {}
    void ClearResults() override { rows.clear(); }
    int ResultCount() const override { return int(rows.size()); }
    void AddResultRow(const ResultRow& row) override { rows << row; }
    // The blocks as their text, with each match in brackets.
    void RenderCombinedBlock(int64_t, const PreviewBlock& block) override {
        for (size_t r = 0; r < block.runs.size(); ++r) {
            const int from = block.runs[r].first;
            const int to = r + 1 < block.runs.size() ? block.runs[r + 1].first : int(block.text.size());
            const QString piece = block.text.mid(from, to - from);
            preview += block.runs[r].second == PieceLook::Match ? QLatin1Char('[') + piece + QLatin1Char(']') : piece;
        }
    }
    int32_t PreviewCaret() const override { return int32_t(preview.size()); }
    void AppendExtracted(const QString& block) override { extracted += block; }
    void ShowExtractWindow() override { histories << QStringLiteral("extract window"); }
    void EnableMarkedChk() override {}
    void AddHistory(History which, const QString& value) override {
        histories << QString::number(int(which)) + QLatin1Char('=') + value;
    }
    void AfterFile() override {
        if (onFile) onFile();
    }
    void PassDone() override {}

    // The rows as "folder+name matches size", in list order.
    QStringList RowTexts() const {
        QStringList out;
        for (const ResultRow& r : rows)
            out << QStringLiteral("%1%2 %3 %4").arg(r.Folder, r.FileName).arg(r.Matches).arg(r.FileSize);
        return out;
    }
};
