/*
 * Turns a score or grade text into a line of picture tags on a LineWriter. A score is matched by
 * its exact text, and its place in the table gives the number of half stars, from which writeStrip
 * draws 1.5 and up. Both public functions end with an empty line whether or not the text matched.
 */
#include "pages/badges.h"

#include "pages/pagetext.h"

#include <array>
#include <string_view>

namespace {

constexpr std::string_view Left = "<img SRC=\"fullstarleft.gif\" height=45 width=35>";
constexpr std::string_view Center = "<img SRC=\"fullstarcenter.gif\" NOSAVE height=45 width=30>";
constexpr std::string_view Right = "<img SRC=\"fullstarright.gif\" NOSAVE height=45 width=35>";
constexpr std::string_view HalfRight = "<img SRC=\"halfstarright.gif\" NOSAVE height=45 width=24>";

void writeStrip(LineWriter &page, int fullStars, bool half)
{
    // A strip is a left star, centre stars, and a right star that is either
    // the final full star or the half star.
    page.put(Left);
    // The left star is one full star and, without a half, the right star is another: "3.5" has 3
    // full stars and 2 centres, "4.0" has 4 and 2, "1.5" has none.
    const int centres = half ? fullStars - 1 : fullStars - 2;
    for (int i = 0; i < centres; ++i)
        page.put(Center);
    page.line(half ? HalfRight : Right);
}

} // namespace

void writeStarRating(LineWriter &page, const std::string &score)
{
    static constexpr std::array<std::string_view, 10> Scores = {"0.5", "1.0", "1.5", "2.0", "2.5",
                                                                "3.0", "3.5", "4.0", "4.5", "5.0"};
    for (size_t i = 0; i < Scores.size(); ++i) {
        if (score != Scores[i])
            continue;
        // "2.5" is at index 4, so 5 halves: 2 full stars and a half.
        const int halves = static_cast<int>(i) + 1;
        if (halves == 1)
            page.line("<img SRC=\"halfstarsolo.gif\" height=45 width=28>");
        else if (halves == 2)
            page.line("<img SRC=\"fullstarsolo.gif\" height=45 width=39>");
        else
            writeStrip(page, halves / 2, halves % 2 == 1);
        break;
    }
    page.line();
}

void writeGradeBadge(LineWriter &page, const std::string &grade, const std::string &sign)
{
    page.put("<DIV ALIGN=right><IMG SRC=\"grade.gif\" NOSAVE HEIGHT=50 WIDTH=150>");
    if (grade.size() == 1 && grade[0] >= 'A' && grade[0] <= 'F') {
        const char image[2] = {static_cast<char>(grade[0] - 'A' + 'a'), '\0'};
        page.put("<IMG SRC=\"", image, ".gif\" NOSAVE BORDER=0 HEIGHT=50 WIDTH=50>");
    }
    if (sign == "-" || sign == "+")
        page.put("<IMG SRC=\"", sign, ".gif\" NOSAVE BORDER=0 HEIGHT=50 WIDTH=50>");
    page.line("</DIV>");
    page.line();
}
