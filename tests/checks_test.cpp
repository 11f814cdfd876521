/*
 * Tests the checks a review form goes through before its page is written: markup, picture files,
 * spelling and missing essentials. The tests fill a ReviewFormValues by hand, run one checker on
 * it and compare the returned problems by field, line, column and a fragment of the message. Most
 * work from tables of cases, where a finding must come back alone, so a second report about the
 * same mistake fails as surely as a missed one. Picture and spelling tests first write the files
 * they need into a temporary folder and pass its path to the checker.
 */
#include "testsupport.h"

#include "checks/markupcheck.h"
#include "checks/pictureaudit.h"
#include "checks/spelling.h"
#include "checks/thinreview.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "settings/settings.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include <set>

namespace {

// Gives a Quake review with its main boxes filled and only the memo left to the caller, so that a
// problem found can be put down to the memo. The reviewer box holds the settings' default, which
// means a test expecting no problems also covers that default text.
ReviewFormValues quakeValues(std::vector<std::string> memo)
{
    ReviewFormValues v;
    v.txtFilename = "castle";
    v.txtMapName = "Castle";
    v.txtAuthor = "Ann";
    v.txtReviewer = defaultSettings().SaveReviewer;
    v.txtCaption1 = "The hall";
    v.txtLarge1 = "l1.jpg";
    v.txtSmall1 = "s1.jpg";
    v.ComboBox1 = {7, "4.0"};
    v.ReviewMemo = std::move(memo);
    return v;
}

// Puts each problem on a line of its own as field:line:column and text, in the order the checker
// returned them. No problems give an empty string, so comparing with "" also prints whatever was
// found when the comparison fails.
std::string described(const std::vector<Problem> &problems)
{
    std::string out;
    for (const Problem &p : problems)
        out += p.field + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + " " +
               p.text.toStdString() + "\n";
    return out;
}

// The typed text goes in as the third memo line, after a plain line and an empty one, so the
// expected line is 3 only if lines count from 1 and empty ones count too. Columns also count from
// 1: in "line <b>bold" the tag starts at column 6. Crossed tags are reported at the closing tag
// that comes too early, column 10 in the sixth case. The last case holds what must pass, such as
// an unclosed <p> and a "<" with spaces around it.
TEST(MarkupCheck, findsWhatWasTypedAndWhereInBothStyles)
{
    const struct
    {
        const char *typed;
        int column; // 0: no problem expected
        const char *words;
    } cases[] = {
        {"line <b>bold", 6, "<b> is opened here and never closed"},
        {"fish & chips", 6, "a bare \"&\""},
        {"AT&T and more", 3, "&T"},
        {"x &nbsp y", 3, "&nbsp"},
        {"a <foo>x</foo> b", 3, "<foo>"},
        {"<i>a <b>b</i> c</b>", 10, "the tags cross"},
        {"see <a href=\"x.htm>here</a> now", 5, "no closing quote mark"},
        {"a </b> b", 3, "</b> closes a tag this text never opened"},
        {"<b>bold</b> <i>it</i> &amp; &nbsp; &#169; <br> <p>para <img src=\"a.gif\"> "
         "<a href=\"x.htm\" target=\"_blank\">x</a> <font color=\"#FF0000\">red</font> a < b",
         0, ""},
    };
    for (const PageStyle style : {PageStyle::Html, PageStyle::Css}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (style == PageStyle::Css ? " (css)" : " (html)"));
            const auto problems =
                checkMarkup(Kind::Quake, style, quakeValues({"First line.", "", c.typed}), false);
            if (c.column == 0) {
                EXPECT_EQ(described(problems), "");
                continue;
            }
            // The lines below read front(), which is undefined on an empty vector, so the test has
            // to stop here.
            ASSERT_FALSE(problems.empty());
            EXPECT_EQ(problems.front().field, "ReviewMemo") << described(problems);
            EXPECT_EQ(problems.front().line, 3);
            EXPECT_EQ(problems.front().column, c.column) << described(problems);
            EXPECT_TRUE(problems.front().text.contains(QLatin1String(c.words)))
                << described(problems);
            // One mistake gives one problem: crossed tags are not reported a second time at the
            // later closing tag.
            EXPECT_EQ(problems.size(), 1u) << described(problems);
        }
    }
}

