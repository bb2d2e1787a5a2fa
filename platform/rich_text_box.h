#pragma once
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QHash>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// The look of a stretch of text.
struct RunFormat {
    QColor color;  // always an opaque RGB colour
    bool bold = false;
    QString fontName;
    double fontSize = 0;  // points, in steps of 1/20
    bool operator==(const RunFormat&) const = default;
};
size_t qHash(const RunFormat& format, size_t seed = 0) noexcept;

struct RtfDocument;

// A stretch of text in one format.
struct TextRun {
    int start = 0;
    int length = 0;
    RunFormat format;
};

// A read-only rich-text viewer for very large, program-written texts: a UTF-16 buffer, style runs
// and a line index, painted by laying out only the visible lines. Positions are 0-based UTF-16
// offsets. Lines break at CR LF, lone CR and lone LF; there is no word wrap.
//
// Formatting works the rich-edit way: the selection formats restyle the selected text, or with an
// empty selection set the insertion format that the next SetSelText uses; moving the selection
// picks the insertion format up from the text (the first selected character, or the one before
// the caret). Appending at the end costs time in proportion to the piece only; the scroll bars
// and the view catch up when the event loop next runs. The background is the palette's Base.
class RichTextBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);
    ~RichTextBox() override;

    QString Text() const { return text_; }
    // Replaces everything; the text takes the box's font, black, plain; the caret goes to the start.
    void SetText(const QString& text);
    void Clear();

    // The box's font (also QWidget::setFont): used by SetText and Clear for the text and the
    // insertion format; setting it also sets the insertion format's font. Existing text keeps its
    // formats.
    void SetFontName(const QString& name);
    void SetFontSize(double points);

    int SelStart() const { return std::min(anchor_, caret_); }
    // Collapses the selection at `pos`, clamped to the text, and scrolls the caret into view.
    void SetSelStart(int pos);
    int SelLength() const { return std::abs(caret_ - anchor_); }
    // Selects from SelStart on, clamped to the text.
    void SetSelLength(int length);
    QString SelText() const;
    // Replaces the selection (or inserts at the caret) with `text` in the insertion format; the
    // caret then stands after it and is scrolled into view when the event loop next runs.
    void SetSelText(const QString& text);
    // A piece of `text` from its start to the next one's, in its own colour and weight.
    struct StyledRun {
        int start;
        QRgb color;
        bool bold;
    };
    // Appends `text` at the end in its runs, as SetSelColor, SetSelBold and SetSelText of each
    // piece in turn at the end would; the caret ends after it. With the caret elsewhere or a
    // selection, the pieces go in one by one.
    void AppendStyled(const QString& text, const std::vector<StyledRun>& runs);

    void SetSelColor(const QColor& color);
    void SetSelBold(bool bold);
    void SetSelFontName(const QString& name);
    void SetSelFontSize(double points);

    // The format of the character at `pos` (clamped to the text); the insertion format when the
    // box is empty.
    RunFormat FormatAt(int pos) const;
    // The runs in order; touching runs never share a format.
    int RunCount() const { return int(runs_.size()); }
    TextRun RunAt(int index) const;

    // The whole content as the RTF reader and writer exchange it (platform/rich_text_rtf.cpp).
    RtfDocument Document() const;
    // Replaces everything with the document; the caret goes to the start.
    void SetDocument(const RtfDocument& document);
    QByteArray SaveRtf() const;
    // Replaces everything with an RTF document; false, the box unchanged, when it is none.
    bool LoadRtf(QByteArrayView rtf);

    int LineCount() const { return int(lineStarts_.size()); }
    // The 0-based line holding position `pos` (clamped to the text).
    int GetLineFromChar(int pos) const;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Run {
        int start;
        int format;  // index into formats_
    };
    struct FormatEntry;
    enum class Move {
        NextChar,
        PrevChar,
        NextWord,
        PrevWord,
        NextLine,
        PrevLine,
        NextPage,
        PrevPage,
        LineStart,
        LineEnd,
        DocStart,
        DocEnd
    };

    int Length() const { return int(text_.size()); }
    int Intern(const RunFormat& format);
    const RunFormat& FormatOfIndex(int index) const;
    RunFormat BoxFormat() const;
    int WithBold(int index, bool bold);
    int WithColor(int index, QRgb rgb);
    template <class Change>
    int WithChange(int index, Change change);
    template <class Derive>
    void ChangeFormat(Derive derive, bool affectsWidth);

    int RunIndexAt(int pos) const;
    void SplitRunAt(int pos);
    void MergeWithPrevious(size_t index);
    void ReplaceRuns(int from, int to, int length, int format);
    void UpdateLineIndex(int from, int oldTo, int length);
    bool IsLineStart(int pos) const;
    int LineStart(int line) const { return lineStarts_[size_t(line)]; }
    int LineEnd(int line) const;
    void IncludeMetrics(const FormatEntry& format);
    void Append(const QString& text);
    void CopyToEnd(const QString& text);
    void MeasureAppended(int from, int to, int format);
    void Scan(int from, int to, const FormatEntry& format, bool indexLines);
    void Remeasure();

    template <class Visit>
    qreal WalkLine(int line, int to, Visit&& visit) const;
    qreal XAt(int pos) const;
    int PosAtX(int line, qreal x) const;
    int PosAt(const QPointF& point) const;
    int VisibleRows() const;
    QRect CaretRect() const;

    void SetSelection(int anchor, int caret, bool keepColumn = false);
    void PickUpFormat();
    void MoveCaret(Move move, bool extend);
    int NextPos(int pos) const;
    int PrevPos(int pos) const;
    bool IsWordChar(int pos) const;
    void RequestSync(bool scrollToCaret);
    void SyncScrollBars();
    void EnsureCaretVisible();
    void RestartBlink();

    QString text_;
    std::vector<Run> runs_;                              // cover the text; the first starts at 0
    std::vector<int> lineStarts_;                        // lineStarts_[0] == 0
    std::vector<std::unique_ptr<FormatEntry>> formats_;  // every format met, with its metrics
    QHash<RunFormat, int> formatIds_;

    int insertIndex_ = -1;  // formats_ index of the insertion format
    int anchor_ = 0;
    int caret_ = 0;
    qreal column_ = -1;  // the x that up and down keys keep, -1 when not set

    qint64 maxWidth_ = 0;   // widest line, in 1/64 pixel
    qint64 lastLineX_ = 0;  // width of the last line so far
    qreal ascent_ = 0;      // largest ascent and descent of the fonts in use
    qreal descent_ = 0;
    int lineHeight_ = 1;
    bool widthsDirty_ = false;
    bool syncPosted_ = false;
    bool scrollPending_ = false;

    bool dragging_ = false;
    QPointF dragPoint_;
    bool caretOn_ = true;
    QBasicTimer blinkTimer_;
    QBasicTimer dragTimer_;
};
