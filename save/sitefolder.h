#pragma once

#include "pages/modernsite.h"
#include "store/review.h"

#include <string>
#include <vector>

// Brings the site around the modern pages in `folder` (8-bit, as a review's
// SaveDir) up to date with the stored reviews whose pages are there, of
// every kind: index, feed and sitemap (with an address), search. Only files
// whose bytes change are written; returns their paths (8-bit). Throws
// IoError naming the file that could not be written.
std::vector<std::string> updateSiteFolder(const ReviewStore &store, const std::string &folder,
                                          const SiteOptions &options);