TEST(MarkupCheck, cleanReviewsWithTheDefaultsAndTheInspectionMarkersHaveNone)
{
    EXPECT_EQ(described(checkMarkup(Kind::Quake2, PageStyle::Html, quakeValues({"Fine."}), true)),
              "");

    ReviewFormValues v;
    v.txtMapName = "Ironworks";
    v.txtReviewer = defaultSettings().SaveReviewerIns;
    v.ComboBox1 = {0, "Quake"};
    v.AuthorMemo = {"Has built maps <b>since</b> 1997."};
    // The <x> and </x> lines must pass in an inspection, while an unknown tag such as <foo> is
    // reported in a Quake memo by the test above.
    v.ArchMemo = {"White text.", "<x>", "Grey text &amp; more.", "</x>", "White again."};
    v.QuorvaneMemo = {"Intro", "second line"};
    EXPECT_EQ(described(checkMarkup(Kind::Inspection, PageStyle::Html, v, false)), "");
}

TEST(MarkupCheck, mapsEachProblemToItsOwnFieldAndLine)
{
    ReviewFormValues v;
    v.txtMapName = "Iron & Steel";
    v.txtCaption3 = "a <b>bold caption";
    v.txtReviewer = "<b>Ann</b>;Bob <i>grey";
    v.ArchMemo = {"fine", "fine", "dark halls <u>under"};
    v.WalkMemo = {"a </font> too many"};
    const auto problems = checkMarkup(Kind::Inspection, PageStyle::Html, v, false);
    // A set leaves the order of the fields out of the comparison, and would also hide two problems
    // reported at the same place.
    std::set<std::string> places;
    for (const Problem &p : problems)
        places.insert(p.field + ":" + std::to_string(p.line) + ":" + std::to_string(p.column));
    EXPECT_EQ(places, (std::set<std::string>{"txtMapName:0:6", "txtCaption3:0:3",
                                             "txtReviewer:0:16", "ArchMemo:3:12", "WalkMemo:1:3"}))
        << described(problems);
}

// Picture audit --------------------------------------------------------------

std::string imageBytes(const char *format, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels, so without the fill the encoded bytes could differ
    // from run to run.
    image.fill(Qt::darkGray);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    // The encoding is chosen by the format argument alone; the caller picks the file name, which
    // lets a test store PNG bytes under a .jpg name.
    return bytes.toStdString();
}

TEST(PictureAudit, findsWhatTheSiteWouldNotShow)
{
    TempFolder dir;
    // The path already ends in a slash, so names are appended to it directly.
    makeFolders(dir.path() + "shots");
    writeBytes(dir.file("ok.png"), imageBytes("PNG", 200, 150));
    writeBytes(dir.file("shots/ok.jpg"), imageBytes("JPEG", 640, 480));
    writeBytes(dir.file("Case.PNG"), imageBytes("PNG", 20, 20));
    writeBytes(dir.file("notes.gif"), "just some text, no picture");
    writeBytes(dir.file("real-png.jpg"), imageBytes("PNG", 20, 20));
    writeBytes(dir.file("big.png"), imageBytes("PNG", 900, 700));
    // Twice the 200 x 150 the page shows, and one pixel past it each way.
    writeBytes(dir.file("twice.png"), imageBytes("PNG", 400, 300));
    // Each of these two breaks the 400 x 300 bound in one direction only, so a check of just the
    // width or just the height would miss one of them.
    writeBytes(dir.file("wider.png"), imageBytes("PNG", 401, 300));
    writeBytes(dir.file("taller.png"), imageBytes("PNG", 400, 301));
    const struct
    {
        // The pixel bound is for small pictures: shots/ok.jpg, 640 x 480, passes as the large
        // picture in the first case and is reported as the small one near the end. A query such as
        // ?v=2 is not part of the file name, and a name ending in a slash passes where the bare
        // folder name "shots" is reported.
        std::string small, large;
        const char *finding; // "" for none
    } cases[] = {
        {"ok.png", "shots/ok.jpg", ""},
        {"ok.png?v=2", "http://example.com/x.jpg", ""},
        {"QUAKE/", "shots/", ""},
        {"missing.png", "", "does not exist"},
        {"case.png", "", "is \"Case.PNG\" on disk"},
        {"/home/ann/pics/x.png", "", "path on this computer"},
        {"C:\\pics\\x.png", "", "path on this computer"},
        {"notes.gif", "", "is not a picture"},
        {"real-png.jpg", "", "is a PNG picture under a .jpg name"},
        {"big.png", "", "is 900 x 700 pixels"},
        {"twice.png", "", ""},
        {"wider.png", "", "is 401 x 300 pixels"},
        {"taller.png", "", "is 400 x 301 pixels"},
        {"shots/ok.jpg", "", "is 640 x 480 pixels"},
        {"shots", "", "is a folder"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.small);
        ReviewFormValues v;
        // Relative picture names are looked up from this folder.
        v.txtDirTo = dir.path();
        v.txtSmall1 = c.small;
        v.txtLarge1 = c.large;
        const auto problems = auditPictures(Kind::Quake, v, DefaultPictureLimit);
        if (!*c.finding) {
            EXPECT_EQ(described(problems), "");
            continue;
        }
        // A picture gets one finding at most here; a missing file, for example, is not also
        // reported as no picture.
        ASSERT_EQ(problems.size(), 1u) << described(problems);
        EXPECT_EQ(problems[0].field, "txtSmall1");
        EXPECT_TRUE(problems[0].text.contains(QLatin1String(c.finding))) << described(problems);
    }
}

