/*
 * Memo access, per-kind lookup and slot movement for the review store. Every function that takes a
 * kind goes through reviews() or state(), so an unsupported kind throws before anything changes.
 * The two form transitions both clear EditIndex and OwnSlot, but only newReview moves
 * CurrentIndex.
 */
#include "store/review.h"

#include "io/fileio.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

MemoRange storedLines(const TReview &review, int array, int counter)
{
    // The range points into `review`, so it must not outlive it. The clamp guards against a
    // counter that disagrees with the lines held: LastLine 9 over 4 lines gives 4, and -1 gives
    // none.
    const auto &lines = review.Lines[static_cast<size_t>(array)];
    const int count = std::clamp(review.LastLine[static_cast<size_t>(counter)] + 1, 0,
                                 static_cast<int>(lines.size()));
    return {lines.begin(), lines.begin() + count};
}

void setStoredLines(TReview &review, int array, int counter, const std::vector<std::string> &lines)
{
    review.LastLine[static_cast<size_t>(counter)] = static_cast<int>(lines.size()) - 1;
    review.Lines[static_cast<size_t>(array)] = MemoLines(lines);
}

TReviewCollection &ReviewStore::reviews(Kind kind)
{
    // as_const selects the const overload; without it this would call itself forever.
    return const_cast<TReviewCollection &>(std::as_const(*this).reviews(kind));
}

const TReviewCollection &ReviewStore::reviews(Kind kind) const
{
    switch (kind) {
    case Kind::Quake:
        return QuakeReviews;
    case Kind::Quake2:
        return Quake2Reviews;
    case Kind::Inspection:
        return InspectionReviews;
    case Kind::None:
        break;
    }
    // Also reached by a kind number outside the enumerators.
    throw std::invalid_argument("no review collection for " + kindNumberText(kind));
}

ReviewStore::KindState &ReviewStore::state(Kind kind)
{
    return const_cast<KindState &>(std::as_const(*this).state(kind));
}

const ReviewStore::KindState &ReviewStore::state(Kind kind) const
{
    switch (kind) {
    case Kind::Quake:
        return m_quake;
    case Kind::Quake2:
        return m_quake2;
    case Kind::Inspection:
        return m_inspection;
    case Kind::None:
        break;
    }
    throw std::invalid_argument("no review collection for " + kindNumberText(kind));
}

void formShownAnew(ReviewStore &store, Kind kind)
{
    auto &st = store.state(kind);
    st.EditIndex = -1;
    st.OwnSlot = -1;
}

void newReview(ReviewStore &store, Kind kind)
{
    auto &st = store.state(kind);
    // Checked before any change, so a refusal leaves the state intact: 149 moves to 150, 150 is
    // refused.
    if (st.CurrentIndex >= LastSlot)
        throw Refusal("The collection is full: it holds at most 151 reviews of this kind.\n"
                      "Delete a review before starting a new one.");
    st.CurrentIndex += 1;
    st.EditIndex = -1;
    st.OwnSlot = -1;
}
