#pragma once

#include "store/formvalues.h"
#include "store/review.h"

#include <span>
#include <string>
#include <vector>

// The review's fields, one row each: what the form's control is called (the
// ReviewFormValues member of the same name), the label the reviewer reads,
// where the record keeps it and which kinds have it. The copy from a form
// into the record, the reload into a form, the delete's move-down, the
// save's refusals and the problems' labels all walk these rows; the session
// file layouts and the page writers name fields where their format needs.

// `kinds` of a row: kindBit(kind) of each kind that has the field.
inline constexpr unsigned AllKinds =
    kindBit(Kind::Quake) | kindBit(Kind::Quake2) | kindBit(Kind::Inspection);
inline constexpr unsigned QuakeKinds = kindBit(Kind::Quake) | kindBit(Kind::Quake2);
inline constexpr unsigned InspectionOnly = kindBit(Kind::Inspection);

constexpr bool fieldOfKind(unsigned kinds, Kind kind)
{
    return (kinds & kindBit(kind)) != 0;
}

// What a field is for, beyond its place: the checks, the save's rules and
// the forms ask a field's roles, never its control's name.
enum FieldRole : unsigned {
    NoRole = 0,
    CaptionRole = 1u << 0,      // a picture's caption: at most 31 characters
    SmallPictureRole = 1u << 1, // shown at 200 x 150, made from the large picture after it
    LargePictureRole = 1u << 2, // what the small picture links to
    MarkupRole = 1u << 3,       // goes onto the page as markup, tags and all
    ProseRole = 1u << 4,        // words a reader reads: the spelling is checked
    SettingRole = 1u << 5,      // kept in the settings for every review of the kind, not cleared
};
inline constexpr unsigned PictureRoles = SmallPictureRole | LargePictureRole;

// A one-line box.
struct TextField
{
    const char *control;
    const char *label;
    std::string TReview::*record;
    std::string ReviewFormValues::*form;
    unsigned kinds;
    unsigned roles = NoRole;
    bool pathPart = false; // joined into the page's path, not shown on the page
    // The kinds whose form has the box, where that is more than the kinds
    // whose record keeps it (a Quake form's reviewer goes to the page only).
    unsigned formKinds = 0;

    bool onFormOf(Kind kind) const { return fieldOfKind(formKinds ? formKinds : kinds, kind); }
};

// A memo: its lines go to Lines[array], its last index to LastLine[counter].
// The forms show a kind's memos in this order and fill them so on a reload.
struct MemoField
{
    const char *control;
    const char *label;
    int array;
    int counter;
    std::vector<std::string> ReviewFormValues::*form;
    unsigned kinds;
};

// A drop-down list: its position and its text.
struct ListField
{
    const char *control;
    const char *label;
    int TReview::*index;
    std::string TReview::*text;
    ComboValue ReviewFormValues::*form;
    unsigned kinds;
};

// In the order the forms show them.
std::span<const TextField> textFields();
std::span<const ListField> listFields();
std::span<const MemoField> memoFields();

// The boxes with any of `roles`, in the order the forms show them; with a
// kind, only the boxes that kind has.
std::vector<const TextField *> textFieldsWithRole(unsigned roles, Kind kind = Kind::None);

// The roles of the box named `control`; NoRole for a name that is no box.
unsigned fieldRoles(std::string_view control);

// The label of the control named `control` ("Review", "Picture 1 Caption");
// nullptr for a name that is no field. `order` gets its place among all the
// fields, boxes first, then lists, then memos.
const char *controlLabel(std::string_view control, size_t *order = nullptr);
