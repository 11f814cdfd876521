#pragma once

#include "io/fileio.h"
#include "store/reviewkind.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

// The site kit: the pictures and style sheets the pages name, drawn and
// written by the program, so a first page looks finished.

struct KitAsset
{
    const char *path; // as the pages name it, from the page's folder
    int width;        // pixels, as the pages give it; 0 for a style sheet
    int height;
    unsigned kinds; // kindBit(kind) for each review kind whose pages name it
};

// Every asset of the kit.
std::span<const KitAsset> siteKitAssets();

// The file's bytes: a GIF drawn for the kit, or a style sheet. Drawing needs
// a QGuiApplication.
std::string siteKitBytes(const KitAsset &asset);

struct SiteKitResult
{
    std::vector<std::string> written; // paths of the files written
    std::vector<std::string> kept;    // paths where a file was and stays
    std::vector<std::string> links;   // paths kept because a symbolic link stands there
    std::vector<IoError> failed;
};

// Writes the kit of `kinds` for pages kept in `pageFolder`: "../images/x.gif"
// lands beside it. A file already there is the reviewer's and is kept unless
// `replace`; each file is written whole or not at all, and the folders the
// kit needs are made.
SiteKitResult writeSiteKit(const std::string &pageFolder, const std::vector<Kind> &kinds,
                           bool replace);

// The pictures, backgrounds and style sheets `page` names (IMG SRC,
// BACKGROUND, LINK HREF), each once, in page order.
std::vector<std::string> pageAssetNames(std::string_view page);

// The kit's assets that `page`, kept in `pageFolder`, names and that are not
// there.
std::vector<std::string> missingSiteKitAssets(const std::string &pageFolder, std::string_view page);
