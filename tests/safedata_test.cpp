// What a name, an odd file or a second name of a file must never do: put a
// page over the program's own files, replace what is not a regular file, or
// let a settings file that never ends hold the program.
#include "testsupport.h"

#include "io/fileio.h"
#include "save/storereview.h"
#include "settings/settings.h"
#include "store/ownfiles.h"
#include "store/sessionfiles.h"
#include "store/sessionlist.h"
#include "store/sessionlock.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The target path is handed over in three parts, so a test can reach one file by several
// spellings: dir "sub/../", name "critora" and ext ".ini" come to critora.ini in the current
// folder. Form fields not set here keep their defaults.
ReviewFormValues pageAt(const std::string &dir, const std::string &name, const std::string &ext)
{
    ReviewFormValues v;
    v.txtDirTo = dir;
    v.txtFilename = name;
    v.txtExtTo = ext;
    v.txtMapName = "Quake map";
    return v;
}

// Uses lstat, not stat, so a link is reported as S_IFLNK and a loop of links still has a type
// instead of failing. The result is 0 when nothing can be examined at the path, which equals none
// of the S_IF kinds.
mode_t typeAt(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Makes a FIFO, a socket, a folder or a loop of links at `path`.
// What a test can make of each kind of non-file: a device only where the
// super-user may make one (not in every container).
std::vector<std::string> nonFiles(std::initializer_list<const char *> kinds)
{
    // Found out by trying, since being the super-user is not enough in some containers. The static
    // keeps the answer, so the probe runs once however often the function is called.
    static const bool devices = [] {
        const TempFolder probe;
        return ::mknod(probe.file("probe").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    }();
    std::vector<std::string> made;
    for (const char *kind : kinds) {
        // The string_view makes this a comparison of characters; two const char pointers would be
        // compared by address. Kinds other than "device" pass unchecked and keep their order.
        if (std::string_view(kind) != "device" || devices)
            made.emplace_back(kind);
    }
    return made;
}

// Returns void because gtest's ASSERT macros need that; a failed one leaves this helper, not the
// test that called it. The name must be free beforehand. The loop is a link whose target is its
// own path, so following it can never reach a file.
void makeNonFile(const std::string &what, const std::string &path)
{
    if (what == "fifo")
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    else if (what == "folder")
        ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path)));
    else if (what == "loop")
        ASSERT_EQ(::symlink(path.c_str(), path.c_str()), 0);
    // A device of the test's own, never one of the machine's: the null
    // device's numbers (1, 3) under a name in the test's folder.
    else if (what == "device")
        ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    else if (what == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so one byte stays free for the closing zero. The copy below writes none;
        // it comes from the zeroed address.
        ASSERT_LT(path.size(), sizeof address.sun_path);
        path.copy(address.sun_path, path.size());
        // Binding is what creates the name in the folder. Closing the descriptor does not remove
        // it, so the socket stays behind for the test.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
}

