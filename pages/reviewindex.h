#pragma once

#include "store/review.h"

#include <string>
#include <vector>

// Where the review index is written: "review.htm" in the current directory.
std::string reviewIndexPath();

// The links of the index of `kind` ("reviews/" + page name, from the index's
// folder) that lead to no file, in the index's order.
std::vector<std::string> unreachableIndexLinks(const TReviewCollection &reviews, Kind kind,
                                               const std::string &indexPath);

// The index page of the Quake (1) or Quake 2 (2) reviews as bytes.
std::string reviewIndexBytes(const TReviewCollection &reviews, Kind kind);

// Writes the index page of `kind` to `path` (reviewIndexPath() by default),
// replacing it whole; IoError when it cannot.
void writeReviewIndex(const ReviewStore &store, Kind kind);
void writeReviewIndex(const ReviewStore &store, Kind kind, const std::string &path);
