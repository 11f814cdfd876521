#pragma once

#include "cli/pagestool.h"

// `critora-pages kit`: writes the site kit where the pages in request.out
// look for it, and lists each file written or kept.
int writeKitCommand(const KitRequest &request, std::ostream &out, std::ostream &err);

// `critora-pages thumbs`: makes the missing small pictures (all of them with
// `force`) and says of each "made", "kept" or "no large picture".
int makeThumbnailsCommand(const std::vector<PicturePair> &pairs, bool force, int quality,
                          std::ostream &out, std::ostream &err);

// `critora-pages problems`: every stored review's problems, a line each;
// with request.fix, the sure fixes that write only a file are applied.
int listProblemsCommand(ReviewStore &store, const ProblemsRequest &request, std::ostream &out,
                        std::ostream &err);
