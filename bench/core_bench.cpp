// Throughput of the page writers and the session files, each against the
// raw cost of the same bytes: written through the same replace path, or read
// and split into lines. "x_raw" is the ratio of the two in the same run.
#include "benchdata.h"

#include "pages/reviewsearch.h"

#include "io/backup.h"
#include "io/fileio.h"
#include "pages/inspectionpage.h"
#include "pages/pagetext.h"
#include "pages/reviewpages.h"
#include "save/storereview.h"
#include "store/sessionfiles.h"
#include "store/sessionlist.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string folderOf(const QTemporaryDir &dir)
{
    return dir.path().toStdString() + "/";
}

// Times `subject` against `raw` in alternation; reports the subject's time,
// its bytes per second and the ratio to the raw work.
void compare(benchmark::State &state, size_t bytes, const std::function<void()> &subject,
             const std::function<void()> &raw)
{
    double subjectTime = 0, rawTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        subject();
        const auto t1 = Clock::now();
        raw();
        const auto t2 = Clock::now();
        state.SetIterationTime(seconds(t1 - t0));
        subjectTime += seconds(t1 - t0);
        rawTime += seconds(t2 - t1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["x_raw"] = subjectTime / rawTime;
}

std::vector<std::string_view> splitLines(const std::string &bytes)
{
    std::vector<std::string_view> lines;
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', end - p));
        const char *stop = nl ? nl : end;
        lines.emplace_back(p, stop - p);
        p = stop + 1;
    }
    return lines;
}

void pageBenchmark(benchmark::State &state, Kind kind,
                   const std::function<void(const TReviewCollection &)> &write)
{
    QTemporaryDir dir;
    auto reviews = std::make_unique<TReviewCollection>();
    (*reviews)[0] = largeReview(kind, folderOf(dir), 0);
    write(*reviews);
    const std::string bytes = readWholeFile(pagePath((*reviews)[0]));
    const std::string rawPath = folderOf(dir) + "raw.htm";
    compare(
        state, bytes.size(), [&] { write(*reviews); }, [&] { replaceFile(rawPath, bytes); });
}

void BM_HtmlReviewPage(benchmark::State &state)
{
    pageBenchmark(state, Kind::Quake, [](const TReviewCollection &c) {
        writeHtmlReviewPage(c, LastSlot, "<a href=\"mailto:me@example.com\">me</a>", 0, false);
    });
}

void BM_CssReviewPage(benchmark::State &state)
{
    pageBenchmark(state, Kind::Quake2, [](const TReviewCollection &c) {
        writeCssReviewPage(c, LastSlot, "<a href=\"mailto:me@example.com\">me</a>", 0, true);
    });
}

void BM_InspectionPage(benchmark::State &state)
{
    pageBenchmark(state, Kind::Inspection,
                  [](const TReviewCollection &c) { writeInspectionPageFile(c, LastSlot, 0); });
}

// Runs with the current directory in a fresh folder holding a full session.
struct FullSession
{
    FullSession() : previous(QDir::currentPath())
    {
        QDir::setCurrent(dir.path());
        fillStore(*store, folderOf(dir));
        for (const Kind kind : ReviewStore::Kinds) {
            saveSessionFiles(*store, kind);
            bytes[kind] = readWholeFile(kindInfo(kind).sessionFile);
        }
    }
    ~FullSession() { QDir::setCurrent(previous); }
    size_t totalBytes() const
    {
        return bytes.at(Kind::Quake).size() + bytes.at(Kind::Quake2).size() +
               bytes.at(Kind::Inspection).size();
    }

    QTemporaryDir dir;
    QString previous;
    std::unique_ptr<ReviewStore> store = std::make_unique<ReviewStore>();
    std::map<Kind, std::string> bytes;
};

void BM_SaveSessionFiles(benchmark::State &state)
{
    FullSession session;
    compare(
        state, session.totalBytes(),
        [&] {
            for (const Kind kind : ReviewStore::Kinds)
                saveSessionFiles(*session.store, kind);
        },
        [&] {
            for (const Kind kind : ReviewStore::Kinds)
                replaceFile("raw.DAT", session.bytes[kind]);
        });
}

void BM_LoadSessionFiles(benchmark::State &state)
{
    FullSession session;
    auto fresh = std::make_unique<ReviewStore>();
    double loadTime = 0, rawTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        *fresh = ReviewStore();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        loadSessionFiles(*fresh);
        const auto t1 = Clock::now();
        size_t lines = 0;
        for (const Kind kind : ReviewStore::Kinds)
            lines += splitLines(readWholeFile(kindInfo(kind).sessionFile)).size();
        benchmark::DoNotOptimize(lines);
        const auto t2 = Clock::now();
        state.SetIterationTime(seconds(t1 - t0));
        loadTime += seconds(t1 - t0);
        rawTime += seconds(t2 - t1);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * session.totalBytes()));
    state.counters["x_raw"] = loadTime / rawTime;
}

void BM_WholeSave(benchmark::State &state)
{
    FullSession session;
    ReviewFormValues v;
    const TReview &model = session.store->QuakeReviews[75];
    v.txtFilename = model.FileName;
    v.txtDirTo = model.SaveDir;
    v.txtExtTo = model.SaveExt;
    v.txtMapName = model.MapName;
    v.ReviewMemo = model.Lines[0].toStrings();
    v.ComboBox1 = {8, "4.5"};
    v.txtReviewer = "<a href=\"mailto:me@example.com\">me</a>";
    session.store->state(Kind::Quake).EditIndex = 75;
    storeReview(*session.store, Kind::Quake, PageStyle::Html, v, {"t", "d"}, false);
    const std::string page = readWholeFile(pagePath(model));
    const std::string file = sessionFileBytes(session.store->QuakeReviews, Kind::Quake);
    compare(
        state, page.size() + file.size(),
        [&] {
            storeReview(*session.store, Kind::Quake, PageStyle::Html, v, {"t", "d"}, false);
            saveSessionFiles(*session.store, Kind::Quake);
        },
        [&] {
            replaceFile("raw.htm", page);
            replaceFile("raw.DAT", file);
        });
}

