#pragma once

#include "store/review.h"

#include <string>
#include <vector>

class QDateTime;
class QLocale;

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

// The time and date a save is stamped with, already formatted.
struct SaveStamp
{
    std::string time;
    std::string date;
};

// `now` in the locale's long time format (hours, minutes, seconds, no time
// zone) and short date format, as 8-bit text.
SaveStamp formatSaveStamp(const QDateTime &now, const QLocale &locale);
// The present moment in the user's regional formats.
SaveStamp currentSaveStamp();

enum PageStyleValue : int { PageStyleHtml = 1, PageStyleCss = 2 };

// Stores a form's values into the kind's target slot and writes the slot's
// page (for Quake and Quake 2 reviews in `style`; any other style writes no
// page). `yourReview` is the state of the "Your Review" box.
//
// Throws Refusal, touching no slot, when the kind has no slot the save may
// fill or a memo has more lines than the store holds. Throws IoError when the
// page cannot be written; the slot then holds the new values all the same.
void StoreReview(ReviewStore &store, int kind, int style, const ReviewFormValues &values,
                 const SaveStamp &stamp, bool yourReview);

// The name a review is saved under when the file name box is empty.
std::string defaultFileName(int kind);
