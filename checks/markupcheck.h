#pragma once

#include "checks/problem.h"
#include "store/formvalues.h"
#include "store/reviewkind.h"

// The markup problems of what the reviewer typed, judged where it stands: the
// page "Save Review" would write now is built in memory and read by libtidy,
// and each message is traced back to the field and line that wrote the bytes
// it points at. The template's own markup is never reported. A tag left open
// or closed out of turn within a field is found by a walk over that field's
// tags, which names the tag where tidy would only see the page's structure
// give way further on.
// With the modern style, the tags HTML5 has dropped are named too (see
// addDroppedTags).
std::vector<Problem> checkMarkup(Kind kind, PageStyle style, const ReviewFormValues &values,
                                 bool yourReview);

// The tags of the review's boxes and memos that HTML5 has dropped ("<font>",
// "<center>" and their ends), each with the sure fix of leaving it out.
void addDroppedTags(Kind kind, const ReviewFormValues &values, std::vector<Problem> &out);
