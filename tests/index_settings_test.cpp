/*
 * Checks the review index page, the settings file, the place that file is kept and which saved
 * pages get handed to a viewer. The index tests fill a ReviewStore and compare the HTML with text
 * built from the shared head, style and end pieces. Most settings tests go round a loop: write raw
 * bytes, load, save, then look at the bytes and load again, so reader and writer are held to the
 * same rules. Each test makes its own temporary folder where it needs files, and the one that
 * writes the index also works inside it, because that page goes to the current folder.
 */
#include "testsupport.h"

#include "io/fileio.h"
#include "pages/reviewindex.h"
#include "settings/settings.h"
#include "settings/viewpage.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The head stops just before the title, since the title is the part that differs by kind. The
// tests put it between this piece and IndexStyle. All pieces use plain line feeds and pass through
// crlf() before the comparison.
const std::string IndexHead =
    "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">\n"
    "<html><head>\n"
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
    "<meta name=\"Author\" content=\"Tavrel\">\n"
    "<meta name=\"GENERATOR\" content=\"Mozilla/4.5 [en] (Win98; I) [Netscape]\">\n";
const std::string IndexStyle =
    "<style type=\"text/css\"><!--A:link, A:visited, A:active {text-decoration: none} "
    "A:hover {text-decoration: underline}--></style>\n"
    "</head><body text=\"#FFFFFF\" bgcolor=\"#000000\" link=\"#FF6600\" vlink=\"#FF6600\" "
    "alink=\"#FF0000\">\n"
    "<center><table BORDER=0 CELLSPACING=0 CELLPADDING=0 COLS=2 WIDTH=\"100%\" "
    "BGCOLOR=\"#333333\" >\n"
    "<tr><td>\n";
const std::string IndexEnd = "</div></td></tr></table></center>\n"
                             "<font color=\"#000000\">..</font></body></html>\n";

TEST(ReviewIndex, quakeScoresAndColours)
{
    // The index is written as review.htm with no folder given, so the current folder has to be a
    // throwaway one before writeReviewIndex runs.
    InTempFolder cwd;
    ReviewStore store;
    // Every colour, and a text of the same value that is not the exact one.
    const char *scores[] = {"5.0", "3.5", "4.0", "4.5", "4.50"};
    for (size_t i = 0; i < 5; ++i) {
        // Reviews 0 and 1 go to slots 0 and 1, and reviews 2, 3 and 4 to slots 3, 4 and 5. The
        // expected page has no entry or blank line for slot 2, so a gap must be skipped and must
        // not end the list.
        TReview &r = store.QuakeReviews[i < 2 ? i : i + 1]; // slot 2 left empty
        // The links expected below start with "reviews/", so this folder must not show up in them.
        r = quakeReview("elsewhere/");
        r.FileName = "m" + std::to_string(i);
        r.MapName = "Map" + std::to_string(i);
        r.Author = "A";
        r.ScoreText = scores[i];
    }
    writeReviewIndex(store, Kind::Quake);
    std::string entries;
    for (int i = 0; i < 5; ++i) {
        // The break stands between entries and not after the last one. The ratings follow the same
        // pattern, which keeps the two table cells level line by line.
        if (i > 0)
            entries += "<br>\n";
        entries += "<b><font face=\"Verdana\"><font size=-1><font color=\"#FF6600\">\n"
                   "<a href=\"reviews/m" +
                   std::to_string(i) + ".htm\">Map" + std::to_string(i) +
                   "</a></font><font color=\"#FFFFFF\"> by A</font></font></font></b>\n";
    }
    // The colour is chosen by the text of the score: 5.0 is red, 4.5 orange, 4.0 yellow and the
    // rest white. That is why "4.50" comes out white although it equals 4.5 as a number.
    const std::string ratings =
        "<b><font face=\"Verdana\"><font color=\"#FF0000\"><font size=-1>5.0/5</font></font>"
        "</font></b>\n<br>\n"
        "<b><font face=\"Verdana\"><font color=\"#FFFFFF\"><font size=-1>3.5/5</font></font>"
        "</font></b>\n<br>\n"
        "<b><font face=\"Verdana\"><font color=\"#FFFF00\"><font size=-1>4.0/5</font></font>"
        "</font></b>\n<br>\n"
        "<b><font face=\"Verdana\"><font color=\"#FF6600\"><font size=-1>4.5/5</font></font>"
        "</font></b>\n<br>\n"
        "<b><font face=\"Verdana\"><font color=\"#FFFFFF\"><font size=-1>4.50/5</font></font>"
        "</font></b>\n";
    EXPECT_EQ(readBytes("review.htm"),
              crlf(IndexHead + "<title>Quake Review Index</title>\n" + IndexStyle + entries +
                   "</td><td WIDTH=\"5%\"><div align=right>\n" + ratings + IndexEnd));
}

