#pragma once

#include "forms/reviewform.h"
#include "store/formvalues.h"

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The forms' controls bound to the values they hold: each by the name the
// core's table of fields, the problems and the drafts know it by, the
// control in the generated Ui (through ReviewControls) and the form-values
// member. Shared by the form and its drafts.
namespace ReviewFormBindings {

// Each control of the forms, by the name the core's table of fields and the
// problems know it by, with the value it holds.
template <typename Control, typename Value> struct Binding
{
    const char *name;
    Control *ReviewControls::*control;
    Value ReviewFormValues::*field;
};
using BoxField = Binding<QLineEdit, std::string>;
using MemoField = Binding<QPlainTextEdit, std::vector<std::string>>;
using ComboField = Binding<QComboBox, ComboValue>;

#define CRITORA_FIELD(name)                                                                        \
    {                                                                                              \
#name, &ReviewControls::name, &ReviewFormValues::name                                      \
    }

inline constexpr BoxField Boxes[] = {
    CRITORA_FIELD(txtFilename), CRITORA_FIELD(txtDirTo),       CRITORA_FIELD(txtExtTo),
    CRITORA_FIELD(txtMapName),  CRITORA_FIELD(txtAuthor),      CRITORA_FIELD(txtFileSize),
    CRITORA_FIELD(txtPlayers),  CRITORA_FIELD(txtCaption1),    CRITORA_FIELD(txtCaption2),
    CRITORA_FIELD(txtCaption3), CRITORA_FIELD(txtCaption4),    CRITORA_FIELD(txtSmall1),
    CRITORA_FIELD(txtLarge1),   CRITORA_FIELD(txtSmall2),      CRITORA_FIELD(txtLarge2),
    CRITORA_FIELD(txtSmall3),   CRITORA_FIELD(txtLarge3),      CRITORA_FIELD(txtSmall4),
    CRITORA_FIELD(txtLarge4),   CRITORA_FIELD(txtAuthorEmail), CRITORA_FIELD(txtAuthorWeb),
    CRITORA_FIELD(txtDownload), CRITORA_FIELD(txtReviewer),
};

// The introduction memo is filled first, as a reload always did.
inline constexpr MemoField Memos[] = {
    CRITORA_FIELD(QuorvaneMemo), CRITORA_FIELD(ReviewMemo),     CRITORA_FIELD(AuthorMemo),
    CRITORA_FIELD(ArchMemo),     CRITORA_FIELD(TexMemo),        CRITORA_FIELD(WalkMemo),
    CRITORA_FIELD(GameplayMemo), CRITORA_FIELD(ConclusionMemo),
};

inline constexpr ComboField Combos[] = {
    CRITORA_FIELD(ComboBox1),
    CRITORA_FIELD(ComboBox2),
    CRITORA_FIELD(cbReview),
};

#undef CRITORA_FIELD

} // namespace ReviewFormBindings
