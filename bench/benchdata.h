#pragma once

#include "store/review.h"

#include <string>

// Reviews as large as the store takes: every memo at 151 lines of 200
// characters.
TReview largeReview(int kind, const std::string &folder, int number);

// Fills every slot of every kind with large reviews whose pages go to `folder`.
void fillStore(ReviewStore &store, const std::string &folder);
