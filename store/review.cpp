#include "store/review.h"

#include "io/fileio.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

bool isReviewKind(int kind)
{
    return kind == KindQuake || kind == KindQuake2 || kind == KindInspection;
}

MemoRange storedLines(const TReview &review, int array, int counter)
{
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

TReviewCollection &ReviewStore::reviews(int kind)
{
    return const_cast<TReviewCollection &>(std::as_const(*this).reviews(kind));
}

const TReviewCollection &ReviewStore::reviews(int kind) const
{
    switch (kind) {
    case KindQuake:
        return QuakeReviews;
    case KindQuake2:
        return Quake2Reviews;
    case KindInspection:
        return InspectionReviews;
    }
    throw std::invalid_argument("no review collection for kind " + std::to_string(kind));
}

ReviewStore::KindState &ReviewStore::state(int kind)
{
    return const_cast<KindState &>(std::as_const(*this).state(kind));
}

const ReviewStore::KindState &ReviewStore::state(int kind) const
{
    switch (kind) {
    case KindQuake:
        return m_quake;
    case KindQuake2:
        return m_quake2;
    case KindInspection:
        return m_inspection;
    }
    throw std::invalid_argument("no review collection for kind " + std::to_string(kind));
}

void formShownAnew(ReviewStore &store, int kind)
{
    auto &st = store.state(kind);
    st.EditIndex = -1;
    st.OwnSlot = -1;
}

void newReview(ReviewStore &store, int kind)
{
    auto &st = store.state(kind);
    if (st.CurrentIndex >= LastSlot)
        throw Refusal("The collection is full: it holds at most 151 reviews of this kind.\n"
                      "Delete a review before starting a new one.");
    st.CurrentIndex += 1;
    st.EditIndex = -1;
    st.OwnSlot = -1;
}
