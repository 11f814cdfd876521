#pragma once

#include "store/review.h"

#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

// One review as the site around the modern pages lists it.
struct SiteEntry
{
    Kind kind = Kind::None;
    std::string page; // the page's file name in the site folder, UTF-8
    QString map, author, rating, summary;
    std::vector<std::string> words; // every word a reader sees in it, folded, once each (UTF-8)
    QDateTime saved;                // when it was saved; invalid when the stamp cannot be read
};

// `review` as the site lists it.
SiteEntry siteEntry(const TReview &review);

// The moment a review's stamps (SavedDate, SavedTime, in the saving
// computer's short date and long time formats, or ISO) name; invalid when
// none reads them. Two-digit years are read as 1970 to 2069.
QDateTime savedMoment(const std::string &date, const std::string &time);

struct SiteOptions
{
    std::string url;   // the site's address, for the feed and sitemap; empty: neither is written
    std::string title; // of the index page and the feed
    std::string lang = "en";
};

// A file of the site: its path in the site folder and its bytes.
struct SiteFile
{
    std::string path;
    std::string bytes;
};

// The files around the pages: "index.html" listing every review, newest
// first, sortable and filterable in the page; "feed.xml" (Atom) and
// "sitemap.xml" where there is an address; "search.html" with its index in
// "search/" (a list of the reviews and, per two first letters, which reviews
// hold each word, so a query loads only what its words need); and the style
// sheet and scripts they name.
std::vector<SiteFile> siteFiles(std::vector<SiteEntry> entries, const SiteOptions &options);

// Writes `files` under `folder` (UTF-8), each only where its bytes change, and
// removes the search index's files that no longer belong. Returns the paths
// written. Throws IoError naming the file that could not be written.
std::vector<std::string> writeSiteFiles(const std::string &folder,
                                        const std::vector<SiteFile> &files);

// The style sheet of the modern pages ("critora.css").
const char *modernStyleSheet();
