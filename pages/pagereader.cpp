/*
 * Turns the bytes of a written review page back into the review behind it. readReviewPage() cuts
 * the page into lines, readPageOfStyle() picks a reader by a few fixed lines at the top, and that
 * reader walks a Cursor down the page in the order the writer put it, filling a ReadPage. Where
 * the lines do not fit, Unreadable carries the line number up to readReviewPage(), which words it
 * as NotAReviewPage. The readers may pass lines unchecked, because the result is written out again
 * at the end and only a page with the very same bytes is accepted.
 */
#include "pages/pagereader.h"

#include "io/codepage.h"
#include "io/linewriter.h"
#include "pages/badges.h"
#include "pages/reviewpages.h"

#include <QString>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr std::string_view OldDoctype =
    "<!doctype html public \"-//w3c//dtd html 4.0 transitional//en\">";
constexpr std::string_view CloseFonts = "</font></font></font>";

// The page's structure stops matching at `line` (from 1).
struct Unreadable
{
    size_t line;
};

std::vector<std::string_view> splitLines(std::string_view bytes)
{
    // The lines are views into `bytes`, which must outlive them. Only CR LF ends a line; a closing
    // CR LF adds no empty line, while a last line without one is kept, so "a", CR LF, "b" gives
    // two lines.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string_view::npos;
         end = bytes.find("\r\n", start)) {
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    if (start < bytes.size())
        lines.push_back(bytes.substr(start));
    return lines;
}

// Walks the page's lines in the order the writer wrote them.
class Cursor
{
public:
    // Keeps a reference, so the list of lines must live as long as the Cursor; `at` counts from 0,
    // while Unreadable counts from 1.
    explicit Cursor(const std::vector<std::string_view> &lines, size_t at = 0)
        : m_lines(lines), m_at(at)
    {
    }

    std::string_view next()
    {
        // Running off the end names a line past the last, which readReviewPage() takes as a page
        // cut short.
        if (m_at >= m_lines.size())
            throw Unreadable{m_at + 1};
        return m_lines[m_at++];
    }
    std::string_view peek(size_t ahead = 0) const
    {
        // Past the end this is an empty line, so callers can test for optional lines without a
        // check of their own.
        return m_at + ahead < m_lines.size() ? m_lines[m_at + ahead] : std::string_view();
    }
    bool nextIs(std::string_view line) const
    {
        return m_at < m_lines.size() && m_lines[m_at] == line;
    }
    void skip(size_t n = 1)
    {
        if (m_at + n > m_lines.size())
            throw Unreadable{m_lines.size() + 1};
        m_at += n;
    }
    // Counts from 0; right after next() it is also the number, from 1, of the line just read,
    // which is how the readers name that line in Unreadable.
    size_t at() const { return m_at; }
    void moveTo(size_t at) { m_at = at; }
    // The index of the first line from here that is `line`.
    size_t find(std::string_view line) const
    {
        for (size_t i = m_at; i < m_lines.size(); ++i) {
            if (m_lines[i] == line)
                return i;
        }
        throw Unreadable{m_lines.size() + 1};
    }
    // The text of the next line between `prefix` and `suffix`.
    std::string between(std::string_view prefix, std::string_view suffix)
    {
        const size_t lineNumber = m_at + 1;
        const std::string_view line = next();
        // The size is tested first so that prefix and suffix cannot share characters and the
        // length below cannot wrap round. For "(1024kb)" between "(" and "kb)" the result is
        // "1024".
        if (line.size() < prefix.size() + suffix.size() || !line.starts_with(prefix) ||
            !line.ends_with(suffix))
            throw Unreadable{lineNumber};
        return std::string(line.substr(prefix.size(), line.size() - prefix.size() - suffix.size()));
    }
    // As between(), in two parts either side of the first `middle`.
    std::pair<std::string, std::string> split(std::string_view prefix, std::string_view middle,
                                              std::string_view suffix)
    {
        const size_t lineNumber = m_at + 1;
        const std::string inner = between(prefix, suffix);
        const size_t at = inner.find(middle);
        if (at == std::string::npos)
            throw Unreadable{lineNumber};
        return {inner.substr(0, at), inner.substr(at + middle.size())};
    }
    const std::vector<std::string_view> &lines() const { return m_lines; }

private:
    const std::vector<std::string_view> &m_lines;
    size_t m_at;
};

