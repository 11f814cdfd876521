/*
 * Proves that a written page can be turned back into its review. The table of cases is used twice:
 * once in memory, where each page is read by readReviewPage and rendered again, and once through
 * the render and import commands with session files on disk. In both, equal bytes of the first and
 * second rendering are the main proof, since a page does not show every field. The remaining tests
 * cover pages that must be refused, reviews already stored, a full collection and a locked
 * session. The command tests use relative paths, so each enters an InTempFolder before it writes
 * anything.
 */
#include "pagestoolrun.h"
#include "testsupport.h"

#include "cli/pagestool.h"
#include "io/fileio.h"
#include "pages/pagereader.h"
#include "pages/reviewindex.h"
#include "pages/reviewpages.h"
#include "save/importpages.h"
#include "store/sessionfiles.h"
#include "store/sessionlock.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using Change = std::function<void(TReview &)>;

// One variation: caseReview builds the ordinary review of this kind and then lets change alter it.
// The name appears in the trace of a failure.
struct PageCase
{
    const char *name;
    Kind kind;
    Change change;
};

// Sets the lines of one stored text. In the cases below a Quake review text is array 0 with
// counter 1, while the sections of an inspection use the same number for both.
void memo(TReview &r, int array, int counter, std::vector<std::string> lines)
{
    setStoredLines(r, array, counter, lines);
}

