// Every file-writing action of the program, failed at each of its file
// operations in turn, with each error the system may give and with the
// process stopped there as a kill would: afterwards every file is as it was
// or as the action makes it, whole, no review is lost, no temporary file is
// left (but for a stopped process) and the error names the file.
#include "testsupport.h"

#include "cli/pagestool.h"
#include "io/fileio.h"
#include "save/storereview.h"
#include "settings/settings.h"
#include "store/sessionfiles.h"
#include "store/sessionlist.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Files = std::map<std::string, std::string>; // path in the folder -> bytes

Files filesIn(const std::string &folder, int *temporaries = nullptr)
{
    Files files;
    QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const std::string name = path.mid(QString::fromStdString(folder).size()).toStdString();
        if (it.fileName().startsWith(QStringLiteral(".critora-tmp-"))) {
            if (temporaries)
                ++*temporaries;
            continue;
        }
        files[name] = readBytes(path.toStdString());
    }
    return files;
}

struct Quiet : BackupProgress
{
    void show(const std::string &) override {}
    void setPosition(int) override {}
    void hide() override {}
};

// A session of several reviews of each kind, their pages, an index and a
// settings file, as a reviewer's folder holds them.
void makeSession(const std::string &folder)
{
    QDir().mkpath(QString::fromStdString(folder + "site"));
    ReviewStore store;
    for (int i = 0; i < 3; ++i) {
        const std::string tag = "r" + std::to_string(i);
        store.QuakeReviews[size_t(i)] = distinctReview(Kind::Quake, "q1" + tag);
        store.Quake2Reviews[size_t(i)] = distinctReview(Kind::Quake2, "q2" + tag);
        store.InspectionReviews[size_t(i)] = distinctReview(Kind::Inspection, "in" + tag);
    }
    for (const Kind kind : ReviewStore::Kinds) {
        for (auto &r : store.reviews(kind))
            if (r.ReviewKind != Kind::None)
                r.SaveDir = "site/";
        saveSessionFiles(store, kind);
    }
    writeBytes(folder + "site/" + store.QuakeReviews[0].FileName + store.QuakeReviews[0].SaveExt,
               "an old page");
    // Paths in the session are relative to the folder, so that runs in
    // different folders write the same bytes.
    writeBytes(folder + "critora.ini", "[Other]\r\nkept=1\r\n[Setup]\r\nSaveExtQuake=.htm\r\n");
}

ReviewFormValues form(const std::string &name)
{
    ReviewFormValues v;
    v.txtFilename = name;
    v.txtDirTo = "site/";
    v.txtExtTo = ".htm";
    v.txtMapName = name + " map";
    v.ReviewMemo = {"one", "two"};
    v.QuorvaneMemo = {"intro"};
    return v;
}

void save(ReviewStore &store, Kind kind, const ReviewFormValues &v)
{
    prepareSessionSave(store, kind);
    storeReview(store, kind, PageStyle::Css, v, {"12:00:00", "16/12/26"}, true);
    saveSessionFiles(store, kind);
}

void loadQuietly(ReviewStore &store)
{
    try {
        loadSessionFiles(store);
    } catch (const SessionLoadError &) {
    }
}

struct Action
{
    const char *name;
    std::function<void(const std::string &folder)> prepare; // after makeSession, unswept
    std::function<void(const std::string &folder)> run;     // swept
};

// A fresh start, then "Save Review" of a new review of `kind`.
Action saveOf(const char *name, Kind kind)
{
    return {name, {}, [kind](const std::string &) {
                ReviewStore store;
                loadQuietly(store);
                save(store, kind, form("new" + std::to_string(kindNumber(kind))));
            }};
}

const std::vector<Action> &actions()
{
    static const std::vector<Action> list = {
        saveOf("save Quake", Kind::Quake),
        saveOf("save Quake 2", Kind::Quake2),
        saveOf("save inspection", Kind::Inspection),
        {"correction",
         {},
         [](const std::string &) {
             ReviewStore store;
             loadQuietly(store);
             // As the session reviews window does: only a listed review can be
             // picked.
             const SessionRows rows = listSessionReviews(store, Kind::Quake2);
             if (rows.rows.size() < 2)
                 return;
             ReviewFormValues v = *copyReviewAction(store, Kind::Quake2, rows, 1, true);
             v.txtMapName = "corrected";
             v.txtDirTo = "site/";
             save(store, Kind::Quake2, v);
         }},
        {"save after a damaged file",
         [](const std::string &) {
             std::string bytes = readBytes("Quake.DAT");
             bytes.replace(bytes.find("q1r1-1"), 0, "\r\nnot a number");
             writeBytes("Quake.DAT", bytes);
         },
         [](const std::string &) {
             ReviewStore store;
             loadQuietly(store);
             save(store, Kind::Quake, form("afterdamage"));
         }},
        {"delete with backup",
         {},
         [](const std::string &) {
             ReviewStore store;
             loadQuietly(store);
             Quiet quiet;
             deleteReviewAction(store, Kind::Quake, listSessionReviews(store, Kind::Quake), 0,
                                quiet);
         }},
        {"settings",
         {},
         [](const std::string &f) {
             Settings s = loadSettings(f + "critora.ini");
             s.SaveDirQuake = "/new/";
             saveSettings(f + "critora.ini", s);
         }},
        {"critora-pages render",
         {},
         [](const std::string &) {
             std::ostringstream out, err;
             if (runPagesTool({"render", "--out", "site"}, "critora.ini", out, err) != 0)
                 throw IoError(0, err.str(), "");
         }},
    };
    return list;
}

