/*
 * Builds repeatable review data for the benchmarks to write, load and search. The store filler
 * makes one large review per slot of each kind, then sets that kind's indexes. The prose filler is
 * a second pass that replaces only the memos, so it has to run after the store is filled; names,
 * links and scores stay as they were.
 */
#include "benchdata.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Every tenth line is empty: of 151 lines, those at index 9, 19 and so on up to 149, which leaves
// 136 full ones.
std::vector<std::string> longMemo(char letter)
{
    std::vector<std::string> lines;
    for (int i = 0; i < MaxMemoLines; ++i)
        lines.push_back(i % 10 == 9 ? std::string() : std::string(200, letter));
    return lines;
}

} // namespace

TReview largeReview(Kind kind, const std::string &folder, int number)
{
    TReview r;
    r.ReviewKind = kind;
    // Kind and slot number are both in the name, so the pages of a full store don't overwrite each
    // other in their one folder.
    r.FileName = "review" + std::to_string(kindNumber(kind)) + "-" + std::to_string(number);
    r.SaveDir = folder;
    r.SaveExt = ".htm";
    r.MapName = "A map with a fairly long name " + std::to_string(number);
    r.Author = "Some Author";
    r.AuthorEmail = "author@example.com";
    r.AuthorWeb = "http://example.com/author/";
    r.FileSize = "1234";
    r.Players = kind == Kind::Inspection ? "routes/map.rt" : "2-16";
    r.Caption1 = r.Caption2 = r.Caption3 = r.Caption4 = "A caption of some length";
    r.SmallPic1 = r.SmallPic2 = r.SmallPic3 = r.SmallPic4 = "pictures/small.jpg";
    r.LargePic1 = r.LargePic2 = r.LargePic3 = r.LargePic4 = "pictures/large.jpg";
    r.DownloadLink = "http://example.com/maps/map.zip";
    r.ScoreIndex = kind == Kind::Inspection ? 0 : 8;
    r.ScoreText = kind == Kind::Quake ? "4.5" : kind == Kind::Quake2 ? "B" : "Quake";
    r.SignIndex = 1;
    r.SignText = kind == Kind::Quake2 ? "+" : "";
    r.Reviewer = "<a href=\"mailto:w@example.com\">W</a>;<a href=\"mailto:g@example.com\">G</a>";
    r.SavedTime = "21:05:33";
    r.SavedDate = "12/04/99";
    if (kind == Kind::Inspection) {
        for (int m = 1; m <= 7; ++m)
            setStoredLines(r, m, m, longMemo(static_cast<char>('a' + m)));
    } else {
        setStoredLines(r, 0, 1, longMemo('r'));
    }
    return r;
}

void fillStore(ReviewStore &store, const std::string &folder)
{
    for (const Kind kind : ReviewStore::Kinds) {
        for (int slot = 0; slot < SlotCount; ++slot)
            store.reviews(kind)[static_cast<size_t>(slot)] = largeReview(kind, folder, slot);
        ReviewStore::KindState &state = store.state(kind);
        state.CurrentIndex = SlotCount - 1;
        state.EditIndex = -1;
        state.CurrentIndexSet = true;
        state.OwnSlot = -1;
    }
}

namespace {

// Spells n in base 16, lowest digit first, one syllable a digit: 35 is 3 + 2 * 16 and gives
// "renmi". The loop body runs once even for 0, which gives "ka".
std::string pseudoWord(size_t n)
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ren", "tu",  "sa", "vel", "dor",
                                            "an", "is", "qu", "or",  "ble", "th", "ing", "ma"};
    std::string word;
    do {
        word += syllables[n % 16];
        n /= 16;
    } while (n > 0);
    return word;
}

} // namespace

void fillMemosWithProse(ReviewStore &store)
{
    constexpr size_t Vocabulary = 20000;
    std::vector<std::string> words;
    std::vector<double> weights;
    for (size_t i = 0; i < Vocabulary; ++i) {
        words.push_back(pseudoWord(i));
        weights.push_back(1.0 / double(i + 1));
    }
    // One generator with a fixed seed serves all memos, so their texts differ, and a change in the
    // order of the loops below changes every text after it.
    std::mt19937 random(151);
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    const auto memo = [&] {
        std::vector<std::string> lines;
        for (int i = 0; i < MaxMemoLines; ++i) {
            std::string line;
            // The length is tested before a word is added, so a line ends at 200 to 212
            // characters: at most 199, a space and a word of four three-letter syllables.
            while (i % 10 != 9 && line.size() < 200)
                line += (line.empty() ? "" : " ") + words[pick(random)];
            lines.push_back(line);
        }
        return lines;
    };
    for (const Kind kind : ReviewStore::Kinds) {
        for (TReview &r : store.reviews(kind)) {
            if (kind == Kind::Inspection) {
                for (int m = 1; m <= 7; ++m)
                    setStoredLines(r, m, m, memo());
            } else {
                setStoredLines(r, 0, 1, memo());
            }
        }
    }
}
