/*
 * Builds the page of an inspection review as HTML laid out with tables and font tags.
 * writeInspectionPageFile finds the review, checks its path, opens the writer and hands both to
 * writeInspectionPage, which writes strictly from top to bottom: game logo, frame, map and author,
 * reviewers, introduction, then six titled memos with two picture tables between them. Several
 * elements are opened in one statement and closed in a later one, so the order of the calls is
 * part of the markup.
 */
#include "pages/inspectionpage.h"
#include "version.h"

#include "io/fileio.h"
#include "pages/pagetext.h"
#include "store/ownfiles.h"

#include <stdexcept>
#include <string_view>

namespace {

// White and Grey each open three font elements and CloseFonts closes exactly three, so each use of
// either needs one CloseFonts after it.
constexpr const char *White =
    "<font face=\"Arial,Helvetica\"><font color=\"#FFFFFF\"><font size=-1>";
constexpr const char *Grey =
    "<font face=\"Arial,Helvetica\"><font color=\"#999999\"><font size=-1>";
constexpr const char *CloseFonts = "</font></font></font>";
// Complete in itself: two fonts opened and two closed, so no CloseFonts follows it.
constexpr const char *EmptyFonts = "<font face=\"Arial,Helvetica\"><font size=-1></font></font>";

void writeGameLogo(LineWriter &page, int game)
{
    // Any other index writes nothing, and the logo cell around it stays empty.
    switch (game) {
    case 0:
        page.line("<img SRC=\"../images/quake.gif\" NOSAVE BORDER=0 height=50 width=200>");
        break;
    case 1:
        page.line("<img SRC=\"../images/quake2.gif\" NOSAVE BORDER=0 height=50 width=200>");
        break;
    case 2:
        page.line("<img SRC=\"../images/q3a.gif\" NOSAVE BORDER=0 height=50 width=250>");
        break;
    }
}

void writePicture(LineWriter &page, const std::string &large, const std::string &small)
{
    // The link is left open here; writePictureTable closes it with the "</a>" that starts its next
    // line.
    page.line("<a href=\"", large, "\" target=\"_blank\"><img SRC=\"", small,
              "\" HSPACE=2 VSPACE=2 NOSAVE BORDER=0 height=150 width=200>");
}

void writePictureTable(LineWriter &page, const std::string &large1, const std::string &small1,
                       const std::string &large2, const std::string &small2)
{
    page.line("<table BORDER=0 CELLSPACING=0 CELLPADDING=2 COLS=2 WIDTH=\"100%\" >");
    page.line("<tr><td><center>");
    writePicture(page, large1, small1);
    page.line("</a></center></td>");
    page.line("<td><center>");
    writePicture(page, large2, small2);
    page.line("</a></center></td></tr></table>");
}

void writeSection(LineWriter &page, const TReview &r, const char *title, int memo)
{
    writeSectionHeading(page, title);
    writeMemoBlock(page, storedLines(r, memo, memo));
}

} // namespace

void writeMemoBlock(LineWriter &page, MemoRange lines)
{
    // One set of three fonts is open whenever the loop takes a line, which is why this opens white
    // even for an empty range and the last statement can close without a test. The lines "a",
    // "<x>", "b" give white, a, close, grey, b, close.
    page.line(White);
    for (const auto &line : lines) {
        if (line.empty()) {
            page.line("<p>");
        } else if (line == "<x>") {
            // Closing before opening keeps the sets from nesting, so a second "<x>" in a row only
            // starts grey again. The match is exact: "<x>" with a space after it is written as
            // text.
            page.line(CloseFonts);
            page.line(Grey);
        } else if (line == "</x>") {
            page.line(CloseFonts);
            page.line(White);
        } else {
            page.line(line);
        }
    }
    page.line(CloseFonts);
}

void writeSectionHeading(LineWriter &page, const std::string &title)
{
    // The link leads to the anchor "Summary" that writeInspectionPage puts beside the logo. The
    // title goes out as it is, so a caller passes "&amp;" for an ampersand.
    page.line("<p><a href=\"#Summary\"><img SRC=\"../images/top.gif\" NOSAVE BORDER=0 height=15 "
              "width=15></a><b><font face=\"Arial,Helvetica\"><font color=\"#FF9900\"><font "
              "size=-1>",
              title, "</font></font></font></b><br>");
}