// The limit is in bytes but the message shows whole KB, so a limit of 100 reads as "0 KB". The
// small picture's problem comes before the large one's.
TEST(PictureAudit, sizeLimitFolderAndInspectionBoxes)
{
    TempFolder dir;
    writeBytes(dir.file("large.png"), imageBytes("PNG", 300, 300));
    ReviewFormValues v;
    v.txtDirTo = dir.path();
    v.txtLarge4 = "large.png";
    v.txtSmall4 = "gone.png";
    EXPECT_TRUE(auditPictures(Kind::Quake, v, DefaultPictureLimit).empty())
        << "a Quake review has no fourth picture";
    const auto problems = auditPictures(Kind::Inspection, v, 100);
    ASSERT_EQ(problems.size(), 2u) << described(problems);
    EXPECT_EQ(problems[0].field, "txtSmall4");
    EXPECT_EQ(problems[1].field, "txtLarge4");
    EXPECT_TRUE(problems[1].text.contains(QLatin1String("KB, above the 0 KB")))
        << described(problems);

    // The limit itself is allowed; a byte more is not.
    const long long bytes = static_cast<long long>(readBytes(dir.file("large.png")).size());
    v.txtSmall4.clear();
    // If the file had 1000 bytes, the limit 1000 would pass it and 999 would report it.
    for (const long long limit : {bytes, bytes - 1}) {
        const std::string found = described(auditPictures(Kind::Inspection, v, limit));
        EXPECT_EQ(found.find("KB, above") != std::string::npos, limit < bytes) << limit << found;
    }

    // With the folder itself missing, only the folder is reported, although large.png cannot be
    // found in it either.
    v.txtDirTo = dir.path() + "nowhere/";
    const auto lost = auditPictures(Kind::Inspection, v, DefaultPictureLimit);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].field, "txtDirTo");
    EXPECT_TRUE(lost[0].text.contains(QLatin1String("does not exist")));
}

// Spelling ---------------------------------------------------------------------

// A small dictionary of the words the tests use.
QString makeDictionary(const TempFolder &dir, const char *language, const std::string &dic)
{
    // Both files carry the language's name, which is how the dictionary is found. The .dic text is
    // written as given, so a caller can pass a broken one; its first line should be the number of
    // words.
    writeBytes(dir.file(std::string(language) + ".aff"), "SET UTF-8\nTRY esianrtolcdugmphbyfvkw\n");
    writeBytes(dir.file(std::string(language) + ".dic"), dic);
    return QString::fromStdString(dir.path());
}

