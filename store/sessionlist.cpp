#include "store/sessionlist.h"

#include "io/fileio.h"
#include "store/reviewfields.h"
#include "store/reviewkind.h"
#include "store/sessionfiles.h"

namespace {

int slotOfRow(const SessionRows &rows, int row)
{
    if (row < 0 || static_cast<size_t>(row) >= rows.shownSlots.size())
        return -1;
    return rows.shownSlots[static_cast<size_t>(row)];
}

std::vector<std::string> linesOf(const TReview &r, int array, int counter)
{
    const auto lines = storedLines(r, array, counter);
    return {lines.begin(), lines.end()};
}

// Moves the fields a review of `kind` keeps from `from` into `to`.
void moveDown(TReview &to, TReview &from, Kind kind)
{
    to.ReviewKind = from.ReviewKind;
    for (const TextField &f : textFields()) {
        if (fieldOfKind(f.kinds, kind))
            to.*f.record = std::move(from.*f.record);
    }
    for (const ListField &f : listFields()) {
        if (fieldOfKind(f.kinds, kind)) {
            to.*f.index = from.*f.index;
            to.*f.text = std::move(from.*f.text);
        }
    }
    for (const MemoField &f : memoFields()) {
        if (fieldOfKind(f.kinds, kind)) {
            to.LastLine[size_t(f.counter)] = from.LastLine[size_t(f.counter)];
            to.Lines[size_t(f.array)] = std::move(from.Lines[size_t(f.array)]);
        }
    }
    to.SavedTime = std::move(from.SavedTime);
    to.SavedDate = std::move(from.SavedDate);
}

} // namespace

SessionRows listSessionReviews(const ReviewStore &store, Kind kind)
{
    SessionRows list;
    const auto &reviews = store.reviews(kind);
    for (int slot = 0; slot < SlotCount; ++slot) {
        const TReview &r = reviews[static_cast<size_t>(slot)];
        if (r.SavedDate.empty())
            continue;
        list.rows.push_back(std::to_string(list.rows.size() + 1) + ". " + r.SavedDate + " - " +
                            r.SavedTime + " : " + r.MapName +
                            (r.Author.empty() ? "" : " by " + r.Author));
        list.shownSlots.push_back(slot);
    }
    return list;
}

ReviewFormValues loadReviewIntoForm(ReviewStore &store, Kind kind, int slot)
{
    const TReview &r = store.reviews(kind).at(static_cast<size_t>(slot));
    // Only the form of this kind corrects it; the other kinds' forms keep
    // what they edit.
    store.state(kind).EditIndex = slot;

    ReviewFormValues v;
    for (const TextField &f : textFields()) {
        if (fieldOfKind(f.kinds, kind))
            v.*f.form = r.*f.record;
    }
    for (const MemoField &f : memoFields()) {
        if (fieldOfKind(f.kinds, kind))
            v.*f.form = linesOf(r, f.array, f.counter);
    }
    // A list is shown at its stored position; its text comes from the list.
    for (const ListField &f : listFields()) {
        if (fieldOfKind(f.kinds, kind))
            (v.*f.form).index = r.*f.index;
    }
    return v;
}

void deleteReview(ReviewStore &store, Kind kind, int slot)
{
    if (!isReviewKind(kind))
        return;
    if (slot < 0 || slot > LastSlot)
        throw std::out_of_range("no slot " + std::to_string(slot) + " to delete");
    auto &reviews = store.reviews(kind);
    for (int i = slot + 1; i <= LastSlot; ++i)
        moveDown(reviews[static_cast<size_t>(i - 1)], reviews[static_cast<size_t>(i)], kind);
    // With every slot in use the last review would otherwise stay in both
    // slot 149 and slot 150.
    reviews[LastSlot] = TReview{};

    auto &st = store.state(kind);
    st.CurrentIndex -= 1;
    // The form's own review moved down with the rest and is still its own.
    if (st.OwnSlot == slot)
        st.OwnSlot = -1;
    else if (st.OwnSlot > slot)
        st.OwnSlot -= 1;
}

std::optional<ReviewFormValues> copyReviewAction(ReviewStore &store, Kind kind,
                                                 const SessionRows &rows, int row,
                                                 bool newReviewEnabled)
{
    const int slot = slotOfRow(rows, row);
    if (slot < 0)
        return std::nullopt;
    ReviewFormValues values = loadReviewIntoForm(store, kind, slot);
    if (!newReviewEnabled)
        store.state(kind).CurrentIndex -= 1;
    return values;
}

bool deleteReviewAction(ReviewStore &store, Kind kind, const SessionRows &rows, int row,
                        BackupProgress &progress)
{
    const int slot = slotOfRow(rows, row);
    if (slot < 0 || !isReviewKind(kind))
        return false;
    const ReviewKindInfo &info = kindInfo(kind);
    // The rows were listed from reviews that another program has since
    // moved: the selected row may now be another review.
    if (const std::string notice = prepareSessionSave(store, kind); !notice.empty())
        throw Refusal(notice + "\nThe list now shows the reviews in it; choose the review to "
                               "delete again.");
    copyToBackup(info.sessionFile, info.backupFile, progress);
    deleteReview(store, kind, slot);
    // The slots of this kind moved; what other kinds' forms correct did not.
    store.state(kind).EditIndex = -1;
    saveSessionFiles(store, kind);
    return true;
}
