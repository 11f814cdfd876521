#pragma once

#include "store/review.h"

#include <string>
#include <string_view>

// A page being built in memory, line by line. Every line ends with CR LF; the
// finished bytes are written to disk in one piece by replaceFile, so a page
// on disk is always whole.
class PageText
{
public:
    template <typename... Pieces> void line(const Pieces &...pieces)
    {
        put(pieces...);
        m_bytes.append("\r\n");
    }

    template <typename... Pieces> void put(const Pieces &...pieces)
    {
        (m_bytes.append(std::string_view(pieces)), ...);
    }

    const std::string &bytes() const { return m_bytes; }
    void reserve(size_t size) { m_bytes.reserve(size); }

private:
    std::string m_bytes;
};

// SaveDir + FileName + SaveExt, joined with nothing added or trimmed.
std::string pagePath(const TReview &review);

// The slot a page writer was asked for; std::out_of_range outside 0 to `last`.
const TReview &pageSlot(const TReviewCollection &reviews, int last, int slot);