// Tag attributes, entities, web and mail addresses and words with digits in them are skipped.
// Quote marks around a word are dropped, an apostrophe inside it stays, and a hyphen splits it in
// two.
TEST(Spelling, checksWordsOutsideMarkupAndAddresses)
{
    const struct
    {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"the map", {"the", "map"}},
        {"<b class=\"review\">bold</b> &amp;&nbsp;x", {"bold", "x"}},
        {"see http://example.com/teh www.exmple.com ann@exmple.com", {"see"}},
        {"q3dm17 2nd 'quoted' don't well-known", {"quoted", "don't", "well", "known"}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        std::vector<std::string> got;
        for (const WordSpan &w : checkedWords(text))
            got.push_back(text.mid(w.start, w.length).toStdString());
        EXPECT_EQ(got, c.words) << c.text;
    }
}

TEST(Spelling, findsMisspeltWordsAndLearnsTheReviewersOwn)
{
    TempFolder dir;
    const QString folder = makeDictionary(dir, "xx_XX", "4\nthe\nmap\nlava\nhall\n");
    // The config folder is not created here, so storing the first word has to create it.
    const QString personal = QString::fromStdString(dir.path() + "config/words.txt");
    SpellChecker speller(QStringLiteral("xx_XX"), {folder}, personal);
    // A speller that is off accepts every word, so going on without a dictionary would only give
    // misleading failures below.
    ASSERT_TRUE(speller.isOn()) << speller.offReason().toStdString();

    ReviewFormValues v =
        quakeValues({"the map", "", "teh <b>lavaa</b> map &amp; http://x.com/lavaa"});
    v.txtCaption1 = "The hal";
    auto problems = checkSpelling(speller, Kind::Quake, v);
    // Columns count the markup: "teh <b>" takes seven characters, so "lavaa" starts at 8. The same
    // word inside the address is not reported, nor are the map and author names, which the
    // dictionary lacks.
    EXPECT_EQ(described(problems), "txtCaption1:0:5 \"hal\" may be misspelt\n"
                                   "ReviewMemo:3:1 \"teh\" may be misspelt\n"
                                   "ReviewMemo:3:8 \"lavaa\" may be misspelt\n");
    EXPECT_TRUE(speller.suggestions(QStringLiteral("lavaa")).contains(QStringLiteral("lava")));

    speller.addToDictionary(QStringLiteral("lavaa"));
    speller.ignore(QStringLiteral("teh"));
    // Only "hal" is left, since "lavaa" is now learnt and "teh" ignored.
    EXPECT_EQ(checkSpelling(speller, Kind::Quake, v).size(), 1u);
    EXPECT_EQ(readBytes(toAnsi(personal)), "lavaa\n");

    // The personal list lasts; an ignored word does not.
    SpellChecker again(QStringLiteral("xx_XX"), {folder}, personal);
    // The new speller reads "lavaa" from the personal file, so "hal" and "teh" are the two that
    // remain.
    EXPECT_EQ(checkSpelling(again, Kind::Quake, v).size(), 2u);
}

TEST(Spelling, isOffAndSaysWhyWithoutAUsableDictionary)
{
    TempFolder dir;
    const QString folder = makeDictionary(dir, "yy_YY", "not a count\nthe\n");
    SpellChecker damaged(QStringLiteral("yy_YY"), {folder}, QString());
    EXPECT_FALSE(damaged.isOn());
    EXPECT_TRUE(damaged.offReason().contains(QLatin1String("damaged")));
    SpellChecker missing(QStringLiteral("zz_ZZ"), {folder}, QString());
    EXPECT_FALSE(missing.isOn());
    EXPECT_TRUE(missing.offReason().contains(QLatin1String("no zz_ZZ dictionary")));
    // Without a dictionary nothing counts as misspelt, so a missing one never fills the form with
    // false reports.
    EXPECT_TRUE(missing.isCorrect(QStringLiteral("anythingg")));
    EXPECT_TRUE(checkSpelling(missing, Kind::Quake, quakeValues({"teh"})).empty());
}

