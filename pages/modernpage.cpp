/*
 * Writes a review of any of the three kinds as an HTML5 page with a stylesheet, landmarks and
 * captions in place of font tags and layout tables. writeModernPage writes the head, then one of
 * two bodies by the review's kind, then the foot; the head opens the article that the foot closes.
 * The bodies share the helpers for memos, pictures and links. Stored texts pass through one of
 * three functions by where they land: webMarkup for visible text, webAttribute for addresses, and
 * text, after readerText, for titles and picture descriptions.
 */
#include "pages/modernpage.h"

#include "pages/webtext.h"
#include "store/reviewkind.h"
#include "version.h"

#include <array>
#include <string_view>

namespace {

// The place of a score gives its half stars, so the steps of 0.5 must stay in order and without
// gaps. stars() and ratingInWords() both search this table and therefore accept the same scores.
constexpr std::array<std::string_view, 10> Scores = {"0.5", "1.0", "1.5", "2.0", "2.5",
                                                     "3.0", "3.5", "4.0", "4.5", "5.0"};

std::string text(const QString &s)
{
    return escapedHtml(s);
}

// The star pictures of a score, as the other styles draw it; decoration
// beside the score in words.
std::string stars(std::string_view score)
{
    const auto found = std::find(Scores.begin(), Scores.end(), score);
    if (found == Scores.end())
        return {};
    // "3.5" is at index 6, so 7 halves.
    const int halves = static_cast<int>(found - Scores.begin()) + 1;
    const auto img = [](const char *file, int width) {
        return std::string("<img src=\"") + file + "\" alt=\"\" width=\"" + std::to_string(width) +
               "\" height=\"45\">";
    };
    if (halves == 1)
        return img("halfstarsolo.gif", 28);
    if (halves == 2)
        return img("fullstarsolo.gif", 39);
    // Rounds up, because a half star takes a picture of its own: 7 halves need 4 pictures, which
    // are left, two centres and the half star. 10 halves need 5, and 3 halves need 2 with no
    // centre.
    const int images = (halves + 1) / 2;
    std::string out = img("fullstarleft.gif", 35);
    for (int i = 1; i < images - 1; ++i)
        out += img("fullstarcenter.gif", 30);
    out += halves % 2 ? img("halfstarright.gif", 24) : img("fullstarright.gif", 35);
    return out;
}

// Matches one capital letter exactly; "a" or "AB" gives an empty string, which callers take as no
// letter.
std::string gradeLetter(const TReview &r)
{
    for (const char *letter : {"A", "B", "C", "D", "E", "F"}) {
        if (r.ScoreText == letter)
            return letter;
    }
    return {};
}

std::string gradeSign(const TReview &r)
{
    return r.SignText == "-" || r.SignText == "+" ? r.SignText : std::string();
}

std::string lower(std::string s)
{
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the cast to unsigned char.
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void writeRating(LineWriter &page, const TReview &r)
{
    // Asked first because it decides whether there is a rating at all: an inspection, an unlisted
    // score or a Quake 2 review with neither letter nor sign gets no paragraph.
    const std::string words = ratingInWords(r);
    if (words.empty())
        return;
    std::string pictures;
    // A Quake score that reaches this point is in Scores, so stars() finds it. The other branch is
    // Quake 2 alone, since inspections have no words and have returned already.
    if (r.ReviewKind == Kind::Quake) {
        pictures = stars(r.ScoreText);
    } else {
        pictures = "<img src=\"grade.gif\" alt=\"\" width=\"150\" height=\"50\">";
        if (const std::string letter = gradeLetter(r); !letter.empty())
            pictures +=
                "<img src=\"" + lower(letter) + ".gif\" alt=\"\" width=\"50\" height=\"50\">";
        if (const std::string sign = gradeSign(r); !sign.empty())
            pictures += "<img src=\"" + sign + ".gif\" alt=\"\" width=\"50\" height=\"50\">";
    }
    // The pictures are hidden from screen readers and have empty alt texts, so the rating is read
    // out once, from the words.
    page.line("<p class=\"rating\"><span class=\"rating-pictures\" aria-hidden=\"true\">", pictures,
              "</span> <span class=\"rating-words\">Rating: ", words, "</span></p>");
}

// A memo's lines as the reader reads them. An empty line parts paragraphs
// with two line breaks rather than a paragraph element: the reviewer's tags
// may span an empty line ("<b>", "", "</b>"), which paragraphs could not
// hold. Lines of exactly "<x>" and "</x>" mark the second reviewer's words.
void writeMemo(LineWriter &page, const MemoLines &lines, int last, bool markers)
{
    // True exactly while a span for the second reviewer is open.
    bool second = false;
    page.line("<div class=\"text\">");
    // `last` is an index and is included: 2 writes three lines, -1 none. The size test stops the
    // loop when the memo holds fewer lines than that.
    for (int i = 0; i <= last && static_cast<size_t>(i) < lines.size(); ++i) {
        const std::string_view line = lines[static_cast<size_t>(i)];
        if (markers && (line == "<x>" || line == "</x>")) {
            // The open span is closed before the marker is acted on, so two "<x>" in a row do not
            // nest and a "</x>" without an "<x>" writes nothing. With `markers` false both are
            // passed on like other lines.
            if (second)
                page.line("</span>");
            second = line == "<x>";
            if (second)
                page.line("<span class=\"second\">");
            continue;
        }
        page.line(line.empty() ? std::string("<br><br>") : webMarkup(line));
    }
    // A memo may end without "</x>"; the span must still close inside its div.
    if (second)
        page.line("</span>");
    page.line("</div>");
}

// Gives the caption as plain text, or else the map's name with the number: for a map "Base" and n
// = 2, "Base, picture 2", and "Map, picture 2" without a name. `n` counts from 1.
std::string pictureAlt(const std::string &caption, const TReview &r, int n)
{
    const QString said = readerText(caption);
    if (!said.isEmpty())
        return text(said);
    const QString map = readerText(r.MapName);
    return text((map.isEmpty() ? QStringLiteral("Map") : map) +
                QStringLiteral(", picture %1").arg(n));
}

// A picture shown small, linking to its large one. The link's name is the
// picture's, so a screen reader says what it leads to.
void writePicture(LineWriter &page, const TReview &r, const std::string &small,
                  const std::string &large, const std::string &caption, int n)
{
    const std::string alt = pictureAlt(caption, r, n);
    page.line("<figure><a href=\"", webAttribute(large), "\"><img src=\"", webAttribute(small),
              "\" alt=\"", alt, "\" width=\"200\" height=\"150\"></a>");
    // Tests what a reader would see of the caption, not the stored string, so the figcaption
    // appears in just the cases where pictureAlt uses the caption. Here it keeps its markup, while
    // the alt text is plain.
    if (!readerText(caption).isEmpty())
        page.line("<figcaption>", webMarkup(caption), "</figcaption>");
    page.line("</figure>");
}

const char *siteName(const TReview &r, bool yourReview)
{
    // An inspection keeps its own site name even when it is the user's review.
    if (yourReview && r.ReviewKind != Kind::Inspection)
        return "Your Reviews";
    switch (r.ReviewKind) {
    case Kind::Quake:
        return "Quake Reviews";
    case Kind::Quake2:
        return "Quake 2 Reviews";
    default:
        return "Inspection Reviews";
    }
}

// Leaves body, main and article open for writeFoot. The id "top" on main is where the "Back to
// top" links of writeSection lead, and the kind's name in the body class lets the stylesheet tell
// the kinds apart.
void writeHead(LineWriter &page, const TReview &r, const ModernPageOptions &o)
{
    const QString map = readerText(r.MapName);
    page.line("<!DOCTYPE html>");
    page.line("<html lang=\"", text(QString::fromStdString(o.lang)), "\">");
    page.line("<head>");
    page.line("<meta charset=\"utf-8\">");
    page.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    page.line("<meta name=\"generator\" content=\"Critora " CRITORA_VERSION "\">");
    page.line("<title>", text(map.isEmpty() ? QStringLiteral("Untitled map") : map), " \u2013 ",
              siteName(r, o.yourReview), "</title>");
    page.line("<link rel=\"stylesheet\" href=\"critora.css\">");
    page.line("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"feed.xml\" "
              "title=\"New reviews\">");
    page.line("</head>");
    page.line("<body class=\"kind-", kindInfo(r.ReviewKind).name, "\">");
    page.line("<header class=\"site\"><p><a href=\"index.html\">", siteName(r, o.yourReview),
              "</a></p>");
    page.line("<nav aria-label=\"Site\"><a href=\"index.html\">All reviews</a> "
              "<a href=\"search.html\">Search</a></nav></header>");
    page.line("<main id=\"top\">");
    page.line("<article>");
}

void writeFoot(LineWriter &page)
{
    // Closes in the reverse order what writeHead left open, so nothing may stay open between the
    // two.
    page.line("</article>");
    page.line("</main>");
    page.line("<footer class=\"site\"><p>Written with Critora. <a href=\"feed.xml\">Feed of new "
              "reviews</a></p></footer>");
    page.line("</body>");
    page.line("</html>");
}

void writeLinks(LineWriter &page, const TReview &r)
{
    const QString map = readerText(r.MapName);
    page.line("<ul class=\"links\">");
    // Each entry depends on its own field, so a missing address drops one link and leaves the
    // others.
    if (!r.DownloadLink.empty())
        page.line("<li><a href=\"", webAttribute(r.DownloadLink), "\">Download ",
                  text(map.isEmpty() ? QStringLiteral("the map") : map), "</a></li>");
    if (!r.AuthorEmail.empty())
        page.line("<li><a href=\"mailto:", webAttribute(r.AuthorEmail),
                  "\">Email the author</a></li>");
    // Each kind's words for the web site link, as its other pages have them.
    if (!r.AuthorWeb.empty())
        page.line("<li><a href=\"", webAttribute(r.AuthorWeb), "\">",
                  r.ReviewKind == Kind::Inspection ? "Author website"
                                                   : "Visit the author\u2019s website",
                  "</a></li>");
    // Only for an inspection of game 0 is Players an address; writeReviewBody shows the same field
    // as text.
    if (r.ReviewKind == Kind::Inspection && r.ScoreIndex == 0 && !r.Players.empty())
        page.line("<li><a href=\"", webAttribute(r.Players), "\">Omicron Bot Route File</a></li>");
    page.line("</ul>");
}

void writeReviewBody(LineWriter &page, const TReview &r, const ModernPageOptions &o)
{
    page.line("<h1>", webMarkup(r.MapName), "</h1>");
    page.line("<p class=\"facts\"><span class=\"author\">by ", webMarkup(r.Author),
              "</span> <span class=\"size\">(", webMarkup(r.FileSize), " kb)</span></p>");
    page.line("<p class=\"players\">", webMarkup(r.Players), "</p>");
    writeMemo(page, r.Lines[0], r.LastLine[1], false);
    page.line("<p class=\"reviewer\">", webMarkup(o.reviewer), "</p>");
    writeRating(page, r);
    // The second picture is looked at only when the first has a large file, unlike
    // writePicturePair, which tests each picture by itself.
    if (!r.LargePic1.empty()) {
        page.line("<div class=\"pictures\">");
        writePicture(page, r, r.SmallPic1, r.LargePic1, r.Caption1, 1);
        if (!r.LargePic2.empty())
            writePicture(page, r, r.SmallPic2, r.LargePic2, r.Caption2, 2);
        page.line("</div>");
    }
    writeLinks(page, r);
}

void writePicturePair(LineWriter &page, const TReview &r, int first)
{
    // Pointers let the numbered fields be picked by index without copying the strings. `first`
    // counts from 0 and the loop reads first + 1, so with four entries it may be at most 2; the
    // callers pass 0 and 2.
    const std::string *small[] = {&r.SmallPic1, &r.SmallPic2, &r.SmallPic3, &r.SmallPic4};
    const std::string *large[] = {&r.LargePic1, &r.LargePic2, &r.LargePic3, &r.LargePic4};
    const std::string *captions[] = {&r.Caption1, &r.Caption2, &r.Caption3, &r.Caption4};
    // The other styles draw both of a pair even without a path: a broken
    // picture. Here only pictures there are.
    if (large[first]->empty() && large[first + 1]->empty())
        return;
    page.line("<div class=\"pictures\">");
    for (int n = first; n <= first + 1; ++n) {
        // The index counts from 0 but the picture number in the alt text from 1, so the second
        // pair is described as pictures 3 and 4.
        if (!large[n]->empty())
            writePicture(page, r, *small[n], *large[n], *captions[n], n + 1);
    }
    page.line("</div>");
}

void writeSection(LineWriter &page, const TReview &r, const char *id, const char *title, int memo)
{
    // The id is used twice, on the heading and as the reference that names the section after it,
    // so each section of a page needs its own, other than "top". The title is written unescaped,
    // hence "&amp;" in the calls.
    page.line("<section aria-labelledby=\"", id, "\">");
    page.line("<h2 id=\"", id, "\">", title,
              " <a class=\"top\" href=\"#top\">Back to top</a></h2>");
    writeMemo(page, r.Lines[static_cast<size_t>(memo)], r.LastLine[static_cast<size_t>(memo)],
              true);
    page.line("</section>");
}

void writeInspectionBody(LineWriter &page, const TReview &r)
{
    static const char *const Logos[][3] = {{"quake.gif", "Quake", "200"},
                                           {"quake2.gif", "Quake 2", "200"},
                                           {"q3a.gif", "Quake 3 Arena", "250"}};
    // For an inspection ScoreIndex is the game and indexes Logos directly; the test keeps other
    // values from reading outside the table, and they show no logo.
    if (r.ScoreIndex >= 0 && r.ScoreIndex <= 2) {
        const auto &logo = Logos[r.ScoreIndex];
        page.line("<p class=\"game\"><img src=\"../images/", logo[0], "\" alt=\"", logo[1],
                  "\" width=\"", logo[2], "\" height=\"50\"></p>");
    }
    page.line("<h1>", webMarkup(r.MapName), "</h1>");
    page.line("<p class=\"facts\"><span class=\"size\">(", webMarkup(r.FileSize),
              " Kb)</span> <span class=\"author\">by ", webMarkup(r.Author), "</span></p>");
    // The second reviewer is the one after the first ";".
    const size_t semi = r.Reviewer.find(';');
    const std::string first =
        semi == std::string::npos ? std::string() : r.Reviewer.substr(0, semi);
    // Without a ";" the whole text is the second reviewer and the first is empty, the same split
    // as in writeInspectionPage.
    const std::string second = semi == std::string::npos ? r.Reviewer : r.Reviewer.substr(semi + 1);
    // The other pages name the reviewers' colours; here the second one's
    // words are set apart, in whatever colours the reader's scheme takes.
    page.line("<p class=\"reviewers\">Reviewed by ", webMarkup(first),
              " and <span class=\"second\">", webMarkup(second),
              " (words set like these)</span></p>");
    // LastLine is an index, so 0 means a single line: a one-line introduction is left out here
    // too.
    if (r.LastLine[7] > 0)
        writeMemo(page, r.Lines[7], r.LastLine[7], true);
    writeSection(page, r, "author-info", "Author Info", 1);
    writeSection(page, r, "architecture", "Architecture", 2);
    // Pictures 1 and 2 follow Architecture and pictures 3 and 4 follow Gameplay, as on the framed
    // page. The links come last here, while that page has them at the top.
    writePicturePair(page, r, 0);
    writeSection(page, r, "texturing", "Texturing &amp; Lighting", 3);
    writeSection(page, r, "walk-through", "Walk Through", 4);
    writeSection(page, r, "gameplay", "Gameplay", 5);
    writePicturePair(page, r, 2);
    writeSection(page, r, "conclusion", "Conclusion", 6);
    writeLinks(page, r);
}

} // namespace

// A Quake score "3.5" gives "3.5 out of 5"; a Quake 2 grade "B" with sign "+" gives "grade B+",
// and with a sign that is neither "+" nor "-" just "grade B". An empty result means there is no
// rating to show, which writeRating relies on.
std::string ratingInWords(const TReview &r)
{
    if (r.ReviewKind == Kind::Quake) {
        if (std::find(Scores.begin(), Scores.end(), r.ScoreText) == Scores.end())
            return {};
        return r.ScoreText + " out of 5";
    }
    if (r.ReviewKind == Kind::Quake2) {
        const std::string grade = gradeLetter(r) + gradeSign(r);
        return grade.empty() ? std::string() : "grade " + grade;
    }
    return {};
}

void writeModernPage(LineWriter &page, const TReview &r, const ModernPageOptions &o)
{
    writeHead(page, r, o);
    if (r.ReviewKind == Kind::Inspection)
        writeInspectionBody(page, r);
    else
        writeReviewBody(page, r, o);
    writeFoot(page);
}
