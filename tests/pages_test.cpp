/*
 * Checks the older page styles by writing real files and comparing them with reference pages or
 * with characteristic pieces. Most page tests go through writtenPage, which stores a review, calls
 * one of the adapters html, css or inspection and reads the file back. The star and grade lines
 * are tested apart from any page, in memory. Further tests cover how a page path is formed, what a
 * failed write leaves behind and which words a search marks in a row.
 */
#include "testsupport.h"

#include "io/fileio.h"
#include "pages/badges.h"
#include "pages/inspectionpage.h"
#include "pages/pagetext.h"
#include "pages/reviewpages.h"
#include "pages/reviewsearch.h"

#include <QDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string Reviewer = "<a href=\"mailto:me@example.com\">me</a>";

// Writes `review` into slot 3 of a collection with `writer` and returns the page.
std::string writtenPage(const TReview &review,
                        const std::function<void(const TReviewCollection &, int)> &writer)
{
    // The collection is shared by all calls, so it is emptied first; otherwise a review from an
    // earlier call, even one whose writer threw, would still be in it.
    static TReviewCollection reviews;
    reviews = {};
    reviews[3] = review;
    // The writer decides the path from the review, and pagePath must arrive at the same one for
    // the file to be found. An error from the writer passes on to the test.
    writer(reviews, 3);
    return readBytes(pagePath(review));
}

// Returns a writer with the signature writtenPage needs. It captures by value, so it owns a copy
// of the reviewer text and may outlive the argument.
auto html(const std::string &reviewer, bool yourReview)
{
    return [=](const TReviewCollection &c, int slot) {
        writeHtmlReviewPage(c, LastSlot, reviewer, slot, yourReview);
    };
}

// The counterpart of html for the CSS style, with the same copying of its arguments.
auto css(const std::string &reviewer, bool yourReview)
{
    return [=](const TReviewCollection &c, int slot) {
        writeCssReviewPage(c, LastSlot, reviewer, slot, yourReview);
    };
}

// Takes no reviewer or title choice, because an inspection page finds its reviewers in the review
// itself.
void inspection(const TReviewCollection &c, int slot)
{
    writeInspectionPageFile(c, LastSlot, slot);
}

TEST(ReviewPages, matchHandWrittenPagesByteForByte)
{
    TempFolder dir;
    EXPECT_EQ(writtenPage(quakeReview(dir.path()), html(Reviewer, false)), testData("q1_html.htm"));
    EXPECT_EQ(writtenPage(quake2Review(dir.path()), css(Reviewer, true)), testData("q2_css.htm"));

    TReview firstPictureOnly = quake2Review(dir.path());
    firstPictureOnly.MapName = "Strogg Hold";
    firstPictureOnly.FileSize = "2.5";
    firstPictureOnly.Author = "";
    firstPictureOnly.Players = "8";
    setStoredLines(firstPictureOnly, 0, 1, {"Only line"});
    // A small "a" matches no grade picture and "Blank" adds no sign, so the badge is left with its
    // heading picture alone.
    firstPictureOnly.ScoreText = "a";
    firstPictureOnly.SignText = "Blank";
    firstPictureOnly.LargePic1 = "shots/big.jpg";
    firstPictureOnly.SmallPic1 = "shots/small.jpg";
    firstPictureOnly.SmallPic2 = "shots/unused.jpg";
    firstPictureOnly.DownloadLink = "";
    firstPictureOnly.AuthorEmail = "x@example.com";
    EXPECT_EQ(writtenPage(firstPictureOnly, html("", false)),
              testData("q2_html_first_picture.htm"));

    EXPECT_EQ(writtenPage(inspectionReview(dir.path()), inspection), testData("inspection.html"));
}

TEST(ReviewPages, htmlPageWithoutFirstPictureHasNoPicturesRow)
{
    TempFolder dir;
    TReview r = quakeReview(dir.path());
    r.LargePic1.clear(); // a second picture alone is not shown
    r.AuthorWeb.clear();
    r.ScoreText.clear();
    const std::string page = writtenPage(r, html(Reviewer, true));
    EXPECT_NE(page.find(crlf("<title>Your Reviews</title>\n")), std::string::npos);
    // The table opening is followed at once by the row with the download link. Expecting both in
    // one piece proves that no picture row stands between them.
    EXPECT_NE(page.find(crlf("BGCOLOR=\"#666666\" >\n<tr><td BGCOLOR=\"#333333\"><center><font "
                             "face=\"Verdana\"><font color=\"#FFFFFF\"><font size=-1>\n<b><a "
                             "href=\"http://example.com/castle.zip\">")),
              std::string::npos);
    EXPECT_EQ(page.find("big2.jpg"), std::string::npos);
    EXPECT_EQ(page.find("Visit the Authors Website"), std::string::npos);
    // No score: only the empty line of the rating before the page end.
    EXPECT_NE(page.find(crlf("<td BGCOLOR=\"#333333\"><center>\n\n</center></td></tr></table>")),
              std::string::npos);
}

