#pragma once

#include "io/linewriter.h"
#include "pages/inspectionpage.h"

#include "store/review.h"
#include "store/reviewkind.h"

#include <string>

// Writes the page of Quake or Quake 2 review `slot` of `reviews` (whose last
// index is `last`) to its page path, in the style of plain HTML attributes.
// `reviewer` is the form's reviewer markup, `yourReview` the state of the
// "Your Review" box. An existing page is replaced only by a complete one;
// throws IoError when the page cannot be written.
void writeHtmlReviewPage(const TReviewCollection &reviews, int last, const std::string &reviewer,
                         int slot, bool yourReview);

// The page of `slot` of `kind` as "Save Review" writes it: the inspection
// page, or a Quake or Quake 2 review page in `style`. A page file that holds
// the same bytes already is left as it is, time stamp and all: false.
// `lang` is the modern pages' language.
bool writeReviewPage(const TReviewCollection &reviews, Kind kind, int slot, PageStyle style,
                     const std::string &reviewer, bool yourReview, const std::string &lang = "en");

// The bytes writeReviewPage would write for `slot`, kept in memory; no file
// is written. With `trace`, where each stretch of the page came from.
std::string reviewPageBytes(const TReviewCollection &reviews, Kind kind, int slot, PageStyle style,
                            const std::string &reviewer, bool yourReview,
                            std::vector<PagePiece> *trace = nullptr,
                            PageFrame frame = PageFrame::Framed, const std::string &lang = "en");

// The page of `review` in `style` (the inspection page for an inspection
// review), in memory.
std::string pageBytesOf(const TReview &review, PageStyle style, const std::string &reviewer,
                        bool yourReview, const std::string &lang = "en");

// As writeHtmlReviewPage, in the style of classes of the linked "review.css".
void writeCssReviewPage(const TReviewCollection &reviews, int last, const std::string &reviewer,
                        int slot, bool yourReview);
