#include "forms/changedblocks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What a frame or table is and which blocks it holds; positions move with
// every edit before them, block numbers do not.
struct FrameShape
{
    QTextFrameFormat format;
    int firstBlock;
    int lastBlock;
    int rows;
    int columns;

    bool operator==(const FrameShape &) const = default;
};

void collectFrames(const QTextDocument &document, QTextFrame *frame,
                   std::vector<FrameShape> &shapes)
{
    const auto *table = qobject_cast<const QTextTable *>(frame);
    shapes.push_back({frame->frameFormat(),
                      document.findBlock(frame->firstPosition()).blockNumber(),
                      document.findBlock(frame->lastPosition()).blockNumber(),
                      table ? table->rows() : 0, table ? table->columns() : 0});
    for (QTextFrame *child : frame->childFrames())
        collectFrames(document, child, shapes);
}

std::vector<FrameShape> frameShapes(const QTextDocument &document)
{
    std::vector<FrameShape> shapes;
    collectFrames(document, document.rootFrame(), shapes);
    return shapes;
}

// A block's text with the character format of each of its runs.
struct Run
{
    QString text;
    QTextCharFormat format;
};

std::vector<Run> runsOf(const QTextBlock &block)
{
    std::vector<Run> runs;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        runs.push_back({it.fragment().text(), it.fragment().charFormat()});
    return runs;
}

// Walks a block's runs a character at a time, from either end.
class RunCursor
{
public:
    RunCursor(const std::vector<Run> &runs, bool fromEnd) : m_runs(runs), m_fromEnd(fromEnd)
    {
        settle();
    }
    bool atEnd() const { return m_run >= m_runs.size(); }
    QChar character() const
    {
        const QString &text = run().text;
        return text[m_fromEnd ? text.size() - 1 - m_offset : m_offset];
    }
    const QTextCharFormat &format() const { return run().format; }
    size_t runIndex() const { return m_run; }
    void next()
    {
        ++m_offset;
        settle();
    }

private:
    const Run &run() const { return m_runs[m_fromEnd ? m_runs.size() - 1 - m_run : m_run]; }
    void settle()
    {
        while (!atEnd() && m_offset >= run().text.size()) {
            ++m_run;
            m_offset = 0;
        }
    }

    const std::vector<Run> &m_runs;
    bool m_fromEnd;
    size_t m_run = 0;
    qsizetype m_offset = 0;
};

// How many characters, with their formats, two blocks share from the start
// and then from the end (never counting a character twice).
std::pair<qsizetype, qsizetype> sharedEnds(const std::vector<Run> &a, qsizetype lengthA,
                                           const std::vector<Run> &b, qsizetype lengthB)
{
    // Formats are compared once a pair of runs, not once a character.
    const auto count = [&](bool fromEnd, qsizetype room) {
        qsizetype shared = 0;
        RunCursor x(a, fromEnd);
        RunCursor y(b, fromEnd);
        size_t runX = SIZE_MAX;
        size_t runY = SIZE_MAX;
        bool sameFormat = false;
        for (; shared < room && !x.atEnd() && !y.atEnd(); x.next(), y.next(), ++shared) {
            if (x.runIndex() != runX || y.runIndex() != runY) {
                runX = x.runIndex();
                runY = y.runIndex();
                sameFormat = x.format() == y.format();
            }
            if (!sameFormat || x.character() != y.character())
                break;
        }
        return shared;
    };
    const qsizetype head = count(false, std::min(lengthA, lengthB));
    return {head, count(true, std::min(lengthA, lengthB) - head)};
}

// Whether two blocks hold the same text in the same runs.
bool sameRuns(const QTextBlock &a, const QTextBlock &b)
{
    if (a.length() != b.length() || a.text() != b.text())
        return false;
    auto i = a.begin();
    auto j = b.begin();
    for (; !i.atEnd() && !j.atEnd(); ++i, ++j) {
        const QTextFragment x = i.fragment();
        const QTextFragment y = j.fragment();
        if (x.length() != y.length() || x.charFormat() != y.charFormat())
            return false;
    }
    return i.atEnd() && j.atEnd();
}

