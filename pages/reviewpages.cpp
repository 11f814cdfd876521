/*
 * Turns a stored review into its web page, either as bytes in memory or as a file at the review's
 * own path. The html and css bodies are written here line by line into a LineWriter; modern and
 * inspection pages are handed to their own writers. The entry points that take a style test for
 * Modern first, then for an inspection, and only then choose between html and css. The fixed text
 * counts as a format: readReviewPage is declared to accept a page only if writing it again gives
 * the same bytes, so a change to a template also concerns the reader.
 */
#include "pages/reviewpages.h"
#include "version.h"

#include "io/fileio.h"
#include "pages/badges.h"
#include "pages/inspectionpage.h"
#include "pages/modernpage.h"
#include "pages/pagetext.h"
#include "store/ownfiles.h"

#include <stdexcept>

namespace {

constexpr const char *Doctype = "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">";
constexpr const char *ContentType =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">";
// CRITORA_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
// Both the html and the css page carry this line, so a new version changes their bytes even when
// the review is the same.
constexpr const char *Generator =
    "<meta name=\"GENERATOR\" content=\"Critora Version:" CRITORA_VERSION "\">";
constexpr const char *BodyColours = "<body text=\"#FFFFFF\" bgcolor=\"#000000\" link=\"#FF6600\" "
                                    "vlink=\"#FF6600\" alink=\"#FF0000\">";
constexpr const char *TitleBand = "<center><table BORDER=0 CELLSPACING=0 CELLPADDING=0 COLS=1 "
                                  "WIDTH=\"100%\" BGCOLOR=\"#21428C\" >";
constexpr const char *ClickForLarger = "Click for larger image.";

// `yourReview` wins over the kind, so such a title does not tell Quake from Quake 2. Otherwise
// whatever is not Quake counts as Quake 2, which holds because checkReviewKind runs before a body
// does.
const char *titleLine(const TReview &r, bool yourReview)
{
    if (yourReview)
        return "<title>Your Reviews</title>";
    return r.ReviewKind == Kind::Quake ? "<title>Quake Reviews</title>"
                                       : "<title>Quake 2 Reviews</title>";
}

const char *headerImageLine(const TReview &r, bool yourReview)
{
    if (yourReview)
        return "<div align=right><img SRC=\"yr.gif\" NOSAVE height=50 width=325></div>";
    return r.ReviewKind == Kind::Quake
               ? "<div align=right><img SRC=\"q1.gif\" NOSAVE height=50 width=150></div>"
               : "<div align=right><img SRC=\"q2.gif\" NOSAVE height=50 width=160></div>";
}

const std::string &orClickForLarger(const std::string &caption)
{
    // Static because the function returns a reference; a local string would be gone before the
    // caller could write it.
    static const std::string click = ClickForLarger;
    return caption.empty() ? click : caption;
}

// Review text lines; an empty line is a paragraph break.
void writeReviewText(LineWriter &page, const TReview &r)
{
    // The lines "Good map", "" and "Hard" come out as "Good map", "<p>" and "Hard". Both branches
    // are made views so that the conditional has one type and copies no text.
    for (const auto &line : storedLines(r, 0, 1))
        page.line(line.empty() ? std::string_view("<p>") : std::string_view(line));
}

// Closes the center and the cell that the caller has opened. `end` is "" when another cell follows
// in the row and "</tr>" after the last one.
void writeThumbnail(LineWriter &page, const std::string &large, const std::string &small,
                    const char *end)
{
    page.line("<a href=\"", large, "\" target=\"_parent\"><img SRC=\"", small,
              "\" NOSAVE BORDER=0 height=150 width=200></a></center></td>", end);
}

// This and writeGrade each do nothing for the other kind, so both bodies can call the two without
// a test. A Quake page gets its stars in the last table cell, a Quake 2 page its grade ahead of
// the table.
void writeRating(LineWriter &page, const TReview &r)
{
    if (r.ReviewKind == Kind::Quake)
        writeStarRating(page, r.ScoreText);
}

void writeGrade(LineWriter &page, const TReview &r)
{
    if (r.ReviewKind == Kind::Quake2)
        writeGradeBadge(page, r.ScoreText, r.SignText);
}

// The helpers above treat whatever is not Quake as Quake 2, so a record of another kind has to be
// stopped here, before a body starts.
void checkReviewKind(const TReview &r)
{
    if (r.ReviewKind != Kind::Quake && r.ReviewKind != Kind::Quake2)
        throw std::invalid_argument("review page asked for a slot that holds no Quake review");
}

} // namespace