TEST(OwnFiles, aPageIsNeverWrittenOverOneOfTheProgramsOwnFiles)
{
    InTempFolder cwd;
    const std::string here = cwd.folder().path();
    makeFolders(here + "sub");
    makeFolders(here + "drafts");
    // Each file will hold its own name as content, so the comparison at the end shows which one
    // was overwritten.
    const std::string own[] = {"Quake.DAT",      "Quake2.DAT",
                               "Inspection.DAT", "Quake.BAK",
                               "Quake2.BAK",     "Quake.DAT.damaged-2",
                               "critora.ini",    "review.htm",
                               ".critora.lock",  "drafts/drafts-1a2b.json"};
    for (const std::string &name : own)
        writeBytes(here + name, "mine: " + name);
    // A hard link shares the file but not its name, and a symlink has a different path, so
    // comparing names finds neither. The cases below expect the refusal to name the file behind
    // the link: hard.htm must be reported as Quake.DAT.
    ASSERT_EQ(::link("Quake.DAT", "hard.htm"), 0);
    ASSERT_EQ(::symlink("Quake2.DAT", "soft.htm"), 0);
    ReviewStore store;
    try {
        loadSessionFiles(store);
    } catch (const SessionLoadError &) {
        // The session files hold no records here; only their names matter.
    }
    loadSettings(here + "critora.ini");
    protectFilesStartingWith(here + "drafts", "drafts-");

    // The last column is the text the refusal must contain. The others join to the path, which may
    // go through "./" or "sub/../", be absolute, or be split at a different dot, as in "Quake.DAT"
    // plus ".damaged-2".
    const struct
    {
        std::string dir, name, ext, own;
    } cases[] = {
        {"", "Quake", ".DAT", "Quake.DAT"},
        {here + "sub/../", "Quake2", ".DAT", "Quake2.DAT"},
        {"./", "Inspection", ".DAT", "Inspection.DAT"},
        {"", "Quake", ".BAK", "Quake.BAK"},
        {"", "Quake2", ".BAK", "Quake2.BAK"},
        {"", "Quake.DAT", ".damaged-2", "Quake.DAT.damaged-2"},
        {"sub/../", "critora", ".ini", "critora.ini"},
        {"", "review", ".htm", "review.htm"},
        {"", ".critora", ".lock", ".critora.lock"},
        {here + "drafts/", "drafts-1a2b", ".json", "drafts-1a2b.json"},
        {"", "hard", ".htm", "Quake.DAT"},
        {"", "soft", ".htm", "Quake2.DAT"},
    };
    for (const auto &c : cases) {
        try {
            storeReview(store, Kind::Quake2, PageStyle::Html, pageAt(c.dir, c.name, c.ext),
                        {"t", "d"}, false);
            ADD_FAILURE() << c.dir << c.name << c.ext << " was written";
        } catch (const Refusal &e) {
            EXPECT_NE(std::string(e.what()).find(c.own), std::string::npos) << e.what();
        }
        // The refusal has to come before the store is changed. Otherwise the review would sit in a
        // slot although its page was never written.
        EXPECT_EQ(store.Quake2Reviews[0].ReviewKind, Kind::None) << "no slot is touched";
    }
    for (const std::string &name : own)
        EXPECT_EQ(readBytes(here + name), "mine: " + name);

    // The counterpart to the refusals: protection goes by the file meant, not by its bare name, so
    // Quake.DAT inside sub is an ordinary page.
    storeReview(store, Kind::Quake2, PageStyle::Html, pageAt("sub/", "Quake", ".DAT"), {"t", "d"},
                false);
    EXPECT_TRUE(fileExists("sub/Quake.DAT")) << "the same name in another folder is a page";
}

TEST(SafeReplace, replacesOnlyRegularFilesAndRefusesControlCharacters)
{
    TempFolder dir;
    for (const std::string &what : nonFiles({"fifo", "socket", "folder", "loop", "device"})) {
        const std::string path = dir.file(what);
        makeNonFile(what, path);
        // A completed replace would leave a regular file here, so comparing the type before and
        // after shows whether the rename took place.
        const mode_t before = typeAt(path);
        try {
            replaceFile(path, "page");
            ADD_FAILURE() << what << " was replaced";
        } catch (const IoError &e) {
            EXPECT_EQ(e.path(), path);
            // The message spells FIFO in capitals, while the other kinds appear in it as this test
            // writes them.
            EXPECT_NE(e.reason().find(what == "fifo" ? "FIFO" : what), std::string::npos)
                << e.reason();
        }
        EXPECT_EQ(typeAt(path), before) << what;
    }

    writeBytes(dir.file("Quake.DAT"), "session");
    for (const char control : {'\0', '\n', '\x1b'}) {
        // Adding a char keeps even the zero inside the std::string. A C call would stop reading
        // there and see plain Quake.DAT, so the zero case would hit the session file if it were
        // let through.
        const std::string path = dir.file("Quake.DAT") + control + "x.htm";
        try {
            replaceFile(path, "page");
            ADD_FAILURE() << int(control) << " was taken";
        } catch (const IoError &e) {
            EXPECT_EQ(e.text(), "Invalid filename");
        }
    }
    EXPECT_EQ(readBytes(dir.file("Quake.DAT")), "session");
    // Hidden and System widen the listing to dot files and special files, so a temporary file left
    // by a refused replace cannot be missed.
    for (const QString &entry : QDir(QString::fromStdString(dir.path()))
                                    .entryList(QDir::Files | QDir::Hidden | QDir::System))
        EXPECT_FALSE(entry.startsWith(TemporaryPrefix)) << entry.toStdString();
}

