#include "save/saverules.h"

#include "io/codepage.h"
#include "store/review.h"
#include "store/reviewfields.h"

#include <QList>
#include <QString>

#include <string_view>

namespace {

constexpr int MaxCaptionLength = 31;

constexpr std::string ReviewFormValues::*Captions[] = {
    &ReviewFormValues::txtCaption1, &ReviewFormValues::txtCaption2, &ReviewFormValues::txtCaption3,
    &ReviewFormValues::txtCaption4};

} // namespace

std::vector<SaveRefusal> saveRefusals(Kind kind, const ReviewFormValues &v)
{
    std::vector<SaveRefusal> refusals;
    // A path is stored in the session file in its code page; a character
    // outside it would be stored as a character reference and name another
    // file.
    for (const TextField &box : textFields()) {
        if (!box.pathPart)
            continue;
        if (const auto c = firstOutsideCodePage(fromAnsiForEditing(v.*box.form)))
            refusals.push_back(
                {box.control, 0,
                 "The box \"" + std::string(box.label) + "\" holds the character \"" +
                     toAnsi(QString::fromUcs4(&*c, 1)) +
                     "\", which a page's path cannot hold here.\r\nPlease use a name without it."});
    }
    // Captions are numbered as the page numbers its pictures, whether the
    // kind shows them all or not.
    int number = 0;
    for (const TextField *box : textFieldsWithRole(CaptionRole)) {
        ++number;
        if (!fieldOfKind(box->kinds, kind))
            continue;
        // Characters as the reader sees them, not the bytes they are stored in.
        if (fromAnsiForEditing(v.*box->form).toUcs4().size() > MaxCaptionLength)
            refusals.push_back({box->control, 0,
                                "Caption length in Caption " + std::to_string(number) +
                                    " Input box is greater than 31 characters\r\nPlease shorten "
                                    "caption"});
    }
    // Byte 26 ends a session file wherever it stands, so what follows it in
    // the file would be lost at the next start.
    constexpr char EndOfFileMark = '\x1a';
    const auto endsTheFile = [](const std::string &label) {
        return "\"" + label +
               "\" holds a Ctrl+Z character (byte 26), which the session file cannot keep: it "
               "would end the file there.\nPlease remove it, then save again.";
    };
    for (const TextField &box : textFields()) {
        if (fieldOfKind(box.kinds, kind) && (v.*box.form).find(EndOfFileMark) != std::string::npos)
            refusals.push_back({box.control, 0, "The box " + endsTheFile(box.label)});
    }
    for (const MemoField &memo : memoFields()) {
        if (!fieldOfKind(memo.kinds, kind))
            continue;
        const auto &lines = v.*memo.form;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(EndOfFileMark) != std::string::npos) {
                refusals.push_back(
                    {memo.control, static_cast<int>(i) + 1, "The memo " + endsTheFile(memo.label)});
                break;
            }
        }
    }
    for (const MemoField &memo : memoFields()) {
        const auto &lines = v.*memo.form;
        if (!fieldOfKind(memo.kinds, kind) || lines.size() <= size_t(MaxMemoLines))
            continue;
        refusals.push_back({memo.control, MaxMemoLines + 1,
                            "The memo \"" + std::string(memo.label) + "\" has " +
                                std::to_string(lines.size()) + " lines; a review keeps at most " +
                                std::to_string(MaxMemoLines) +
                                " lines per memo.\nShorten it or join lines, then save again."});
    }
    return refusals;
}
