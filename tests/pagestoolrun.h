#pragma once

#include "cli/pagestool.h"

#include <sstream>
#include <string>
#include <vector>

// One run of the page tool in the test's process, with what it printed.
struct ToolRun
{
    int status;
    std::string out, err;
};

inline ToolRun runPages(const std::vector<std::string> &args,
                        const std::string &settings = "no-settings.ini")
{
    std::ostringstream out, err;
    const int status = runPagesTool(args, settings, out, err);
    return {status, out.str(), err.str()};
}