// Every decision a page makes, each as a change to an ordinary review.
const PageCase Cases[] = {
    {"quake as it comes", Kind::Quake, [](TReview &) {}},
    {"no first picture", Kind::Quake, [](TReview &r) { r.LargePic1.clear(); }},
    {"first picture alone", Kind::Quake, [](TReview &r) { r.LargePic2.clear(); }},
    {"captions left empty", Kind::Quake,
     [](TReview &r) {
         // With both captions empty the reader has to find the pictures without any text beside
         // them.
         r.Caption1.clear();
         r.Caption2.clear();
     }},
    {"no web site, no mail, no download", Kind::Quake,
     [](TReview &r) {
         // These three leave out neighbouring links together, so the reader cannot count on any
         // one of them to find its place.
         r.AuthorWeb.clear();
         r.AuthorEmail.clear();
         r.DownloadLink.clear();
     }},
    {"no score", Kind::Quake, [](TReview &r) { r.ScoreText.clear(); }},
    {"score 0.5", Kind::Quake, [](TReview &r) { r.ScoreText = "0.5"; }},
    {"score 1.0", Kind::Quake, [](TReview &r) { r.ScoreText = "1.0"; }},
    {"score 3.5", Kind::Quake, [](TReview &r) { r.ScoreText = "3.5"; }},
    {"score 4.5", Kind::Quake, [](TReview &r) { r.ScoreText = "4.5"; }},
    {"score 5.0", Kind::Quake, [](TReview &r) { r.ScoreText = "5.0"; }},
    {"empty review text", Kind::Quake, [](TReview &r) { memo(r, 0, 1, {}); }},
    // Lines that look like the template around the text: the CSS page ends
    // its text with "<br>", the HTML page with the closing fonts.
    {"text lines that look like the page's own", Kind::Quake,
     [](TReview &r) {
         // A reader that took the first break or closing font tags as the end of the text would
         // lose the lines after them, and the second rendering would come out shorter. The padded
         // line shows that spaces survive too.
         memo(r, 0, 1,
              {"<br>", "", "</b>", "</font></font></font><br>", "<p>", "  spaced  ", "<br>"});
     }},
    {"markup and 8-bit text everywhere", Kind::Quake,
     [](TReview &r) {
         // Bytes such as E9 are single 8-bit characters and not valid UTF-8 by themselves, so the
         // older styles must give them back untouched. The written-out ampersand reference must be
         // neither decoded for good nor escaped again.
         r.MapName = "Caf\xe9 <b>&amp;</b> \x80uro";
         r.Author = "J\xfcrgen & \"Co\"";
         r.FileSize = "1,2 \xb5";
         r.Players = "1-<i>8</i>";
         r.Caption1 = "A caption with \"quotes\" &#322;";
         // A space and a bare ampersand in addresses: where a style escapes them, rendering what
         // was read must not escape them twice.
         r.LargePic1 = "pics/big one.jpg";
         r.SmallPic1 = "pics/small&one.jpg";
         memo(r, 0, 1, {"<a href=\"x.htm\">link</a>", "na\xefve", "&#8211; dash"});
     }},
    {"quake 2 as it comes", Kind::Quake2, [](TReview &) {}},
    {"grade B+", Kind::Quake2,
     [](TReview &r) {
         // Quake 2 reviews split the grade in two fields, the letter in ScoreText and the sign in
         // SignText.
         r.ScoreText = "B";
         r.SignText = "+";
     }},
    {"grade F-", Kind::Quake2,
     [](TReview &r) {
         r.ScoreText = "F";
         r.SignText = "-";
     }},
    {"grade A Blank", Kind::Quake2,
     [](TReview &r) {
         // "Blank" and an empty sign look the same on a page, so the reader cannot know which was
         // stored. The tests compare the pages and not SignText for this reason.
         r.ScoreText = "A";
         r.SignText = "Blank";
     }},
    {"sign without a grade", Kind::Quake2,
     [](TReview &r) {
         // The sign is shown even without a letter, so the reader must not expect a letter before
         // it.
         r.ScoreText.clear();
         r.SignText = "-";
     }},
    {"no grade at all", Kind::Quake2,
     [](TReview &r) {
         r.ScoreText.clear();
         r.SignText.clear();
     }},
    {"quake 2 without pictures or web site", Kind::Quake2,
     [](TReview &r) {
         // Without the first large picture the whole picture part goes, including a second
         // picture, so those fields cannot come back from the page.
         r.LargePic1.clear();
         r.AuthorWeb.clear();
     }},
    {"inspection as it comes", Kind::Inspection, [](TReview &) {}},
    {"game Quake 2, its bot route hidden", Kind::Inspection,
     [](TReview &r) {
         // Index 1 stands for Quake 2. Players keeps its value, but the route is not shown for
         // this game and so cannot be recovered.
         r.ScoreIndex = 1;
         r.ScoreText = "Quake 2";
     }},
    {"game Quake 3 Arena", Kind::Inspection,
     [](TReview &r) {
         r.ScoreIndex = 2;
         r.ScoreText = "Quake 3 Arena";
     }},
    {"no game", Kind::Inspection,
     [](TReview &r) {
         // An index of -1 means that no game was chosen; the page then has no logo from which the
         // game could be told.
         r.ScoreIndex = -1;
         r.ScoreText.clear();
     }},
    {"Quake without a bot route", Kind::Inspection, [](TReview &r) { r.Players.clear(); }},
    {"one reviewer, no semicolon", Kind::Inspection, [](TReview &r) { r.Reviewer = "Solo"; }},
    {"reviewer starting with a semicolon", Kind::Inspection,
     [](TReview &r) { r.Reviewer = ";second;third"; }},
    {"introduction of one line, not shown", Kind::Inspection,
     [](TReview &r) { memo(r, 7, 7, {"alone"}); }},
    {"no introduction", Kind::Inspection, [](TReview &r) { memo(r, 7, 7, {}); }},
    {"markers, paragraphs and empty sections", Kind::Inspection,
     [](TReview &r) {
         // Doubled and unbalanced markers, one in capitals and one after a space. Whatever each
         // becomes on the page, reading it must lead to the same page again.
         memo(r, 2, 2, {"<x>", "<x>", "", "</x>", "</x>", "<X>", " <x>"});
         memo(r, 3, 3, {});
         // The first line copies closing tags of the page itself, and the line after it shows
         // whether reading stopped there too early.
         memo(r, 6, 6, {"</font></font></font>", "end"});
     }},
    {"pictures missing", Kind::Inspection,
     [](TReview &r) {
         // Each way a pair can be incomplete: pictures 1 and 3 lose the large file, picture 2 the
         // small one and picture 4 both.
         r.LargePic1.clear();
         r.SmallPic2.clear();
         r.LargePic3.clear();
         r.LargePic4.clear();
         r.SmallPic4.clear();
     }},
    {"inspection with 8-bit text and markup", Kind::Inspection,
     [](TReview &r) {
         r.MapName = "D\xe9j\xe0 <i>vu</i>";
         r.Author = "\xc5sa";
         // The first reference is a letter outside the 8-bit set, which can only be stored in this
         // form; the next two spell angle brackets that must not turn into a tag.
         memo(r, 1, 1, {"&#1046; and &lt;tag&gt;", "\xa9 1999"});
     }},
};

// Builds the review of a case from the fixture of its kind, with an empty folder. The saved stamps
// are cleared before the change runs, so each case starts without them.
TReview caseReview(const PageCase &c)
{
    TReview r = c.kind == Kind::Quake    ? quakeReview("")
                : c.kind == Kind::Quake2 ? quake2Review("")
                                         : inspectionReview("");
    r.SavedTime.clear();
    r.SavedDate.clear();
    c.change(r);
    return r;
}