void setMemo(TReview &r, int array, int counter, std::vector<std::string> lines, size_t line)
{
    // A page may hold more lines than a memo can, so this is refused before storing; `line` serves
    // only the message. `array` and `counter` differ for the Quake kinds alone, whose text is in
    // array 0 with counter 1.
    if (lines.size() > static_cast<size_t>(MaxMemoLines))
        throw Unreadable{line};
    setStoredLines(r, array, counter, lines);
}

// The place in the list is what ScoreIndex holds: "4.5" is 8. For Quake 2 it is the grade's place
// in the next list, for an inspection the game's.
constexpr std::array<std::string_view, 10> Scores = {"0.5", "1.0", "1.5", "2.0", "2.5",
                                                     "3.0", "3.5", "4.0", "4.5", "5.0"};
constexpr std::array<std::string_view, 6> Grades = {"A", "B", "C", "D", "E", "F"};
// The inspection form's game list, in its order.
constexpr std::array<const char *, 3> Games = {"Quake", "Quake 2", "Quake 3 Arena"};

// The stored reviewer of the two names a page shows either side of the
// first ";": a text without ";" shows as the second name alone.
std::string reviewerOf(const std::string &first, const std::string &second)
{
    // So "" and "B" give "B", "A" and "B" give "A;B", and "" with "B;C" gives ";B;C": only a
    // leading ";" could have left the first name empty and still a ";" in the second.
    return !first.empty() || second.find(';') != std::string::npos ? first + ";" + second : second;
}

int positionOf(std::string_view text, auto list)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

void setScore(TReview &r, std::string_view score)
{
    r.ScoreText = std::string(score);
    r.ScoreIndex = positionOf(score, Scores);
}

void setGrade(TReview &r, std::string_view grade, std::string_view sign)
{
    r.ScoreText = std::string(grade);
    r.ScoreIndex = positionOf(grade, Grades);
    r.SignText = std::string(sign);
    r.SignIndex = sign == "-" ? 0 : sign == "+" ? 1 : -1;
}

// The score whose star line is `line`; nothing matches for a page without one.
std::optional<std::string_view> scoreOfStars(std::string_view line)
{
    // The writer draws each score and its first line is compared, so the markup of the stars is
    // spelled in one place and a change there needs none here.
    for (const std::string_view score : Scores) {
        LineWriter stars;
        writeStarRating(stars, std::string(score));
        if (stars.bytes().substr(0, stars.bytes().find("\r\n")) == line)
            return score;
    }
    return std::nullopt;
}

constexpr std::string_view BadgeStart = "<DIV ALIGN=right><IMG SRC=\"grade.gif\"";

// The grade and sign a badge line shows.
std::pair<std::string_view, std::string_view> gradeOfBadge(std::string_view line, size_t number)
{
    // Tries the 21 pairs of 7 grades and 3 signs in the same way as the stars; the views returned
    // point at literals, so they outlive the loop.
    for (const std::string_view grade : {"", "A", "B", "C", "D", "E", "F"}) {
        for (const std::string_view sign : {"", "-", "+"}) {
            LineWriter badge;
            writeGradeBadge(badge, std::string(grade), std::string(sign));
            if (badge.bytes().substr(0, badge.bytes().find("\r\n")) == line)
                return {grade, sign};
        }
    }
    throw Unreadable{number};
}

std::string orNoCaption(std::string caption)
{
    // These words are what a page shows for an empty caption, so they must not be stored as one.
    return caption == "Click for larger image." ? std::string() : caption;
}

