/*
 * Keeps the table of the kit's files, makes their bytes, writes them for a page folder and tells
 * which of them a page needs but lacks. The table drives both directions: writeSiteKit picks
 * entries by review kind and missingSiteKitAssets compares their paths with the names found in a
 * page. A style sheet is fixed text, and any other entry is drawn and then encoded as a GIF. When
 * writing, the checks for links and existing files come before a file is made, and each chosen
 * file ends in one list of the result unless an error other than IoError is thrown.
 */
#include "kit/sitekit.h"

#include "io/codepage.h"
#include "kit/artwork.h"
#include "kit/gifimage.h"
#include "store/review.h"

#include "pages/modernsite.h"
#include <QDir>
#include <QFileInfo>

#include <QImage>

#include <algorithm>
#include <cctype>

namespace {

// One bit per review kind, so that a table entry can belong to several kinds at once.
constexpr unsigned Quake = kindBit(Kind::Quake);
constexpr unsigned Quake2 = kindBit(Kind::Quake2);
constexpr unsigned Inspection = kindBit(Kind::Inspection);

// A path serves twice: joined to the page folder it says where the file goes, and as text it must
// equal what the page names. Its last part also selects the style sheet or the drawing, so a new
// entry needs a match there as well.
constexpr KitAsset Assets[] = {
    {"review.css", 0, 0, Quake | Quake2},
    // The modern pages' one sheet, beside every kind's pages.
    {"critora.css", 0, 0, Quake | Quake2 | Inspection},
    {"yr.gif", 325, 50, Quake | Quake2},
    {"q1.gif", 150, 50, Quake},
    {"q2.gif", 160, 50, Quake2},
    {"fullstarleft.gif", 35, 45, Quake},
    {"fullstarcenter.gif", 30, 45, Quake},
    {"fullstarright.gif", 35, 45, Quake},
    {"halfstarright.gif", 24, 45, Quake},
    {"fullstarsolo.gif", 39, 45, Quake},
    {"halfstarsolo.gif", 28, 45, Quake},
    {"grade.gif", 150, 50, Quake2},
    {"a.gif", 50, 50, Quake2},
    {"b.gif", 50, 50, Quake2},
    {"c.gif", 50, 50, Quake2},
    {"d.gif", 50, 50, Quake2},
    {"e.gif", 50, 50, Quake2},
    {"f.gif", 50, 50, Quake2},
    {"+.gif", 50, 50, Quake2},
    {"-.gif", 50, 50, Quake2},
    {"../css/style.css", 0, 0, Inspection},
    {"../images/quake.gif", 200, 50, Inspection},
    {"../images/quake2.gif", 200, 50, Inspection},
    {"../images/q3a.gif", 250, 50, Inspection},
    {"../images/top.gif", 15, 15, Inspection},
    {"../images/bg1.gif", 64, 64, Inspection},
    {"../images/bg2.gif", 64, 64, Inspection},
    {"../images/corner.gif", 22, 22, Inspection},
    // The bars repeat along the frame: the top and bottom bars are 22 high,
    // the side bars 22 wide.
    {"../images/verbar1.gif", 64, 22, Inspection},
    {"../images/horbar1.gif", 22, 64, Inspection},
};

// The CSS-style review page: its classes take the colours the HTML-style page
// gives by attributes, in a layout that reads well in a current browser.
constexpr const char *ReviewCss =
    R"(/* Review pages in the CSS style. Written by Critora's site kit. */
body {
    background-color: #000000;
    color: #ffffff;
    font-family: Verdana, Arial, Helvetica, sans-serif;
    font-size: 14px;
    line-height: 1.55;
    margin: 18px 28px;
}
a:link, a:visited {
    color: #ff6600;
    text-decoration: none;
}
a:hover, a:active {
    color: #ff9933;
    text-decoration: underline;
}
table {
    margin-top: 10px;
}
td {
    padding: 8px;
    vertical-align: top;
}
img {
    border: 0;
}
.mapname {
    color: #ff6600;
    font-size: 16px;
}
.filesize {
    color: #ffcc33;
    font-weight: normal;
}
.author {
    color: #ffffff;
}
.players {
    color: #ffcc33;
    font-weight: normal;
}
.review {
    display: block;
    max-width: 48em;
    margin: 14px 0;
    color: #ffffff;
    font-weight: normal;
}
.link {
    color: #ffcc33;
    font-weight: normal;
}
)";