TEST(SessionFiles, aSessionFileThatIsNoFileIsReportedAtStartAndNeverReplaced)
{
    for (const std::string what : {"fifo", "folder", "loop"}) {
        InTempFolder cwd;
        makeNonFile(what, "Quake.DAT");
        ReviewStore store;
        try {
            loadSessionFiles(store);
            ADD_FAILURE() << what << ": no trouble reported";
        } catch (const SessionLoadError &e) {
            // Exactly one trouble: the other session files are absent in this fresh folder, and
            // absence is not reported. It is an ASSERT because the next lines index the first
            // entry.
            ASSERT_EQ(e.troubles().size(), 1u);
            EXPECT_EQ(e.troubles()[0].file, "Quake.DAT");
            EXPECT_NE(e.troubles()[0].message.find(what == "fifo" ? "FIFO" : what),
                      std::string::npos)
                << e.troubles()[0].message;
        }
        // Both halves of a save are tried separately, so a caller that skips the preparation is
        // refused as well.
        EXPECT_THROW(prepareSessionSave(store, Kind::Quake), Refusal) << what;
        EXPECT_THROW(saveSessionFiles(store, Kind::Quake), Refusal) << what;
        EXPECT_EQ(typeAt("Quake.DAT"), what == "fifo"     ? S_IFIFO
                                       : what == "folder" ? S_IFDIR
                                                          : S_IFLNK);
    }
}

TEST(Settings, aSettingsFileThatIsNoFileOrNoSettingsFileIsRefusedByName)
{
    TempFolder dir;
    std::vector<std::string> paths;
    for (const std::string &what : nonFiles({"fifo", "folder", "device"})) {
        paths.push_back(dir.file(what + ".ini"));
        makeNonFile(what, paths.back());
    }
    // A regular file this time, refused although its kind is fine. Its size is 8 bytes for
    // "[Setup]" and the newline plus 2097152 semicolons, 2097160 in all, which is checked again
    // after the refused save.
    writeBytes(dir.file("large.ini"), "[Setup]\n" + std::string(2 << 20, ';'));
    paths.push_back(dir.file("large.ini"));
    for (const std::string &path : paths) {
        try {
            loadSettings(path);
            ADD_FAILURE() << path << " was read";
        } catch (const IoError &e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        // Saving must refuse the same paths; a save that went ahead would put a regular file in
        // place of the FIFO, folder or device.
        EXPECT_THROW(saveSettings(path, defaultSettings()), IoError) << path;
    }
    EXPECT_EQ(typeAt(dir.file("fifo.ini")), S_IFIFO);
    EXPECT_EQ(readBytes(dir.file("large.ini")).size(), (2u << 20) + 8);
    // A missing file is no error, unlike the ones above: it yields the defaults without a throw.
    EXPECT_EQ(loadSettings(dir.file("missing.ini")).SaveReviewer, defaultSettings().SaveReviewer);
    // A program that runs on takes every default and the reason to say.
    std::optional<IoError> refused;
    EXPECT_EQ(loadSettingsOrDefaults(dir.file("large.ini"), refused), defaultSettings());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->path(), dir.file("large.ini"));
    // The optional still holds the error from large.ini when it is passed in, so this also checks
    // that a load without trouble clears it.
    EXPECT_EQ(loadSettingsOrDefaults(dir.file("missing.ini"), refused), defaultSettings());
    EXPECT_FALSE(refused);
}

