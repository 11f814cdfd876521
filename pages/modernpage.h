#pragma once

#include "io/linewriter.h"
#include "store/review.h"

#include <string>

// The modern page of a review: HTML5 in UTF-8 with one style sheet
// ("critora.css" beside it), landmarks, one first-level heading, pictures
// named for a screen reader, the rating said in words. It keeps every
// decision of the other styles (what is shown when, and where it links) and
// the reviewer's own markup.
struct ModernPageOptions
{
    std::string reviewer;    // the form's reviewer markup (Quake and Quake 2)
    bool yourReview = false; // "Your Reviews" in place of the kind's name
    std::string lang = "en"; // the page's language
};

void writeModernPage(LineWriter &page, const TReview &review, const ModernPageOptions &options);

// What the modern pages name the rating in words: "4.5 out of 5",
// "grade B+"; empty when the review has none.
std::string ratingInWords(const TReview &review);
