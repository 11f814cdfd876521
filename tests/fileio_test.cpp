#include "testsupport.h"

#include "io/backup.h"
#include "io/fileio.h"
#include "pages/reviewindex.h"
#include "pages/reviewpages.h"
#include "settings/settings.h"
#include "store/sessionfiles.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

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
        .entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

struct Writer
{
    const char *name;
    std::string file; // relative to the folder
    std::function<void(const std::string &folder)> write;
};

// Every writer of the program, replacing a file that is already there. A
// fault at any step must leave the old bytes and no temporary file; the sweep
// ends at the first step count that lets the write through.
TEST(SafeReplace, aFaultAtAnyStepLeavesTheOldFileWhole)
{
    const std::string oldBytes = "old bytes that must survive\r\n";
    const std::vector<Writer> writers = {
        {"page", "castle.htm",
         [](const std::string &folder) {
             static TReviewCollection reviews;
             reviews = {};
             reviews[0] = quakeReview(folder);
             WriteReviewPage(reviews, KindQuake, 0, PageStyle::Html, "me", false);
         }},
        {"session file", "Quake.DAT",
         [](const std::string &folder) {
             static ReviewStore store;
             store.QuakeReviews[0] = quakeReview(folder);
             SaveSessionFiles(store, KindQuake);
         }},
        {"index", "review.htm",
         [](const std::string &folder) {
             static ReviewStore store;
             store.QuakeReviews[0] = quakeReview(folder);
             WriteReviewIndex(store, KindQuake, folder + "review.htm");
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
             BackupFile(folder + "Quake.DAT", folder + "Quake.BAK", quiet);
         }},
        {"settings", "critora.ini",
         [](const std::string &folder) {
             SaveSettings(folder + "critora.ini", defaultSettings());
         }},
    };
    for (const auto &w : writers) {
        InTempFolder cwd;
        const TempFolder &dir = cwd.folder();
        const std::string path = dir.file(w.file);
        writeBytes(path, oldBytes);
        int faults = 0;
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
                EXPECT_NE(readBytes(path), oldBytes) << w.name;
                break;
            }
            ++faults;
            ASSERT_EQ(readBytes(path), oldBytes) << w.name << " step " << step;
            ASSERT_LT(step, 100) << w.name;
        }
        // Creating, writing, flushing, closing and renaming at least.
        EXPECT_GE(faults, 5) << w.name;
    }
}

} // namespace