// "Delete Review" on the first of a full collection: the session file backed
// up, every review above moved down, the session file rewritten; against a
// plain safe write of the same backup and the same new session file.
void BM_DeleteFirstReview(benchmark::State &state)
{
    struct Silent : BackupProgress
    {
        void show(const std::string &) override {}
        void setPosition(int) override {}
        void hide() override {}
    } progress;
    FullSession session;
    double deleteTime = 0, rawTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const SessionRows rows = listSessionReviews(*session.store, Kind::Quake);
        const std::string before = readWholeFile(kindInfo(Kind::Quake).sessionFile);
        state.ResumeTiming();
        const auto t0 = Clock::now();
        deleteReviewAction(*session.store, Kind::Quake, rows, 0, progress);
        const auto t1 = Clock::now();
        const std::string after = sessionFileBytes(session.store->QuakeReviews, Kind::Quake);
        const auto t2 = Clock::now();
        replaceFile("raw.BAK", before);
        replaceFile("raw.DAT", after);
        const auto t3 = Clock::now();
        state.SetIterationTime(seconds(t1 - t0));
        deleteTime += seconds(t1 - t0);
        rawTime += seconds(t3 - t2);
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * session.bytes[Kind::Quake].size() * 2));
    state.counters["x_raw"] = deleteTime / rawTime;
}

// Reads a Quake session file of 151 reviews whose memos hold 151 lines of
// state.range(1) characters, with every line ending CR LF (0), LF (1) or CR
// alone (2). The bytes a second stay the same as the file grows when the
// reading is linear in its size, for each kind of line end.
void BM_ReadLineEnds(benchmark::State &state)
{
    const int ending = static_cast<int>(state.range(0));
    const size_t width = static_cast<size_t>(state.range(1));
    auto reviews = std::make_unique<TReviewCollection>();
    for (int slot = 0; slot < SlotCount; ++slot) {
        TReview &r = (*reviews)[static_cast<size_t>(slot)];
        r.ReviewKind = Kind::Quake;
        r.FileName = "review" + std::to_string(slot);
        setStoredLines(r, 0, 1, std::vector<std::string>(MaxMemoLines, std::string(width, 'w')));
    }
    std::string bytes = sessionFileBytes(*reviews, Kind::Quake);
    if (ending == 1)
        std::erase(bytes, '\r');
    else if (ending == 2)
        std::erase(bytes, '\n');
    QTemporaryDir dir;
    const std::string file = folderOf(dir) + "Quake.DAT";
    replaceFile(file, bytes);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const auto result = readSessionRecords(readSessionText(file), *reviews, Kind::Quake);
        benchmark::DoNotOptimize(result.records);
        state.SetIterationTime(seconds(Clock::now() - t0));
        if (result.records != SlotCount)
            state.SkipWithError("not read whole");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(ending == 0 ? "CR LF" : ending == 1 ? "LF" : "CR");
}

// One keystroke in Find Reviews: every review of the largest session, its
// memos prose, searched for the words typed so far. Arg 0: a word no review
// holds (the first pass rules every review out); 1: a word every review's
// map name holds (every review is read as the reader sees it).
void BM_FindReviewsKeystroke(benchmark::State &state)
{
    static const auto store = [] {
        auto s = std::make_unique<ReviewStore>();
        fillStore(*s, "");
        fillMemosWithProse(*s);
        return s;
    }();
    const ReviewQuery query(state.range(0) == 0 ? QStringLiteral("zebra") : QStringLiteral("map"));
    std::string scratch;
    int found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        found = 0;
        for (const Kind kind : ReviewStore::Kinds) {
            for (const TReview &r : store->reviews(kind))
                found += r.ReviewKind == kind && query.match(r, scratch).has_value();
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    state.SetLabel(std::to_string(found) + " found");
}

} // namespace

// A keystroke in the window, over the reviews made ready when it opened, and
// that making ready itself.
void BM_FindReviewsReady(benchmark::State &state)
{
    auto store = std::make_unique<ReviewStore>();
    fillStore(*store, "");
    fillMemosWithProse(*store);
    std::vector<SearchableReview> ready;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (state.range(0) == 2) {
            ready.clear();
            for (const Kind kind : ReviewStore::Kinds)
                for (const TReview &r : store->reviews(kind))
                    ready.push_back(searchableReview(r));
        } else {
            if (ready.empty())
                for (const Kind kind : ReviewStore::Kinds)
                    for (const TReview &r : store->reviews(kind))
                        ready.push_back(searchableReview(r));
            const ReviewQuery query(state.range(0) == 0 ? QStringLiteral("zebra")
                                                        : QStringLiteral("map"));
            int found = 0;
            const auto t1 = Clock::now();
            for (const SearchableReview &r : ready)
                found += query.matches(r);
            benchmark::DoNotOptimize(found);
            state.SetIterationTime(seconds(Clock::now() - t1));
            continue;
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    state.SetLabel(state.range(0) == 2 ? "making ready" : "one keystroke");
}

BENCHMARK(BM_FindReviewsKeystroke)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindReviewsReady)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLineEnds)
    ->ArgsProduct({{0, 1, 2}, {50, 200, 800}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlReviewPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CssReviewPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InspectionPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveSessionFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSessionFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeSave)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteFirstReview)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
