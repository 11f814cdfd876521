#pragma once

#include "store/memolines.h"
#include "store/refusal.h"
#include "store/reviewboxes.h"
#include "store/reviewkind.h"

#include "io/fileio.h"

#include <array>
#include <string>
#include <vector>

constexpr int LastSlot = 150;
constexpr int SlotCount = LastSlot + 1;
// A memo holds at most this many lines, at indexes 0 to LastSlot.
constexpr int MaxMemoLines = SlotCount;

// One stored review. Texts are 8-bit strings held exactly as typed.
struct TReview
{
    // The record's own kind line, any number kept as read; None marks a slot
    // that holds no review.
    Kind ReviewKind = Kind::None;
    // LastLine[1..7]: index of a memo's last stored line, -1 when the memo is
    // empty. LastLine[1] counts Lines[0] in Quake and Quake 2 reviews and
    // Lines[1] in inspection reviews. Entry 0 is unused.
    std::array<int, 8> LastLine{};
    int ScoreIndex = 0; // -1: no item selected
    int SignIndex = 0;  // -1: no item selected
    // The texts of the forms' boxes, each where its row names it.
#define CRITORA_RECORD_MEMBER(control, label, member, ...) std::string member;
    CRITORA_REVIEW_BOXES(CRITORA_RECORD_MEMBER)
#undef CRITORA_RECORD_MEMBER
    std::string ScoreText;
    std::string SignText;
    // Memo lines. An array holds at least the lines up to its counter; any
    // entries above the counter carry no meaning and are never read.
    std::array<MemoLines, 8> Lines;
    std::string SavedTime;
    std::string SavedDate;

    bool operator==(const TReview &) const = default;
};

// A run of a memo's lines, as the page writers and the checks walk it.
class MemoRange
{
public:
    MemoRange(MemoLines::const_iterator first, MemoLines::const_iterator last)
        : m_first(first), m_last(last)
    {
    }
    MemoLines::const_iterator begin() const { return m_first; }
    MemoLines::const_iterator end() const { return m_last; }
    size_t size() const { return static_cast<size_t>(m_last - m_first); }
    bool empty() const { return m_first == m_last; }
    std::string_view operator[](size_t i) const { return m_first[static_cast<std::ptrdiff_t>(i)]; }

private:
    MemoLines::const_iterator m_first;
    MemoLines::const_iterator m_last;
};

// Entries 0 to LastLine[counter] of Lines[array]: the memo as stored.
MemoRange storedLines(const TReview &review, int array, int counter);

// Sets LastLine[counter] and Lines[array] from a memo's lines (at most
// MaxMemoLines of them; the caller checks).
void setStoredLines(TReview &review, int array, int counter, const std::vector<std::string> &lines);

using TReviewCollection = std::array<TReview, SlotCount>;

// The session store: up to 151 reviews of each kind, and per kind the slot the
// next save fills. One object lives for the whole run of the program.
class ReviewStore
{
public:
    struct KindState
    {
        // The slot the next save of this kind fills when no stored review is
        // being edited. May stand at -1 after a reload into a fresh form.
        int CurrentIndex = 0;
        // The slot of a stored review loaded back into its form; -1 when none.
        int EditIndex = -1;
        // True once CurrentIndex was settled for this run, by reading the
        // session file or by the first save.
        bool CurrentIndexSet = false;
        // The slot the kind's form has saved to since it was shown; -1 when it
        // has saved nothing yet. Keeps a fresh form from overwriting a review
        // that some earlier form stored.
        int OwnSlot = -1;
        // The kind's session file exists but was not read whole (it could not
        // be opened or read, or memory ran out): it must be read again before
        // it may be rewritten.
        bool FileUnread = false;
        // The session file is damaged and no untouched copy of it could be
        // kept yet: it may not be rewritten until one is.
        bool CopyPending = false;
        // The session file as this run last read or wrote it (`exists` false
        // when there was none): another stamp means another program has
        // changed it since.
        FileStamp Stamp;
    };

    TReviewCollection QuakeReviews;
    TReviewCollection Quake2Reviews;
    TReviewCollection InspectionReviews;

    TReviewCollection &reviews(Kind kind);
    const TReviewCollection &reviews(Kind kind) const;
    KindState &state(Kind kind);
    const KindState &state(Kind kind) const;

    static constexpr std::array<Kind, 3> Kinds{Kind::Quake, Kind::Quake2, Kind::Inspection};

private:
    KindState m_quake;
    KindState m_quake2;
    KindState m_inspection;
};

// Store transitions driven by the review forms.

// The form of `kind` was shown anew: it edits no stored review and owns none.
void formShownAnew(ReviewStore &store, Kind kind);

// "New Review": the next save of `kind` goes to the slot above. Throws Refusal
// when the collection has no slot above.
void newReview(ReviewStore &store, Kind kind);
