#pragma once

#include <stdexcept>

// Input the program refuses to act on (a save with no free slot, a memo too
// long for the store). Shown as a warning; nothing was changed.
class Refusal : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
