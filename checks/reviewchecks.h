#pragma once

#include "checks/problem.h"
#include "pages/reviewpages.h"
#include "settings/settings.h"

#include <vector>

class SpellChecker;
struct ReviewFormValues;

// Every check of one review as a form or a session file holds it: the markup
// the page would carry, what a save refuses, the pictures, a review too thin
// to publish and the spelling (with `speller`, when given), sorted as the
// list shows them. The same for the window and for critora-pages problems.
std::vector<Problem> checkReview(Kind kind, PageStyle style, const ReviewFormValues &values,
                                 bool yourReview, const ChecksSettings &settings,
                                 const SpellChecker *speller);

// Whether `fix` only writes a file (a small picture made, a picture
// copied) and leaves the text as it is: a fix a script may apply unseen.
bool isSureFileFix(const Fix &fix);

// Applies the file part of `fix`: makes the thumbnail or the copy, never
// over a file that is there. Returns what it did ("Made ... from ..."), or
// that the file was there already. Throws IoError or std::runtime_error.
std::string applyFileFix(const Fix &fix, int thumbnailQuality);