TEST(ReviewPages, cssQuakePageCarriesStarsAndMailLinkAfterDownload)
{
    TempFolder dir;
    TReview r = quakeReview(dir.path());
    // A score of 1.0 has a picture of its own, a single star that is not built from a left and a
    // right part.
    r.ScoreText = "1.0";
    const std::string page = writtenPage(r, css(Reviewer, false));
    // Expecting the three links in one piece fixes their order as well: download, mail, web site.
    EXPECT_NE(page.find(crlf("<a href=\"http://example.com/castle.zip\">Download it!</a>\n\n<br>\n"
                             "<a href=\"mailto:bob@example.com\">Email the Author</a>\n\n<br>\n"
                             "<a href=\"http://example.com/bob\" target=\"_parent\">Visit the "
                             "Authors Website</a>\n</center></td>\n")),
              std::string::npos);
    EXPECT_NE(page.find(crlf("Click for larger image.</b><br>\n<a href=\"big2.jpg\" "
                             "target=\"_parent\"><img SRC=\"small2.jpg\" NOSAVE BORDER=0 "
                             "height=150 width=200></a></center></td></tr>\n")),
              std::string::npos);
    EXPECT_NE(page.find(crlf("<td><center>\n<img SRC=\"fullstarsolo.gif\" height=45 width=39>\n\n"
                             "</center></td></tr></table>\n</font><br>\n</body></html>\n")),
              std::string::npos);
    EXPECT_NE(page.find(crlf("<title>Quake Reviews</title>\n")), std::string::npos);
}

TEST(Badges, starLines)
{
    // A row of stars is put together from a left end, any number of centres and a right end, which
    // is whole or half.
    const std::string L = "<img SRC=\"fullstarleft.gif\" height=45 width=35>";
    const std::string C = "<img SRC=\"fullstarcenter.gif\" NOSAVE height=45 width=30>";
    const std::string R = "<img SRC=\"fullstarright.gif\" NOSAVE height=45 width=35>";
    const std::string H = "<img SRC=\"halfstarright.gif\" NOSAVE height=45 width=24>";
    const struct
    {
        // For 3.5 the row is left, two centres and half: 1 + 2 + 0.5. Both 0.5 and 1.0 use a
        // picture of their own. Any text that is not exactly one of the ten scores, such as "5" or
        // "4.50", gives one empty line and no picture.
        std::string score, expected;
    } cases[] = {
        {"0.5", "<img SRC=\"halfstarsolo.gif\" height=45 width=28>\r\n\r\n"},
        {"1.0", "<img SRC=\"fullstarsolo.gif\" height=45 width=39>\r\n\r\n"},
        {"1.5", L + H + "\r\n\r\n"},
        {"2.0", L + R + "\r\n\r\n"},
        {"2.5", L + C + H + "\r\n\r\n"},
        {"3.0", L + C + R + "\r\n\r\n"},
        {"3.5", L + C + C + H + "\r\n\r\n"},
        {"4.0", L + C + C + R + "\r\n\r\n"},
        {"4.5", L + C + C + C + H + "\r\n\r\n"},
        {"5.0", L + C + C + C + R + "\r\n\r\n"},
        {"", "\r\n"},
        {"5", "\r\n"},
        {" 1.0", "\r\n"},
        {"4.50", "\r\n"},
    };
    for (const auto &c : cases) {
        LineWriter page;
        writeStarRating(page, c.score);
        EXPECT_EQ(page.bytes(), c.expected) << "score \"" << c.score << "\"";
    }
}

