#pragma once

#include "io/backup.h"
#include "store/formvalues.h"
#include "store/review.h"

#include <optional>
#include <string>
#include <vector>

// The rows of the session reviews list for one kind, and the slot each row
// shows. Copy and delete act on the slot of the selected row, so an empty
// slot between reviews cannot make them act on the wrong one.
struct SessionRows
{
    std::vector<std::string> rows; // "1. date - time : map by author"
    std::vector<int> shownSlots;   // shownSlots[row] is the slot shown on that row

    bool operator==(const SessionRows &) const = default;
};

// Lists the slots of `kind` that carry a save date, in slot order.
SessionRows listSessionReviews(const ReviewStore &store, Kind kind);

// Marks `slot` as the review being corrected (EditIndex of `kind` only)
// and returns its values by control name, for the kind's form to show. A list
// carries its stored position; memos their stored lines.
ReviewFormValues loadReviewIntoForm(ReviewStore &store, Kind kind, int slot);

// Removes `slot` of the kind's collection by moving every slot above it down
// by one; slot 150 becomes empty. Lowers CurrentIndex.
void deleteReview(ReviewStore &store, Kind kind, int slot);

// The copy action of the session reviews window: the slot shown on `row` goes
// into the form. When the form's "New Review" is still disabled the caller
// enables it and CurrentIndex steps back, so that "New Review" returns to it.
// Returns nothing when no row is selected (-1).
std::optional<ReviewFormValues> copyReviewAction(ReviewStore &store, Kind kind,
                                                 const SessionRows &rows, int row,
                                                 bool newReviewEnabled);

// The delete action: back up the session file, delete the slot shown on
// `row`, rewrite the session file, forget the review of `kind` being
// corrected.
// Returns false, doing nothing, when no row is selected.
bool deleteReviewAction(ReviewStore &store, Kind kind, const SessionRows &rows, int row,
                        BackupProgress &progress);
