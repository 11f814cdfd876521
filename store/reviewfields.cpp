/*
 * Describes the review forms' controls in three constant tables and answers questions about them
 * by scanning in row order. Text rows are generated from the shared box list, while lists and
 * memos are written out here. Member pointers tie each row to its values in the record and the
 * form. Returned pointers and spans refer to the tables themselves, so they stay valid for the
 * whole run.
 */
#include "store/reviewfields.h"

#include <array>

namespace {

// The box list uses this name, so it must be declared before Texts expands the rows.
constexpr unsigned CaptionText = CaptionRole | MarkupRole | ProseRole;

#define CRITORA_TEXT_ROW(control, label, member, kinds, roles, pathPart, formKinds)                \
    TextField{#control, label, &TReview::member, &ReviewFormValues::control,                       \
              kinds,    roles, pathPart,         formKinds},

constexpr std::array Texts{CRITORA_REVIEW_BOXES(CRITORA_TEXT_ROW)};

#undef CRITORA_TEXT_ROW

// ComboBox1 and cbReview share ScoreIndex and ScoreText; their kinds decide which applies.
constexpr std::array Lists{
    ListField{"ComboBox1", "Score", &TReview::ScoreIndex, &TReview::ScoreText,
              &ReviewFormValues::ComboBox1, QuakeKinds},
    ListField{"ComboBox2", "Sign", &TReview::SignIndex, &TReview::SignText,
              &ReviewFormValues::ComboBox2, kindBit(Kind::Quake2)},
    ListField{"cbReview", "Game", &TReview::ScoreIndex, &TReview::ScoreText,
              &ReviewFormValues::cbReview, InspectionOnly},
};

// The numbers are the index into Lines, then into LastLine. ReviewMemo and AuthorMemo share
// counter 1, so one record cannot hold both.
constexpr std::array Memos{
    MemoField{"ReviewMemo", "Review", 0, 1, &ReviewFormValues::ReviewMemo, QuakeKinds},
    MemoField{"QuorvaneMemo", "Introduction", 7, 7, &ReviewFormValues::QuorvaneMemo,
              InspectionOnly},
    MemoField{"AuthorMemo", "Author Info", 1, 1, &ReviewFormValues::AuthorMemo, InspectionOnly},
    MemoField{"ArchMemo", "Architecture", 2, 2, &ReviewFormValues::ArchMemo, InspectionOnly},
    MemoField{"TexMemo", "Texture and Lighting", 3, 3, &ReviewFormValues::TexMemo, InspectionOnly},
    MemoField{"WalkMemo", "Walk Through", 4, 4, &ReviewFormValues::WalkMemo, InspectionOnly},
    MemoField{"GameplayMemo", "Gameplay", 5, 5, &ReviewFormValues::GameplayMemo, InspectionOnly},
    MemoField{"ConclusionMemo", "Conclusion", 6, 6, &ReviewFormValues::ConclusionMemo,
              InspectionOnly},
};

} // namespace

std::vector<const TextField *> textFieldsWithRole(unsigned roles, Kind kind)
{
    std::vector<const TextField *> found;
    for (const TextField &f : Texts) {
        // One shared role bit is enough, and Kind::None lifts the kind filter. The test uses the
        // kinds whose record keeps the field, not those whose form merely shows it.
        if ((f.roles & roles) && (kind == Kind::None || fieldOfKind(f.kinds, kind)))
            found.push_back(&f);
    }
    return found;
}

unsigned fieldRoles(std::string_view control)
{
    for (const TextField &f : Texts) {
        if (control == f.control)
            return f.roles;
    }
    // List and memo controls end here too, as only text rows are searched.
    return NoRole;
}

std::span<const TextField> textFields()
{
    return Texts;
}

std::span<const ListField> listFields()
{
    return Lists;
}

std::span<const MemoField> memoFields()
{
    return Memos;
}

const char *controlLabel(std::string_view control, size_t *order)
{
    // Counts on across all three tables: with 23 text rows, ComboBox1 is 23 and ReviewMemo 26.
    size_t at = 0;
    const auto found = [&](const char *label) {
        if (order)
            *order = at;
        return label;
    };
    for (const auto &f : Texts) {
        if (control == f.control)
            return found(f.label);
        ++at;
    }
    for (const auto &f : Lists) {
        if (control == f.control)
            return found(f.label);
        ++at;
    }
    for (const auto &f : Memos) {
        if (control == f.control)
            return found(f.label);
        ++at;
    }
    // An unknown control gets the position after the last memo, 34, so it sorts behind every known
    // one.
    if (order)
        *order = at;
    return nullptr;
}