// The inspection page: a readable column of white text on the dark panel,
// amber links.
constexpr const char *InspectionCss = R"(/* Inspection pages. Written by Critora's site kit. */
body {
    font-family: Arial, Helvetica, sans-serif;
    font-size: 14px;
    line-height: 1.6;
    margin: 0;
    padding: 14px 0;
}
a:link, a:visited {
    color: #ffcc00;
    text-decoration: none;
}
a:hover, a:active {
    color: #ffe680;
    text-decoration: underline;
}
p {
    margin: 0.9em 0;
}
td {
    vertical-align: top;
}
img {
    border: 0;
}
)";

// Joins and tidies, so "site/reviews" with "../images/top.gif" becomes "site/images/top.gif". An
// empty folder means the current one; without the "." the joined path would start at the root.
std::string inFolder(const std::string &folder, const char *path)
{
    const QString base = folder.empty() ? QStringLiteral(".") : fromAnsi(folder);
    return toAnsi(QDir::cleanPath(base + QLatin1Char('/') + QLatin1String(path)));
}

// Gives the part after the last '/', or the whole text when there is none: "../css/style.css"
// gives "style.css". The result points into `path` and must not outlive it.
std::string_view fileName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 may be. The length stays the same, so a position in the result is also one in
// `text`.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of the attribute whose "name=" starts at `at` in `page`.
std::string attributeValue(std::string_view page, size_t at)
{
    // The callers pass the position just after the '='. A quoted value runs to the same kind of
    // quote, so it may hold spaces or the other quote.
    size_t i = at;
    if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
        const char quote = page[i];
        const auto end = page.find(quote, i + 1);
        // A quote that is never closed gives an empty value, which pageAssetNames drops.
        if (end == std::string_view::npos)
            return {};
        return std::string(page.substr(i + 1, end - i - 1));
    }
    // Without quotes the value ends at white space, at '>' or at the end of the page: "src=a.gif>"
    // gives "a.gif".
    size_t end = i;
    while (end < page.size() && !std::isspace(static_cast<unsigned char>(page[end])) &&
           page[end] != '>')
        ++end;
    return std::string(page.substr(i, end - i));
}

} // namespace

std::span<const KitAsset> siteKitAssets()
{
    // The span refers to a constant array, so it stays valid for as long as the program runs.
    return Assets;
}

std::string siteKitBytes(const KitAsset &asset)
{
    // The folder plays no part in the choice. The style sheets are sorted out first because their
    // size is 0 by 0 and they must not reach the drawing code.
    const std::string_view name = fileName(asset.path);
    if (name == "review.css")
        return ReviewCss;
    if (name == "style.css")
        return InspectionCss;
    if (name == "critora.css")
        return modernStyleSheet();
    return gifBytes(drawKitPicture(name, asset.width, asset.height));
}