// The window places are written in one replace of the state file; a fault
// anywhere leaves all old or all new, and a preview never opened writes no
// section. Neither file is touched when nothing in it would change.
TEST(Settings, windowPlacesAreWrittenInOneReplaceAndUnchangedFilesAreLeftAlone)
{
    TempFolder dir;
    const std::string path = stateFilePath(dir.file("new folder"));
    // A default place gives nothing to write, so not even the state file is created.
    saveWindowPlaces(path, {{"Preview", WindowPlace()}});
    EXPECT_FALSE(pathExists(path));
    EXPECT_FALSE(loadWindowPlace(path, "Preview"));

    saveWindowPlaces(path, {{"Preview", {true, 10, 20, 300, 400}}, {"Main", {}}});
    EXPECT_EQ(loadWindowPlace(path, "Preview"), WindowPlace({true, 10, 20, 300, 400}));
    const std::string old = readBytes(path);
    const WindowPlace moved{false, 50, 60, 700, 800};
    const auto save = [&] {
        saveWindowPlaces(path, {{"Preview", moved}, {"Main", {false, 1, 2, 900, 700}}});
    };

    FaultPlan counter;
    // A step number that is never reached, so the plan fails nothing and merely counts. The count
    // then sets the range of the loop below.
    counter.failAt = 1 << 30;
    setFaultPlan(&counter);
    save();
    setFaultPlan(nullptr);
    const std::string whole = readBytes(path);
    // If both contents were equal, the old-or-new check in the loop would pass whatever happened.
    ASSERT_NE(whole, old);
    for (int step = 1; step <= counter.operations; ++step) {
        // Restored before the plan is installed, so each round starts from the old places and its
        // fault falls within the save alone.
        writeBytes(path, old);
        FaultPlan plan;
        plan.failAt = step;
        plan.error = EIO;
        setFaultPlan(&plan);
        try {
            // Whether this throws is left open, because the promise concerns the content: a fault
            // before the rename must leave the old file, one after it the new file.
            save();
        } catch (const IoError &) {
        }
        // The plan is a local handed over by address, so it has to be taken out before the round
        // ends.
        setFaultPlan(nullptr);
        const std::string after = readBytes(path);
        EXPECT_TRUE(after == old || after == whole) << "a fault at step " << step;
    }

    // Saved again as they are: the files are read, never replaced.
    const std::string settings = dir.file("critora.ini");
    saveSettings(settings, defaultSettings());
    for (const auto &again : std::vector<std::function<void()>>{
             save, [&] { saveSettings(settings, defaultSettings()); }}) {
        FaultPlan reads;
        reads.failAt = 1 << 30;
        setFaultPlan(&reads);
        again();
        setFaultPlan(nullptr);
        // A replace begins with "create" and takes effect with "rename". Neither may occur when
        // the content is already the same, while other steps, such as reading the file to compare
        // it, may.
        for (const std::string &step : reads.steps)
            EXPECT_TRUE(step != "create" && step != "rename") << step;
    }
}

// Each promise of the safe replace rests on a step; dropping one changes
// what the fault plan sees.
TEST(SafeReplace, takesEveryStepItsPromisesRestOn)
{
    TempFolder dir;
    FaultPlan plan;
    plan.failAt = 1 << 30;
    setFaultPlan(&plan);
    replaceFile(dir.file("page.htm"), "page");
    {
        // The same replaceFile call behaves differently while a batch is open: the new file is
        // written and closed, but its flush and rename wait for commit.
        WriteBatch batch;
        replaceFile(dir.file("one.htm"), "one");
        batch.commit();
    }
    setFaultPlan(nullptr);
    // The first seven steps are the single replace, the last seven the batch. In both, the data is
    // flushed before the rename, so a crash cannot leave the name on unwritten content, and the
    // folder is flushed afterwards so that the rename itself lasts. The batch has one "flush
    // files" in place of the flush before close.
    EXPECT_EQ(plan.steps,
              (std::vector<std::string>{"create", "chmod", "write", "flush", "close", "rename",
                                        "flush folder", "create", "chmod", "write", "close",
                                        "flush files", "rename", "flush folder"}));
}

