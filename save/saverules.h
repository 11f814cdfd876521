#pragma once

#include "store/formvalues.h"
#include "store/reviewkind.h"

#include <string>
#include <vector>

// A reason "Save Review" refuses a form's values, at the control that holds
// the cause: `field` names it as ReviewFormValues does, `line` is the memo
// line from 1 (0 for a box). `text` is the refusal's message, word for word.
struct SaveRefusal
{
    std::string field;
    int line = 0;
    std::string text;
};

// Every refusal the values of a form of `kind` would meet at Save, in the
// order of the form's controls; empty when the values may be saved. The
// save refuses with the first; the checks list them all before it.
std::vector<SaveRefusal> saveRefusals(Kind kind, const ReviewFormValues &values);
