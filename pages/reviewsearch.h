#pragma once

#include "store/review.h"

#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A stored review a search found, as its row shows it.
struct FoundReview
{
    Kind kind = Kind::None;
    QString map, author, rating, saved; // as the reader sees them; saved "yyyy-MM-dd"
    // "Castle of Doom, by Bob & Co (4.5 out of 5, 1999-12-04)"
    QString line() const;
};

// A review made ready for many searches: its fields folded and its words
// listed once, so each search asks it without reading it again.
struct SearchableReview
{
    FoundReview row;
    QString map, author, rating;    // folded
    std::vector<std::string> words; // every word the reader sees, folded, once each
};
SearchableReview searchableReview(const TReview &review);

// What the reviewer searches for: words, each of which must start a word
// the reader sees in the review (tags left out, references read, case and
// accents folded), anywhere in its map, author and memos, or in one field
// when it begins "map:", "author:" or "rating:" ("author:vale").
class ReviewQuery
{
public:
    explicit ReviewQuery(const QString &text);
    bool empty() const { return m_terms.empty(); }
    // The review as a row when it holds every word. `scratch` is reused
    // from one call to the next.
    std::optional<FoundReview> match(const TReview &review, std::string &scratch) const;
    // The same for a review made ready, at the cost of a few lookups.
    bool matches(const SearchableReview &review) const;
    // Where in `text` (a row) a word of the query starts a word: each as
    // its position and length, in order, for the row to mark them.
    std::vector<std::pair<qsizetype, qsizetype>> marks(const QString &text) const;

private:
    struct Term
    {
        enum class Field { Any, Map, Author, Rating } field = Field::Any;
        QString start; // folded
    };
    std::vector<Term> m_terms;
    std::vector<std::string> m_starts; // the folded words a first pass can rule reviews out by
};
