#pragma once

#include "checks/problem.h"
#include "store/formvalues.h"
#include "store/reviewkind.h"

#include <vector>

// What a review of `kind` still lacks that its page shows broken or empty:
// no map name, no score, grade or game chosen, a picture box left at the
// folder it starts with ("QUAKE/"), which the page shows as a broken image.
std::vector<Problem> checkThinReview(Kind kind, const ReviewFormValues &values);
