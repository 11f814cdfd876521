#include "save/saverules.h"

#include "io/codepage.h"
#include "store/review.h"

#include <QList>
#include <QString>

namespace {

constexpr int MaxCaptionLength = 31;

struct MemoRule
{
    std::vector<std::string> ReviewFormValues::*lines;
    const char *field;
    const char *label; // as the form's tab names it
};

constexpr MemoRule Memos[] = {
    {&ReviewFormValues::ReviewMemo, "ReviewMemo", "Review"},
    {&ReviewFormValues::QuorvaneMemo, "QuorvaneMemo", "Introduction"},
    {&ReviewFormValues::AuthorMemo, "AuthorMemo", "Author Info"},
    {&ReviewFormValues::ArchMemo, "ArchMemo", "Architecture"},
    {&ReviewFormValues::TexMemo, "TexMemo", "Texture and Lighting"},
    {&ReviewFormValues::WalkMemo, "WalkMemo", "Walk Through"},
    {&ReviewFormValues::GameplayMemo, "GameplayMemo", "Gameplay"},
    {&ReviewFormValues::ConclusionMemo, "ConclusionMemo", "Conclusion"},
};

constexpr struct
{
    std::string ReviewFormValues::*text;
    const char *field;
    const char *label;
} PathBoxes[] = {
    {&ReviewFormValues::txtFilename, "txtFilename", "Output Filename"},
    {&ReviewFormValues::txtDirTo, "txtDirTo", "Save Directory"},
    {&ReviewFormValues::txtExtTo, "txtExtTo", "File Extension"},
};

constexpr std::string ReviewFormValues::*Captions[] = {
    &ReviewFormValues::txtCaption1, &ReviewFormValues::txtCaption2, &ReviewFormValues::txtCaption3,
    &ReviewFormValues::txtCaption4};

} // namespace

std::vector<SaveRefusal> saveRefusals(int kind, const ReviewFormValues &v)
{
    std::vector<SaveRefusal> refusals;
    // A path is stored in the session file in its code page; a character
    // outside it would be stored as a character reference and name another
    // file.
    for (const auto &box : PathBoxes) {
        if (const auto c = firstOutsideCodePage(fromAnsiForEditing(v.*box.text)))
            refusals.push_back(
                {box.field, 0,
                 "The box \"" + std::string(box.label) + "\" holds the character \"" +
                     toAnsi(QString::fromUcs4(&*c, 1)) +
                     "\", which a page's path cannot hold here.\r\nPlease use a name without it."});
    }
    for (int n = 1; n <= 4; ++n) {
        // Characters as the reader sees them, not the bytes they are stored in.
        if (fromAnsiForEditing(v.*Captions[n - 1]).toUcs4().size() > MaxCaptionLength)
            refusals.push_back({"txtCaption" + std::to_string(n), 0,
                                "Caption length in Caption " + std::to_string(n) +
                                    " Input box is greater than 31 characters\r\nPlease shorten "
                                    "caption"});
    }
    for (const auto &memo : Memos) {
        const auto &lines = v.*memo.lines;
        const bool ofKind =
            (kind == KindInspection) != (memo.lines == &ReviewFormValues::ReviewMemo);
        if (!ofKind || lines.size() <= size_t(MaxMemoLines))
            continue;
        refusals.push_back({memo.field, MaxMemoLines + 1,
                            "The memo \"" + std::string(memo.label) + "\" has " +
                                std::to_string(lines.size()) + " lines; a review keeps at most " +
                                std::to_string(MaxMemoLines) +
                                " lines per memo.\nShorten it or join lines, then save again."});
    }
    return refusals;
}
