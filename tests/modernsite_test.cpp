/*
 * Checks the modern page style and the site files by searching generated text for expected pieces.
 * The page tests render one review in memory through modernPage and look for fragments with has,
 * so they need no folder. The site test works in a temporary folder and runs updateSiteFolder four
 * times over the same store; each run meets the files the run before it left, so the order of its
 * steps matters. Expected characters outside ASCII are mostly spelled as UTF-8 bytes, because that
 * is how the pages are compared.
 */
#include "testsupport.h"

#include "io/fileio.h"
#include "pages/modernpage.h"
#include "pages/modernsite.h"
#include "pages/reviewpages.h"
#include "pages/webtext.h"
#include "save/sitefolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Renders into a LineWriter that was given no path and returns the bytes it collected. The
// language is fixed to "en", which the test of the html tag relies on.
std::string modernPage(const TReview &r, bool yourReview = false, const std::string &reviewer = "R")
{
    LineWriter page;
    writeModernPage(page, r, {reviewer, yourReview, "en"});
    return page.bytes();
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Stored 8-bit text as the modern pages write it: UTF-8, the references
// that stand for characters decoded, those that spell markup kept.
TEST(WebText, storedTextBecomesUtf8AsTheReaderSeesIt)
{
    // Byte 80 becomes the euro sign, while bytes 01 and 81 stand for no character and are dropped.
    // References to 0, to 55296 (a surrogate) and to 110000 hex (past the end of Unicode) name no
    // character either, so they stay as typed. Literals are split before a "d" because a hex
    // escape would take that letter as a further digit.
    const struct
    {
        std::string stored, markup, reader;
    } cases[] = {
        {"Ch\xe2teau \x80", "Ch\xc3\xa2teau \xe2\x82\xac", "Ch\xc3\xa2teau \xe2\x82\xac"},
        {"&#321;\xf3"
         "d&#x17A;",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba",
         "\xc5\x81\xc3\xb3"
         "d\xc5\xba"},
        {"a &#60;b&#62; &#38; &amp; c", "a &#60;b&#62; &#38; &amp; c", "a <b> & & c"},
        {"<b>bold</b>  and\tmore", "<b>bold</b>  and\tmore", "bold and more"},
        {"x\x01y\x81z", "xyz", "xyz"},
        {"&#0; &#55296; &#x110000;", "&#0; &#55296; &#x110000;", "&#0; &#55296; &#x110000;"},
        {"1 < 2 & 3", "1 < 2 & 3", "1 < 2 & 3"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(webMarkup(c.stored), c.markup) << c.stored;
        EXPECT_EQ(readerText(c.stored).toStdString(), c.reader) << c.stored;
    }
    // The space turns into %20 and the bare ampersand is escaped, but an ampersand that already
    // starts a reference is not escaped a second time.
    EXPECT_EQ(webAttribute("shot one.jpg?a=1&b=2&amp;c=\"x\""),
              "shot%20one.jpg?a=1&amp;b=2&amp;c=&quot;x&quot;");
    // Folding drops accents as well as case, so a search typed without accents can still match.
    EXPECT_EQ(foldedText(QStringLiteral("Ch\u00e2teau \u00c9T\u00c9")),
              QStringLiteral("chateau ete"));
}

// The modern page keeps each decision of the other styles.
TEST(ModernPage, keepsEveryDecisionOfThePages)
{
    TReview q = quakeReview("");
    EXPECT_TRUE(has(modernPage(q), "<title>Castle of Doom \xe2\x80\x93 Quake Reviews</title>"));
    EXPECT_TRUE(
        has(modernPage(q, true), "<title>Castle of Doom \xe2\x80\x93 Your Reviews</title>"));
    EXPECT_TRUE(has(modernPage(q), "<h1>Castle <b>of</b> Doom</h1>"));
    EXPECT_TRUE(has(modernPage(q), "<html lang=\"en\">"));
    // Every score in words, and none.
    const char *scores[] = {"0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"};
    for (const char *score : scores) {
        // The score is compared as text, not as a number: "4.5" is a rating, while "4.50" below
        // gives no rating line at all.
        q.ScoreText = score;
        EXPECT_EQ(ratingInWords(q), std::string(score) + " out of 5");
        EXPECT_TRUE(has(modernPage(q), std::string("Rating: ") + score + " out of 5"));
    }
    q.ScoreText = "4.50";
    EXPECT_FALSE(has(modernPage(q), "Rating:"));
    TReview q2 = quake2Review("");
    const struct
    {
        // Only capital grade letters count, so "b" with "+" leaves just the sign. "Blank" and an
        // empty sign both add nothing, and with neither grade nor sign the result is empty.
        const char *grade, *sign, *words;
    } grades[] = {{"B", "+", "grade B+"}, {"A", "Blank", "grade A"}, {"A", "", "grade A"},
                  {"", "-", "grade -"},   {"b", "+", "grade +"},     {"", "", ""}};
    for (const auto &g : grades) {
        q2.ScoreText = g.grade;
        q2.SignText = g.sign;
        EXPECT_EQ(ratingInWords(q2), g.words) << g.grade << g.sign;
    }
    // Pictures: none without a first large picture, one, two; a name for each.
    TReview p = quakeReview("");
    // Without a caption the alternative text is built from the map name, freed of its markup, and
    // the picture's number.
    p.Caption1 = "";
    EXPECT_TRUE(has(modernPage(p), "alt=\"Castle of Doom, picture 1\""));
    EXPECT_TRUE(has(modernPage(p), "<img src=\"small2.jpg\" alt=\"Castle of Doom, picture 2\""));
    // The large picture decides: without it the small one is not shown, though SmallPic2 still has
    // its value.
    p.LargePic2 = "";
    EXPECT_FALSE(has(modernPage(p), "small2.jpg"));
    p.LargePic1 = "";
    EXPECT_FALSE(has(modernPage(p), "<figure>"));
    // A link whose address is empty is left out.
    p.AuthorWeb = "";
    p.AuthorEmail = "";
    EXPECT_FALSE(has(modernPage(p), "author\xe2\x80\x99s website"));
    EXPECT_FALSE(has(modernPage(p), "mailto:"));
}

TEST(ModernPage, inspectionSectionsBotRouteAndTheSecondReviewer)
{
    TReview r = inspectionReview("");
    // In an inspection review ScoreIndex picks the game and its logo, and Players holds the bot
    // route file. With index 1 further down the route disappears although Players is still filled.
    r.ScoreIndex = 0;
    r.Players = "route.zip";
    // An empty stored line becomes a paragraph gap of two breaks, while lines of markup pass
    // through as they are.
    setStoredLines(r, 7, 7, {"<br><b>", "", "</b>"});
    // A line holding just the x marker opens a span for the second reviewer's words, and its
    // closing marker ends that span.
    setStoredLines(r, 2, 2, {"one", "<x>", "two", "</x>", "three"});
    // Only the first semicolon separates the names, so the second reviewer is "Bob;Cy".
    r.Reviewer = "Ann;Bob;Cy";
    const std::string page = modernPage(r);
    EXPECT_TRUE(has(page, "<img src=\"../images/quake.gif\" alt=\"Quake\""));
    EXPECT_TRUE(has(page, "Omicron Bot Route File"));
    EXPECT_TRUE(has(page, "<br><b>\r\n<br><br>\r\n</b>"));
    EXPECT_TRUE(has(page, "one\r\n<span class=\"second\">\r\ntwo\r\n</span>\r\nthree"));
    EXPECT_TRUE(has(page, "Reviewed by Ann and <span class=\"second\">Bob;Cy"));
    for (const char *section : {"Author Info", "Architecture", "Texturing &amp; Lighting",
                                "Walk Through", "Gameplay", "Conclusion"})
        EXPECT_TRUE(has(page, section)) << section;
    r.ScoreIndex = 1;
    EXPECT_FALSE(has(modernPage(r), "Omicron"));
    setStoredLines(r, 7, 7, {"only one line"});
    EXPECT_FALSE(has(modernPage(r), "only one line"));
}

TEST(SiteFiles, savedStampsAreReadInTheirFormats)
{
    const struct
    {
        // Two-digit years fall in either century here: 99 is read as 1999 and 26 as 2026.
        const char *date, *time, *iso;
    } cases[] = {
        {"2026-12-10", "10:05:00", "2026-12-10T10:05:00"},
        {"12/4/99", "9:05:00 PM", "1999-12-04T21:05:00"},
        {"04/12/26", "21:05:33", "2026-12-04T21:05:33"},
    };
    for (const auto &c : cases) {
        const QDateTime moment = savedMoment(c.date, c.time);
        ASSERT_TRUE(moment.isValid()) << c.date;
        // Which of day and month comes first is the saving computer's; the
        // year and the time are read either way.
        EXPECT_EQ(moment.date().year(), QDate::fromString(c.iso, Qt::ISODate).year()) << c.date;
        // The date and the T take the first 11 characters of the expected stamp, so mid(11) leaves
        // the time, such as 21:05:33.
        EXPECT_EQ(moment.time().toString(), QString(c.iso).mid(11)) << c.date;
    }
    EXPECT_FALSE(savedMoment("not a date", "").isValid());
}

// The site lists the reviews newest first; a feed and sitemap only with an
// address; the search index finds a word in the one review that holds it;
// a second writing writes nothing, and a word gone leaves no file.
TEST(SiteFiles, indexFeedSitemapAndSearch)
{
    TempFolder dir;
    auto store = std::make_unique<ReviewStore>();
    const std::string folder = dir.path();
    // Slot order and date order differ on purpose: newest first gives slots 1, 0, 2, so a list in
    // slot order would fail.
    const char *dates[] = {"2026-01-02", "2026-03-04", "2025-12-31"};
    for (int i = 0; i < 3; ++i) {
        TReview &r = store->QuakeReviews[static_cast<size_t>(i)];
        r = quakeReview(folder);
        r.FileName = "page" + std::to_string(i);
        r.MapName = "Map " + std::to_string(i);
        r.SavedDate = dates[i];
        r.SavedTime = "10:00:00";
    }
    setStoredLines(store->QuakeReviews[1], 0, 1, {"The Zanzibar room, once."});
    store->Quake2Reviews[0] = quake2Review("elsewhere/"); // another folder: not listed
    auto written = updateSiteFolder(*store, folder, {"", "Ann's reviews", "en"});
    EXPECT_FALSE(fileExists(folder + "feed.xml"));
    EXPECT_FALSE(fileExists(folder + "sitemap.xml"));
    const std::string index = readBytes(folder + "index.html");
    EXPECT_LT(index.find("Map 1"), index.find("Map 0"));
    EXPECT_LT(index.find("Map 0"), index.find("Map 2"));
    EXPECT_FALSE(has(index, "Castle"));
    // Either spelling of the apostrophe is accepted, as both read the same in a browser.
    EXPECT_TRUE(has(index, "<h1>Ann&#39;s reviews</h1>") || has(index, "<h1>Ann's reviews</h1>"));
    // Words are filed in lower case under their first two letters. The value is 0 although the
    // review sits in slot 1, which fits its place as the newest.
    EXPECT_TRUE(has(readBytes(folder + "search/w-za.js"), "\"zanzibar\":\"0\""));
    EXPECT_TRUE(has(readBytes(folder + "search/docs.js"), "[\"page1.htm\""));

    // The address has no closing slash; the page addresses below show that one is put between it
    // and the file name.
    written = updateSiteFolder(*store, folder, {"https://example.com/r", "Ann's reviews", "en"});
    const std::string feed = readBytes(folder + "feed.xml");
    EXPECT_TRUE(has(feed, "<id>https://example.com/r/page1.htm</id>"));
    EXPECT_TRUE(has(feed, "<updated>2026-03-04T"));
    EXPECT_TRUE(has(readBytes(folder + "sitemap.xml"),
                    "<loc>https://example.com/r/page2.htm</loc><lastmod>2025-12-31</lastmod>"));
    // The result lists the files written, so an empty list proves that unchanged content is not
    // written again.
    EXPECT_EQ(updateSiteFolder(*store, folder, {"https://example.com/r", "Ann's reviews", "en"}),
              std::vector<std::string>());

    // This takes away the only word starting with "za", so its search file, read successfully
    // above, has to be deleted.
    setStoredLines(store->QuakeReviews[1], 0, 1, {"Plain words."});
    written = updateSiteFolder(*store, folder, {"https://example.com/r", "Ann's reviews", "en"});
    EXPECT_FALSE(pathExists(folder + "search/w-za.js"));
}

// The two older styles and the modern one from one call: only the modern
// page of an inspection review differs from the page it always was.
TEST(ModernPage, theOtherStylesAreUnchanged)
{
    auto reviews = std::make_unique<TReviewCollection>();
    (*reviews)[0] = inspectionReview("");
    // An inspection review has a single older layout, so asking for Css or Html must give equal
    // bytes.
    EXPECT_EQ(reviewPageBytes(*reviews, Kind::Inspection, 0, PageStyle::Css, "", false),
              reviewPageBytes(*reviews, Kind::Inspection, 0, PageStyle::Html, "", false));
    EXPECT_NE(reviewPageBytes(*reviews, Kind::Inspection, 0, PageStyle::Modern, "", false),
              reviewPageBytes(*reviews, Kind::Inspection, 0, PageStyle::Html, "", false));
}

} // namespace
