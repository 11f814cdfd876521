/*
 * Runs the pages tool on small session files built in temporary folders and checks its exit
 * status, its output text and the files it leaves behind. A test typically enters an InTempFolder
 * first, because session files and relative paths go by the current folder, then stores reviews,
 * runs a command through run() and compares the result. The reference pages come from the same
 * storing code as the program's own save, so a rendered page is held to it byte for byte. The
 * statuses expected here are 0 for success, 1 for work that failed or found nothing, and 2 for a
 * command line that cannot be used.
 */
#include "pagestoolrun.h"
#include "testsupport.h"
#include "version.h"

#include "cli/pagestool.h"
#include "io/fileio.h"
#include "pages/reviewindex.h"
#include "save/storereview.h"
#include "settings/settings.h"
#include "store/sessionfiles.h"

#include <QFile>
#include <map>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

namespace {

// The default settings name is a file that no test here creates, so a run that names no settings
// does not depend on a critora.ini the test may have written.
ToolRun run(const std::vector<std::string> &args, const std::string &settings = "no-settings.ini")
{
    return runPages(args, settings);
}

int lineCount(const std::string &text)
{
    // Counts line ends, not lines: text after the last newline is not counted, so a message that
    // lost its closing newline comes out one short.
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Saves a review of each kind as the program's "Save Review" does, keeping the
// pages it wrote. Returns page path -> bytes.
std::map<std::string, std::string> saveAsTheProgramDoes(const std::string &folder, PageStyle style,
                                                        bool yourReview,
                                                        const std::string &reviewer)
{
    // The folder must end in a slash, since paths are joined as plain text, and the session files
    // go to the current folder, whatever the folder argument says. Callers therefore have to
    // change into the right folder before they call.
    ReviewStore store;
    std::map<std::string, std::string> pages;
    const std::pair<Kind, std::string> reviews[] = {{Kind::Quake, "q1a"},
                                                    {Kind::Quake, "q1b"},
                                                    {Kind::Quake2, "q2a"},
                                                    {Kind::Inspection, "ins"}};
    for (const auto &[kind, name] : reviews) {
        // Other tests search the saved bytes for values set here. The texts "C" and "-" of the two
        // combo boxes form the neighbouring lines that the damage test looks for in Quake2.DAT,
        // and the name "q1b" marks the record whose kind is altered later. Adding or removing a
        // line also moves the line number 25 which that test expects.
        ReviewFormValues v;
        v.txtFilename = name;
        v.txtDirTo = folder;
        v.txtExtTo = ".htm";
        v.txtMapName = name + " <b>map</b>";
        // A line longer than the pieces the tool reads the session in, so
        // that the file is read on across records and forgets what it passed.
        v.ReviewMemo = {"first", "", std::string(300000, 'w') + name, "last"};
        v.AuthorMemo = {"<x>", "grey"};
        v.QuorvaneMemo = {"<br><b>", "intro", "</b>"};
        v.ComboBox1 = {kind == Kind::Quake ? 9 : 2, kind == Kind::Quake ? "5.0" : "C"};
        v.ComboBox2 = {0, "-"};
        v.cbReview = {0, "Quake"};
        v.txtPlayers = "route.rt";
        v.txtLarge1 = "big.jpg";
        // The inspection gets two names joined by a semicolon, whatever reviewer the caller
        // passed. A test that looks for its own reviewer must look in the other kinds, or replace
        // this pair with --reviewer-ins.
        v.txtReviewer = kind == Kind::Inspection ? "W;G" : reviewer;
        // A new record is started when the first slot is already taken. With this list that
        // concerns q1b, which follows q1a in the same kind; q1a, q2a and ins each go into a list
        // that is still empty.
        if (store.reviews(kind)[0].ReviewKind != Kind::None)
            newReview(store, kind);
        storeReview(store, kind, style, v, {"10:00:00", "01/01/26"}, yourReview);
        pages[folder + name + ".htm"] = readBytes(folder + name + ".htm");
        // The page is removed once its bytes are kept, so a page found after a later run must have
        // been written by the tool.
        QFile::remove(QString::fromStdString(folder + name + ".htm"));
    }
    // Saved after all four reviews are stored, so Quake.DAT holds both of its records.
    for (const Kind kind : ReviewStore::Kinds)
        saveSessionFiles(store, kind);
    return pages;
}

TEST(PagesTool, renderWritesWhatTheProgramWrites)
{
    for (const PageStyle style : {PageStyle::Html, PageStyle::Css}) {
        // Declared inside the loop, so each style starts in a folder of its own and finds no pages
        // or session files of the style before.
        InTempFolder cwd;
        const std::string folder = cwd.folder().path() + "site/";
        QDir().mkdir(QString::fromStdString(folder));
        // Style and "your review" change together: Html goes without it and Css with it. The
        // options below repeat the same pairing, and if the two drifted apart the bytes would
        // differ.
        const auto expected =
            saveAsTheProgramDoes(folder, style, style == PageStyle::Css, "<i>me</i>");

        const std::vector<std::string> args = {"render",
                                               "--style",
                                               style == PageStyle::Html ? "html" : "css",
                                               style == PageStyle::Css ? "--your-review"
                                                                       : "--no-your-review",
                                               "--reviewer",
                                               "<i>me</i>"};
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Four "wrote" lines, one for each page, and the summary line.
        EXPECT_EQ(lineCount(r.out), 5) << r.out;
        EXPECT_NE(r.out.find("4 pages written, 0 up to date\n"), std::string::npos) << r.out;
        for (const auto &[path, bytes] : expected)
            EXPECT_EQ(readBytes(path), bytes) << path;

        // Again with nothing changed: no page is written, its time stamp
        // stays; a page that differs is written again.
        std::map<std::string, QDateTime> stamps;
        for (const auto &[path, bytes] : expected) {
            QFile file(QString::fromStdString(path));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Set an hour back, so that a needless rewrite shows as a clearly newer time even
            // where the file system keeps coarse time stamps.
            const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
            // Read back from the file rather than taken from the value just set, since the file
            // system may round it and an exact comparison would then fail.
            stamps[path] = QFileInfo(QString::fromStdString(path)).lastModified();
        }
        // The map is sorted by path and all pages share one folder, so this is ins.htm, which
        // sorts before q1a.htm, q1b.htm and q2a.htm.
        const std::string changed = expected.begin()->first;
        writeBytes(changed, "edited by hand");
        const ToolRun again = run(args);
        EXPECT_EQ(again.status, 0) << again.err;
        // Compared in full: the three unchanged pages are counted but not named, and a count of
        // one reads "page", not "pages".
        EXPECT_EQ(again.out, "wrote " + changed + "\n1 page written, 3 up to date\n");
        for (const auto &[path, bytes] : expected) {
            EXPECT_EQ(readBytes(path), bytes) << path;
            if (path != changed) {
                EXPECT_EQ(QFileInfo(QString::fromStdString(path)).lastModified(), stamps[path])
                    << path;
            }
        }
    }
}

TEST(PagesTool, renderTakesItsDefaultsFromTheSettingsAndHonoursOut)
{
    InTempFolder cwd;
    const std::string folder = cwd.folder().path() + "site/";
    QDir().mkdir(QString::fromStdString(folder));
    const auto expected = saveAsTheProgramDoes(folder, PageStyle::Css, true, "from settings");
    Settings s = defaultSettings();
    // These values stand for the Css style and for "your review" switched on. The runs below give
    // neither option, so their pages can match the expected bytes only if the settings were read.
    s.SaveReviewType = 2;
    s.SaveYourReview = 2;
    s.SaveReviewer = "from settings";
    saveSettings("critora.ini", s);

    QDir().mkdir("out");
    const ToolRun r = run({"render", "--kind", "quake", "--out", "out"}, "critora.ini");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes("out/q1a.htm"), expected.at(folder + "q1a.htm"));
    EXPECT_EQ(readBytes("out/q1b.htm"), expected.at(folder + "q1b.htm"));
    // q2a is left out by --kind. The stored folder must stay without q1a.htm as well: the helper
    // removed it there, so finding it would mean that --out was ignored.
    EXPECT_FALSE(fileExists("out/q2a.htm"));
    EXPECT_FALSE(fileExists(folder + "q1a.htm"));

    // A missing output folder is made, as `kit` makes its own, and said so.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"render", "--kind", "quake", "--out", "new/pages"},
          std::vector<std::string>{"index", "--kind", "quake", "--out", "new/index"}}) {
        // The value of --out has to stay the last argument in both lists, since the expected
        // message is built from args.back().
        const ToolRun made = run(args, "critora.ini");
        EXPECT_EQ(made.status, 0) << made.err;
        // rfind with a start of 0 can match only at the very beginning, so this asks that the
        // folder message comes before any other output.
        EXPECT_EQ(made.out.rfind("made folder " + args.back() + "\n", 0), 0u) << made.out;
    }
    EXPECT_EQ(readBytes("new/pages/q1a.htm"), expected.at(folder + "q1a.htm"));
    EXPECT_TRUE(fileExists("new/index/review.htm"));
    // An existing file in the place of the output folder is an error of status 1, unlike a missing
    // folder, which is made.
    writeBytes("taken", "a file");
    const ToolRun taken = run({"render", "--out", "taken"});
    EXPECT_EQ(taken.status, 1);
    EXPECT_EQ(taken.err, "critora-pages: output folder is not a folder: taken\n");
}

