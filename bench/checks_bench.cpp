// The checks of the largest review a form takes, as they run while the
// reviewer types: markup, pictures and spelling of an inspection review with
// seven memos of 151 lines of 200 characters; and the picture audit of a page
// folder of 5,000 files. Spelling uses the system's en_US dictionary.
#include "checks/markupcheck.h"
#include "checks/pictureaudit.h"
#include "checks/spelling.h"
#include "store/review.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Prose of plain words with a little markup and a few slips, 200 characters
// a line, as a long review reads.
std::vector<std::string> proseMemo(int seed)
{
    static const char *words[] = {
        "the",        "map",         "opens",        "on",       "a",        "wide",   "courtyard",
        "where",      "rockets",     "fly",          "between",  "towers",   "and",    "the",
        "lava",       "below",       "<b>glows</b>", "under",    "every",    "bridge", "players",
        "will",       "find",        "armour",       "near",     "teh",      "lift",   "which",
        "keeps",      "fights",      "moving",       "&amp;",    "lighting", "is",     "warm",
        "<i>but</i>", "never",       "dark",         "enough",   "to",       "hide",   "an",
        "enemy",      "architecure", "holds",        "together", "well",     "overall"};
    constexpr int count = sizeof(words) / sizeof(words[0]);
    std::vector<std::string> lines;
    for (int i = 0; i < MaxMemoLines; ++i) {
        if (i % 10 == 9) {
            lines.emplace_back();
            continue;
        }
        std::string line;
        for (int w = seed + i * 7; line.size() < 200; ++w) {
            if (!line.empty())
                line += ' ';
            line += words[w % count];
        }
        line.resize(200);
        lines.push_back(line.substr(0, line.rfind(' ')) + ".");
    }
    return lines;
}

ReviewFormValues largestInspection(const std::string &folder)
{
    ReviewFormValues v;
    v.txtFilename = "largest";
    v.txtDirTo = folder;
    v.txtExtTo = ".html";
    v.txtMapName = "A map with a fairly long name";
    v.txtAuthor = "Some Author";
    v.txtReviewer = "<a href=\"mailto:w@example.com\">W</a>;<a href=\"mailto:g@example.com\">G</a>";
    v.txtCaption1 = v.txtCaption2 = v.txtCaption3 = v.txtCaption4 = "The courtyard at dusk";
    v.txtSmall1 = v.txtSmall2 = v.txtSmall3 = v.txtSmall4 = "shots/small.jpg";
    v.txtLarge1 = v.txtLarge2 = v.txtLarge3 = v.txtLarge4 = "shots/large.jpg";
    v.ComboBox1 = {0, "Quake"};
    for (auto *memo : {&v.QuorvaneMemo, &v.AuthorMemo, &v.ArchMemo, &v.TexMemo, &v.WalkMemo,
                       &v.GameplayMemo, &v.ConclusionMemo})
        *memo = proseMemo(static_cast<int>(memo - &v.AuthorMemo) + 3);
    return v;
}

// A page folder of 5,000 files, two of them the review's pictures, in a
// subfolder like a site keeps them.
struct PageFolder
{
    QTemporaryDir dir;
    PageFolder()
    {
        QDir(dir.path()).mkdir(QStringLiteral("shots"));
        for (int i = 0; i < 4998; ++i) {
            QFile f(dir.filePath(QStringLiteral("shots/other%1.jpg").arg(i)));
            f.open(QIODevice::WriteOnly);
        }
        QImage small(200, 150, QImage::Format_RGB32);
        small.fill(Qt::darkGray);
        small.save(dir.filePath(QStringLiteral("shots/small.jpg")), "JPEG");
        QImage large(800, 600, QImage::Format_RGB32);
        large.fill(Qt::darkGray);
        large.save(dir.filePath(QStringLiteral("shots/large.jpg")), "JPEG");
    }
    std::string path() const { return dir.path().toStdString() + "/"; }
};

PageFolder &pageFolder()
{
    static PageFolder folder;
    return folder;
}

SpellChecker &speller()
{
    static SpellChecker checker(QStringLiteral("en_US"), SpellChecker::systemFolders(), QString());
    return checker;
}

void BM_MarkupCheck(benchmark::State &state)
{
    const ReviewFormValues v = largestInspection(pageFolder().path());
    for (auto _ : state)
        benchmark::DoNotOptimize(checkMarkup(Kind::Inspection, PageStyle::Html, v, false));
}
BENCHMARK(BM_MarkupCheck)->Unit(benchmark::kMillisecond);

// As typing goes on: one line differs from the last check.
void typeInto(ReviewFormValues &v, int keystroke)
{
    std::string &line = v.WalkMemo[static_cast<size_t>(keystroke % 9)]; // none of them empty
    line[static_cast<size_t>(keystroke) % line.size()] = "aeiou"[keystroke % 5];
}

void BM_Spelling(benchmark::State &state)
{
    ReviewFormValues v = largestInspection(pageFolder().path());
    if (!speller().isOn())
        state.SkipWithError(speller().offReason().toStdString().c_str());
    int keystroke = 0;
    for (auto _ : state) {
        typeInto(v, ++keystroke);
        benchmark::DoNotOptimize(checkSpelling(speller(), Kind::Inspection, v));
    }
}
BENCHMARK(BM_Spelling)->Unit(benchmark::kMillisecond);

// The first check of a review just loaded: every line is new to the speller.
void BM_SpellingFirstLook(benchmark::State &state)
{
    const ReviewFormValues v = largestInspection(pageFolder().path());
    for (auto _ : state) {
        state.PauseTiming();
        SpellChecker fresh(QStringLiteral("en_US"), SpellChecker::systemFolders(), QString());
        state.ResumeTiming();
        benchmark::DoNotOptimize(checkSpelling(fresh, Kind::Inspection, v));
    }
}
BENCHMARK(BM_SpellingFirstLook)->Unit(benchmark::kMillisecond);

// Once a run, at the first check after the window is up.
void BM_LoadDictionary(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SpellChecker(QStringLiteral("en_US"), SpellChecker::systemFolders(), QString()).isOn());
}
BENCHMARK(BM_LoadDictionary)->Unit(benchmark::kMillisecond);

// The picture audit of a page folder of 5,000 files: eight boxes naming two
// files in it.
void BM_PictureAudit5000Files(benchmark::State &state)
{
    const ReviewFormValues v = largestInspection(pageFolder().path());
    for (auto _ : state)
        benchmark::DoNotOptimize(auditPictures(Kind::Inspection, v, DefaultPictureLimit));
}
BENCHMARK(BM_PictureAudit5000Files)->Unit(benchmark::kMillisecond);

// Everything a pause in typing runs.
void BM_AllChecks(benchmark::State &state)
{
    ReviewFormValues v = largestInspection(pageFolder().path());
    int keystroke = 0;
    for (auto _ : state) {
        typeInto(v, ++keystroke);
        auto problems = checkMarkup(Kind::Inspection, PageStyle::Html, v, false);
        auto pictures = auditPictures(Kind::Inspection, v, DefaultPictureLimit);
        auto spelling = checkSpelling(speller(), Kind::Inspection, v);
        benchmark::DoNotOptimize(problems.size() + pictures.size() + spelling.size());
    }
}
BENCHMARK(BM_AllChecks)->Unit(benchmark::kMillisecond);

} // namespace