TEST(ReviewIndex, quake2GradesAndEmptyIndex)
{
    ReviewStore store;
    // With no reviews the page is still whole, with both cells present and empty. The ratings cell
    // is aligned left here, where the Quake index has it right.
    EXPECT_EQ(reviewIndexBytes(store.Quake2Reviews, Kind::Quake2),
              crlf(IndexHead + "<title>Quake 2 Review Index</title>\n" + IndexStyle +
                   "</td><td WIDTH=\"5%\"><div align=left>\n" + IndexEnd));
    // A sign of "Blank" must print like an empty one: A with "Blank" gives "A", just as C with ""
    // gives "C", while B with "+" gives "B+".
    const char *signs[][2] = {{"B", "+"}, {"A", "Blank"}, {"C", ""}};
    for (size_t i = 0; i < 3; ++i) {
        store.Quake2Reviews[i] = quake2Review("d/");
        store.Quake2Reviews[i].ScoreText = signs[i][0];
        store.Quake2Reviews[i].SignText = signs[i][1];
    }
    const std::string page = reviewIndexBytes(store.Quake2Reviews, Kind::Quake2);
    // The font tag is left open in the search text because each grade brings its own ">". The "<"
    // after the grade proves that nothing else is printed behind it.
    for (const char *grade : {">B+<", ">A<", ">C<"})
        EXPECT_NE(page.find(std::string("<font color=\"#FFFFFF\"><font size=-1") + grade),
                  std::string::npos)
            << grade;
    EXPECT_EQ(page.find("/5"), std::string::npos);
}

TEST(Settings, firstRunGivesTheDefaults)
{
    TempFolder dir;
    // No such file exists yet. Loading must then give defaults instead of throwing.
    const Settings s = loadSettings(dir.file("critora.ini"));
    EXPECT_EQ(s.SaveDirQuake, "reviews/") << "beside the index page that links to it";
    EXPECT_EQ(s.SaveExtQuake, ".htm");
    EXPECT_EQ(s.SaveExtIns, ".html");
    EXPECT_EQ(s.SaveReviewer, "<a href=\"mailto:yourname@example.com\">yourname</a>");
    EXPECT_EQ(s.SaveReviewerIns, "<a href=\"mailto:yourname1@example.com\">yourname1</a>;"
                                 "<a href=\"mailto:yourname2@example.com\">yourname2</a>");
    EXPECT_EQ(s.pageStyle(), PageStyle::Html);
    EXPECT_FALSE(s.yourReview());

    saveSettings(dir.file("critora.ini"), s);
    const std::string written = readBytes(dir.file("critora.ini"));
    EXPECT_NE(written.find("[Setup]"), std::string::npos);
    // The line feed in front ties the key to the start of a line. The value holds quotes and "="
    // signs and must be written as it is, without escaping.
    EXPECT_NE(written.find("\nSaveReviewer=<a href=\"mailto:yourname@example.com\">yourname</a>\n"),
              std::string::npos);
    EXPECT_NE(written.find("\nSaveReviewType=1\n"), std::string::npos);
    // Comparing whole Settings objects catches a field that is saved but not read back, or the
    // other way round.
    EXPECT_EQ(loadSettings(dir.file("critora.ini")), s);
}

TEST(Settings, integersAndLongTexts)
{
    TempFolder dir;
    const struct
    {
        // The style must be a whole number from 1 to 3, with hexadecimal and surrounding blanks
        // allowed; otherwise it becomes 1. So "0x2" gives 2, while "4", "0", "abc" and "2abc" give
        // 1.
        std::string text;
        int style;
        // Also decides what SaveYourReview is given: the same text when true, or "0" when false.
        // The "0" is out of range too and is saved as 1.
        bool your;
    } cases[] = {
        {"2", 2, false},  {"3", 3, false},  {"4", 1, false},    {"0", 1, false},  {"abc", 1, false},
        {"0x2", 2, true}, {"0X2", 2, true}, {"2abc", 1, false}, {" 2 ", 2, true},
    };
    for (const auto &c : cases) {
        const std::string ini = "[Setup]\nSaveReviewType=" + c.text +
                                "\nSaveYourReview=" + (c.your ? c.text : std::string("0")) +
                                "\nSaveDirQuake=" + std::string(3000, 'x') + "\n";
        writeBytes(dir.file("s.ini"), ini);
        const Settings s = loadSettings(dir.file("s.ini"));
        EXPECT_EQ(static_cast<int>(s.pageStyle()), c.style) << c.text;
        EXPECT_EQ(s.yourReview(), c.your) << c.text;
        // A value is cut to 2047 characters on loading; the 3000 written above are well past that.
        EXPECT_EQ(s.SaveDirQuake.size(), 2047u);
        saveSettings(dir.file("s.ini"), s);
        const std::string saved = readBytes(dir.file("s.ini"));
        // Blanks around the value are the file's own spacing and stay.
        const std::string eq = c.text.front() == ' ' ? "= " : "=";
        // For " 2 " the saved line must read "SaveReviewType= 2 " with both blanks kept. For "0x2"
        // it becomes "SaveReviewType=2", as the number is written back in decimal.
        const std::string end = c.text.back() == ' ' ? " \n" : "\n";
        EXPECT_NE(saved.find("SaveReviewType" + eq + std::to_string(c.style) + end),
                  std::string::npos)
            << saved;
        EXPECT_NE(saved.find(std::string("SaveYourReview") + (c.your ? eq + "2" + end : "=1\n")),
                  std::string::npos)
            << saved;
    }
}