namespace {

// Styles the text with font tags that are opened and closed in threes: Verdana and CellOpen each
// open three, and CloseFonts closes three. A new piece of text has to keep that balance.
void htmlReviewPage(LineWriter &page, const TReview &r, const std::string &reviewer,
                    bool yourReview)
{
    constexpr const char *Verdana = "<font face=\"Verdana\"><font color=\"#FFFFFF\"><font size=-1>";
    constexpr const char *CellOpen = "<td BGCOLOR=\"#333333\"><center><font face=\"Verdana\">"
                                     "<font color=\"#FFFFFF\"><font size=-1>";
    constexpr const char *CloseFonts = "</font></font></font>";

    page.line(Doctype);
    page.line("<html><head>");
    page.line(ContentType);
    page.put("<meta name=\"Author\" content=\"Tavrel\">");
    page.line(Generator);
    page.line(titleLine(r, yourReview));
    page.line("<style type=\"text/css\"><!--A:link, A:visited, A:active {text-decoration: none} "
              "A:hover {text-decoration: underline}--></style>");
    page.line("</head>");
    page.line(BodyColours);
    page.line();
    page.line(headerImageLine(r, yourReview));
    page.line("<font color=\"#000000\">..</font>");
    page.line(TitleBand);
    page.line("<tr><td><font face=\"Verdana\"><font size=-1><b><font color=\"#FF6600\">");
    page.line(r.MapName);
    page.line("</font></b><font color=\"#FFCC33\">");
    page.line("(", r.FileSize, "kb)");
    page.line("</font><b><font color=\"#FFFFFF\">");
    page.line("by ", r.Author);
    page.line("</font></b></font></font></td>");
    page.line("</tr></table></center>");
    page.line();
    page.line("<font face=\"Verdana\"><font color=\"#FFCC33\"><font size=-1>");
    page.line(r.Players);
    page.line(CloseFonts);
    page.line();
    page.line("<br>", Verdana);
    writeReviewText(page, r);
    page.line(CloseFonts, "<br>");
    page.line();
    page.line(Verdana, reviewer, CloseFonts);
    page.line();
    writeGrade(page, r);
    page.line("<table BORDER=0 CELLSPACING=0 CELLPADDING=2 COLS=2 WIDTH=\"100%\" "
              "BGCOLOR=\"#666666\" >");
    page.line("<tr>", CellOpen);
    // With a first picture, the cell just opened holds it, the next holds the second picture or a
    // note, and a new row is then opened for the links. Without one the whole picture row is left
    // out, and the open cell takes the links itself. Either way a CellOpen is still open when the
    // download link is written.
    if (!r.LargePic1.empty()) {
        page.line(orClickForLarger(r.Caption1));
        page.line(CloseFonts, "<br>");
        page.line();
        writeThumbnail(page, r.LargePic1, r.SmallPic1, "");
        page.line();
        page.line(CellOpen);
        if (r.LargePic2.empty()) {
            // Closes the cell and the row itself, which writeThumbnail and its `end` do in the
            // other branch.
            page.line("No second image.", CloseFonts, "<br></center></td></tr>");
        } else {
            page.line(orClickForLarger(r.Caption2), CloseFonts, "<br>");
            writeThumbnail(page, r.LargePic2, r.SmallPic2, "</tr>");
        }
        page.line();
        page.line("<tr>", CellOpen);
    }
    // CloseFonts ends the fonts from CellOpen here, so each link below opens its own set again.
    page.line("<b><a href=\"", r.DownloadLink, "\">Download it!</a>", CloseFonts, "</b>");
    page.line();
    // The right cell holds the stars on a Quake page, so the mail link goes into the left cell; on
    // a Quake 2 page it takes the right cell instead.
    if (r.ReviewKind == Kind::Quake) {
        page.line("<br><b>", Verdana);
        page.line("<a href=\"mailto:", r.AuthorEmail, "\">Email the Author</a>");
        page.line(CloseFonts, "</b>");
        page.line();
    }
    if (!r.AuthorWeb.empty()) {
        page.line("<br><b>", Verdana);
        page.line("<a href=\"", r.AuthorWeb, "\" target=\"_parent\">Visit the Authors Website</a>");
        page.line(CloseFonts, "</b>");
    }
    page.line("</center></td>");
    page.line();
    page.line("<td BGCOLOR=\"#333333\"><center>");
    if (r.ReviewKind == Kind::Quake2) {
        page.line("<center><b>", Verdana);
        page.line("<a href=\"mailto:", r.AuthorEmail, "\">Email the Author</a>", CloseFonts,
                  "</b></center>");
        page.line();
    }
    writeRating(page, r);
    page.line("</center></td></tr></table><font color=\"#000000\">..</font></body></html>");
}

// Shows the fields in the same order as htmlReviewPage, but leaves most of the text styling to
// classes. The parameters must stay the same as there, since both are called through PageBody.
void cssReviewPage(LineWriter &page, const TReview &r, const std::string &reviewer, bool yourReview)
{
    page.line(Doctype);
    page.line("<html><head>");
    page.line(ContentType);
    page.line("<meta name=\"Author\" content=\"Tavrel Brunvask\">");
    page.line(Generator);
    page.line(titleLine(r, yourReview));
    // A relative link, so a browser looks for review.css in the folder of the page.
    page.line("<link rel=stylesheet href=\"review.css\" type=\"text/css\">");
    page.line("</head><body>");
    page.line(BodyColours);
    page.line("<font face=\"Verdana,Arial,Helvetica\" color=\"#FFFFFF\" size=-1>");
    page.line();
    page.line(headerImageLine(r, yourReview));
    page.line(TitleBand);
    page.line("<tr><td>");
    page.line("<b CLASS=\"mapname\">");
    page.line(r.MapName);
    page.line("</b>");
    page.line("<b CLASS=filesize>");
    page.line("(", r.FileSize, "kb)");
    page.line("</b>");
    page.line("<b CLASS=author>");
    page.line("by ", r.Author);
    page.line("</b>");
    page.line("</td></tr></table></center>");
    page.line();
    page.line("<b CLASS=players>");
    page.line(r.Players);
    page.line("</b><br>");
    page.line();
    page.line("<b CLASS=review>");
    writeReviewText(page, r);
    page.line("<br>");
    page.line();
    page.line(reviewer);
    page.line("</b>");
    writeGrade(page, r);
    page.line("<table BORDER=0 CELLSPACING=0 CELLPADDING=2 COLS=2 WIDTH=\"100%\" "
              "BGCOLOR=\"#333333\" >");
    page.line("<tr><td><center><b CLASS=link>");
    page.line(orClickForLarger(r.Caption1));
    page.line("</b><br>");
    page.line();
    writeThumbnail(page, r.LargePic1, r.SmallPic1, "");
    page.line();
    page.line("<td><center><b CLASS=link>");
    // Both branches finish the cell and the row: the note in its own text, the thumbnail through
    // writeThumbnail and "</tr>".
    if (r.LargePic2.empty()) {
        page.line("No second image.</b><br></center></td></tr>");
    } else {
        page.line(orClickForLarger(r.Caption2), "</b><br>");
        writeThumbnail(page, r.LargePic2, r.SmallPic2, "</tr>");
    }
    page.line();
    page.line("<tr><td><center>");
    page.line("<a href=\"", r.DownloadLink, "\">Download it!</a>");
    page.line();
    // The mail link changes cells with the kind as on the html page: left for Quake, right for
    // Quake 2.
    if (r.ReviewKind == Kind::Quake) {
        page.line("<br>");
        page.line("<a href=\"mailto:", r.AuthorEmail, "\">Email the Author</a>");
        page.line();
    }
    if (!r.AuthorWeb.empty()) {
        page.line("<br>");
        page.line("<a href=\"", r.AuthorWeb, "\" target=\"_parent\">Visit the Authors Website</a>");
    }
    page.line("</center></td>");
    page.line();
    page.line("<td><center>");
    if (r.ReviewKind == Kind::Quake2) {
        page.line("<center>");
        page.line("<a href=\"mailto:", r.AuthorEmail, "\">Email the Author</a></center>");
        page.line();
    }
    writeRating(page, r);
    page.line("</center></td></tr></table>");
    page.line("</font><br>");
    page.line("</body></html>");
}

using PageBody = void (*)(LineWriter &, const TReview &, const std::string &, bool);

// Writes the page of `slot` to its path, whole or not at all.
bool writePageFile(PageBody body, const TReviewCollection &reviews, int last,
                   const std::string &reviewer, int slot, bool yourReview)
{
    // The slot, the kind and the path are all checked before the LineWriter is made, so a refused
    // page never gets as far as its file. `last` can narrow the range: with `last` 4, slot 5
    // throws.
    const TReview &r = pageSlot(reviews, last, slot);
    checkReviewKind(r);
    refuseOwnFileAsPage(pagePath(r));
    // A page that would come out the same is left as it is, time stamp and
    // all, so what publishes a site sees only the pages that changed.
    LineWriter page(pagePath(r), LineWriter::WhenSame::Keep);
    body(page, r, reviewer, yourReview);
    return page.finish();
}

// The modern page is of the record's own kind, which must be the one asked for.
void checkModernKind(const TReview &r, Kind kind)
{
    if (r.ReviewKind != kind)
        throw std::invalid_argument("the review in this slot is of another kind");
}

PageBody bodyOf(PageStyle style)
{
    // Every style but Css gives the html body, Modern included, so callers must have dealt with
    // Modern before they ask.
    return style == PageStyle::Css ? cssReviewPage : htmlReviewPage;
}

} // namespace