TEST(PagesTool, reviewerInsReplacesTheStoredReviewer)
{
    InTempFolder cwd;
    saveAsTheProgramDoes(cwd.folder().path(), PageStyle::Html, false, "x");
    // The stored pair is "W;G". The option is split at the semicolon in the same way, and the
    // first name is the one marked "(white)" on the page.
    const ToolRun r = run({"render", "--kind", "inspection", "--reviewer-ins", "Ann;Bob"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(readBytes("ins.htm").find("Reviewed by Ann (white) and Bob"), std::string::npos);
}

TEST(PagesTool, indexAndDir)
{
    InTempFolder cwd;
    QDir().mkdir("session");
    // The helper saves into the current folder, so the test steps into session and back out to get
    // session files that can be reached only through --dir.
    QDir::setCurrent("session");
    saveAsTheProgramDoes(cwd.folder().path() + "session/", PageStyle::Html, false, "x");
    ReviewStore store;
    // Has to come before the step back up, because loading reads from the current folder too. The
    // store then gives the lists from which the expected index is built.
    loadSessionFiles(store);
    QDir::setCurrent("..");

    // Here --dir stands before the command and further down after it; both places must work. It
    // says where the session is read, while review.htm is written to the current folder.
    const ToolRun r = run({"--dir", "session", "index", "--kind", "quake"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "wrote review.htm\n");
    EXPECT_EQ(readBytes("review.htm"), reviewIndexBytes(store.QuakeReviews, Kind::Quake));
    QDir().mkdir("idx");
    // The joined form --kind=quake2 must be read like the two separate words. The path of --out is
    // taken from the current folder, not from inside --dir.
    EXPECT_EQ(run({"index", "--kind=quake2", "--dir", "session", "--out", "idx"}).status, 0);
    EXPECT_EQ(readBytes("idx/review.htm"), reviewIndexBytes(store.Quake2Reviews, Kind::Quake2));
}

// find: every word must start a word the reader sees (tags left out,
// references read, case and accents folded), anywhere or in one field.
TEST(PagesTool, findListsTheReviewsThatHoldEveryWord)
{
    InTempFolder cwd;
    ReviewStore store;
    TReview castle = quakeReview(""); // "Castle <b>of</b> Doom" by "Bob & Co"
    TReview cafe = quakeReview("");
    cafe.FileName = "cafe";
    cafe.MapName = "Caf\xe9 Noir"; // stored in the code page
    cafe.Author = "Vale";
    setStoredLines(cafe, 0, 1, {"A dark base with a <i>long</i> walk"});
    TReview edge = quake2Review("");
    edge.FileName = "edge";
    edge.MapName = "The &#201;dge"; // a reference
    edge.Author = "Valerie";
    // Long lines are folded eight bytes at a time while they are plain
    // ASCII, then byte by byte.
    TReview hall = quakeReview("");
    hall.FileName = "hall";
    hall.MapName = "Hall";
    hall.Author = "Hal"; // no "&", which would have it read in full
    // The characters [ @ ` and { stand directly beside the letter ranges in ASCII, so a fold whose
    // limits are off by one would change them and break the words next to them. The byte \xc9 ends
    // the plain ASCII run, and "stones" lies behind it. The literal is split after \xc9 because
    // the C of CLAT is a hexadecimal digit and would be taken into the escape.
    setStoredLines(hall, 0, 1,
                   {"THE GREAT HALL OF ZIGGURATS[@] AND THEN \xc9"
                    "CLAT OF QUIET STONES",
                    "x\x01ZZ QUARRY", "@[`{ AZ@[ OVERLOOK"});
    store.QuakeReviews[0] = castle;
    store.QuakeReviews[1] = cafe;
    store.QuakeReviews[2] = hall;
    store.Quake2Reviews[0] = edge;
    // Two kinds are saved and no inspections, so a search without --kind also has to manage with a
    // session file that is not there.
    saveSessionFiles(store, Kind::Quake);
    saveSessionFiles(store, Kind::Quake2);

    // A field name binds to its own word only: in "author:vale dark" the word dark may stand
    // anywhere, which leaves cafe and drops edge, whose author Valerie also starts with vale.
    // "author:doom" finds nothing because Doom is in the map name of castle and not in its author.
    const struct
    {
        std::vector<std::string> query;
        std::vector<std::string> pages;
    } cases[] = {
        {{"castle"}, {"castle.htm"}},
        {{"DOOM"}, {"castle.htm"}},
        {{"cafe"}, {"cafe.htm"}},
        {{"café"}, {"cafe.htm"}},
        {{"edge"}, {"edge.htm"}},
        {{"long", "walk"}, {"cafe.htm"}},
        {{"author:vale"}, {"cafe.htm", "edge.htm"}},
        {{"author:vale dark"}, {"cafe.htm"}},
        {{"map:castle", "doom"}, {"castle.htm"}},
        {{"map:doom"}, {"castle.htm"}},
        {{"author:doom"}, {}},
        {{"ziggurats"}, {"hall.htm"}},
        {{"eclat"}, {"hall.htm"}},
        {{"stones"}, {"hall.htm"}},
        {{"quarry", "overlook"}, {"hall.htm"}},
        {{"astle"}, {}}, // the start of a word, not its middle
        {{"nothing"}, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"find"};
        args.insert(args.end(), c.query.begin(), c.query.end());
        const ToolRun r = run(args);
        SCOPED_TRACE(args.back());
        // No match gives status 1 without being an error, so a script can test for a hit.
        EXPECT_EQ(r.status, c.pages.empty() ? 1 : 0) << r.err;
        EXPECT_EQ(lineCount(r.out), int(c.pages.size())) << r.out;
        // The leading space and the newline tie the page to the end of its line, so a name that
        // merely ends in the same letters does not pass.
        for (const std::string &page : c.pages)
            EXPECT_NE(r.out.find(" " + page + "\n"), std::string::npos) << r.out;
    }
    const ToolRun castleLine = run({"find", "castle"});
    EXPECT_EQ(castleLine.out, "quake: Castle of Doom, by Bob & Co (4.5 out of 5, 1999-12-04) "
                              "castle.htm\n");
    // The word matches, but its review is a Quake 2 one and --kind shuts it out. A find without
    // any word is a usage error instead, hence status 2 below.
    EXPECT_EQ(run({"find", "edge", "--kind", "quake"}).status, 1);
    EXPECT_EQ(run({"find"}).status, 2);
}

TEST(PagesTool, aDirThatIsNoFolderOrAMissingSessionFileWritesNothing)
{
    InTempFolder cwd;
    writeBytes("a-file", "x");
    // Stands where index would write its page, so a failed run that had already emptied or
    // replaced the file would be noticed at the end.
    writeBytes("review.htm", "a good index");
    for (const char *dir : {"no-such-folder", "a-file"}) {
        for (const std::vector<std::string> &command :
             {std::vector<std::string>{"check"}, {"render"}, {"index", "--kind", "quake"}}) {
            std::vector<std::string> args = command;
            args.insert(args.end(), {"--dir", dir});
            const ToolRun r = run(args);
            EXPECT_EQ(r.status, 2) << command[0] << " " << dir;
            EXPECT_NE(r.err.find(std::string("--dir is not a folder: ") + dir), std::string::npos)
                << r.err;
        }
    }
    QDir().mkdir("empty");
    // The folder exists this time and only its session file is missing, so this is a failed run of
    // status 1 and not a usage error of status 2.
    const ToolRun r = run({"index", "--kind", "quake", "--dir", "empty"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "critora-pages: no session file empty/Quake.DAT; nothing was written\n");
    EXPECT_EQ(readBytes("review.htm"), "a good index");
}

// Records whose page would be one of the program's own files, something
// other than a file, a name with a control character, or (with --out) a
// place outside the output folder are reported; the others are written.
TEST(PagesTool, renderSkipsRecordsWhosePageIsNoPageOfTheirs)
{
    InTempFolder cwd;
    const std::string here = cwd.folder().path();
    makeFolders(here + "site");
    makeFolders(here + "outside");
    ASSERT_EQ(::mkfifo("pipe.htm", 0644), 0);
    // A link's target is read from the folder that holds the link, so from site it leads to the
    // outside folder next to it.
    ASSERT_EQ(::symlink("../outside", "site/link"), 0);
    ReviewStore store;
    // Without --out four of the seven must fail: the session file, the settings file, the FIFO and
    // the name with a NUL. The length 12 is needed to keep the NUL and the x in the string; a file
    // call that stops at the NUL would otherwise see Quake2.DAT. The last two leave site, one by
    // "..", the other through the link.
    const struct
    {
        std::string dir, name, ext;
    } records[] = {
        {"", "page", ".htm"},
        {here, "Inspection", ".DAT"},
        {"", "critora", ".ini"},
        {"", "pipe", ".htm"},
        {"", std::string("Quake2.DAT\0x", 12), ".htm"},
        {"site/", "../outside/escaped", ".htm"},
        {"site/", "link/escaped4", ".htm"},
    };
    for (size_t i = 0; i < std::size(records); ++i) {
        TReview &r = store.QuakeReviews[i];
        r = quakeReview(records[i].dir);
        r.FileName = records[i].name;
        r.SaveExt = records[i].ext;
    }
    // Saved so that Quake2.DAT and Inspection.DAT exist as real files that a wrong page could
    // overwrite. The copies taken below are compared after the run.
    store.InspectionReviews[0] = inspectionReview("site/");
    store.Quake2Reviews[0] = quake2Review("site/");
    for (const Kind kind : ReviewStore::Kinds)
        saveSessionFiles(store, kind);
    writeBytes("critora.ini", "[Setup]\r\n");
    const std::string session[] = {readBytes("Quake.DAT"), readBytes("Quake2.DAT"),
                                   readBytes("Inspection.DAT")};

    const ToolRun r = run({"render", "--kind", "quake"}, "critora.ini");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("wrote page.htm\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("wrote site/../outside/escaped.htm\n"), std::string::npos)
        << "without --out a name goes where it says";
    // page, escaped and escaped4 are written, which with the four refusals accounts for all seven
    // records. One refused record does not stop those after it, but the status is still 1.
    EXPECT_NE(r.out.find("3 pages written, 0 up to date, 4 failed"), std::string::npos) << r.out;
    for (const char *named : {"Inspection.DAT", "critora.ini", "pipe.htm", "Invalid filename"})
        EXPECT_NE(r.err.find(named), std::string::npos) << named << "\n" << r.err;
    EXPECT_EQ(readBytes("Quake.DAT"), session[0]);
    EXPECT_EQ(readBytes("Quake2.DAT"), session[1]);
    EXPECT_EQ(readBytes("Inspection.DAT"), session[2]);
    EXPECT_EQ(readBytes("critora.ini"), "[Setup]\r\n");
    struct stat st;
    // lstat does not follow links, so it shows whether pipe.htm itself is still a FIFO and was not
    // replaced by a page.
    ASSERT_EQ(::lstat("pipe.htm", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // Removing them proves that the first run did write both outside site, and clears the way for
    // the checks that the next run does not.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(here + "outside/escaped.htm")));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(here + "outside/escaped4.htm")));
    // The output folder takes the place of each record's own folder, and the name is added to it.
    // The ".." shows in the path's text, but link/escaped4 looks harmless there and is found out
    // only by where the folder really leads.
    const ToolRun out = run({"render", "--kind", "quake", "--out", "site"}, "critora.ini");
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.err.find("../outside/escaped.htm would leave site; skipped"), std::string::npos)
        << out.err;
    EXPECT_NE(out.err.find("link/escaped4.htm would leave site through a linked folder"),
              std::string::npos)
        << out.err;
    EXPECT_FALSE(pathExists(here + "outside/escaped.htm"));
    EXPECT_FALSE(pathExists(here + "outside/escaped4.htm"));
    EXPECT_TRUE(fileExists("site/page.htm"));
    // The same record was refused above, where its path was the session file itself. What counts
    // is the file the path leads to, not the name.
    EXPECT_TRUE(fileExists("site/Inspection.DAT")) << "inside the output folder it is a page";
}

// A settings file that is refused (a FIFO that would never end, a folder,
// one over 1 MB) is named once, and the pages are written on the defaults
// and the options given.
TEST(PagesTool, aRefusedSettingsFileIsNamedAndTheDefaultsAreUsed)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeReview("");
    saveSessionFiles(store, Kind::Quake);
    ASSERT_EQ(::mkfifo("fifo.ini", 0600), 0);
    QDir().mkdir("folder.ini");
    // 2 << 20 is 2,097,152 characters, twice the limit, all in one comment line.
    writeBytes("large.ini", "[Setup]\r\n" + std::string(2 << 20, ';'));
    for (const std::string settings : {"fifo.ini", "folder.ini", "large.ini"}) {
        // Without this the page of the run before would still be there and could satisfy the check
        // at the end of the loop.
        QFile::remove("castle.htm");
        const ToolRun r = run({"render", "--settings", settings, "--style", "css"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lineCount(r.err), 1) << r.err;
        EXPECT_NE(r.err.find(settings + "; the default settings are used"), std::string::npos)
            << r.err;
        EXPECT_NE(readBytes("castle.htm").find(defaultSettings().SaveReviewer), std::string::npos)
            << settings;
    }
}

TEST(PagesTool, checkReportsSoundAndDamagedFilesAndChangesNothing)
{
    InTempFolder cwd;
    saveAsTheProgramDoes(cwd.folder().path(), PageStyle::Html, false, "x");
    // The variable is used again for the later runs, so each result has to be checked before the
    // next run replaces it.
    ToolRun r = run({"check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Quake.DAT: 2 records\nQuake2.DAT: 1 record\nInspection.DAT: 1 record\n");

    std::string damaged = readBytes("Quake2.DAT");
    // The text searched for is 8 characters long, so +8 lands on the first character of the line
    // after "-". That line has to be a number, and "?" makes it unreadable without changing the
    // length of the file or its line count.
    damaged.replace(damaged.find("\r\nC\r\n-\r\n") + 8, 1, "?");
    writeBytes("Quake2.DAT", damaged);
    QFile::remove("Inspection.DAT");
    r = run({"check"});
    EXPECT_EQ(r.status, 1);
    // A damaged file does not end the check: the missing file after it is still reported. The
    // count is 0 because the only record of Quake2.DAT is the damaged one.
    EXPECT_EQ(r.out, "Quake.DAT: 2 records\n"
                     "Quake2.DAT: damaged at line 25: Invalid numeric input (0 records read "
                     "before)\n"
                     "Inspection.DAT: no file\n");
    EXPECT_EQ(readBytes("Quake2.DAT"), damaged);
    EXPECT_FALSE(pathExists("Quake2.DAT.damaged"));

    // Nothing is rendered from damaged session files.
    r = run({"render"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Quake2.DAT, line 25: Invalid numeric input"), std::string::npos);
    EXPECT_FALSE(fileExists("q1a.htm")) << "a page read before the damage is dropped too";
    // Hidden files are listed as well, so a temporary file left by the abandoned run is found even
    // if its name starts with a dot.
    for (const QString &entry : QDir().entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(entry.startsWith(TemporaryPrefix)) << entry.toStdString();
}

TEST(PagesTool, usageErrorsAndHelp)
{
    // Options and kinds belong to a command: --style is known to render but not to check, and
    // inspection is a kind for render but not for index. Each case must give its one message,
    // status 2 and nothing on the normal output.
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"render", "--bogus"}, "critora-pages: unknown option '--bogus'\n"},
        {{"render", "--out"}, "critora-pages: option '--out' needs a value\n"},
        {{"render", "--style", "fancy"}, "critora-pages: unknown style 'fancy'\n"},
        {{"render", "--kind", "quake3"}, "critora-pages: unknown kind 'quake3'\n"},
        {{"index"}, "critora-pages: index needs --kind quake or --kind quake2\n"},
        {{"index", "--kind", "inspection"}, "critora-pages: unknown kind 'inspection'\n"},
        {{"check", "--style", "css"}, "critora-pages: unknown option '--style'\n"},
        {{"upload"}, "critora-pages: unknown command 'upload'\n"},
        {{"check", "extra"}, "critora-pages: unexpected argument 'extra'\n"},
    };
    for (const auto &c : cases) {
        const ToolRun r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    for (const char *command : {"render", "index", "check"}) {
        const ToolRun r = run({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("Usage: critora-pages ") + command, 0), 0u) << r.out;
    }
    EXPECT_EQ(run({"--help"}).status, 0);
    // Every command is listed, and the version is answered.
    for (const char *command : {"render", "index", "check", "kit"})
        EXPECT_NE(run({"--help"}).out.find(std::string("\n  ") + command + " "), std::string::npos)
            << command;
    // Help and version after any command answer as before it.
    for (const char *command : {"render", "index", "check", "kit", "thumbs"}) {
        // The version is a string literal that the compiler joins to its neighbours, so the macro
        // must stay one.
        EXPECT_EQ(run({command, "--version"}).out, "critora-pages " CRITORA_VERSION "\n")
            << command;
        EXPECT_EQ(run({command, "--help"}).status, 0) << command;
    }
    EXPECT_EQ(run({"--version"}).out, "critora-pages " CRITORA_VERSION "\n");
    EXPECT_EQ(run({}).status, 2);
}

// The command is the first word that is no option nor an option's value, so
// a folder named like a command is not taken for one.
TEST(PagesTool, theCommandIsTheFirstWordOnly)
{
    // Whether an option takes a value decides what is skipped. --out and --dir swallow the next
    // word, --dir=thumbs carries its value with it, and --force takes none, so thumbs after it is
    // the command. After "--" the next word is taken as it stands. Without any such word the
    // answer is empty.
    const struct
    {
        std::vector<std::string> args;
        std::string command;
    } cases[] = {
        {{"kit", "--out", "x"}, "kit"},
        {{"render", "--out", "kit"}, "render"},
        {{"--dir", "publish", "check"}, "check"},
        {{"--dir=thumbs", "render"}, "render"},
        {{"--force", "thumbs"}, "thumbs"},
        {{"--", "publish"}, "publish"},
        {{"--dir", "x"}, ""},
        {{}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandOf(c.args), c.command) << c.args.size();
}

// `thumbs` makes its pictures at the settings' quality, as the window does.
TEST(PagesTool, thumbsTakeTheQualityOfTheSettings)
{
    InTempFolder cwd;
    // Values from 60 to 100 are shown to be taken as they are; 0, 101, a word and a missing entry
    // all fall back to 85.
    const struct
    {
        const char *value;
        int quality;
    } cases[] = {{nullptr, 85}, {"60", 60}, {"100", 100}, {"0", 85}, {"101", 85}, {"high", 85}};
    for (const auto &c : cases) {
        // Written afresh for each case, so the case without a value does not find the entry of
        // another one.
        writeBytes("critora.ini", "[Setup]\r\n");
        if (c.value)
            saveSectionText("critora.ini", "Checks", "ThumbnailQuality", c.value);
        // No case expects 0, so a run that never reaches the picture maker fails the comparison.
        int seen = 0;
        std::ostringstream out, err;
        // Called directly because run() has no place for a picture maker of one's own. This one
        // draws nothing: it notes the quality it is handed and reports success.
        const int status = runPagesTool({"thumbs"}, "critora.ini", out, err, {},
                                        [&](const std::vector<PicturePair> &, bool, int quality,
                                            std::ostream &, std::ostream &) {
                                            seen = quality;
                                            return 0;
                                        });
        EXPECT_EQ(status, 0) << err.str();
        EXPECT_EQ(seen, c.quality) << (c.value ? c.value : "none");
    }
}

// `check` names a record marked as another kind than its file's, which
// `render` writes as a review of the file's kind.
TEST(PagesTool, aRecordOfAnotherKindIsNamedAndRendered)
{
    InTempFolder cwd;
    saveAsTheProgramDoes(cwd.folder().path(), PageStyle::Html, false, "x");
    std::string bytes = readBytes("Quake.DAT");
    // The kind stands on the line before the file name. +2 steps over the leading line end to the
    // digit, and one digit replaces another, so the rest of the record keeps its place.
    bytes.replace(bytes.find("\r\n1\r\nq1b\r\n") + 2, 1, "2");
    writeBytes("Quake.DAT", bytes);
    QFile::remove("q1b.htm");
    ToolRun r = run({"check"});
    // check treats the wrong kind as a finding and answers 1, though both records were read.
    // render below only warns about it and answers 0.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Quake.DAT: 2 records\n  Quake.DAT, line "), std::string::npos) << r.out;
    r = run({"render", "--kind", "quake"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fileExists("q1b.htm"));
    EXPECT_NE(r.err.find("read as a Quake review"), std::string::npos) << r.err;
    // The mismatch is reported but not corrected in the session file.
    EXPECT_EQ(readBytes("Quake.DAT"), bytes);
}

// A session file with one more empty line at its end reads one more record
// of no kind, which has no page: site passes over it, as render does.
TEST(PagesTool, siteWritesTheSiteOfEveryStoredReview)
{
    InTempFolder cwd;
    saveAsTheProgramDoes(cwd.folder().path(), PageStyle::Html, false, "x");
    writeBytes("Quake.DAT", readBytes("Quake.DAT") + "\r\n");
    const ToolRun r = run({"site", "--out", "site", "--url", "https://example.com/"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Two Quake reviews, one Quake 2 review and one inspection; the extra empty record must not
    // raise the count to five.
    EXPECT_NE(r.out.find("4 reviews, "), std::string::npos) << r.out;
    for (const char *file : {"site/q1a.htm", "site/ins.htm", "site/index.html", "site/feed.xml",
                             "site/sitemap.xml", "site/search.html", "site/search/docs.js"})
        EXPECT_TRUE(fileExists(file)) << file;
    EXPECT_EQ(readBytes("site/q1a.htm").rfind("<!DOCTYPE html>", 0), 0u);
}

} // namespace