// A page read back gives the same page again, in every style and with the
// "Your Review" title either way, and the fields it shows come back as
// they were.
TEST(PageReader, everyPageDecisionReadsBackToTheSameBytes)
{
    for (const PageCase &c : Cases) {
        const TReview review = caseReview(c);
        for (const PageStyle style : {PageStyle::Html, PageStyle::Css, PageStyle::Modern}) {
            if (c.kind == Kind::Inspection && style == PageStyle::Css)
                continue; // one style of its own
            for (const bool yourReview : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", style " +
                             std::to_string(static_cast<int>(style)) +
                             (yourReview ? ", your review" : ""));
                // The reviewer is markup, not a plain name, and has to come back with its tag and
                // quotes intact.
                const std::string reviewer = "<a href=\"mailto:me@example.com\">Me</a>";
                const std::string page = pageBytesOf(review, style, reviewer, yourReview);
                ReadPage read;
                // A page that cannot be read ends the test here, because the checks below would
                // only compare an empty ReadPage.
                ASSERT_NO_THROW(read = readReviewPage(page));
                EXPECT_EQ(read.review.ReviewKind, c.kind);
                // Renders with the style, reviewer and title that were read, not with those given
                // above, so a wrong guess at any of them shows up as a difference in the bytes.
                EXPECT_EQ(pageBytesOf(read.review, read.style, read.reviewer, read.yourReview),
                          page);
                if (style == PageStyle::Modern)
                    continue; // its text is UTF-8, not the stored bytes
                EXPECT_EQ(read.style, style);
                EXPECT_EQ(read.review.MapName, review.MapName);
                EXPECT_EQ(read.review.Author, review.Author);
                EXPECT_EQ(read.review.DownloadLink, review.DownloadLink);
                // An inspection page takes its reviewers from the review itself and not from the
                // name passed in, so its game is compared instead.
                if (c.kind != Kind::Inspection)
                    EXPECT_EQ(read.reviewer, reviewer);
                else
                    EXPECT_EQ(read.review.ScoreIndex, review.ScoreIndex);
            }
        }
    }
}

TEST(PageReader, thePagesTheProgramDidNotWriteAreNamedWithWhy)
{
    const TReview review = quakeReview("");
    const std::string page = pageBytesOf(review, PageStyle::Html, "Me", false);
    std::string editedTemplate = page;
    // Both texts are 12 characters long, so only the wording differs and the rest of the page
    // keeps its place.
    editedTemplate.replace(editedTemplate.find("Download it!"), 12, "Get it here!");
    // A line the reader passes over unread, so only writing the page again
    // can tell.
    std::string editedSpacer = page;
    // The search text includes the two dots to find the right tag, but only the 22 characters of
    // the opening tag are replaced, by as many new ones.
    editedSpacer.replace(editedSpacer.find("<font color=\"#000000\">..</font>"), 22,
                         "<font color=\"#111111\">");
    std::string editedField = page;
    // A changed field is still a page the program could have written, so it must be read and give
    // the new name.
    editedField.replace(editedField.find(review.MapName), review.MapName.size(), "Fixed Name");
    const auto none = std::make_unique<TReviewCollection>();
    const std::string index = reviewIndexBytes(*none, Kind::Quake);

    // The first ten bytes do not even hold a whole first line, so that piece counts as foreign,
    // while half a page is recognised and called cut short.
    const struct
    {
        const char *name;
        std::string bytes;
        const char *why; // empty: read
    } pages[] = {
        {"another program's page", "<html><body>Hello</body></html>\r\n",
         "a page of another program"},
        {"cut short", page.substr(0, page.size() / 2), "cut short at line"},
        {"cut in the middle of its first line", page.substr(0, 10), "a page of another program"},
        {"a line of the template edited", editedTemplate, "edited by hand past reading at line"},
        {"a line passed over edited", editedSpacer, "edited by hand past reading at line 11"},
        {"a field edited by hand", editedField, ""},
        {"the review index", index, "a review index page"},
        {"a field edited, then line ends made LF in a transfer",
         [&] {
             std::string lf = editedField;
             // Erasing one character at the match removes the carriage return and leaves the line
             // feed at that position, from where the search goes on.
             for (size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
                 lf.erase(at, 1);
             return lf;
         }(),
         ""},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.name);
        if (!*p.why) {
            EXPECT_EQ(readReviewPage(p.bytes).review.MapName, "Fixed Name");
            continue;
        }
        // Reaching the line after the call means that nothing was thrown. Any other exception type
        // is not caught here and fails the test as well.
        try {
            readReviewPage(p.bytes);
            ADD_FAILURE() << "read as a review page";
        } catch (const NotAReviewPage &e) {
            EXPECT_NE(std::string(e.what()).find(p.why), std::string::npos) << e.what();
        }
    }
}