void writeHtmlReviewPage(const TReviewCollection &reviews, int last, const std::string &reviewer,
                         int slot, bool yourReview)
{
    writePageFile(htmlReviewPage, reviews, last, reviewer, slot, yourReview);
}

void writeCssReviewPage(const TReviewCollection &reviews, int last, const std::string &reviewer,
                        int slot, bool yourReview)
{
    writePageFile(cssReviewPage, reviews, last, reviewer, slot, yourReview);
}

// `kind` is held against the record only for a modern page. For html and css it just tells
// inspections apart, and the page follows the record's own kind. `frame` matters only to an
// inspection and `lang` only to a modern page.
std::string reviewPageBytes(const TReviewCollection &reviews, Kind kind, int slot, PageStyle style,
                            const std::string &reviewer, bool yourReview,
                            std::vector<PagePiece> *trace, PageFrame frame, const std::string &lang)
{
    const TReview &r = pageSlot(reviews, LastSlot, slot);
    LineWriter page;
    // Set ahead of the style choice, so the trace is in place before the first line whichever
    // writer runs.
    page.setTrace(trace);
    if (style == PageStyle::Modern) {
        checkModernKind(r, kind);
        writeModernPage(page, r, {reviewer, yourReview, lang});
        return page.bytes();
    }
    if (kind == Kind::Inspection) {
        writeInspectionPage(page, r, frame);
        return page.bytes();
    }
    checkReviewKind(r);
    bodyOf(style)(page, r, reviewer, yourReview);
    return page.bytes();
}

