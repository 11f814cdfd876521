#pragma once

#include "store/review.h"

#include <string>

// Where the review index is written: "review.htm" in the current directory.
std::string reviewIndexPath();

// The index page of the Quake (1) or Quake 2 (2) reviews as bytes.
std::string reviewIndexBytes(const TReviewCollection &reviews, int kind);

// Writes the index page of `kind` to `path` (reviewIndexPath() by default),
// replacing it whole; IoError when it cannot.
void WriteReviewIndex(const ReviewStore &store, int kind);
void WriteReviewIndex(const ReviewStore &store, int kind, const std::string &path);
