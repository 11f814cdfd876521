/*
 * Checks the site kit, the pictures and style sheets that review pages refer to, together with the
 * command-line tool around it. One group renders pages over many scores and styles, collects the
 * asset names and sizes in them and holds the kit to that list in both directions. Another writes
 * the kit into temporary folders and looks at which files are written, kept, failed or found to be
 * links. The last tests run the tool's commands and compare exit codes, printed text and files;
 * those for thumbnails and problems save session files first, as the tool finds its reviews there.
 */
#include "testsupport.h"

#include "cli/kittool.h"
#include "io/codepage.h"
#include "kit/gifimage.h"
#include "kit/sitekit.h"
#include "pages/pagetext.h"
#include "pages/reviewpages.h"
#include "store/review.h"
#include "store/sessionfiles.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unistd.h>

namespace {

// The size a page gives the asset named in the tag that names it: an IMG's
// WIDTH and HEIGHT, a table cell's for its BACKGROUND (0 where it gives none).
struct Declared
{
    // Zero stands for "no size given", and the size comparison is then left out.
    int width = 0;
    int height = 0;
};

int attribute(const QString &tag, const char *name)
{
    // The opening quote is optional and only the digits after it are taken, so WIDTH="65" and
    // width=65 both give 65. The word boundary keeps the name from matching at the end of a longer
    // word.
    const QRegularExpression re(QStringLiteral("\\b%1=\"?(\\d+)").arg(QLatin1String(name)),
                                QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(tag);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void collectDeclared(const std::string &page, std::map<std::string, Declared> &out)
{
    for (const std::string &name : pageAssetNames(page)) {
        // The name is looked up in quotes, so this relies on the pages quoting their asset names.
        // The first place found on the page is the one whose size is read.
        const auto at = page.find("\"" + name + "\"");
        // Searching back to "<" and on to ">" cuts out the whole tag, so it does not matter
        // whether the size stands before or after the name.
        const auto open = page.rfind('<', at);
        const auto close = page.find('>', at);
        const QString tag = QString::fromLatin1(page.substr(open, close - open));
        // A name met again on a later page replaces the earlier entry, so the size from the last
        // page rendered is the one checked.
        out[name] = {attribute(tag, "width"), attribute(tag, "height")};
    }
}

// Every page the writers can produce, over every score, grade, sign and game,
// both styles and both titles. The review's own pictures are left empty, so
// what the pages name is the template's alone.
std::map<std::string, Declared> namedByEveryPage()
{
    std::map<std::string, Declared> named;
    auto reviews = std::make_unique<TReviewCollection>();
    // Each review goes into slot 0 and gives six pages, three styles by two titles. Ten scores,
    // eighteen grades with signs and three games make 31 reviews, so 186 pages are read.
    auto render = [&](const TReview &r) {
        (*reviews)[0] = r;
        for (const PageStyle style : {PageStyle::Html, PageStyle::Css, PageStyle::Modern})
            for (const bool yours : {false, true})
                collectDeclared(reviewPageBytes(*reviews, r.ReviewKind, 0, style, "me", yours),
                                named);
    };
    auto bare = [](Kind kind) {
        TReview r = distinctReview(kind, "k");
        for (auto *pic : {&r.SmallPic1, &r.LargePic1, &r.SmallPic2, &r.LargePic2, &r.SmallPic3,
                          &r.LargePic3, &r.SmallPic4, &r.LargePic4})
            pic->clear();
        return r;
    };
    for (const char *score :
         {"0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0", "4.5", "5.0"}) {
        TReview r = bare(Kind::Quake);
        r.ScoreText = score;
        render(r);
    }
    for (const char *grade : {"A", "B", "C", "D", "E", "F"})
        for (const char *sign : {"+", "-", ""}) {
            TReview r = bare(Kind::Quake2);
            r.ScoreText = grade;
            r.SignText = sign;
            render(r);
        }
    // For an inspection ScoreIndex carries the game, and the game selects the template's pictures,
    // so no score text is varied here.
    for (const int game : {0, 1, 2}) {
        TReview r = bare(Kind::Inspection);
        r.ScoreIndex = game;
        render(r);
    }
    return named;
}

// Gives null for a name the kit does not hold, which callers must test before use. The pointer
// leads into the list from siteKitAssets() and is good only as long as that list is.
const KitAsset *kitAsset(const std::string &path)
{
    for (const KitAsset &a : siteKitAssets())
        if (path == a.path)
            return &a;
    return nullptr;
}

// A strict reading of a style sheet: rules of selectors and a braced block of
// "property: value;" declarations, comments anywhere between. Returns what is
// wrong, or "" when it reads whole.
std::string styleSheetFault(const std::string &css)
{
    // The shortest match is needed: a greedy one would run from the first comment's start to the
    // last one's end and swallow the rules between them.
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression selector(QStringLiteral("^[a-z.#][a-z0-9.#:_, -]*$"));
    // Just one colon is allowed, which also catches a semicolon left out between two declarations:
    // "color: red margin: 0" has two colons and is refused.
    static const QRegularExpression declaration(QStringLiteral("^[a-z-]+:\\s*[^:;{}]+$"));
    QString text = QString::fromLatin1(css).replace(comment, QString());
    int rules = 0;
    // Each turn checks one rule and cuts it off the front, so the text shrinks until only blanks
    // are left.
    while (!text.trimmed().isEmpty()) {
        const int open = text.indexOf('{');
        const int close = text.indexOf('}');
        // Covers a missing brace of either sort and a stray closing one. In "a { color: red; } }"
        // the first rule is cut off and " }" remains, where no opening brace is found.
        if (open < 0 || close < open)
            return "unbalanced braces near: " + text.trimmed().left(40).toStdString();
        const QString sel = text.left(open).trimmed();
        if (!selector.match(sel).hasMatch())
            return "bad selector: " + sel.toStdString();
        const QString body = text.mid(open + 1, close - open - 1);
        // Stricter than CSS, which lets the last semicolon go. An empty block is refused here as
        // well.
        if (!body.trimmed().endsWith(';'))
            return "last declaration of " + sel.toStdString() + " has no ';'";
        for (const QString &decl : body.split(';', Qt::SkipEmptyParts)) {
            // The blanks between the last semicolon and the closing brace come out as a piece of
            // their own, which is no declaration.
            if (decl.trimmed().isEmpty())
                continue;
            if (!declaration.match(decl.trimmed()).hasMatch())
                return "bad declaration in " + sel.toStdString() + ": " +
                       decl.trimmed().toStdString();
        }
        ++rules;
        text = text.mid(close + 1);
    }
    // A sheet that is blank or holds only comments never enters the loop and must not count as
    // whole.
    return rules > 0 ? "" : "no rules";
}

TEST(SiteKit, holdsEveryAssetThePagesNameAtTheSizeTheyGiveIt)
{
    const auto named = namedByEveryPage();
    // Starts with every asset in the kit and loses each one a page names. What is left at the end
    // is dead weight in the kit.
    std::set<std::string> unused;
    for (const KitAsset &a : siteKitAssets())
        unused.insert(a.path);
    for (const auto &[name, declared] : named) {
        SCOPED_TRACE(name);
        const KitAsset *asset = kitAsset(name);
        // Has to stop the test and not just note the failure, since the pointer is used right
        // after.
        ASSERT_NE(asset, nullptr) << "the pages name an asset the kit lacks";
        unused.erase(name);
        const std::string bytes = siteKitBytes(*asset);
        // A width of 0 marks a style sheet. It has no picture size, so the turn ends before the
        // GIF checks.
        if (asset->width == 0) {
            // The modern sheet (media queries, custom properties) is read by
            // the Nu validator in the site tests instead.
            if (name != "critora.css") {
                EXPECT_EQ(styleSheetFault(bytes), "");
            }
            continue;
        }
        const QImage image = QImage::fromData(reinterpret_cast<const uchar *>(bytes.data()),
                                              static_cast<int>(bytes.size()), "GIF");
        ASSERT_FALSE(image.isNull()) << "does not decode as a GIF";
        EXPECT_EQ(image.width(), asset->width);
        EXPECT_EQ(image.height(), asset->height);
        // A page may give one size and not the other, so each is compared only where it is given.
        // The kit's own width and height were already checked against the decoded picture.
        if (declared.width) {
            EXPECT_EQ(image.width(), declared.width);
        }
        if (declared.height) {
            EXPECT_EQ(image.height(), declared.height);
        }
    }
    // The message reads the first element of the set, which is allowed only because the text after
    // a check is evaluated just when that check fails.
    EXPECT_TRUE(unused.empty()) << "the kit holds " << *unused.begin() << ", which no page names";
}

TEST(SiteKit, styleSheetCheckCatchesBrokenSheets)
{
    EXPECT_EQ(styleSheetFault("a { color: red; }"), "");
    // Each of these sheets has a single break: no closing brace, no colon, no last semicolon, one
    // brace too many. A checker that let such sheets through would make the kit test above
    // worthless.
    EXPECT_NE(styleSheetFault("a { color: red; "), "");
    EXPECT_NE(styleSheetFault("a { color red; }"), "");
    EXPECT_NE(styleSheetFault("a { color: red }"), "");
    EXPECT_NE(styleSheetFault("a { color: red; } }"), "");
}

TEST(SiteKit, keepsTheReviewersOwnFilesUnlessToldToReplaceThem)
{
    TempFolder root;
    const std::string pages = root.path() + "site/reviews";
    const std::string ownStar = pages + "/fullstarleft.gif";
    const std::string ownSheet = root.path() + "site/css/style.css";
    makeFolders(pages);
    makeFolders(root.path() + "site/css");
    writeBytes(ownStar, "my own star");
    writeBytes(ownSheet, "my own sheet");

    const SiteKitResult first = writeSiteKit(pages, {Kind::Quake, Kind::Inspection}, false);
    EXPECT_TRUE(first.failed.empty());
    // The list is compared in order as well as content, so the star in the page folder must come
    // before the sheet in the css folder.
    EXPECT_EQ(first.kept, (std::vector<std::string>{ownStar, ownSheet}));
    EXPECT_EQ(readBytes(ownStar), "my own star");
    EXPECT_EQ(readBytes(ownSheet), "my own sheet");
    EXPECT_TRUE(fileExists(root.path() + "site/images/corner.gif")) << "beside the page folder";
    EXPECT_TRUE(fileExists(pages + "/q1.gif"));
    EXPECT_FALSE(fileExists(pages + "/grade.gif")) << "a Quake 2 asset, not asked for";

    const SiteKitResult again = writeSiteKit(pages, {Kind::Quake, Kind::Inspection}, false);
    EXPECT_TRUE(again.written.empty());
    // On the second run nothing is new: the two files kept at first and all those written then are
    // now kept together.
    EXPECT_EQ(again.kept.size(), first.kept.size() + first.written.size());

    // Replacing is limited to the kinds asked for. The star belongs to Quake and is overwritten,
    // while the inspection sheet stays.
    const SiteKitResult forced = writeSiteKit(pages, {Kind::Quake}, true);
    EXPECT_TRUE(forced.kept.empty());
    EXPECT_NE(readBytes(ownStar), "my own star");
    EXPECT_EQ(readBytes(ownSheet), "my own sheet") << "an inspection asset, not asked for";

    // Hidden files are listed too, or a leftover temporary file with a leading dot would go
    // unnoticed.
    for (const auto &entry : QDir(fromAnsi(pages)).entryList(QDir::Hidden | QDir::Files))
        EXPECT_FALSE(entry.startsWith(TemporaryPrefix)) << entry.toStdString();
}

// A kit folder linked out of the site is not written through, with or
// without --force.
TEST(SiteKit, aLinkedFolderDoesNotCarryTheKitOutOfTheSite)
{
    TempFolder root;
    const std::string pages = root.path() + "site/reviews";
    makeFolders(pages);
    makeFolders(root.path() + "outside");
    // A relative link is resolved from the folder that holds it, so from site/ the target is the
    // "outside" folder next to it.
    ASSERT_EQ(::symlink("../outside", (root.path() + "site/css").c_str()), 0);
    ASSERT_EQ(::symlink("../outside", (root.path() + "site/images").c_str()), 0);
    for (const bool force : {true, false}) {
        const SiteKitResult r = writeSiteKit(pages, {Kind::Inspection}, force);
        EXPECT_FALSE(r.failed.empty());
        // The error must give the path inside the site, where the reviewer can find the link, and
        // not the place it leads to.
        for (const IoError &e : r.failed)
            EXPECT_NE(e.path().find("site/"), std::string::npos) << e.path();
        EXPECT_TRUE(QDir(fromAnsi(root.path() + "outside")).isEmpty()) << "force " << force;
    }
}

TEST(SiteKit, aFileThatAppearsWhileWritingIsKept)
{
    TempFolder dir;
    const std::string path = dir.file("a.gif");
    SafeFile file(path);
    file.write("kit");
    // The other file appears after the kit's bytes are written but before they get their final
    // name, the moment a check made at the start would miss.
    writeBytes(path, "theirs");
    EXPECT_FALSE(file.commitNew());
    EXPECT_EQ(readBytes(path), "theirs");
    // One file means the temporary one is already gone, even though the SafeFile object still
    // exists.
    EXPECT_EQ(QDir(fromAnsi(dir.path())).entryList(QDir::Hidden | QDir::Files).size(), 1);
}

TEST(SiteKit, aFileInTheWayOfAFolderIsReportedByName)
{
    TempFolder root;
    writeBytes(root.file("images"), "a file where the folder should be");
    makeFolders(root.path() + "reviews");
    const SiteKitResult result = writeSiteKit(root.path() + "reviews", {Kind::Inspection}, false);
    // Must stop the test when the list is empty, as the next line takes its first element.
    ASSERT_FALSE(result.failed.empty());
    EXPECT_NE(result.failed.front().path().find("images"), std::string::npos);
    EXPECT_TRUE(fileExists(root.path() + "css/style.css")) << "the rest is still written";
}

TEST(SiteKit, findsWhatASavedPageLacks)
{
    TempFolder dir;
    TReview r = distinctReview(Kind::Quake2, "m");
    r.ScoreText = "B";
    r.SignText = "+";
    r.SmallPic1 = "shot.jpg";
    auto reviews = std::make_unique<TReviewCollection>();
    (*reviews)[0] = r;
    const std::string page =
        reviewPageBytes(*reviews, Kind::Quake2, 0, PageStyle::Css, "me", false);
    // The names come in the order expected of the page. The grade "B+" takes two pictures, b.gif
    // in lower case for the letter and +.gif for the sign.
    EXPECT_EQ(missingSiteKitAssets(dir.path(), page),
              (std::vector<std::string>{"review.css", "q2.gif", "grade.gif", "b.gif", "+.gif"}))
        << "the review's own picture is no kit asset";
    writeSiteKit(dir.path(), {Kind::Quake2}, false);
    EXPECT_TRUE(missingSiteKitAssets(dir.path(), page).empty());
}

TEST(SiteKit, pageAssetNamesReadsQuotedAndBareAttributes)
{
    // Quoted, single-quoted and bare values count, and so does a name with a blank. Left out are
    // data-src, ordinary links and a link that is no style sheet; a.gif appears twice but is
    // listed once.
    EXPECT_EQ(pageAssetNames(
                  "<IMG SRC=\"a.gif\"><td background=b.gif><img src='c d.gif' "
                  "data-src=\"x.gif\"><a href=\"page.htm\"><link rel=stylesheet href=\"s.css\">"
                  "<link rel=\"alternate\" href=\"feed.xml\"><IMG SRC=\"a.gif\">"),
              (std::vector<std::string>{"a.gif", "b.gif", "c d.gif", "s.css"}));
}

TEST(GifImage, keepsFewColoursExactlyAndManyClosely)
{
    // Two colours only, a grey ground with one orange row.
    QImage flat(40, 20, QImage::Format_RGB32);
    flat.fill(QColor(0x33, 0x33, 0x33));
    for (int x = 0; x < 40; ++x)
        flat.setPixelColor(x, 5, QColor(0xFF, 0x66, 0x00));
    // Red takes all 256 values across the width and green 30 down the height, which makes 7680
    // colours. A GIF colour table holds at most 256, so this picture cannot be stored without some
    // loss.
    QImage ramp(300, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 300; ++x)
            ramp.setPixelColor(x, y, QColor(x * 255 / 299, y * 8, 255 - x * 255 / 299));

    for (const QImage &source : {flat, ramp}) {
        const std::string bytes = gifBytes(source);
        ASSERT_EQ(bytes.substr(0, 3), "GIF");
        const QImage back = QImage::fromData(reinterpret_cast<const uchar *>(bytes.data()),
                                             static_cast<int>(bytes.size()), "GIF")
                                .convertToFormat(QImage::Format_RGB32);
        // The loops below read both pictures at the same positions, so the sizes have to agree
        // before they start.
        ASSERT_EQ(back.size(), source.size());
        // The largest difference in any one channel of any pixel. An average would hide a few
        // badly wrong spots.
        int worst = 0;
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const QRgb a = source.pixel(x, y), b = back.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_LE(worst, &source == &flat ? 0 : 12);
    }
}

TEST(PagesToolKit, writesListsAndRefusesWithoutAFolder)
{
    TempFolder root;
    std::ostringstream out, err;
    // Without a folder the command is refused with exit code 2 and a message on the error stream.
    EXPECT_EQ(runPagesTool({"kit"}, "", out, err, writeKitCommand), 2);
    EXPECT_NE(err.str().find("kit needs --out DIR"), std::string::npos);

    const std::string pages = root.path() + "reviews";
    std::ostringstream out2, err2;
    // The folder does not exist yet, so the command has to make it.
    EXPECT_EQ(
        runPagesTool({"kit", "--out", pages, "--kind", "quake"}, "", out2, err2, writeKitCommand),
        0)
        << err2.str();
    EXPECT_NE(out2.str().find("wrote " + pages + "/q1.gif\n"), std::string::npos);
    EXPECT_NE(out2.str().find("10 files written, 0 kept\n"), std::string::npos) << out2.str();

    std::ostringstream out3, err3;
    EXPECT_EQ(
        runPagesTool({"kit", "--out", pages, "--kind", "quake"}, "", out3, err3, writeKitCommand),
        0);
    // The counts swap on a second run, and the exit code is still 0: finding the files already
    // there is no error.
    EXPECT_NE(out3.str().find("0 files written, 10 kept\n"), std::string::npos) << out3.str();
}

} // namespace

namespace {

TEST(SiteKit, aLinkInTheWayIsKeptAndNeverWrittenThrough)
{
    TempFolder root;
    const std::string pages = root.path() + "site/reviews";
    makeFolders(pages);
    makeFolders(root.path() + "outside");
    writeBytes(root.path() + "outside/victim.css", "victim");
    // Two cases: this link leads to an existing file, which could be overwritten, and the next one
    // to a missing file, which could be created through the link.
    ASSERT_EQ(::symlink("../../outside/victim.css", (pages + "/review.css").c_str()), 0);
    ASSERT_EQ(::symlink("../../outside/new.gif", (pages + "/q1.gif").c_str()), 0);

    const SiteKitResult forced = writeSiteKit(pages, {Kind::Quake}, true);
    EXPECT_TRUE(forced.failed.empty());
    // Links are listed apart from failures, even with replacing turned on.
    EXPECT_EQ(forced.links, (std::vector<std::string>{pages + "/review.css", pages + "/q1.gif"}));
    EXPECT_EQ(readBytes(root.path() + "outside/victim.css"), "victim");
    EXPECT_FALSE(pathExists(root.path() + "outside/new.gif")) << "a dangling link made no file";
    // The link itself must also survive; replacing it with a real file would spare the target but
    // still undo what the reviewer set up.
    EXPECT_TRUE(isSymbolicLink(pages + "/review.css"));
    EXPECT_TRUE(fileExists(pages + "/fullstarleft.gif")) << "the rest is written";

    std::ostringstream out, err;
    writeKitCommand({pages, {Kind::Quake}, true}, out, err);
    EXPECT_NE(out.str().find("kept  " + pages + "/review.css (a link)\n"), std::string::npos)
        << out.str();
}

} // namespace

TEST(PagesToolThumbs, makesTheMissingSmallPicturesAndKeepsTheRest)
{
    InTempFolder cwd;
    ReviewStore store;
    TReview r = quakeReview("pages/"); // small1.jpg from big1.jpg, small2.jpg from big2.jpg
    // The large picture is there, but the small one names only a folder, so there is nothing to
    // make. The box does not appear in the totals below: 1 made and 1 kept cover the other two.
    r.SmallPic3 = "QUAKE/";            // a box never filled
    r.LargePic3 = "big1.jpg";
    store.QuakeReviews[0] = r;
    saveSessionFiles(store, Kind::Quake);
    QDir().mkdir("pages");
    QImage large(800, 600, QImage::Format_RGB32);
    large.fill(Qt::darkGreen);
    ASSERT_TRUE(large.save("pages/big1.jpg"));
    const std::string bigBytes = readBytes("pages/big1.jpg");
    // Not a picture at all, so any attempt to remake or re-encode it would change these bytes.
    writeBytes("pages/small2.jpg", "the reviewer's own");

    const auto run = [](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runPagesTool(args, "", out, err, writeKitCommand, makeThumbnailsCommand);
        // Both streams are joined, so the exact comparisons below also prove that nothing
        // unexpected was printed as an error.
        return std::make_pair(status, out.str() + err.str());
    };
    auto [status, text] = run({"thumbs"});
    EXPECT_EQ(status, 0) << text;
    // small2.jpg already exists and is kept before its large picture is looked for, so the missing
    // big2.jpg is not counted here.
    EXPECT_EQ(text, "made  pages/small1.jpg\n"
                    "kept  pages/small2.jpg\n"
                    "1 small picture made, 1 kept, 0 without a large picture\n");
    // 800 by 600 shrinks to a quarter on each side, which keeps the proportions.
    EXPECT_EQ(QImage("pages/small1.jpg").size(), QSize(200, 150));
    EXPECT_EQ(readBytes("pages/small2.jpg"), "the reviewer's own");
    EXPECT_EQ(readBytes("pages/big1.jpg"), bigBytes);

    // Forcing remakes small1.jpg and now needs big2.jpg for small2.jpg. As that is missing, the
    // old small picture stays and the exit code is still 0.
    std::tie(status, text) = run({"thumbs", "--force", "--kind", "quake"});
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(text, "made  pages/small1.jpg\n"
                    "no large picture pages/big2.jpg for pages/small2.jpg\n"
                    "1 small picture made, 0 kept, 1 without a large picture\n");
    EXPECT_EQ(readBytes("pages/small2.jpg"), "the reviewer's own");
    EXPECT_EQ(run({"thumbs", "--out", "x"}).first, 2);
}

// Every stored review's problems, a line each, for a site's build script:
// exit 1 while any is left; --fix applies only the fixes that write a file
// and change no text.
TEST(PagesToolProblems, listsEachStoredReviewsProblemsAndFixesOnlyFiles)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeReview("pages/"); // "Bob & Co"; small1 from big1, small2 from big2
    saveSessionFiles(store, Kind::Quake);
    QDir().mkdir("pages");
    QImage large(800, 600, QImage::Format_RGB32);
    large.fill(Qt::darkGreen);
    ASSERT_TRUE(large.save("pages/big1.jpg"));
    // Kept to compare after the fix run, which may write picture files but must leave the stored
    // reviews byte for byte the same.
    const std::string session = readBytes("Quake.DAT");

    const auto run = [](std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runPagesTool(args, "", out, err, writeKitCommand, makeThumbnailsCommand,
                                        {}, listProblemsCommand);
        return std::make_pair(status, out.str() + err.str());
    };
    // Two problems are planted: the bare "&" in the author's name, and small1.jpg, which is
    // missing while its large picture is there.
    auto [status, text] = run({"problems", "--kind", "quake"});
    EXPECT_EQ(status, 1) << text;
    EXPECT_NE(text.find("Quake.DAT: castle, "), std::string::npos) << text;
    EXPECT_NE(text.find("&"), std::string::npos) << text;
    EXPECT_NE(text.find("small1.jpg"), std::string::npos) << text;
    EXPECT_NE(text.find("1 review checked, "), std::string::npos) << text;
    EXPECT_FALSE(fileExists("pages/small1.jpg")) << "listing writes nothing";

    // The picture is made and reported as fixed, and the "&" is listed again in the same run, so
    // the output shows both what was done and what is left.
    std::tie(status, text) = run({"problems", "--fix"});
    EXPECT_EQ(status, 1) << text; // the "&" has no fix that leaves the text
    EXPECT_NE(text.find("Quake.DAT: castle: fixed: Made pages/small1.jpg from pages/big1.jpg"),
              std::string::npos)
        << text;
    EXPECT_EQ(QImage("pages/small1.jpg").size(), QSize(200, 150));
    EXPECT_NE(text.find("Quake.DAT: castle, Map Author: a bare \"&\""), std::string::npos) << text;
    EXPECT_EQ(readBytes("Quake.DAT"), session) << "the stored text is never changed";
    // The command takes no output folder, and an option it does not know gives exit code 2, apart
    // from the 1 that means problems were found.
    EXPECT_EQ(run({"problems", "--out", "x"}).first, 2);
}
