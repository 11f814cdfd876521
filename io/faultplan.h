#pragma once

#include <string>
#include <vector>

// For tests: makes the `failAt`-th file operation from now (opening,
// mapping, creating, writing, flushing, closing, linking or renaming a file,
// 1 for the next) and the `failCount` - 1 after it fail with `error`.
// `operations` counts the operations seen while the plan is set, so a test
// can sweep every step of an action. Never set in the program.
struct FaultPlan
{
    int failAt = 0;
    int error = 0;
    int failCount = 1;
    int operations = 0;
    bool stopProcess = false; // end the process there instead, as a kill would
    // The name of each operation seen, in order ("create", "write", "flush",
    // "close", "rename", "flush folder", ...), so a test can tell that a step
    // a promise rests on is still taken.
    std::vector<std::string> steps;
};

// For tests: true when the fault plan makes this operation fail; errno is
// then its error. Every file operation of the program asks first, naming
// itself as `step`.
bool injectedFault(const char *step);
inline constexpr int StoppedByFaultPlan = 86; // exit status of a stopped process
void setFaultPlan(FaultPlan *plan);           // nullptr ends the plan
