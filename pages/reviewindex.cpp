/*
 * Builds one table page listing the reviews of a kind, with maps and authors in the left cell and
 * scores in the right, and finds which of its links have no file behind them. writeIndex makes the
 * page text for both outputs: reviewIndexBytes returns it from memory and writeReviewIndex sends
 * it to a file. The link check spells its links just as writeIndex does, so the two must change
 * together.
 */
#include "pages/reviewindex.h"

#include "io/fileio.h"
#include "pages/pagetext.h"

#include <vector>

namespace {

// Opens a font tag that the caller closes. The text is compared exactly, so "4.5" gets its own
// colour while "4" or "3.5" falls through to white.
const char *scoreColour(const std::string &score)
{
    if (score == "5.0")
        return "<font color=\"#FF0000\">";
    if (score == "4.5")
        return "<font color=\"#FF6600\">";
    if (score == "4.0")
        return "<font color=\"#FFFF00\">";
    return "<font color=\"#FFFFFF\">";
}

} // namespace

std::string reviewIndexPath()
{
    return "review.htm";
}

std::vector<std::string> unreachableIndexLinks(const TReviewCollection &reviews, Kind kind,
                                               const std::string &indexPath)
{
    // Links are relative to the index's folder: "out/review.htm" gives "out/", so "reviews/a.htm"
    // is looked up as "out/reviews/a.htm". Without a slash the folder is empty and the lookup
    // starts in the current directory.
    const size_t slash = indexPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : indexPath.substr(0, slash + 1);
    std::vector<std::string> missing;
    for (const TReview &r : reviews) {
        if (r.ReviewKind != kind)
            continue;
        const std::string link = "reviews/" + r.FileName + r.SaveExt;
        if (!fileExists(folder + link))
            missing.push_back(link);
    }
    return missing;
}

namespace {

void writeIndex(LineWriter &page, const TReviewCollection &reviews, Kind kind)
{
    // Picked once so that both columns run over the same entries in the same order. The pointers
    // lead into `reviews`, which has to stay unchanged until the page is written.
    std::vector<const TReview *> listed;
    for (const TReview &r : reviews) {
        if (r.ReviewKind == kind)
            listed.push_back(&r);
    }

    page.line("<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">");
    page.line("<html><head>");
    page.line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    page.line("<meta name=\"Author\" content=\"Tavrel\">");
    page.line("<meta name=\"GENERATOR\" content=\"Mozilla/4.5 [en] (Win98; I) [Netscape]\">");
    page.line(kind == Kind::Quake ? "<title>Quake Review Index</title>"
                                  : "<title>Quake 2 Review Index</title>");
    page.line("<style type=\"text/css\"><!--A:link, A:visited, A:active {text-decoration: none} "
              "A:hover {text-decoration: underline}--></style>");
    page.line("</head><body text=\"#FFFFFF\" bgcolor=\"#000000\" link=\"#FF6600\" "
              "vlink=\"#FF6600\" alink=\"#FF0000\">");
    page.line("<center><table BORDER=0 CELLSPACING=0 CELLPADDING=0 COLS=2 WIDTH=\"100%\" "
              "BGCOLOR=\"#333333\" >");
    page.line("<tr><td>");
    for (size_t i = 0; i < listed.size(); ++i) {
        const TReview &r = *listed[i];
        // The break goes before an entry, not after it, so three reviews get two breaks. The score
        // column does the same, which keeps each score level with its map.
        if (i > 0)
            page.line("<br>");
        page.line("<b><font face=\"Verdana\"><font size=-1><font color=\"#FF6600\">");
        page.line("<a href=\"reviews/", r.FileName, r.SaveExt, "\">", r.MapName,
                  "</a></font><font color=\"#FFFFFF\"> by ", r.Author, "</font></font></font></b>");
    }
    page.line(kind == Kind::Quake ? "</td><td WIDTH=\"5%\"><div align=right>"
                                  : "</td><td WIDTH=\"5%\"><div align=left>");
    for (size_t i = 0; i < listed.size(); ++i) {
        const TReview &r = *listed[i];
        if (i > 0)
            page.line("<br>");
        if (kind == Kind::Quake) {
            page.line("<b><font face=\"Verdana\">", scoreColour(r.ScoreText), "<font size=-1>",
                      r.ScoreText, "/5</font></font></font></b>");
        } else {
            // "Blank" stands for no sign: grade "B" with "Blank" shows as "B", and with "+" as
            // "B+".
            const std::string_view sign = r.SignText == "Blank" ? "" : std::string_view(r.SignText);
            page.line("<b><font face=\"Verdana\"><font color=\"#FFFFFF\"><font size=-1>",
                      r.ScoreText, sign, "</font></font></font></b>");
        }
    }
    page.line("</div></td></tr></table></center>");
    page.line("<font color=\"#000000\">..</font></body></html>");
}

} // namespace

std::string reviewIndexBytes(const TReviewCollection &reviews, Kind kind)
{
    LineWriter page;
    writeIndex(page, reviews, kind);
    return page.bytes();
}

void writeReviewIndex(const ReviewStore &store, Kind kind)
{
    writeReviewIndex(store, kind, reviewIndexPath());
}

void writeReviewIndex(const ReviewStore &store, Kind kind, const std::string &path)
{
    LineWriter page(path);
    writeIndex(page, store.reviews(kind), kind);
    page.finish();
}
