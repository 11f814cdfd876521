#include "testsupport.h"

#include "io/backup.h"
#include "io/fileio.h"
#include "pages/reviewindex.h"
#include "pages/reviewpages.h"
#include "settings/settings.h"
#include "store/sessionfiles.h"

#include <QDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(IoErrors, onlyTheNamedConditionsTakeTheProgramsTexts)
{
    const struct
    {
        int err;
        bool creating;
        const char *text;
    } cases[] = {
        {ENOENT, false, "File not found"},
        {ENOENT, true, "Invalid filename"},
        {ENOTDIR, true, "Invalid filename"},
        {ENAMETOOLONG, true, "Invalid filename"},
        {EMFILE, false, "Too many open files"},
        {ENFILE, true, "Too many open files"},
        {EACCES, true, "File access denied"},
        {EPERM, true, "File access denied"},
        {EROFS, true, "File access denied"},
        {ENOSPC, true, "Disk full"},
        {EDQUOT, true, "Disk full"},
        // Errors whose numbers happen to equal the program's own codes must
        // not borrow their texts.
        {EIO, true, "I/O error 5"},
        {EINTR, false, "I/O error 4"},
        {ENXIO, false, "I/O error 6"},
        {ENETUNREACH, true, "I/O error 101"},
        {EXDEV, true, "I/O error 18"},
        {EFBIG, true, "I/O error 27"},
    };
    for (const auto &c : cases) {
        const IoError e = IoError::fromErrno(c.err, "/nowhere/x", c.creating);
        EXPECT_EQ(e.text(), c.text) << c.err;
        EXPECT_EQ(e.path(), "/nowhere/x");
        // The system's own words follow on the last line.
        EXPECT_FALSE(e.reason().empty()) << c.err;
        EXPECT_EQ(std::string(e.what()), std::string(c.text) + "\n/nowhere/x\n" + e.reason());
    }
    EXPECT_EQ(IoError::fromErrno(EIO, "p", true).reason(), "Input/output error.");
}

// Files beside `folder` whose name marks them as temporary.
QStringList temporaryFiles(const TempFolder &folder)
{
    return QDir(QString::fromStdString(folder.path()))
        .entryList({QStringLiteral(".critora-tmp-*")}, QDir::Files | QDir::Hidden);
}

struct Writer
{
    const char *name;
    std::string file; // relative to the folder
    std::function<void(const std::string &folder)> write;
};

// Every writer of the program, replacing a file that is already there. A
// fault at any step must leave the file old or new and whole (the folder's
// flush fails only after the rename), and no temporary file; the sweep ends
// at the first step count that lets the write through.
TEST(SafeReplace, aFaultAtAnyStepLeavesTheFileOldOrNew)
{
    const std::string oldBytes = "old bytes that must survive\r\n";
    const std::vector<Writer> writers = {
        {"page", "castle.htm",
         [](const std::string &folder) {
             static TReviewCollection reviews;
             reviews = {};
             reviews[0] = quakeReview(folder);
             writeReviewPage(reviews, Kind::Quake, 0, PageStyle::Html, "me", false);
         }},
        {"session file", "Quake.DAT",
         [](const std::string &folder) {
             static ReviewStore store;
             store.QuakeReviews[0] = quakeReview(folder);
             saveSessionFiles(store, Kind::Quake);
         }},
        {"index", "review.htm",
         [](const std::string &folder) {
             static ReviewStore store;
             store.QuakeReviews[0] = quakeReview(folder);
             writeReviewIndex(store, Kind::Quake, folder + "review.htm");
         }},
        {"backup", "Quake.BAK",
         [](const std::string &folder) {
             writeBytes(folder + "Quake.DAT", std::string(5000, 'q'));
             struct : BackupProgress
             {
                 void show(const std::string &) override {}
                 void setPosition(int) override {}
                 void hide() override {}
             } quiet;
             copyToBackup(folder + "Quake.DAT", folder + "Quake.BAK", quiet);
         }},
        {"settings", "critora.ini",
         [](const std::string &folder) {
             saveSettings(folder + "critora.ini", defaultSettings());
         }},
    };
    for (const auto &w : writers) {
        InTempFolder cwd;
        const TempFolder &dir = cwd.folder();
        const std::string path = dir.file(w.file);
        writeBytes(path, oldBytes);
        int faults = 0;
        std::vector<std::string> seenAfterFaults;
        for (int step = 1;; ++step) {
            FaultPlan plan{step, EIO};
            setFaultPlan(&plan);
            bool failed = false;
            try {
                w.write(dir.path());
            } catch (const IoError &e) {
                failed = true;
                EXPECT_NE(std::string(e.what()).find(w.file), std::string::npos) << e.what();
            }
            setFaultPlan(nullptr);
            EXPECT_TRUE(temporaryFiles(dir).isEmpty()) << w.name << " step " << step;
            if (!failed) {
                const std::string newBytes = readBytes(path);
                EXPECT_NE(newBytes, oldBytes) << w.name;
                for (const auto &seen : seenAfterFaults)
                    EXPECT_TRUE(seen == oldBytes || seen == newBytes) << w.name;
                break;
            }
            ++faults;
            seenAfterFaults.push_back(readBytes(path));
            // Until the rename, the old file stands.
            if (seenAfterFaults.back() != oldBytes)
                writeBytes(path, oldBytes);
            ASSERT_LT(step, 100) << w.name;
        }
        // Creating, setting the mode, writing, flushing, closing, renaming
        // and flushing the folder at least.
        EXPECT_GE(faults, 7) << w.name;
        EXPECT_EQ(std::count(seenAfterFaults.begin(), seenAfterFaults.end(), oldBytes), faults - 1)
            << w.name << ": only the folder's flush comes after the rename";
    }
}