TEST(Badges, gradeLines)
{
    // The heading picture is written in every case, even when neither grade nor sign is known.
    const std::string Head = "<DIV ALIGN=right><IMG SRC=\"grade.gif\" NOSAVE HEIGHT=50 WIDTH=150>";
    auto img = [](const char *name) {
        return std::string("<IMG SRC=\"") + name + ".gif\" NOSAVE BORDER=0 HEIGHT=50 WIDTH=50>";
    };
    const struct
    {
        // Capital letters are matched exactly and lead to picture names in small letters, so "B"
        // shows b.gif. A small letter, a trailing space or a letter such as G shows nothing.
        std::string grade, sign, images;
    } cases[] = {
        {"B", "+", img("b") + img("+")},
        {"A", "Blank", img("a")},
        {"A", "", img("a")},
        {"F", "-", img("f") + img("-")},
        {"", "-", img("-")},
        {"a", "blank", ""},
        {"E ", "+ ", ""},
        {"G", "", ""},
    };
    for (const auto &c : cases) {
        LineWriter page;
        writeGradeBadge(page, c.grade, c.sign);
        EXPECT_EQ(page.bytes(), Head + c.images + "</DIV>\r\n\r\n")
            << "grade \"" << c.grade << "\" sign \"" << c.sign << "\"";
    }
}

TEST(InspectionPage, gameLogoBotRouteAndReviewerNames)
{
    TempFolder dir;
    // These tags open the bot route block, so finding them tells whether the route is shown.
    const std::string routeStart = "<br><font face=\"Arial,Helvetica\"><font color=\"#0080FF\">";
    const struct
    {
        // The part before the first semicolon is the white name and the rest is the second. A
        // single name without a semicolon, such as "Solo", goes to the second place and leaves the
        // first empty. Only game 0 shows the route, although the route file is the same in all
        // four cases.
        int game;
        std::string reviewer, logo, names;
        bool route;
    } cases[] = {
        {1, "W;G;H", "quake2.gif\" NOSAVE BORDER=0 height=50 width=200", "by W (white) and G;H<",
         false},
        {2, "Solo", "q3a.gif\" NOSAVE BORDER=0 height=50 width=250", "by  (white) and Solo<",
         false},
        {-1, ";Grey", "", "by  (white) and Grey<", false},
        {0, "", "quake.gif", "by  (white) and <", true},
    };
    for (const auto &c : cases) {
        TReview r = inspectionReview(dir.path());
        r.ScoreIndex = c.game;
        r.Reviewer = c.reviewer;
        const std::string page = writtenPage(r, inspection);
        // Searching for an empty text would succeed in any page. With no logo the test therefore
        // expects the Summary anchor to be followed directly by the end of its cell.
        if (c.logo.empty())
            EXPECT_NE(page.find(crlf("<a NAME=\"Summary\"></a>\n</div></td></tr>")),
                      std::string::npos);
        else
            EXPECT_NE(page.find(c.logo), std::string::npos) << c.game;
        EXPECT_NE(page.find(c.names), std::string::npos) << c.reviewer;
        EXPECT_EQ(page.find(routeStart) != std::string::npos, c.route) << c.game;
    }
}

TEST(InspectionPage, unframedPageIsTheFramedOneWithoutItsFrame)
{
    TempFolder dir;
    TReviewCollection reviews;
    reviews[0] = inspectionReview(dir.path());
    // The byte-for-byte test above holds the framed page to this same file, so it can stand for
    // the framed rendering here.
    const std::string framed = testData("inspection.html");
    const std::string unframed = reviewPageBytes(reviews, Kind::Inspection, 0, PageStyle::Html, "",
                                                 false, nullptr, PageFrame::Unframed);
    // Every line of the unframed page stands in the framed one, in order, and
    // what the framed one has besides is its frame.
    size_t at = 0;
    std::string extra;
    for (size_t start = 0; start < unframed.size();) {
        // Relies on every line ending in a carriage return and line feed. For "ab" and its line
        // end at position 0 the end is 4, and the line below is cut to the 2 characters before it.
        const size_t end = unframed.find("\r\n", start) + 2;
        const std::string line = unframed.substr(start, end - start - 2);
        // The search starts where the last match ended, so lines must come in the same order. An
        // empty line matches on the spot and adds nothing.
        const size_t found = framed.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        // What was skipped to reach this line stands only in the framed page, so it is collected
        // as part of the frame.
        extra += framed.substr(at, found - at);
        at = found + line.size();
        start = end;
    }
    // After the last matched line the rest of the framed page belongs to the frame too.
    extra += framed.substr(at);
    EXPECT_EQ(extra.find("Walk"), std::string::npos) << "nothing of the review is left out";
    // The collected text must really hold the frame; without this check two identical pages would
    // pass.
    for (const char *frame : {"corner.gif", "verbar1.gif", "horbar1.gif", "bg2.gif", "<table"})
        EXPECT_NE(extra.find(frame), std::string::npos) << frame;
    EXPECT_EQ(unframed.find("corner.gif"), std::string::npos);
}

