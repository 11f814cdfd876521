#pragma once

#include "cli/pagestool.h"

// `critora-pages kit`: writes the site kit where the pages in request.out
// look for it, and lists each file written or kept.
int writeKitCommand(const KitRequest &request, std::ostream &out, std::ostream &err);
