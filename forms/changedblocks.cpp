#include "forms/changedblocks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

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

bool sameRuns(const QTextBlock &a, const QTextBlock &b)
{
    if (a.text() != b.text())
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

// Whether insertText() can write the block as the reader made it: text it
// would split into blocks of its own, or a run tied to an object (a picture
// in a table cell carries its table's index), cannot be.
bool writableAsText(const QTextBlock &block)
{
    for (auto run = block.begin(); !run.atEnd(); ++run) {
        if (run.fragment().charFormat().objectIndex() != -1)
            return false;
        for (const QChar c : run.fragment().text()) {
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ||
                c.unicode() == 0xfdd0 || c.unicode() == 0xfdd1) // frame boundaries
                return false;
        }
    }
    return true;
}

} // namespace

bool rewriteChangedBlocks(QTextDocument &shown, const QTextDocument &next)
{
    if (shown.blockCount() != next.blockCount() ||
        shown.rootFrame()->frameFormat() != next.rootFrame()->frameFormat() ||
        frameShapes(shown) != frameShapes(next))
        return false;
    std::vector<int> changed;
    for (QTextBlock a = shown.begin(), b = next.begin(); a.isValid(); a = a.next(), b = b.next()) {
        if (a.blockFormat() != b.blockFormat())
            return false;
        // The block's own character format follows the text it starts with.
        if (sameRuns(a, b) && a.charFormat() == b.charFormat())
            continue;
        if (!writableAsText(b))
            return false;
        changed.push_back(b.blockNumber());
    }
    const QString title = next.metaInformation(QTextDocument::DocumentTitle);
    if (shown.metaInformation(QTextDocument::DocumentTitle) != title)
        shown.setMetaInformation(QTextDocument::DocumentTitle, title);
    if (changed.empty())
        return true;
    // One edit block: the layout runs once, over the blocks rewritten.
    QTextCursor cursor(&shown);
    cursor.beginEditBlock();
    for (const int number : changed) {
        const QTextBlock target = shown.findBlockByNumber(number);
        cursor.setPosition(target.position());
        cursor.setPosition(target.position() + target.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        const QTextBlock source = next.findBlockByNumber(number);
        cursor.setBlockCharFormat(source.charFormat());
        for (auto run = source.begin(); !run.atEnd(); ++run)
            cursor.insertText(run.fragment().text(), run.fragment().charFormat());
    }
    cursor.endEditBlock();
    return true;
}