TEST(SafeReplace, followsLinksKeepsModesAndTakesLongNames)
{
    TempFolder dir;
    // A link is kept and its target gets the new bytes, in its own folder.
    QDir().mkdir(QString::fromStdString(dir.file("site")));
    writeBytes(dir.file("site/page.htm"), "old");
    ASSERT_EQ(::symlink("site/page.htm", dir.file("link.htm").c_str()), 0);
    replaceFile(dir.file("link.htm"), "new");
    struct stat st;
    ASSERT_EQ(::lstat(dir.file("link.htm").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readBytes(dir.file("site/page.htm")), "new");
    // A dangling link creates its target.
    ASSERT_EQ(::symlink("site/later.htm", dir.file("later.htm").c_str()), 0);
    replaceFile(dir.file("later.htm"), "made");
    EXPECT_EQ(readBytes(dir.file("site/later.htm")), "made");

    // A new file gets the mode a plain create gives; a replaced one keeps its own.
    const mode_t mask = ::umask(022);
    replaceFile(dir.file("fresh.htm"), "x");
    ASSERT_EQ(::stat(dir.file("fresh.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ::chmod(dir.file("fresh.htm").c_str(), 0604);
    replaceFile(dir.file("fresh.htm"), "y");
    ASSERT_EQ(::stat(dir.file("fresh.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // Files made on several threads at once (the session's kinds load side
    // by side) leave the mask as it was, so the next file gets its mode.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&dir, t] {
            for (int i = 0; i < 3000; ++i)
                SafeFile dropped(dir.file("t" + std::to_string(t)));
        });
    for (std::thread &t : threads)
        t.join();
    replaceFile(dir.file("after.htm"), "z");
    ASSERT_EQ(::stat(dir.file("after.htm").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(::umask(mask), 022u);

    // The longest name the folder takes can be written.
    const std::string longName = dir.file(std::string(250, 'n') + ".htm");
    replaceFile(longName, "long");
    EXPECT_EQ(readBytes(longName), "long");
}

TEST(SafeReplace, staleTemporaryFilesAreRemovedFreshOnesKept)
{
    // Over a minute old is stale; a minute to the second is not. The ages
    // are set and read in the same second, tried again in a new folder
    // (each is swept once a run) when the clock ticks between.
    for (int attempt = 0; attempt < 5; ++attempt) {
        TempFolder dir;
        const std::string stale = dir.file(".critora-tmp-AAAAAA");
        const std::string minute = dir.file(".critora-tmp-BBBBBB");
        const std::string fresh = dir.file(".critora-tmp-CCCCCC");
        const std::string other = dir.file("page.htm.tmp-DDDDDD");
        for (const auto &f : {stale, minute, fresh, other})
            writeBytes(f, "left by a kill");
        const time_t now = ::time(nullptr);
        const auto age = [&](const std::string &f, time_t seconds) {
            const timespec at[2] = {{now - seconds, 0}, {now - seconds, 0}};
            ::utimensat(AT_FDCWD, f.c_str(), at, 0);
        };
        age(stale, 61);
        age(minute, 60);
        age(other, 120);
        replaceFile(dir.file("page.htm"), "x");
        if (::time(nullptr) != now)
            continue;
        EXPECT_FALSE(pathExists(stale));
        EXPECT_TRUE(pathExists(minute)) << "a minute old to the second";
        EXPECT_TRUE(pathExists(fresh)) << "a second running copy may be writing it";
        EXPECT_TRUE(pathExists(other)) << "not ours";
        return;
    }
    FAIL() << "the clock ticked during every attempt";
}

} // namespace

// A session file read ahead by a thread of its own gives the same bytes as
// one read piece by piece, stops at a failed read with the bytes before it
// and the file named, and may be dropped half read.
TEST(FileBytes, readAheadGivesWhatAPlainReadGivesAndStopsAtAFault)
{
    TempFolder dir;
    const std::string path = dir.file("long.DAT");
    // Over two stretches of the reading thread, and not a whole number of them.
    std::string bytes(size_t(5) << 20 | 3, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
    writeBytes(path, bytes);

    const auto readAll = [&](FileBytes &file) {
        int pieces = 0;
        while (file.readMore())
            ++pieces;
        return pieces;
    };
    {
        FileBytes plain(path, size_t(1) << 20);
        FileBytes ahead(path, FileBytes::Piece, true);
        readAll(plain);
        EXPECT_GT(readAll(ahead), 0);
        EXPECT_TRUE(plain.bytes() == bytes);
        EXPECT_TRUE(ahead.bytes() == bytes);
        EXPECT_FALSE(ahead.readMore()) << "once whole, nothing more";
    }

    // The open is the first operation, the first stretch's read the second.
    FaultPlan plan;
    plan.failAt = 3;
    plan.error = EIO;
    setFaultPlan(&plan);
    try {
        FileBytes ahead(path, FileBytes::Piece, true);
        std::string error;
        try {
            readAll(ahead);
        } catch (const IoError &e) {
            error = e.path();
        }
        setFaultPlan(nullptr);
        EXPECT_EQ(error, path);
        EXPECT_GT(ahead.bytes().size(), 0u);
        EXPECT_LT(ahead.bytes().size(), bytes.size());
        EXPECT_TRUE(ahead.bytes() == std::string_view(bytes).substr(0, ahead.bytes().size()));
    } catch (...) {
        setFaultPlan(nullptr);
        throw;
    }

    for (int i = 0; i < 20; ++i) {
        FileBytes dropped(path, FileBytes::Piece, true);
        if (i % 2)
            dropped.readMore();
    }
}
