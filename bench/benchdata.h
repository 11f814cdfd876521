#pragma once

#include "store/review.h"

#include <string>

// Reviews as large as the store takes: every memo at 151 lines of 200
// characters.
TReview largeReview(Kind kind, const std::string &folder, int number);

// Fills every slot of every kind with large reviews whose pages go to `folder`.
void fillStore(ReviewStore &store, const std::string &folder);

// The memos of every review as prose instead: lines of about 200 characters
// of words from a vocabulary of 20,000, drawn as often as words are in
// writing (the n-th most used one time in n), the same every run. What a
// search's index meets in a reviewer's session.
void fillMemosWithProse(ReviewStore &store);
