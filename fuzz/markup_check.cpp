// Markup check: whatever is typed, every problem lands inside the field and
// line that hold it, and nothing the check does fails.
#include "checks/markupcheck.h"
#include "store/review.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Cuts at each newline and drops it, so n newlines give n + 1 parts: "a\n" gives "a" and "", and
// empty text gives one empty part.
std::vector<std::string> split(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte is the selector, and size - 1 below would wrap round for an empty input.
    if (size == 0)
        return 0;
    static const Kind kinds[] = {Kind::Quake, Kind::Quake2, Kind::Inspection};
    // One byte steers the run: 13 gives 13 % 3 = 1, so Quake2; its bit 4 is set, so Css; its bit 8
    // is set, so the last argument of checkMarkup is true.
    const Kind kind = kinds[data[0] % 3];
    const PageStyle style = data[0] & 4 ? PageStyle::Css : PageStyle::Html;
    auto parts = split(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1));
    // Five parts at least, so that parts[0] to parts[3] exist and the memo has a line.
    parts.resize(std::max<size_t>(parts.size(), 5));

    ReviewFormValues v;
    v.txtMapName = parts[0];
    v.txtAuthor = parts[1];
    // Both captions hold the same text, so the lookup below can use either for both names; the two
    // memos share their lines likewise.
    v.txtCaption1 = v.txtCaption3 = parts[2];
    v.txtReviewer = parts[3];
    std::vector<std::string> memo(parts.begin() + 4, parts.end());
    if (memo.size() > 151)
        memo.resize(151);
    v.ReviewMemo = v.WalkMemo = memo;
    v.ComboBox1 = {data[0] % 3, ""};

    for (const Problem &p : checkMarkup(kind, style, v, data[0] & 8)) {
        if (p.field.empty())
            continue;
        const bool memoField = p.field == "ReviewMemo" || p.field == "WalkMemo";
        const std::string *text = nullptr;
        if (memoField) {
            if (p.line < 1 || size_t(p.line) > memo.size())
                std::abort();
            text = &memo[size_t(p.line) - 1];
        } else {
            if (p.line != 0)
                std::abort();
            if (p.field == "txtMapName")
                text = &v.txtMapName;
            else if (p.field == "txtAuthor")
                text = &v.txtAuthor;
            else if (p.field == "txtCaption1" || p.field == "txtCaption3")
                text = &v.txtCaption1;
            else if (p.field == "txtReviewer")
                text = &v.txtReviewer;
            else
                continue; // a box this input leaves empty cannot be named
        }
        // Columns count from 1 up to the last byte. A problem reported in an empty text therefore
        // aborts whatever its column.
        if (p.column < 1 || size_t(p.column) > text->size())
            std::abort();
    }
    return 0;
}
