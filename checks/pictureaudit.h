#pragma once

#include "settings/settings.h"

#include "checks/problem.h"
#include "store/formvalues.h"

#include <cstdint>

// Checks every picture box of a form as the site will see it, from the page's
// folder: a picture that is missing, named in other letter cases than the
// file on disk (found on the reviewer's machine, not on the web host), given
// by an absolute local path, not a picture or not the kind its extension
// says, far larger than the page shows it, or above `sizeLimit` bytes. Each
// folder on the way is listed once; a picture's header is read, never the
// whole file. Web addresses are not checked.
// Each problem with one sure mend carries it: a missing small picture made
// from the large one, a thumbnail far too large made anew at the page's
// size, a picture from elsewhere on this computer copied into the page's
// folder (or `pictureFolder` under it), a name in the letters on disk.
std::vector<Problem> auditPictures(Kind kind, const ReviewFormValues &values,
                                   std::int64_t sizeLimit, const std::string &pictureFolder = {});