// A Quake or Quake 2 review page in the HTML or the CSS style.
ReadPage readQuakePage(const std::vector<std::string_view> &lines, PageStyle style)
{
    const bool html = style == PageStyle::Html;
    ReadPage read;
    read.style = style;
    TReview &r = read.review;
    Cursor c(lines, html ? 4 : 5);
    const std::string_view title = c.next();
    read.yourReview = title == "<title>Your Reviews</title>";
    // "Your Reviews" takes the place of the kind in the title, so the kind stays open here and is
    // settled by the grade badge further down.
    Kind kind = title == "<title>Quake Reviews</title>"     ? Kind::Quake
                : title == "<title>Quake 2 Reviews</title>" ? Kind::Quake2
                                                            : Kind::None;
    if (kind == Kind::None && !read.yourReview)
        throw Unreadable{c.at()};

    // These places are fixed for each style, since nothing above the review text varies in its
    // number of lines.
    c.moveTo(html ? 13 : 15);
    r.MapName = std::string(c.next());
    c.skip(html ? 1 : 2);
    r.FileSize = c.between("(", "kb)");
    c.skip(html ? 1 : 2);
    r.Author = c.between("by ", "");
    c.moveTo(html ? 22 : 26);
    r.Players = std::string(c.next());
    const size_t textStart = html ? 26 : 30;
    c.moveTo(textStart);

    // What follows the review text is fixed up to the table of pictures and
    // links, so the text is whatever stands before that, however its lines
    // look.
    const size_t table =
        c.find(html ? "<table BORDER=0 CELLSPACING=0 CELLPADDING=2 COLS=2 WIDTH=\"100%\" "
                      "BGCOLOR=\"#666666\" >"
                    : "<table BORDER=0 CELLSPACING=0 CELLPADDING=2 COLS=2 WIDTH=\"100%\" "
                      "BGCOLOR=\"#333333\" >");
    size_t tail = table;
    // A badge takes two lines before the table, itself and an empty one, on top of the four fixed
    // lines that follow the text; hence at least 6 lines.
    const bool badge = table >= textStart + 6 && lines[table - 1].empty() &&
                       lines[table - 2].starts_with(BadgeStart);
    if (badge)
        tail -= 2;
    if (kind == Kind::None)
        kind = badge ? Kind::Quake2 : Kind::Quake;
    r.ReviewKind = kind;
    // Without this the subtraction below could fall short of the text's start; exactly four lines
    // left means an empty text.
    if (tail < textStart + 4)
        throw Unreadable{table + 1};
    std::vector<std::string> text;
    for (size_t i = textStart; i < tail - 4; ++i)
        text.emplace_back(lines[i] == "<p>" ? std::string_view() : lines[i]);
    setMemo(r, 0, 1, std::move(text), tail - 4);
    constexpr std::string_view Verdana =
        "<font face=\"Verdana\"><font color=\"#FFFFFF\"><font size=-1>";
    c.moveTo(tail - 2);
    read.reviewer = html ? c.between(Verdana, CloseFonts) : std::string(c.next());
    if (kind == Kind::Quake2) {
        if (badge) {
            const auto [grade, sign] = gradeOfBadge(lines[table - 2], table - 1);
            setGrade(r, grade, sign);
        } else {
            setGrade(r, "", "");
        }
    }

    c.moveTo(table + 2);
    const auto thumbnail = [&](std::string_view end, std::string &large, std::string &small) {
        std::tie(large, small) =
            c.split("<a href=\"", "\" target=\"_parent\"><img SRC=\"",
                    std::string("\" NOSAVE BORDER=0 height=150 width=200></a></center></td>") +
                        std::string(end));
    };
    const std::string closeBreak = std::string(CloseFonts) + "<br>";
    // In the HTML style the pictures may be missing. The line after the first caption holds
    // nothing but the closing fonts and a break, so a look one line ahead tells, before anything
    // is taken for a caption.
    const bool pictures = !html || c.peek(1) == closeBreak;
    if (pictures) {
        r.Caption1 = orNoCaption(std::string(c.next()));
        c.skip(2);
        thumbnail("", r.LargePic1, r.SmallPic1);
        c.skip(2);
        const std::string_view noSecond =
            html ? "No second image.</font></font></font><br></center></td></tr>"
                 : "No second image.</b><br></center></td></tr>";
        if (c.nextIs(noSecond)) {
            c.skip();
        } else {
            r.Caption2 = orNoCaption(c.between("", html ? closeBreak : "</b><br>"));
            thumbnail("</tr>", r.LargePic2, r.SmallPic2);
        }
        c.skip(2);
    }
    r.DownloadLink =
        html ? c.between("<b><a href=\"", "\">Download it!</a></font></font></font></b>")
             : c.between("<a href=\"", "\">Download it!</a>");
    c.skip();
    // The Quake page has the author's mail address here, the Quake 2 page after the links, so each
    // kind is read at its own place.
    if (kind == Kind::Quake) {
        c.skip();
        r.AuthorEmail = c.between("<a href=\"mailto:", "\">Email the Author</a>");
        c.skip(html ? 2 : 1);
    }
    // The website's link may be left out of the page, and then the cell closes at once.
    if (!c.nextIs("</center></td>")) {
        c.skip();
        r.AuthorWeb =
            c.between("<a href=\"", "\" target=\"_parent\">Visit the Authors Website</a>");
        if (html)
            c.skip();
    }
    c.skip(3);
    if (kind == Kind::Quake2) {
        c.skip();
        r.AuthorEmail = c.between("<a href=\"mailto:",
                                  html ? "\">Email the Author</a></font></font></font></b></center>"
                                       : "\">Email the Author</a></center>");
    } else {
        const std::string_view stars = c.next();
        // An empty line is a review without a score. Stars that no known score draws are stored as
        // "?" and left to the comparison in readReviewPage() to accept or refuse.
        setScore(r, stars.empty() ? std::string_view() : scoreOfStars(stars).value_or("?"));
    }
    return read;
}