SiteKitResult writeSiteKit(const std::string &pageFolder, const std::vector<Kind> &kinds,
                           bool replace)
{
    // Collects the kinds as bits, so a file shared by two kinds is still written once. With no
    // kinds the mask is 0 and nothing is written.
    unsigned wanted = 0;
    for (const Kind kind : kinds)
        wanted |= kindBit(kind);
    SiteKitResult result;
    // The kit's own folders: beside the pages, or one up for "../images".
    const std::string root = inFolder(pageFolder, "..");
    for (const KitAsset &asset : siteKitAssets()) {
        if (!(asset.kinds & wanted))
            continue;
        const std::string path = inFolder(pageFolder, asset.path);
        // The try block stands inside the loop so that an IoError on one file is recorded and the
        // others are still written.
        try {
            // A linked folder would carry the file out of the site.
            if (realPathLeaves(path,
                               std::string_view(asset.path).starts_with("../") ? root : pageFolder))
                throw IoError(0, "A linked folder leads this kit file out of the site", path);
            // A link may lead out of the site; the kit writes only the
            // regular files of its own folders.
            if (isSymbolicLink(path)) {
                // Tested before `replace` and before pathExists, so a link is left alone even when
                // files are to be replaced, and is listed apart from the kept files.
                result.links.push_back(path);
                continue;
            }
            // Asked before the bytes are made, which spares drawing a picture that would not be
            // used.
            if (!replace && pathExists(path)) {
                result.kept.push_back(path);
                continue;
            }
            // Made before any folder or file, so an error while drawing leaves nothing behind for
            // this asset.
            const std::string bytes = siteKitBytes(asset);
            makeFolders(toAnsi(QFileInfo(fromAnsi(path)).path()));
            SafeFile file(path);
            file.write(bytes);
            if (replace)
                file.commit();
            else if (!file.commitNew()) {
                // A false answer from commitNew is treated like a file found by the check above:
                // it covers one that appeared between that check and this moment.
                result.kept.push_back(path);
                continue;
            }
            result.written.push_back(path);
        } catch (const IoError &e) {
            result.failed.push_back(e);
        }
    }
    return result;
}

std::vector<std::string> pageAssetNames(std::string_view page)
{
    // The search runs on the lower-case copy, so "SRC=" is found too, but values are cut from
    // `page` itself and keep their case, which matters for file names.
    const std::string folded = lower(page);
    std::vector<std::string> names;
    // Drops empty values and repeats. The first mention fixes a name's place in the list.
    auto add = [&](std::string name) {
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    };
    for (size_t i = 0; i < folded.size(); ++i) {
        // An attribute must follow white space, which keeps "data-src=" from being taken for
        // "src=".
        if (i == 0 || !std::isspace(static_cast<unsigned char>(folded[i - 1])))
            continue;
        const std::string_view rest = std::string_view(folded).substr(i);
        if (rest.starts_with("src="))
            add(attributeValue(page, i + 4));
        else if (rest.starts_with("background="))
            add(attributeValue(page, i + 11));
        else if (rest.starts_with("href=")) {
            // Of the links, only a style sheet's is an asset (not a feed's).
            const auto tag = folded.rfind('<', i);
            // The whole tag around the link is looked at, so rel="stylesheet" may stand before or
            // after the href. A tag without a closing '>' gives an empty view and is passed over.
            const auto tagEnd = folded.find('>', i);
            const std::string_view whole = std::string_view(folded).substr(
                tag == std::string::npos ? 0 : tag, tagEnd == std::string::npos ? 0 : tagEnd - tag);
            if (tag != std::string::npos && whole.starts_with("<link") &&
                whole.find("stylesheet") != std::string_view::npos)
                add(attributeValue(page, i + 5));
        }
    }
    return names;
}

std::vector<std::string> missingSiteKitAssets(const std::string &pageFolder, std::string_view page)
{
    std::vector<std::string> missing;
    for (const std::string &name : pageAssetNames(page)) {
        // The name must equal the table's path letter for letter, so "./q1.gif" or "Q1.GIF" does
        // not count as the kit's. Names from outside the kit are not reported even when their
        // files are absent.
        const bool inKit = std::any_of(siteKitAssets().begin(), siteKitAssets().end(),
                                       [&](const KitAsset &a) { return name == a.path; });
        if (inKit && !pathExists(inFolder(pageFolder, name.c_str())))
            missing.push_back(name);
    }
    return missing;
}
