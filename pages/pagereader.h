#pragma once

#include "store/review.h"
#include "store/reviewkind.h"

#include <stdexcept>
#include <string>
#include <string_view>

// A review read back from a page the program wrote. The page writers copy
// every field they show verbatim into fixed templates, so a page gives back
// each field it shows; what it does not show keeps the form's default.
struct ReadPage
{
    TReview review; // FileName, SaveDir and SaveExt are the caller's
    PageStyle style = PageStyle::Html;
    std::string reviewer;    // Quake and Quake 2: the reviewer markup shown
    bool yourReview = false; // the page was titled "Your Reviews"
    std::string lang = "en"; // a modern page's language
};

// Why a file is not a review page that can be read back, in words for the
// user ("a page of another program", "cut short at line 40").
class NotAReviewPage : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the review `bytes` (a whole page file) was written from. A page is
// taken only when writing the review read from it gives `bytes` again, byte
// for byte; anything else throws NotAReviewPage.
ReadPage readReviewPage(std::string_view bytes);