// One memo block of the inspection page, from its opening line to its
// closing one; the switches to grey and back are the markers "<x>", "</x>".
std::vector<std::string> inspectionMemo(Cursor &c)
{
    constexpr std::string_view White =
        "<font face=\"Arial,Helvetica\"><font color=\"#FFFFFF\"><font size=-1>";
    constexpr std::string_view Grey =
        "<font face=\"Arial,Helvetica\"><font color=\"#999999\"><font size=-1>";
    if (!c.nextIs(White))
        throw Unreadable{c.at() + 1};
    c.skip();
    std::vector<std::string> lines;
    for (;;) {
        const std::string_view line = c.next();
        if (line == CloseFonts) {
            // Closing fonts followed by an opening line are a change of colour and not an end:
            // "a", closing, grey, "b", closing, white, "c" is read as "a", "<x>", "b", "</x>",
            // "c".
            if (c.nextIs(Grey) || c.nextIs(White)) {
                lines.emplace_back(c.next() == Grey ? "<x>" : "</x>");
                continue;
            }
            // The block ends where the page goes on; a line of the memo
            // may be the closing fonts too.
            if (c.peek().starts_with("<p><a href=\"#Summary\">") ||
                c.nextIs("<br><font face=\"Arial,Helvetica\"><font size=-1></font></font>&nbsp;") ||
                c.nextIs("<table BORDER=0 CELLSPACING=0 CELLPADDING=2 COLS=2 WIDTH=\"100%\" >") ||
                c.nextIs(
                    "<br><font face=\"Arial,Helvetica\"><font size=-1>&nbsp;</font></font></td>"))
                return lines;
        }
        lines.emplace_back(line == "<p>" ? std::string_view() : line);
        if (lines.size() > static_cast<size_t>(MaxMemoLines))
            throw Unreadable{c.at()};
    }
}