// What leaves a page empty or broken is named at its field; a whole review
// has nothing to say.
TEST(ThinReview, namesWhatThePageLacks)
{
    // Holds enough for all three kinds at once, so each case below can spoil a single field and
    // expect a single problem.
    ReviewFormValues whole;
    whole.txtMapName = "Castle";
    whole.ComboBox1 = {3, "2.0"};
    whole.cbReview = {1, "Quake"};
    whole.txtSmall1 = "shots/small.jpg";
    for (const Kind kind : {Kind::Quake, Kind::Quake2, Kind::Inspection})
        EXPECT_TRUE(checkThinReview(kind, whole).empty()) << kind;

    const struct
    {
        Kind kind;
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        void (*thin)(ReviewFormValues &);
        const char *field;
        const char *text;
    } cases[] = {
        {Kind::Quake, [](ReviewFormValues &v) { v.txtMapName = "  "; }, "txtMapName",
         "no map name"},
        {Kind::Quake,
         [](ReviewFormValues &v) {
             v.ComboBox1 = {-1, ""};
         },
         "ComboBox1", "no score chosen"},
        {Kind::Quake2,
         [](ReviewFormValues &v) {
             v.ComboBox1 = {-1, ""};
         },
         "ComboBox1", "no grade chosen"},
        {Kind::Inspection,
         [](ReviewFormValues &v) {
             v.cbReview = {-1, ""};
         },
         "cbReview", "no game chosen"},
        {Kind::Quake, [](ReviewFormValues &v) { v.txtLarge2 = "QUAKE/"; }, "txtLarge2",
         "still \"QUAKE/\""},
        {Kind::Quake2, [](ReviewFormValues &v) { v.txtSmall1 = "Quake2/"; }, "txtSmall1",
         "broken image"},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next.
        ReviewFormValues v = whole;
        c.thin(v);
        const auto found = checkThinReview(c.kind, v);
        // A map name of spaces alone counts as missing. A box still holding "QUAKE/" is named
        // here, whereas the picture audit lets that same value pass.
        ASSERT_EQ(found.size(), 1u) << c.field;
        EXPECT_EQ(found[0].field, c.field);
        EXPECT_TRUE(found[0].text.contains(QLatin1String(c.text))) << found[0].text.toStdString();
    }
}

} // namespace

namespace {

// With the modern style, the tags HTML5 has dropped are named, each with
// the fix of leaving it out; the older styles keep them without a word.
TEST(MarkupCheck, tagsHtml5HasDroppedAreNamedForTheModernStyle)
{
    ReviewFormValues v;
    v.txtDirTo = "pages/";
    v.txtMapName = "<FONT color=red>Red</font> map";
    v.ReviewMemo = {"fine", "<center>middle</CENTER>"};
    std::vector<Problem> dropped;
    addDroppedTags(Kind::Quake, v, dropped);
    // Opening and closing tags count separately and in any letter case, so the font pair and the
    // center pair make four. The last starts at column 15, after the 8 characters of <center> and
    // the 6 of "middle".
    ASSERT_EQ(dropped.size(), 4u);
    EXPECT_EQ(dropped[0].field, "txtMapName");
    EXPECT_EQ(dropped[0].column, 1);
    EXPECT_EQ(dropped[2].field, "ReviewMemo");
    EXPECT_EQ(dropped[2].line, 2);
    EXPECT_EQ(dropped[3].column, 15);
    ASSERT_TRUE(dropped[0].fix);
    // The fix expects the whole tag as typed, attributes included, and replaces it with nothing,
    // so the words between the tags stay.
    EXPECT_EQ(dropped[0].fix->expected, QStringLiteral("<FONT color=red>"));
    EXPECT_EQ(dropped[0].fix->replacement, QString());
    // Counts only the problems with this wording, so anything else checkMarkup reports cannot
    // change the result.
    const auto named = [&](PageStyle style) {
        const auto problems = checkMarkup(Kind::Quake, style, v, false);
        return std::count_if(problems.begin(), problems.end(), [](const Problem &p) {
            return p.text.contains(QLatin1String("HTML5 has dropped"));
        });
    };
    EXPECT_EQ(named(PageStyle::Modern), 4);
    EXPECT_EQ(named(PageStyle::Html), 0);
}

} // namespace