// Maps each file name to its content, so one comparison finds missing, extra and changed files
// alike. Subfolders are not entered.
std::map<std::string, std::string> folderBytes(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files))
        files[name.toStdString()] = readBytes(folder + "/" + name.toStdString());
    return files;
}

// The whole way a user takes: pages rendered from a session, the session
// lost, the reviews imported from the pages into an empty one, the pages
// rendered again: the same files, byte for byte, in every style.
TEST(ImportPages, renderImportRenderGivesTheSameBytes)
{
    InTempFolder here;
    {
        ReviewStore store;
        // Counts on across all kinds, because their pages end up in one folder and two equal names
        // would overwrite each other.
        int slot = 0;
        for (const PageCase &c : Cases) {
            TReview r = caseReview(c);
            r.FileName = "case" + std::to_string(slot++);
            r.SaveExt = ".htm";
            auto &reviews = store.reviews(c.kind);
            // Takes the first empty slot of the kind. The search has no other end, so the table
            // must hold fewer cases of a kind than a collection has slots.
            int free = 0;
            while (reviews[static_cast<size_t>(free)].ReviewKind != Kind::None)
                ++free;
            reviews[static_cast<size_t>(free)] = r;
        }
        QDir().mkdir("old");
        // Writes a session file for each kind under the name the commands look for. From here on
        // only these files carry the reviews; the store ends with the block.
        for (const Kind kind : ReviewStore::Kinds) {
            LineWriter out("old/" + std::string(kindInfo(kind).sessionFile));
            out.put(sessionFileBytes(store.reviews(kind), kind));
            out.finish();
        }
    }
    for (const char *style : {"html", "css", "modern"}) {
        SCOPED_TRACE(style);
        const std::string site = std::string("site-") + style;
        const std::string again = std::string("again-") + style;
        const std::string session = std::string("new-") + style;
        // Only the empty session folder is made here; the folders for the pages are left to the
        // render command.
        QDir().mkdir(QString::fromStdString(session));
        ASSERT_EQ(
            runPages({"render", "--dir", "old", "--style", style, "--out", site, "--reviewer", "R"})
                .status,
            0);
        const ToolRun imported = runPages({"import", "--from", site, "--dir", session});
        ASSERT_EQ(imported.status, 0) << imported.err;
        // The count must equal the size of the table, so no case may be skipped as unreadable or
        // as a duplicate.
        EXPECT_NE(imported.out.find(std::to_string(std::size(Cases)) + " reviews recovered"),
                  std::string::npos)
            << imported.out;
        ASSERT_EQ(runPages({"render", "--dir", session, "--style", style, "--out", again,
                            "--reviewer", "R"})
                      .status,
                  0);
        // Equal maps also mean that every page got its old file name back, which import can only
        // take from the page files.
        EXPECT_EQ(folderBytes(site), folderBytes(again));
    }
}

// Writes the pages of `reviews` (Quake reviews) in the HTML style.
void writePages(const std::vector<TReview> &reviews)
{
    auto collection = std::make_unique<TReviewCollection>();
    for (size_t i = 0; i < reviews.size(); ++i) {
        (*collection)[i] = reviews[i];
        writeReviewPage(*collection, Kind::Quake, static_cast<int>(i), PageStyle::Html, "R", false);
    }
}