ReadPage readInspectionPage(const std::vector<std::string_view> &lines)
{
    ReadPage read;
    TReview &r = read.review;
    r.ReviewKind = Kind::Inspection;
    Cursor c(lines, 11);
    // An inspection has no score: ScoreIndex and ScoreText hold the game, told by the file name of
    // its logo, with -1 for none.
    r.ScoreIndex = -1;
    if (c.peek().starts_with("<img SRC=\"../images/")) {
        const std::string_view logo = c.next();
        r.ScoreIndex = logo.starts_with("<img SRC=\"../images/quake.gif\"")    ? 0
                       : logo.starts_with("<img SRC=\"../images/quake2.gif\"") ? 1
                       : logo.starts_with("<img SRC=\"../images/q3a.gif\"")    ? 2
                                                                               : -1;
    }
    if (r.ScoreIndex >= 0)
        r.ScoreText = Games[size_t(r.ScoreIndex)];
    c.skip(8);
    std::tie(r.DownloadLink, r.MapName) = c.split("<a href=\"", "\">", "</a> </font>");
    r.FileSize = c.between("<font color=\"#FF9900\"><b>(", "Kb)</b> - By </font>");
    std::tie(r.AuthorEmail, r.Author) =
        c.split("<font color=\"#0080FF\"><a href=\"mailto:", "\">", "</a></font>");
    r.AuthorWeb = c.between("<font color=\"#FF9900\">[ <a href=\"",
                            "\" target=\"_blank\">Author Website</a> ]</font></font></font>");
    if (c.nextIs("<br><font face=\"Arial,Helvetica\"><font color=\"#0080FF\"><font size=-1><a "
                 "href=\"")) {
        c.skip();
        // For an inspection this field holds the address of the bot route file.
        r.Players = c.between("", "\">Omicron Bot Route File</a></font></font></font>");
    }
    const auto [first, second] = c.split(
        "<p><font face=\"Arial,Helvetica\"><font size=-1><font color=\"#FFFFFF\">Reviewed by ",
        " (white) and ",
        "</font><font color=\"#999999\"> (grey)</font></font></font></center> <font "
        "face=\"Arial,Helvetica\"><font size=-1></font></font>");
    r.Reviewer = reviewerOf(first, second);
    // The memo before the summary may be left out of the page, and then the link to the summary
    // comes at once. It is emptied first, so that the memo is set either way.
    setMemo(r, 7, 7, {}, c.at());
    if (!c.peek().starts_with("<p><a href=\"#Summary\">"))
        setMemo(r, 7, 7, inspectionMemo(c), c.at());
    // Passes the line before the section's memo, then reads the memo. The calls below must follow
    // the page's order, with the two rows of pictures after memos 2 and 5.
    const auto section = [&](int memo) {
        c.skip();
        setMemo(r, memo, memo, inspectionMemo(c), c.at());
    };
    const auto pictures = [&](std::string &large1, std::string &small1, std::string &large2,
                              std::string &small2) {
        constexpr std::string_view Middle = "\" target=\"_blank\"><img SRC=\"";
        constexpr std::string_view End =
            "\" HSPACE=2 VSPACE=2 NOSAVE BORDER=0 height=150 width=200>";
        c.skip(2);
        std::tie(large1, small1) = c.split("<a href=\"", Middle, End);
        c.skip(2);
        std::tie(large2, small2) = c.split("<a href=\"", Middle, End);
        c.skip();
    };
    section(1);
    section(2);
    c.skip();
    pictures(r.LargePic1, r.SmallPic1, r.LargePic2, r.SmallPic2);
    section(3);
    section(4);
    section(5);
    pictures(r.LargePic3, r.SmallPic3, r.LargePic4, r.SmallPic4);
    section(6);
    return read;
}

// The modern page turns the stored 8-bit text into UTF-8 and writes
// references for what spells markup; this is the way back.
std::string storedText(std::string_view web)
{
    return toAnsi(QString::fromUtf8(web.data(), static_cast<qsizetype>(web.size())));
}