TEST(InspectionPage, introductionNeedsTwoLines)
{
    TempFolder dir;
    // Both an empty introduction and one of a single line leave the font tags empty, right before
    // the link to the summary.
    for (const auto &intro : std::vector<std::vector<std::string>>{{}, {"Just one line"}}) {
        TReview r = inspectionReview(dir.path());
        setStoredLines(r, 7, 7, intro);
        const std::string page = writtenPage(r, inspection);
        EXPECT_NE(page.find(crlf("</center> <font face=\"Arial,Helvetica\"><font size=-1></font>"
                                 "</font>\n<p><a href=\"#Summary\">")),
                  std::string::npos);
        EXPECT_EQ(page.find("Just one line"), std::string::npos);
    }
}

TEST(PagePath, joinsFolderNameAndExtensionAsTyped)
{
    TempFolder dir;
    // Nothing is put between the parts: a folder ending in "sub", the name "castle" and the
    // extension "txt" give the file subcastletxt in the folder above.
    TReview r = quakeReview(dir.path() + "sub");
    r.SaveExt = "txt";
    writtenPage(r, html(Reviewer, false));
    EXPECT_TRUE(fileExists(dir.file("subcastletxt")));
}

TEST(PageErrors, missingFolderIsInvalidFilenameAndNamesThePath)
{
    TempFolder dir;
    TReview r = quakeReview(dir.path() + "missing/");
    try {
        writtenPage(r, html(Reviewer, false));
        FAIL() << "no error";
    } catch (const IoError &e) {
        // The message has three lines: the error, the full path of the page, and the folder that
        // is missing, named without its closing slash.
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(std::string(e.what()), "Invalid filename\n" + dir.path() +
                                             "missing/castle.htm\nThe folder " + dir.path() +
                                             "missing does not exist.");
    }
}

TEST(PageErrors, failedReplaceKeepsWhatWasThereAndLeavesNoTemporaryFile)
{
    TempFolder dir;
    // A folder where the page should go makes the final rename fail.
    QDir().mkpath(QString::fromStdString(dir.file("castle.htm")));
    TReview r = quakeReview(dir.path());
    EXPECT_THROW(writtenPage(r, html(Reviewer, false)), IoError);
    // The folder that blocks the name is not counted by this filter, so any file found would be a
    // leftover of the failed write.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 0);

    r.FileName = "kept";
    writtenPage(r, html(Reviewer, false));
    const std::string before = readBytes(pagePath(r));
    // Only the folder changes, so this write fails while the good page stays where it was. The
    // folder is set back before reading, because pagePath is formed from it.
    r.SaveDir = dir.path() + "missing/";
    EXPECT_THROW(writtenPage(r, html(Reviewer, false)), IoError);
    r.SaveDir = dir.path();
    EXPECT_EQ(readBytes(pagePath(r)), before);
}

} // namespace

TEST(ReviewSearch, marksTheWordsFoundInARow)
{
    using Marks = std::vector<std::pair<qsizetype, qsizetype>>;
    // Marks are pairs of start and length, counted in characters of the row and not in bytes: the
    // last name in the accented row starts at 14, though the letter before it takes two bytes in
    // UTF-8. They come in the order of the row, whatever the order of the query.
    const struct
    {
        // A query word has to match from the start of a word, so "astle" marks nothing in
        // "Castle". Where two query words match the same place the longer wins: "ca castle" marks
        // six letters of "Castle" and two of "cave". The author prefix is not searched for itself;
        // only its word is marked.
        const char *query;
        const char *row;
        Marks marks;
    } cases[] = {
        {"bob castle", "Quake: Castle of Doom, by Bob & Co", {{7, 6}, {26, 3}}},
        {"cafe", "Caf\u00e9 Noir, by \u00c9mile", {{0, 4}}},
        {"emile", "Caf\u00e9 Noir, by \u00c9mile", {{14, 5}}},
        {"astle", "Castle", {}},
        {"author:bob", "Castle, by Bob", {{11, 3}}},
        {"ca castle", "Castle cave", {{0, 6}, {7, 2}}},
        {"4.5", "Castle (4.5 out of 5)", {{8, 3}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ReviewQuery(QString::fromUtf8(c.query)).marks(QString::fromUtf8(c.row)), c.marks);
    }
}