// Works from a lone record, with no slot to check and no kind asked for; the record's own kind
// decides, so checkModernKind has nothing to compare.
std::string pageBytesOf(const TReview &r, PageStyle style, const std::string &reviewer,
                        bool yourReview, const std::string &lang)
{
    LineWriter page;
    if (style == PageStyle::Modern)
        writeModernPage(page, r, {reviewer, yourReview, lang});
    else if (r.ReviewKind == Kind::Inspection)
        writeInspectionPage(page, r);
    else {
        checkReviewKind(r);
        bodyOf(style)(page, r, reviewer, yourReview);
    }
    return page.bytes();
}

bool writeReviewPage(const TReviewCollection &reviews, Kind kind, int slot, PageStyle style,
                     const std::string &reviewer, bool yourReview, const std::string &lang)
{
    // The modern writer takes its options as one struct and so does not fit PageBody. This branch
    // therefore repeats the steps of writePageFile, with checkModernKind in place of
    // checkReviewKind; a change to the order or the checks belongs in both.
    if (style == PageStyle::Modern) {
        const TReview &r = pageSlot(reviews, LastSlot, slot);
        checkModernKind(r, kind);
        refuseOwnFileAsPage(pagePath(r));
        LineWriter page(pagePath(r), LineWriter::WhenSame::Keep);
        writeModernPage(page, r, {reviewer, yourReview, lang});
        return page.finish();
    }
    if (kind == Kind::Inspection)
        return writeInspectionPageFile(reviews, LastSlot, slot);
    // Only Html and Css get this far, as bodyOf needs.
    return writePageFile(bodyOf(style), reviews, LastSlot, reviewer, slot, yourReview);
}
