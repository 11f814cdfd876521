#pragma once

#include <functional>
#include <string>

// Hands a file to the desktop's default program for its type. The path goes
// over as one argument, never through a shell. Returns whether it started.
bool openWithDesktop(const std::string &path);

// Opens the page at `path` when a file (not a folder) is there; does nothing,
// and says nothing, otherwise. Does not wait for the program it starts.
void viewReview(const std::string &path,
                const std::function<bool(const std::string &)> &open = openWithDesktop);

// The page "View Review" opens: the boxes' folder, name and extension joined.
std::string reviewViewPath(const std::string &dir, const std::string &name, const std::string &ext);
