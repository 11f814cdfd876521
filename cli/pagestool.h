#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// critora-pages: rebuilds pages from the session files and checks them.
// `args` are the command-line arguments after the program name. Returns the
// exit status: 0 done, 1 a page or a session file failed, 2 a usage error.
int runPagesTool(const std::vector<std::string> &args, const std::string &settingsPath,
                 std::ostream &out, std::ostream &err);