// Pages whose reviews the session holds already are left to the stored
// review, which is never replaced; other files are named or passed over.
TEST(ImportPages, aStoredReviewIsKeptAndOtherFilesAreNamed)
{
    InTempFolder here;
    TempFolder site;
    TReview kept = quakeReview(site.path());
    TReview lost = quakeReview(site.path());
    lost.FileName = "lost";
    lost.MapName = "Lost Map";
    writePages({kept, lost});
    writeBytes(site.file("other.html"), "<html><body>Hello</body></html>\r\n");
    writeBytes(site.file("pic.gif"), "GIF89a\x01\x02");
    // A file far larger than any page is named, not read into memory.
    writeBytes(site.file("huge.html"), "<html>");
    // Stretches the file to 300 times 1,048,576 bytes, about 315 million, without writing that
    // much content.
    QFile(QString::fromStdString(site.file("huge.html"))).resize(qint64(300) << 20);
    {
        ReviewStore store;
        store.QuakeReviews[0] = kept;
        // The stored review now differs from its page, so an import that replaced it would bring
        // the old name back. It also shows that a page is not matched by its map name.
        store.QuakeReviews[0].MapName = "Changed since";
        saveSessionFiles(store, Kind::Quake);
    }

    // Without a --dir argument the command uses the session in the current folder, the one just
    // saved.
    const ToolRun first = runPages({"import", "--from", site.path()});
    EXPECT_EQ(first.status, 0) << first.err;
    const std::string keptPage = kept.FileName + kept.SaveExt;
    EXPECT_NE(first.out.find(keptPage + ": already stored\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("lost.htm: recovered (Quake review)\n"), std::string::npos);
    EXPECT_NE(first.out.find("other.html: not a review page (a page of another program)\n"),
              std::string::npos);
    // A file that is plainly no page, such as a picture, is passed over without a line of output.
    EXPECT_EQ(first.out.find("pic.gif"), std::string::npos);
    EXPECT_NE(first.out.find("huge.html: not a review page (larger than any page Critora "
                             "writes)\n"),
              std::string::npos);
    // The two that are not review pages are other.html and huge.html; the picture is not counted.
    EXPECT_NE(first.out.find("1 review recovered, 1 already stored, 2 not review pages\n"),
              std::string::npos);

    ReviewStore after;
    loadSessionFiles(after);
    EXPECT_EQ(after.QuakeReviews[0].MapName, "Changed since");
    EXPECT_EQ(after.QuakeReviews[1].MapName, "Lost Map");
    // The folder is stored as an absolute path with a closing slash, because a page path is made
    // by simply joining folder, name and extension.
    EXPECT_EQ(after.QuakeReviews[1].SaveDir,
              QDir(QString::fromStdString(site.path())).absolutePath().toStdString() + "/");
    EXPECT_FALSE(after.QuakeReviews[1].SavedDate.empty()); // listed in Reviews Done
    // An empty third slot shows that nothing was added twice.
    EXPECT_EQ(after.QuakeReviews[2].ReviewKind, Kind::None);

    // The review recovered by the first run is now stored as well, which makes it two and leaves
    // nothing to recover.
    const ToolRun second = runPages({"import", "--from", site.path()});
    EXPECT_NE(second.out.find("0 reviews recovered, 2 already stored"), std::string::npos)
        << second.out;
}

// A full collection takes what room it has and names the rest; a session
// open in the program is not touched at all.
TEST(ImportPages, aFullCollectionOrALockedSessionLosesNothing)
{
    InTempFolder here;
    TempFolder site;
    TReview a = quakeReview(site.path());
    a.FileName = "a";
    TReview b = a;
    b.FileName = "b";
    writePages({a, b});
    {
        ReviewStore store;
        // Fills all slots but the last, so there is room for exactly one of the two pages.
        for (int slot = 0; slot < SlotCount - 1; ++slot) {
            store.QuakeReviews[static_cast<size_t>(slot)] = quakeReview("");
            store.QuakeReviews[static_cast<size_t>(slot)].FileName = "kept" + std::to_string(slot);
        }
        saveSessionFiles(store, Kind::Quake);
    }
    {
        // The lock lasts until the end of this block; the import after it needs the session to be
        // free again.
        const SessionLock lock(".");
        const std::string before = readBytes("Quake.DAT");
        const ToolRun locked = runPages({"import", "--from", site.path()});
        EXPECT_EQ(locked.status, 1);
        EXPECT_NE(locked.err.find("is open in Critora"), std::string::npos) << locked.err;
        EXPECT_EQ(readBytes("Quake.DAT"), before);
    }
    const ToolRun full = runPages({"import", "--from", site.path()});
    // The status is 1 although one review was recovered, because another had to be left out.
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.out.find("a.htm: recovered"), std::string::npos) << full.out;
    EXPECT_NE(full.out.find("b.htm: left out, the session holds 151 of its kind"),
              std::string::npos)
        << full.out;
    ReviewStore after;
    loadSessionFiles(after);
    EXPECT_EQ(after.QuakeReviews[0].FileName, "kept0");
    // The free slot was the last one and went to "a"; the reviews before it have not moved.
    EXPECT_EQ(after.QuakeReviews[LastSlot].FileName, "a");
}

} // namespace