TEST(Settings, otherSectionsStayAndWriteFailuresNameTheFile)
{
    TempFolder dir;
    writeBytes(dir.file("s.ini"),
               "[Other]\nkeep=me\n\n[Setup]\nMine=also kept\nSaveExtQuake=.html\n");
    Settings s = loadSettings(dir.file("s.ini"));
    EXPECT_EQ(s.SaveExtQuake, ".html");
    // Backslashes and quotes, one backslash at the very end, must be neither doubled nor taken as
    // escapes, in writing or in reading.
    s.SaveDirIns = "c:\\web\\\"quoted\"\\";
    saveSettings(dir.file("s.ini"), s);
    const std::string saved = readBytes(dir.file("s.ini"));
    EXPECT_NE(saved.find("[Other]\nkeep=me\n"), std::string::npos);
    EXPECT_NE(saved.find("Mine=also kept\n"), std::string::npos);
    EXPECT_NE(saved.find("SaveDirIns=c:\\web\\\"quoted\"\\\n"), std::string::npos);
    EXPECT_EQ(loadSettings(dir.file("s.ini")).SaveDirIns, s.SaveDirIns);

    // The folder "missing" is never made, and saving must not make it but throw an IoError that
    // gives the file and the reason on separate lines.
    const std::string unwritable = dir.file("missing/critora.ini");
    try {
        saveSettings(unwritable, s);
        // Without this, a save that returned quietly would skip the catch block and the test would
        // pass.
        FAIL() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + unwritable + "\nThe folder " +
                                             dir.path() + "missing does not exist.");
    }
}

TEST(Settings, aFileWrittenByAnotherToolChangesOnlyInTheTenValues)
{
    TempFolder dir;
    // CR LF ends, comments, a repeated key, blanks around "=", a line without
    // "=", a NUL byte, keys and sections of others, no line end at the end.
    const std::string before = std::string("; made by hand\r\n"
                                           "[Other]\r\n"
                                           "keep = me\r\n"
                                           "\r\n"
                                           "[Setup]\r\n"
                                           "SaveDirQuake = /first/ \r\n"
                                           "SaveDirQuake=/second/\r\n"
                                           "a line without equals\r\n"
                                           "# another comment\r\n"
                                           "Unknown=x") +
                               '\0' +
                               "y\r\n"
                               "saveextquake =.txt\r\n"
                               "\r\n"
                               "[Tail]\r\n"
                               "a=b";
    // The NUL is added as a single character between two texts, because a std::string built from a
    // plain literal ends at the first NUL.
    writeBytes(dir.file("s.ini"), before);
    Settings s = loadSettings(dir.file("s.ini"));
    EXPECT_EQ(s.SaveDirQuake, "/first/"); // the first of a repeated key
    // Keys match without regard to case or to blanks before the "=", so "saveextquake =.txt"
    // counts as SaveExtQuake.
    EXPECT_EQ(s.SaveExtQuake, ".txt");
    // One changed value already has a line in the file and the other has none, so both replacing
    // and adding are put to use.
    s.SaveDirQuake = "/new/";
    s.SaveReviewType = 2;
    saveSettings(dir.file("s.ini"), s);

    // The eight settings with no line in the file, in the order the writer adds them and with the
    // file's own CR LF. SaveDirQuake and SaveExtQuake are left out because their lines exist.
    const std::string added = "SaveDirQuake2=" + s.SaveDirQuake2 +
                              "\r\n"
                              "SaveExtQuake2=.htm\r\n"
                              "SaveReviewer=" +
                              s.SaveReviewer +
                              "\r\n"
                              "SaveReviewType=2\r\n"
                              "SaveYourReview=1\r\n"
                              "SaveDirIns=" +
                              s.SaveDirIns +
                              "\r\n"
                              "SaveExtIns=.html\r\n"
                              "SaveReviewerIns=" +
                              s.SaveReviewerIns + "\r\n";
    // New lines go after the last line of [Setup] that is not empty, so the empty line before
    // [Tail] stays where it was. Only the first SaveDirQuake line changes, inside its blanks, and
    // the file still ends without a line end.
    const std::string expected = std::string("; made by hand\r\n"
                                             "[Other]\r\n"
                                             "keep = me\r\n"
                                             "\r\n"
                                             "[Setup]\r\n"
                                             "SaveDirQuake = /new/ \r\n"
                                             "SaveDirQuake=/second/\r\n"
                                             "a line without equals\r\n"
                                             "# another comment\r\n"
                                             "Unknown=x") +
                                 '\0' +
                                 "y\r\n"
                                 "saveextquake =.txt\r\n" +
                                 added +
                                 "\r\n"
                                 "[Tail]\r\n"
                                 "a=b";
    EXPECT_EQ(readBytes(dir.file("s.ini")), expected);
    // The reader takes the first of a repeated key. Had the writer changed the second line
    // instead, this would still give "/first/".
    EXPECT_EQ(loadSettings(dir.file("s.ini")).SaveDirQuake, "/new/");

    // A file without the section gets it at its end.
    writeBytes(dir.file("t.ini"), "[Other]\na=b");
    saveSettings(dir.file("t.ini"), s);
    const std::string t = readBytes(dir.file("t.ini"));
    // Searching backwards from position 0 can match only at the start. The last line had no end,
    // so it gets one, then an empty line and the new section.
    EXPECT_EQ(t.rfind("[Other]\na=b\n\n[Setup]\nSaveDirQuake=/new/\n", 0), 0u) << t;
    EXPECT_EQ(loadSettings(dir.file("t.ini")), s);
}