void writeInspectionPage(LineWriter &page, const TReview &r, PageFrame frame)
{
    // Tested before the first line is written, so a review of another kind throws with nothing
    // sent to the page.
    if (r.ReviewKind != Kind::Inspection)
        throw std::invalid_argument("inspection page asked for a slot that holds none");

    // The reviewer text is "white name;grey name"; without a ";" it is all grey.
    const auto semicolon = r.Reviewer.find(';');
    // The two names are views into r.Reviewer, not copies, and are good only while the review is
    // unchanged; both are used up within this call.
    const std::string_view reviewer(r.Reviewer);
    const std::string_view firstName =
        semicolon == std::string::npos ? std::string_view() : reviewer.substr(0, semicolon);
    // Only the first ";" splits: "A;B;C" gives "A" and "B;C".
    const std::string_view secondName =
        semicolon == std::string::npos ? reviewer : reviewer.substr(semicolon + 1);

    page.line("<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">");
    page.line("<html><head>");
    page.line("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">");
    // The version is joined to its neighbours as adjacent string literals, so CRITORA_VERSION has
    // to be a literal itself.
    page.line("<meta name=\"Author\" content=\"Tavrel\">"
              "<meta name=\"GENERATOR\" content=\"Critora Version:" CRITORA_VERSION "\">");
    page.line("   <title>i n s p e c t i o n - review</title>");
    page.line("<link rel=stylesheet href=\"../css/style.css\" type=\"text/css\">");
    page.line("</head>");
    page.line();
    page.line("<body text=\"#000000\" bgcolor=\"#000000\" link=\"#FFCC00\" vlink=\"#FFCC00\" "
              "alink=\"#FFCC00\" background=\"../images/bg1.gif\" nosave>");
    page.line(EmptyFonts, "&nbsp;");
    page.line("<center><table BORDER=0 WIDTH=\"80%\" ><tr><td><div align=right>"
              "<a NAME=\"Summary\"></a>");
    // For an inspection ScoreIndex picks the game: 0, 1 and 2 select the three logos.
    writeGameLogo(page, r.ScoreIndex);
    page.line("</div></td></tr></table></center>");
    page.line(EmptyFonts);
    // Opens a table of three rows by three columns: the whole top row, then the left border cell
    // and the content cell of the middle row. That content cell stays open around the entire
    // review until the second Framed block closes it.
    if (frame == PageFrame::Framed) {
        page.line("<center><table BORDER=0 CELLSPACING=0 CELLPADDING=0 WIDTH=\"80%\" NOSAVE >");
        page.line("<tr><td WIDTH=\"22\" HEIGHT=\"22\" BACKGROUND=\"../images/corner.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font size=-1>&nbsp;&nbsp;&nbsp;&nbsp;</font>"
                  "</font></td>");
        page.line("<td HEIGHT=\"22\" BACKGROUND=\"../images/verbar1.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font size=-1>&nbsp;</font></font></td>");
        page.line("<td WIDTH=\"22\" HEIGHT=\"22\" BACKGROUND=\"../images/corner.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font size=-1>&nbsp;&nbsp;&nbsp;&nbsp;</font>"
                  "</font></td></tr>");
        page.line("<tr><td WIDTH=\"22\" BACKGROUND=\"../images/horbar1.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font size=-1>&nbsp;</font></font></td>");
        page.put("<td BACKGROUND=\"../images/bg2.gif\" NOSAVE>");
    }
    // This centre element and the blue, orange and white texts in it run on until the "Reviewed
    // by" line, which ends with "</center>".
    page.line("<center><font face=\"Arial,Helvetica\"><font size=-1><font color=\"#FF9933\">");
    page.line("<a href=\"", r.DownloadLink, "\">", r.MapName, "</a> </font>");
    page.line("<font color=\"#FF9900\"><b>(", r.FileSize, "Kb)</b> - By </font>");
    page.line("<font color=\"#0080FF\"><a href=\"mailto:", r.AuthorEmail, "\">", r.Author,
              "</a></font>");
    page.line("<font color=\"#FF9900\">[ <a href=\"", r.AuthorWeb,
              "\" target=\"_blank\">Author Website</a> ]</font></font></font>");
    // For game 0 Players is used as the address of a route file, not as a text about players, and
    // an empty one leaves the link out.
    if (r.ScoreIndex == 0 && !r.Players.empty()) {
        page.line("<br><font face=\"Arial,Helvetica\"><font color=\"#0080FF\"><font size=-1>"
                  "<a href=\"");
        page.line(r.Players, "\">Omicron Bot Route File</a></font></font></font>");
    }
    page.line("<p><font face=\"Arial,Helvetica\"><font size=-1><font color=\"#FFFFFF\">"
              "Reviewed by ",
              firstName, " (white) and ", secondName,
              "</font><font color=\"#999999\"> (grey)</font></font></font></center> ", EmptyFonts);
    // A one-line introduction is the unfilled template and stays off the page.
    if (r.LastLine[7] > 0)
        writeMemoBlock(page, storedLines(r, 7, 7));
    // The number is the memo's index. Memo 7, the introduction, stands before memo 1, so the page
    // order is 7, then 1 to 6.
    writeSection(page, r, "Author Info", 1);
    writeSection(page, r, "Architecture", 2);
    page.line("<br>", EmptyFonts, "&nbsp;");
    writePictureTable(page, r.LargePic1, r.SmallPic1, r.LargePic2, r.SmallPic2);
    writeSection(page, r, "Texturing &amp; Lighting", 3);
    writeSection(page, r, "Walk Through", 4);
    writeSection(page, r, "Gameplay", 5);
    writePictureTable(page, r.LargePic3, r.SmallPic3, r.LargePic4, r.SmallPic4);
    writeSection(page, r, "Conclusion", 6);
    page.put("<br><font face=\"Arial,Helvetica\"><font size=-1>&nbsp;</font></font>");
    // Has to test the same condition as the opening block: it closes the content cell, adds the
    // right border and the bottom row, and ends the table and its centre element.
    if (frame == PageFrame::Framed) {
        page.line("</td>");
        page.line("<td WIDTH=\"22\" BACKGROUND=\"../images/horbar1.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font color=\"#FFFFFF\"><font size=-1>&nbsp;"
                  "</font></font></font></td></tr>");
        page.line("<tr><td WIDTH=\"22\" HEIGHT=\"22\" BACKGROUND=\"../images/corner.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font color=\"#FFFFFF\"><font size=-1>&nbsp;"
                  "</font></font></font></td>");
        page.line("<td HEIGHT=\"22\" BACKGROUND=\"../images/verbar1.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font color=\"#FFFFFF\"><font size=-1>&nbsp;"
                  "</font></font></font></td>");
        page.line("<td WIDTH=\"22\" HEIGHT=\"22\" BACKGROUND=\"../images/corner.gif\" NOSAVE>"
                  "<font face=\"Arial,Helvetica\"><font color=\"#FFFFFF\"><font size=-1>&nbsp;"
                  "</font></font></font></td>");
        page.line("</tr></table></center>");
    } else {
        // The text before was written with put(), which leaves its line unfinished; this ends it,
        // as line("</td>") does in the framed case.
        page.line();
    }
    page.line(EmptyFonts);
    page.line("<br>", EmptyFonts, "&nbsp;");
    page.line("</body>");
    page.line("</html>");
}

bool writeInspectionPageFile(const TReviewCollection &reviews, int last, int slot)
{
    const TReview &r = pageSlot(reviews, last, slot);
    // Comes before the writer is made, so a path that is refused never gets as far as being opened
    // for a page.
    refuseOwnFileAsPage(pagePath(r));
    // The same page is not written again (see writePageFile).
    LineWriter page(pagePath(r), LineWriter::WhenSame::Keep);
    writeInspectionPage(page, r);
    return page.finish();
}