std::string storedAttribute(std::string_view web)
{
    // What webAttribute writes for a blank and the characters that spell markup.
    static constexpr std::pair<std::string_view, char> Written[] = {
        {"%20", ' '}, {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    out.reserve(web.size());
    // One pass from left to right, so a sign just decoded is not decoded again: "&amp;lt;" becomes
    // "&lt;" and not "<".
    for (size_t i = 0; i < web.size(); ++i) {
        const std::string_view rest = web.substr(i);
        const auto written = std::find_if(std::begin(Written), std::end(Written),
                                          [&](const auto &w) { return rest.starts_with(w.first); });
        if (written == std::end(Written)) {
            out += web[i];
            continue;
        }
        out += written->second;
        i += written->first.size() - 1;
    }
    return storedText(out);
}

std::vector<std::string> modernMemo(Cursor &c, bool markers)
{
    // `markers` is off for the Quake kinds, where a line reading "</span>" is just text. On return
    // the cursor stands behind the closing "</div>".
    if (!c.nextIs("<div class=\"text\">"))
        throw Unreadable{c.at() + 1};
    c.skip();
    std::vector<std::string> lines;
    for (;;) {
        const std::string_view line = c.next();
        if (line == "</div>")
            return lines;
        if (markers && line == "<span class=\"second\">")
            lines.emplace_back("<x>");
        else if (markers && line == "</span>")
            lines.emplace_back("</x>");
        else
            lines.push_back(line == "<br><br>" ? std::string() : storedText(line));
        if (lines.size() > static_cast<size_t>(MaxMemoLines))
            throw Unreadable{c.at()};
    }
}

// The pictures of a modern page: each a figure linking its large picture.
void modernPictures(Cursor &c, TReview &r, int first, bool pair)
{
    std::string *small[] = {&r.SmallPic1, &r.SmallPic2, &r.SmallPic3, &r.SmallPic4};
    std::string *large[] = {&r.LargePic1, &r.LargePic2, &r.LargePic3, &r.LargePic4};
    std::string *captions[] = {&r.Caption1, &r.Caption2, &r.Caption3, &r.Caption4};
    if (!c.nextIs("<div class=\"pictures\">"))
        return;
    c.skip();
    int n = first;
    while (c.peek().starts_with("<figure>") && n < first + 2) {
        const size_t number = c.at() + 1;
        const auto [link, rest] =
            c.split("<figure><a href=\"", "\"><img src=\"", "\" width=\"200\" height=\"150\"></a>");
        const size_t alt = rest.find("\" alt=\"");
        if (alt == std::string::npos)
            throw Unreadable{number};
        // One figure of a pair is the second picture when it says so.
        const std::string altText = rest.substr(alt + 7);
        // In an inspection's second row `first` is 2: a lone figure without a caption whose alt
        // text ends in ", picture 4" moves n from 2 to 3 and fills LargePic4, leaving LargePic3
        // unset. Without this it would come back as the third picture.
        if (pair && n == first && c.nextIs("</figure>") && c.peek(1) == "</div>" &&
            altText.ends_with(", picture " + std::to_string(first + 2)))
            ++n;
        *large[n] = storedAttribute(link);
        *small[n] = storedAttribute(rest.substr(0, alt));
        if (c.peek().starts_with("<figcaption>"))
            *captions[n] = storedText(c.between("<figcaption>", "</figcaption>"));
        c.skip();
        ++n;
    }
    c.skip();
}

void modernLinks(Cursor &c, TReview &r)
{
    if (!c.nextIs("<ul class=\"links\">"))
        throw Unreadable{c.at() + 1};
    c.skip();
    // Each link is optional but their order is fixed, so a look at the next line settles each in
    // turn. A line that fits none of them is left unread, for the comparison at the end to judge.
    if (c.peek().starts_with("<li><a href=\"") &&
        c.peek().find("\">Download ") != std::string::npos)
        r.DownloadLink =
            storedAttribute(c.split("<li><a href=\"", "\">Download ", "</a></li>").first);
    if (c.peek().starts_with("<li><a href=\"mailto:"))
        r.AuthorEmail =
            storedAttribute(c.between("<li><a href=\"mailto:", "\">Email the author</a></li>"));
    for (const std::string_view words :
         {"\">Author website</a></li>", "\">Visit the author\u2019s website</a></li>"}) {
        // Tested by the end of the line as well, so that the route file's link, which starts
        // alike, is not taken for a website.
        if (c.peek().starts_with("<li><a href=\"") && c.peek().ends_with(words))
            r.AuthorWeb = storedAttribute(c.between("<li><a href=\"", words));
    }
    if (c.peek().ends_with("\">Omicron Bot Route File</a></li>"))
        r.Players =
            storedAttribute(c.between("<li><a href=\"", "\">Omicron Bot Route File</a></li>"));
}

ReadPage readModernPage(const std::vector<std::string_view> &lines)
{
    ReadPage read;
    read.style = PageStyle::Modern;
    TReview &r = read.review;
    Cursor c(lines, 1);
    read.lang = storedText(c.between("<html lang=\"", "\">"));
    c.moveTo(10);
    const std::string kindName = c.between("<body class=\"kind-", "\">");
    r.ReviewKind = Kind::None;
    for (const auto &info : reviewKinds()) {
        if (kindName == info.name)
            r.ReviewKind = info.kind;
    }
    if (r.ReviewKind == Kind::None)
        throw Unreadable{c.at()};
    read.yourReview = c.peek().find(">Your Reviews</a>") != std::string::npos;
    c.moveTo(15);
    if (r.ReviewKind == Kind::Inspection) {
        r.ScoreIndex = -1;
        if (c.peek().starts_with("<p class=\"game\">")) {
            const std::string_view logo = c.next();
            for (size_t game = 0; game < Games.size(); ++game) {
                if (logo.find(std::string("alt=\"") + Games[game] + "\"") != std::string::npos) {
                    r.ScoreIndex = int(game);
                    r.ScoreText = Games[game];
                }
            }
        }
        r.MapName = storedText(c.between("<h1>", "</h1>"));
        // Size before author here, author before size on the Quake pages. The texts are converted
        // after the split, so the split works on the page's own bytes.
        std::tie(r.FileSize, r.Author) =
            c.split("<p class=\"facts\"><span class=\"size\">(",
                    " Kb)</span> <span class=\"author\">by ", "</span></p>");
        r.FileSize = storedText(r.FileSize);
        r.Author = storedText(r.Author);
        const auto [first, second] =
            c.split("<p class=\"reviewers\">Reviewed by ", " and <span class=\"second\">",
                    " (words set like these)</span></p>");
        r.Reviewer = reviewerOf(storedText(first), storedText(second));
        setMemo(r, 7, 7, {}, c.at());
        if (c.nextIs("<div class=\"text\">"))
            setMemo(r, 7, 7, modernMemo(c, true), c.at());
        const auto section = [&](int memo) {
            c.skip(2);
            setMemo(r, memo, memo, modernMemo(c, true), c.at());
            c.skip();
        };
        section(1);
        section(2);
        modernPictures(c, r, 0, true);
        section(3);
        section(4);
        section(5);
        modernPictures(c, r, 2, true);
        section(6);
        modernLinks(c, r);
        return read;
    }
    r.MapName = storedText(c.between("<h1>", "</h1>"));
    std::tie(r.Author, r.FileSize) = c.split("<p class=\"facts\"><span class=\"author\">by ",
                                             "</span> <span class=\"size\">(", " kb)</span></p>");
    r.Author = storedText(r.Author);
    r.FileSize = storedText(r.FileSize);
    r.Players = storedText(c.between("<p class=\"players\">", "</p>"));
    setMemo(r, 0, 1, modernMemo(c, false), c.at());
    read.reviewer = storedText(c.between("<p class=\"reviewer\">", "</p>"));
    if (r.ReviewKind == Kind::Quake2)
        setGrade(r, "", "");
    else
        setScore(r, "");
    if (c.peek().starts_with("<p class=\"rating\">")) {
        const std::string words = c.between("<p class=\"rating\">", "</span></p>");
        const size_t at = words.rfind("Rating: ");
        const std::string rating = at == std::string::npos ? std::string() : words.substr(at + 8);
        if (r.ReviewKind == Kind::Quake && rating.ends_with(" out of 5")) {
            // The ending has nine characters, so "4.5 out of 5" leaves "4.5".
            setScore(r, rating.substr(0, rating.size() - 9));
        } else if (r.ReviewKind == Kind::Quake2 && rating.starts_with("grade ")) {
            const std::string grade = rating.substr(6);
            // "B+" gives the letter "B" and the sign "+"; a sign without a letter, "-", gives an
            // empty letter and keeps the sign.
            const std::string letter =
                grade.substr(0, grade.empty() || grade[0] == '-' || grade[0] == '+' ? 0 : 1);
            setGrade(r, letter, grade.substr(letter.size()));
        }
    }
    modernPictures(c, r, 0, false);
    modernLinks(c, r);
    return read;
}

// The line (from 1) where `a` and `b` first part.
size_t firstDifferentLine(std::string_view a, std::string_view b)
{
    // Counts the line ends the two have in common, so a difference in the first line gives 1;
    // where one is the start of the other, the result is the line where the shorter one stops.
    size_t line = 1;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i) {
        if (a[i] == '\n')
            ++line;
    }
    return line;
}

ReadPage readPageOfStyle(const std::vector<std::string_view> &lines)
{
    // Past the end a line reads as empty, so a page of a few lines falls through to the refusals
    // below instead of reading out of bounds.
    const auto line = [&](size_t i) { return i < lines.size() ? lines[i] : std::string_view(); };
    if (line(0) == "<!DOCTYPE html>" &&
        line(5).starts_with("<meta name=\"generator\" content=\"Critora ")) {
        // The site's index and search pages have the same head but no article at this place, which
        // is how they are told apart.
        if (line(14) != "<article>")
            throw NotAReviewPage("a page of the modern site around the reviews");
        return readModernPage(lines);
    }
    if (line(0) != OldDoctype)
        throw NotAReviewPage("a page of another program");
    // Author and generator on one line mark the HTML style and the inspections, on two lines the
    // CSS style; the test stops before the version, which may differ.
    if (line(3).starts_with("<meta name=\"Author\" content=\"Tavrel\"><meta name=\"GENERATOR\" "
                            "content=\"Critora Version:")) {
        if (line(4) == "   <title>i n s p e c t i o n - review</title>")
            return readInspectionPage(lines);
        return readQuakePage(lines, PageStyle::Html);
    }
    if (line(3) == "<meta name=\"Author\" content=\"Tavrel Brunvask\">" &&
        line(4).starts_with("<meta name=\"GENERATOR\" content=\"Critora Version:"))
        return readQuakePage(lines, PageStyle::Css);
    if (line(4).ends_with("Review Index</title>") || line(5).ends_with("Review Index</title>"))
        throw NotAReviewPage("a review index page");
    throw NotAReviewPage("a page of another program");
}

} // namespace