// The characters [from, to) of a block, run by run.
std::vector<Run> slice(const std::vector<Run> &runs, qsizetype from, qsizetype to)
{
    std::vector<Run> part;
    qsizetype at = 0;
    for (const Run &run : runs) {
        const qsizetype begin = std::max(from, at);
        const qsizetype end = std::min(to, at + run.text.size());
        if (begin < end)
            part.push_back({run.text.mid(begin - at, end - begin), run.format});
        at += run.text.size();
    }
    return part;
}

// Whether insertText() can write these runs as the reader made them: text it
// would split into blocks of its own, or a run tied to an object (a picture
// carries the index of the table or frame it stands in), cannot be.
bool writableAsText(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        if (run.format.objectIndex() != -1)
            return false;
        for (const QChar c : run.text) {
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ||
                c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1) // frame boundaries
                return false;
        }
    }
    return true;
}

// One block's change: the characters [position, position + removed) of the
// block shown give way to `inserted`.
struct BlockEdit
{
    int block;
    qsizetype position;
    qsizetype removed;
    std::vector<Run> inserted;
    std::optional<QTextCharFormat> blockCharFormat; // when it changes
};

} // namespace

bool rewriteChangedBlocks(QTextDocument &shown, const QTextDocument &next)
{
    if (shown.blockCount() != next.blockCount() ||
        shown.rootFrame()->frameFormat() != next.rootFrame()->frameFormat() ||
        frameShapes(shown) != frameShapes(next))
        return false;
    std::vector<BlockEdit> edits;
    for (QTextBlock a = shown.begin(), b = next.begin(); a.isValid(); a = a.next(), b = b.next()) {
        if (a.blockFormat() != b.blockFormat())
            return false;
        // The block's own character format follows the text it starts with.
        if (sameRuns(a, b) && a.charFormat() == b.charFormat())
            continue;
        const std::vector<Run> was = runsOf(a);
        const std::vector<Run> is = runsOf(b);
        const qsizetype lengthA = a.length() - 1; // without the block's end
        const qsizetype lengthB = b.length() - 1;
        const auto [head, tail] = sharedEnds(was, lengthA, is, lengthB);
        std::vector<Run> inserted = slice(is, head, lengthB - tail);
        if (!writableAsText(inserted))
            return false;
        // A table cell's first block holds the cell's format as its own; set
        // again, it would no longer be the one the table was read with.
        std::optional<QTextCharFormat> blockCharFormat;
        if (a.charFormat() != b.charFormat()) {
            if (a.charFormat().objectIndex() != -1 || b.charFormat().objectIndex() != -1)
                return false;
            blockCharFormat = b.charFormat();
        }
        edits.push_back({b.blockNumber(), head, lengthA - head - tail, std::move(inserted),
                         std::move(blockCharFormat)});
    }
    const QString title = next.metaInformation(QTextDocument::DocumentTitle);
    if (shown.metaInformation(QTextDocument::DocumentTitle) != title)
        shown.setMetaInformation(QTextDocument::DocumentTitle, title);
    if (edits.empty())
        return true;
    // One edit block: the layout runs once, over the blocks changed.
    QTextCursor cursor(&shown);
    cursor.beginEditBlock();
    for (const BlockEdit &edit : edits) {
        const int start = shown.findBlockByNumber(edit.block).position();
        if (edit.blockCharFormat) {
            cursor.setPosition(start);
            cursor.setBlockCharFormat(*edit.blockCharFormat);
        }
        cursor.setPosition(start + int(edit.position));
        cursor.setPosition(start + int(edit.position + edit.removed), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        for (const Run &run : edit.inserted)
            cursor.insertText(run.text, run.format);
    }
    cursor.endEditBlock();
    return true;
}
