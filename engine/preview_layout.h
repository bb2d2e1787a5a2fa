#pragma once
#include "engine/match_spans.h"
#include <QString>
#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

// The hit preview's text, laid out piece by piece: each hit in its line with the context around
// it. The window's single-file page and the combined preview's blocks, which the read-ahead
// workers build ahead of the window, share it.

// What a piece is; the window gives each its colour and weight.
enum class PieceLook : uint8_t { Header, LineNumber, Plain, GapMarker, Match };

// The preview settings the layout reads.
struct PreviewLayout {
    int32_t endPrev = 0;       // characters shown before the first and after the last hit of a line
    int32_t midPrev = 0;       // the longest gap between two hits of a line shown whole (below 0: 0)
    bool lineNumbers = false;  // each line starts with its number
};

// Where the pieces go.
class PieceSink {
public:
    enum class Next { Go, Stop, Abandon };
    virtual ~PieceSink() = default;
    virtual void Put(QStringView piece, PieceLook look) = 0;
    // After each hit: Stop ends the layout with the tail of the hit's line, Abandon at once.
    virtual Next AfterHit() { return Next::Go; }
};

// The text up to its first line break, or (FromEnd) after its last one; all of it without one.
QStringView ClipToLine(QStringView Text, bool FromEnd);

// Lays out hits first..last (numbered from 1; `hits` holds hit `first` at index 0) of `text`,
// then the tail of the last hit's line and a blank line. Line numbers are the line breaks before
// each hit (CR LF where the text holds one, else CR where it holds one, else LF), plus one.
// False when the sink abandoned it. A negative setting counts as 0; a hit number below 1 fails
// with VbError 5.
bool LayOutHits(QStringView text, const std::vector<MatchSpan>& hits, int64_t first, int64_t last,
                const PreviewLayout& layout, PieceSink& sink);

// A combined block's first line: the path, how many hits the file holds and, when there are more
// than a block shows (`shown`), how many it shows.
QString CombinedHeader(const QString& path, int64_t count, int32_t shown);

// A block laid out ahead, to be appended as it stands: its text and where each look begins.
struct PreviewBlock {
    QString text;
    std::vector<std::pair<int, PieceLook>> runs;  // start in `text`, look; in order
};

// Collects pieces into a PreviewBlock.
class BlockSink : public PieceSink {
public:
    explicit BlockSink(PreviewBlock& block) : block_(block) {}
    void Put(QStringView piece, PieceLook look) override;

private:
    PreviewBlock& block_;
};
