#pragma once

#include "pages/inspectionpage.h"
#include "store/formvalues.h"
#include "store/review.h"
#include "store/reviewkind.h"

#include <string>
#include <vector>

class QDateTime;
class QLocale;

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

// Stores a form's values into the kind's target slot and writes the slot's
// page (Quake and Quake 2 reviews in `style`). `yourReview` is the state of the "Your Review" box.
//
// Throws Refusal, touching no slot, when the kind has no slot the save may
// fill or a memo has more lines than the store holds. Throws IoError when the
// page cannot be written; the slot then holds the new values all the same.
// `lang` is the modern page's language.
void storeReview(ReviewStore &store, Kind kind, PageStyle style, const ReviewFormValues &values,
                 const SaveStamp &stamp, bool yourReview, const std::string &lang = "en");

// The page storeReview would write now for a form's values, as bytes; the
// store is not touched and no file is written. The preview lays out an
// inspection page Unframed (see PageFrame).
std::string previewPageBytes(Kind kind, PageStyle style, const ReviewFormValues &values,
                             bool yourReview, PageFrame frame = PageFrame::Framed);

// The review storeReview would store now for a form's values, in slot 0 of a
// scratch collection that the next call (or previewPageBytes) reuses. Memos
// longer than the store holds are cut to what fits.
const TReviewCollection &previewCollection(Kind kind, const ReviewFormValues &values);
