#pragma once

#include "store/reviewboxes.h"

#include <string>
#include <vector>

// A drop-down list's selection: its position from 0 in the order shown, or -1
// with an empty text when nothing is selected.
struct ComboValue
{
    int index = -1;
    std::string text;
};

// What a review form hands to storeReview, named by the form's controls. A form
// fills the members of its own controls; the others stay empty. Memos are
// their lines, without line breaks.
struct ReviewFormValues
{
#define CRITORA_FORM_VALUE(control, ...) std::string control;
    CRITORA_REVIEW_BOXES(CRITORA_FORM_VALUE)
#undef CRITORA_FORM_VALUE
    std::vector<std::string> ReviewMemo;
    std::vector<std::string> AuthorMemo, ArchMemo, TexMemo, WalkMemo, GameplayMemo, ConclusionMemo,
        QuorvaneMemo;
    ComboValue ComboBox1, ComboBox2, cbReview;
};