ReadPage readReviewPage(std::string_view page)
{
    // A page fetched back in a transfer's text mode has lost its CRs.
    std::string restored;
    // Only a page without a single CR LF is mended; one with mixed line ends is left as it is.
    // `restored` then holds the bytes that all the views below point into, so it has to live to
    // the end of the function.
    if (page.find("\r\n") == std::string_view::npos && page.find('\n') != std::string_view::npos) {
        restored.reserve(page.size() + page.size() / 16);
        for (const char c : page) {
            if (c == '\n')
                restored += '\r';
            restored += c;
        }
        page = restored;
    }
    const std::string_view bytes = page;
    const std::vector<std::string_view> lines = splitLines(bytes);
    ReadPage read;
    try {
        read = readPageOfStyle(lines);
    } catch (const Unreadable &u) {
        if (u.line > lines.size() || (u.line == lines.size() && !bytes.ends_with("\r\n")))
            throw NotAReviewPage("cut short at line " + std::to_string(lines.size()));
        throw NotAReviewPage("edited by hand past reading at line " + std::to_string(u.line));
    }
    // The real test: what the readers passed over or took wrongly shows here as a difference, so
    // nothing is accepted that could not be written back byte for byte. A change in a writer must
    // be followed in its reader, or the new pages may be refused.
    const std::string again =
        pageBytesOf(read.review, read.style, read.reviewer, read.yourReview, read.lang);
    if (again == bytes)
        return read;
    // Reading can succeed on a page that has lost only its end, as the readers stop at the last
    // thing they need.
    if (again.starts_with(bytes))
        throw NotAReviewPage("cut short at line " + std::to_string(lines.size()));
    throw NotAReviewPage("edited by hand past reading at line " +
                         std::to_string(firstDifferentLine(again, bytes)));
}
