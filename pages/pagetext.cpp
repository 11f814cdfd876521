/*
 * Joins a review's page path and fetches the review in a slot.
 */
#include "pages/pagetext.h"

#include <stdexcept>

std::string pagePath(const TReview &review)
{
    return review.SaveDir + review.FileName + review.SaveExt;
}

const TReview &pageSlot(const TReviewCollection &reviews, int last, int slot)
{
    // Checked before the cast, since a negative slot would turn into a huge index.
    if (slot < 0 || slot > last || last > LastSlot)
        throw std::out_of_range("page asked for slot " + std::to_string(slot));
    return reviews[static_cast<size_t>(slot)];
}