struct Counts
{
    int runs = 0, faults = 0, stops = 0, lost = 0;
};

// The reviews the session files hold, with their damaged copies, as a set of
// session file records.
std::multiset<std::string> recordsOf(const Files &files)
{
    std::multiset<std::string> records;
    for (const auto &[name, bytes] : files) {
        const bool damagedCopy = name.find(".DAT.damaged") != std::string::npos;
        if (name.size() < 4 || (name.substr(name.size() - 4) != ".DAT" && !damagedCopy))
            continue;
        const Kind kind = name.rfind("Quake2", 0) == 0       ? Kind::Quake2
                          : name.rfind("Inspection", 0) == 0 ? Kind::Inspection
                                                             : Kind::Quake;
        auto reviews = std::make_unique<TReviewCollection>();
        const auto result = readSessionRecords(bytes, *reviews, kind);
        for (int i = 0; i < result.records; ++i) {
            TReviewCollection one;
            one[0] = (*reviews)[size_t(i)];
            records.insert(sessionFileBytes(one, kind));
        }
    }
    return records;
}

// Runs `action` in a fresh session folder with `plan` (none: no fault);
// returns whether it went through, and the folder's files afterwards.
struct Outcome
{
    bool done = false;
    bool stopped = false;
    std::string error;
    int temporaries = 0;
    int operations = 0;
    Files before, after;
};

Outcome runOnce(const Action &action, FaultPlan *plan)
{
    InTempFolder cwd;
    const std::string folder = cwd.folder().path();
    makeSession(folder);
    if (action.prepare)
        action.prepare(folder);
    Outcome o;
    o.before = filesIn(folder);
    if (plan && plan->stopProcess) {
        const pid_t child = ::fork();
        if (child == 0) {
            setFaultPlan(plan);
            try {
                action.run(folder);
            } catch (...) {
            }
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        o.stopped = WIFEXITED(status) && WEXITSTATUS(status) == StoppedByFaultPlan;
        o.done = !o.stopped;
    } else {
        setFaultPlan(plan);
        try {
            action.run(folder);
            o.done = true;
        } catch (const std::exception &e) {
            o.error = e.what();
        }
        setFaultPlan(nullptr);
        if (plan)
            o.operations = plan->operations;
    }
    o.after = filesIn(folder, &o.temporaries);
    return o;
}

TEST(FaultSweep, noReviewIsLostWhereverAFileOperationFails)
{
    Counts total;
    const int errors[] = {ENOSPC, EIO, EACCES, EMFILE, EXDEV, 0 /* stop the process */};
    for (const Action &action : actions()) {
        const Outcome clean = runOnce(action, nullptr);
        ASSERT_TRUE(clean.done) << action.name << ": " << clean.error;
        FaultPlan counter{0, 0};
        const int operations = runOnce(action, &counter).operations;
        ASSERT_GT(operations, 0) << action.name;
        for (const int error : errors) {
            for (int step = 1; step <= operations; ++step) {
                FaultPlan plan{step, error};
                plan.stopProcess = error == 0;
                const Outcome o = runOnce(action, &plan);
                ++total.runs;
                total.faults += !o.done;
                total.stops += o.stopped;
                const std::string where = std::string(action.name) + ", step " +
                                          std::to_string(step) + ", error " + std::to_string(error);
                // Every file as it was or as a clean run leaves it, and whole.
                for (const auto &[name, bytes] : o.after) {
                    const auto old = o.before.find(name);
                    const auto fresh = clean.after.find(name);
                    const bool isOld = old != o.before.end() && old->second == bytes;
                    const bool isNew = fresh != clean.after.end() && fresh->second == bytes;
                    EXPECT_TRUE(isOld || isNew) << where << ": " << name;
                }
                for (const auto &[name, bytes] : o.before)
                    EXPECT_TRUE(o.after.count(name)) << where << ": " << name << " is gone";
                // No review lost: every record the session held before is still
                // in a session file or its damaged copy, or the clean run
                // removes it too.
                const auto now = recordsOf(o.after);
                const auto cleanAfter = recordsOf(clean.after);
                for (const auto &record : recordsOf(o.before)) {
                    if (!now.count(record) && cleanAfter.count(record)) {
                        ++total.lost;
                        ADD_FAILURE() << where << ": a review was lost";
                    }
                }
                if (!o.stopped) {
                    EXPECT_EQ(o.temporaries, 0) << where;
                    if (!o.done) {
                        const bool named = o.error.find(".DAT") != std::string::npos ||
                                           o.error.find(".BAK") != std::string::npos ||
                                           o.error.find(".htm") != std::string::npos ||
                                           o.error.find(".ini") != std::string::npos ||
                                           o.error.find("site/") != std::string::npos;
                        EXPECT_TRUE(named) << where << ": " << o.error;
                    }
                }
            }
        }
    }
    std::cout << "fault sweep: " << actions().size() << " actions, " << total.runs << " runs, "
              << total.faults << " faults (" << total.stops
              << " processes stopped), reviews lost: " << total.lost << "\n";
    RecordProperty("runs", total.runs);
    RecordProperty("reviewsLost", total.lost);
}

} // namespace
