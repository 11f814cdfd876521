#pragma once

#include <string>
#include <vector>

// A drop-down list's selection: its position from 0 in the order shown, or -1
// with an empty text when nothing is selected.
struct ComboValue
{
    int index = -1;
    std::string text;
};

// What a review form hands to StoreReview, named by the form's controls. A form
// fills the members of its own controls; the others stay empty. Memos are
// their lines, without line breaks.
struct ReviewFormValues
{
    std::string txtFilename, txtDirTo, txtExtTo;
    std::string txtMapName, txtAuthor, txtFileSize, txtPlayers;
    std::string txtCaption1, txtCaption2, txtCaption3, txtCaption4;
    std::string txtSmall1, txtLarge1, txtSmall2, txtLarge2;
    std::string txtSmall3, txtLarge3, txtSmall4, txtLarge4;
    std::string txtAuthorEmail, txtAuthorWeb, txtDownload;
    std::string txtReviewer;
    std::vector<std::string> ReviewMemo;
    std::vector<std::string> AuthorMemo, ArchMemo, TexMemo, WalkMemo, GameplayMemo, ConclusionMemo,
        QuorvaneMemo;
    ComboValue ComboBox1, ComboBox2, cbReview;
};
