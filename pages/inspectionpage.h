#pragma once

#include "store/review.h"

#include <span>
#include <string>

class LineWriter;

// Writes the page of inspection review `slot` of `reviews` (whose last index
// is `last`) to its page path. An existing page is replaced only by a
// complete one, and a page that holds the same bytes already is left as it
// is (false). Throws IoError when the page cannot be written.
bool writeInspectionPageFile(const TReviewCollection &reviews, int last, int slot);
// The inspection page keeps its review in a frame: a table whose border cells
// carry pictures. Unframed is for the preview alone, whose layout engine
// takes a tenth of a second and more over a table around a long review.
enum class PageFrame { Framed, Unframed };

// The inspection page of `review`, into `page`.
void writeInspectionPage(LineWriter &page, const TReview &review,
                         PageFrame frame = PageFrame::Framed);

// One memo's text: white by default; a line that is exactly "<x>" switches to
// grey, one that is exactly "</x>" back to white; an empty line is "<p>".
void writeMemoBlock(LineWriter &page, MemoRange lines);

// A section heading with a link back to the top of the page.
void writeSectionHeading(LineWriter &page, const std::string &title);
