#pragma once

#include "io/linewriter.h"
#include "store/review.h"

#include <string>

// SaveDir + FileName + SaveExt, joined with nothing added or trimmed.
std::string pagePath(const TReview &review);

// The slot a page writer was asked for; std::out_of_range outside 0 to `last`.
const TReview &pageSlot(const TReviewCollection &reviews, int last, int slot);