TEST(SessionLock, oneCopyAtATimeAndNoneLeftByACrash)
{
    TempFolder dir;
    {
        const SessionLock first(dir.path());
        EXPECT_EQ(first.state(), SessionLock::State::Held);
        // The second lock is asked for by the same process and must still be refused. A lock
        // belonging to the process, such as a classic fcntl lock, would be granted again here.
        EXPECT_EQ(SessionLock(dir.path()).state(), SessionLock::State::InUse);
    }
    EXPECT_EQ(SessionLock(dir.path()).state(), SessionLock::State::Held) << "released at its end";

    // The pipe replaces a guess at timing: the parent blocks in read until the child has tried for
    // the lock and sent one byte, 'h' when it holds it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by that byte instead of gtest macros, then sleeps with the lock held. It
    // leaves by _exit if pause ever returns, so it never runs on into the parent's tests.
    if (child == 0) {
        const SessionLock held(dir.path());
        const char state = held.state() == SessionLock::State::Held ? 'h' : 'x';
        (void)!::write(ready[1], &state, 1);
        ::pause();
        ::_exit(0);
    }
    char state = 0;
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    EXPECT_EQ(state, 'h');
    EXPECT_EQ(SessionLock(dir.path()).state(), SessionLock::State::InUse);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // SIGKILL runs no destructor, so the lock must vanish with the process itself. The waitpid
    // before this makes sure the child is really gone.
    EXPECT_EQ(SessionLock(dir.path()).state(), SessionLock::State::Held) << "a killed copy's lock";
    ::close(ready[0]);
    ::close(ready[1]);
}

// Two copies of the program on one folder: neither save may take the
// other's review with it.
TEST(SessionFiles, aSaveOverAFileAnotherCopyChangedKeepsEveryReview)
{
    InTempFolder cwd;
    auto a = std::make_unique<ReviewStore>();
    auto b = std::make_unique<ReviewStore>();
    // Both stores load the empty folder before either saves, so each is out of date once the other
    // has written.
    loadSessionFiles(*a);
    loadSessionFiles(*b);
    const auto save = [](ReviewStore &store, const std::string &name) {
        // Preparation comes first because it takes in what another copy wrote; the slot for the
        // new review is chosen after that. An empty notice means the file is as this store last
        // knew it.
        const std::string notice = prepareSessionSave(store, Kind::Quake);
        storeReview(store, Kind::Quake, PageStyle::Html, pageAt("", name, ".htm"), {"t", "d"},
                    false);
        saveSessionFiles(store, Kind::Quake);
        return notice;
    };
    // Reads the names back from disk, not from either store, so it shows what really survived the
    // save.
    const auto namesInFile = [] {
        auto read = std::make_unique<TReviewCollection>();
        const auto result = readSessionRecords(readSessionText("Quake.DAT"), *read, Kind::Quake);
        std::vector<std::string> names;
        for (int i = 0; i < result.records; ++i)
            names.push_back((*read)[static_cast<size_t>(i)].FileName);
        return names;
    };

    EXPECT_EQ(save(*b, "copyB"), "");
    const std::string notice = save(*a, "copyA");
    EXPECT_NE(notice.find("Quake.DAT was changed by another program"), std::string::npos) << notice;
    // Store a knew of no reviews, took copyB into slot 0 while preparing, and put copyA into slot
    // 1. Without that step its save would have left copyA alone in the file.
    EXPECT_EQ(namesInFile(), (std::vector<std::string>{"copyB", "copyA"}));
    EXPECT_EQ(save(*a, "copyA2"), "") << "its own write is no change";
    EXPECT_EQ(namesInFile(), (std::vector<std::string>{"copyB", "copyA2"}))
        << "the form's own review is corrected in place";

    // A correction of a review that the other copy deleted meanwhile is
    // saved as a new review; the one that moved into its slot stays.
    EXPECT_NE(prepareSessionSave(*b, Kind::Quake), "") << "b reads what a wrote";
    // Ties b's form to slot 0, copyB, so its next store counts as a correction of that slot.
    loadReviewIntoForm(*b, Kind::Quake, 0);
    prepareSessionSave(*a, Kind::Quake);
    // Removing slot 0 moves copyA2 from slot 1 down to 0, the very slot b's form still points at.
    deleteReview(*a, Kind::Quake, 0);
    saveSessionFiles(*a, Kind::Quake);
    const std::string moved = save(*b, "copyB-corrected");
    EXPECT_NE(moved.find("saved as a new review"), std::string::npos) << moved;
    // Had b trusted its slot number, copyB-corrected would have overwritten copyA2 and the file
    // would hold one review instead of two.
    EXPECT_EQ(namesInFile(), (std::vector<std::string>{"copyA2", "copyB-corrected"}));
}

} // namespace