// Files where the reader's own rules decide which section a line is in; the
// writer must put the values where the reader will find them.
TEST(Settings, oddHeadersAreReadAsTheReaderReadsThem)
{
    // The second case gives its length because a string built from the bare literal would stop at
    // the first NUL and repeat the first case.
    const std::string cases[] = {
        "[",                                     // an open bracket alone
        std::string("[\0\0", 3),                 // ... followed by blanks
        "[Setup\nSaveDirQuake=/x/\n",            // a header not closed on its line
        "[Other\r\n[Setup]\r\nSaveDirQuake=/y/", // ... before ours; no end of line
        "[\n\n[Setup]\nSaveExtQuake=.q\n",       // a bracket that takes the next lines
        "[Setup]\n=no key\nSaveDirQuake\n;SaveDirQuake=/c/\n",
    };
    TempFolder dir;
    // Two values differ from the defaults, so a load that misses the written section and falls
    // back to defaults fails the comparison.
    Settings s = defaultSettings();
    s.SaveDirQuake = "/reviews/";
    s.SaveReviewType = 2;
    for (const auto &before : cases) {
        writeBytes(dir.file("odd.ini"), before);
        saveSettings(dir.file("odd.ini"), s);
        EXPECT_EQ(loadSettings(dir.file("odd.ini")), s) << before;
        // Putting the same settings into the saved text must change nothing; otherwise the file
        // could grow with each save.
        EXPECT_EQ(settingsText(readBytes(dir.file("odd.ini")), s), readBytes(dir.file("odd.ini")))
            << before;
    }
}

TEST(Settings, fileSitsBesideTheProgram)
{
    TempFolder dir;
    // The program's name decides the file's name, with an ".exe" ending dropped first. Neither
    // program file exists here, so the path comes from the text alone.
    EXPECT_EQ(settingsFilePath(dir.file("critora")), dir.file("critora.ini"));
    EXPECT_EQ(settingsFilePath(dir.file("critora.exe")), dir.file("critora.ini"));
    // An installed program's settings are the user's own.
    const std::string installed = settingsFilePath("/usr/bin/critora");
    EXPECT_EQ(installed.rfind("/usr/", 0), std::string::npos) << installed;
    EXPECT_TRUE(installed.ends_with("/critora.ini")) << installed;
}

TEST(ViewPage, opensOnlyExistingFilesAsOneArgument)
{
    TempFolder dir;
    // The blank and the quotes would split or end the argument if the path were pasted into a
    // command line.
    writeBytes(dir.file("my page \"1\".htm"), "x");
    QDir().mkdir(QString::fromStdString(dir.file("folder.htm")));
    std::vector<std::string> opened;
    // Stands in for the real viewer: it records each path it is given and reports success, so no
    // program is started.
    auto open = [&](const std::string &path) {
        opened.push_back(path);
        return true;
    };
    viewReview(reviewViewPath(dir.path(), "my page \"1\"", ".htm"), open);
    // A folder passes a plain test for existence even with a page's name, so it needs its own
    // refusal.
    viewReview(dir.file("folder.htm"), open);
    viewReview(dir.file("nothing.htm"), open);
    viewReview(reviewViewPath(dir.path(), "", ""), open);
    EXPECT_EQ(opened, std::vector<std::string>{dir.file("my page \"1\".htm")});
}

} // namespace
