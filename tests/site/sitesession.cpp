// Writes, into the current folder, a session that holds every decision of
// the pages: the three kinds, with and without pictures, every score and
// grade, the reviewer's markup, 8-bit text and character references. The
// site tests render it and check what a reader's browser meets.
#include "store/memolines.h"
#include "store/sessionfiles.h"

#include <memory>
#include <string>
#include <vector>

namespace {

void setMemo(TReview &r, int array, int counter, const std::vector<std::string> &lines)
{
    r.Lines[static_cast<size_t>(array)] = MemoLines(std::span<const std::string>(lines));
    r.LastLine[static_cast<size_t>(counter)] = static_cast<int>(lines.size()) - 1;
}

TReview review(Kind kind, int n, const std::string &date)
{
    TReview r;
    r.ReviewKind = kind;
    r.FileName = (kind == Kind::Quake    ? "q"
                  : kind == Kind::Quake2 ? "q2-"
                                         : "ins") +
                 std::to_string(n);
    r.SaveExt = ".htm";
    r.MapName = "Map " + std::to_string(n);
    r.Author = "Author " + std::to_string(n);
    r.FileSize = std::to_string(100 + n);
    r.Players = "2-8";
    r.SavedDate = date;
    r.SavedTime = "10:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ":00";
    r.ScoreIndex = -1;
    r.SignIndex = -1;
    return r;
}

} // namespace

int main()
{
    auto store = std::make_unique<ReviewStore>();
    // Quake: every score and none; pictures none, one, two; captions or not.
    const char *scores[] = {"0.5", "1.0", "1.5", "2.0", "2.5", "3.0",
                            "3.5", "4.0", "4.5", "5.0", ""};
    for (int i = 0; i < 11; ++i) {
        TReview r = review(Kind::Quake, i, "2026-12-" + std::to_string(10 + i));
        r.ScoreText = scores[i];
        setMemo(r, 0, 1,
                {"A map of <b>bold</b> halls and <i>quiet</i> corners.", "",
                 "See <a href=\"https://example.com/more\">more</a> of it."});
        if (i % 3 >= 1) {
            r.SmallPic1 = "shot one small.jpg";
            r.LargePic1 = "shot one.jpg";
            r.Caption1 = i % 2 ? "The <b>hall</b>" : "";
        }
        if (i % 3 == 2) {
            r.SmallPic2 = "s2.jpg";
            r.LargePic2 = "l2.jpg";
            r.Caption2 = "Upper walk";
        }
        if (i % 2 == 0) {
            r.AuthorEmail = "author" + std::to_string(i) + "@example.com";
            r.AuthorWeb = "https://example.com/?a=1&b=2";
        }
        r.DownloadLink = i == 4 ? "" : "https://example.com/map" + std::to_string(i) + ".zip";
        store->QuakeReviews[static_cast<size_t>(i)] = r;
    }
    // 8-bit text and references: a c-cedilla, the euro sign (0x80), curly
    // quotes, a reference outside the code page and an ampersand.
    TReview &eight = store->QuakeReviews[0];
    eight.MapName = "Ch\xe2teau d'\x80t\xe9 &#321;\xf3"
                    "d\xbc";
    eight.Author = "Fish & Chips &amp; co \x93quoted\x94";
    setMemo(eight, 0, 1, {"Zanzibar stands alone in this review \x96 once.", "&#x41;nd more."});
    // Quake 2: every grade with each sign, and a sign alone.
    const char *grades[] = {"A", "B", "C", "D", "E", "F", ""};
    const char *signs[] = {"+", "-", "Blank", "", "+", "-", "-"};
    for (int i = 0; i < 7; ++i) {
        TReview r = review(Kind::Quake2, i, "2026-11-" + std::to_string(10 + i));
        r.ScoreText = grades[i];
        r.SignText = signs[i];
        setMemo(r, 0, 1, {"Grade " + std::string(grades[i]) + " map.", "", "Second paragraph."});
        if (i % 2) {
            r.SmallPic1 = "a.jpg";
            r.LargePic1 = "a-large.jpg";
        }
        r.AuthorEmail = "q2@example.com";
        r.DownloadLink = "https://example.com/q2.zip";
        store->Quake2Reviews[static_cast<size_t>(i)] = r;
    }
    // Inspection: each game and none, the bot route, the introduction
    // template, the second reviewer's markers, pictures or none.
    for (int i = 0; i < 4; ++i) {
        TReview r = review(Kind::Inspection, i, "2026-10-" + std::to_string(10 + i));
        r.ScoreIndex = i - 1;
        r.Players = i == 1 ? "route.zip" : "";
        r.Reviewer = i % 2 ? "<a href=\"mailto:w@example.com\">White</a>;Grey" : "Only one";
        setMemo(r, 7, 7, {"<br><b>", "", "</b>"});
        for (int m = 1; m <= 6; ++m)
            setMemo(r, m, m,
                    {"Section " + std::to_string(m) + " words.", "<x>", "Grey words.", "</x>", "",
                     "White again."});
        if (i >= 2) {
            r.SmallPic1 = "i1.jpg";
            r.LargePic1 = "i1-large.jpg";
            r.SmallPic4 = "i4.jpg";
            r.LargePic4 = "i4-large.jpg";
            r.Caption4 = "Fourth";
        }
        r.AuthorEmail = "ins@example.com";
        r.AuthorWeb = "https://example.com/ins";
        r.DownloadLink = "https://example.com/ins.zip";
        store->InspectionReviews[static_cast<size_t>(i)] = r;
    }
    for (const Kind kind : ReviewStore::Kinds)
        saveSessionFiles(*store, kind);
    return 0;
}
