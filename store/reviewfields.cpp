#include "store/reviewfields.h"

#include <array>

namespace {

// The last argument, where given, marks a box joined into the page's path.
#define CRITORA_TEXT(control, label, member, kinds, roles, ...)                                    \
    TextField                                                                                      \
    {                                                                                              \
#control, label, &TReview::member, &ReviewFormValues::control, kinds,                      \
            roles __VA_OPT__(, ) __VA_ARGS__                                                       \
    }

constexpr unsigned CaptionText = CaptionRole | MarkupRole | ProseRole;

constexpr std::array Texts{
    CRITORA_TEXT(txtFilename, "Output Filename", FileName, AllKinds, NoRole, true),
    CRITORA_TEXT(txtDirTo, "Save Directory", SaveDir, AllKinds, SettingRole, true),
    CRITORA_TEXT(txtExtTo, "File Extension", SaveExt, AllKinds, SettingRole, true),
    CRITORA_TEXT(txtMapName, "Map Name", MapName, AllKinds, MarkupRole),
    CRITORA_TEXT(txtAuthor, "Map Author", Author, AllKinds, MarkupRole),
    CRITORA_TEXT(txtFileSize, "File Size", FileSize, AllKinds, NoRole),
    CRITORA_TEXT(txtPlayers, "Players", Players, AllKinds, MarkupRole),
    CRITORA_TEXT(txtCaption1, "Picture 1 Caption", Caption1, AllKinds, CaptionText),
    CRITORA_TEXT(txtCaption2, "Picture 2 Caption", Caption2, AllKinds, CaptionText),
    CRITORA_TEXT(txtCaption3, "Picture 3 Caption", Caption3, InspectionOnly, CaptionText),
    CRITORA_TEXT(txtCaption4, "Picture 4 Caption", Caption4, InspectionOnly, CaptionText),
    CRITORA_TEXT(txtSmall1, "Small Picture 1", SmallPic1, AllKinds, SmallPictureRole),
    CRITORA_TEXT(txtLarge1, "Large Picture 1", LargePic1, AllKinds, LargePictureRole),
    CRITORA_TEXT(txtSmall2, "Small Picture 2", SmallPic2, AllKinds, SmallPictureRole),
    CRITORA_TEXT(txtLarge2, "Large Picture 2", LargePic2, AllKinds, LargePictureRole),
    CRITORA_TEXT(txtSmall3, "Small Picture 3", SmallPic3, InspectionOnly, SmallPictureRole),
    CRITORA_TEXT(txtLarge3, "Large Picture 3", LargePic3, InspectionOnly, LargePictureRole),
    CRITORA_TEXT(txtSmall4, "Small Picture 4", SmallPic4, InspectionOnly, SmallPictureRole),
    CRITORA_TEXT(txtLarge4, "Large Picture 4", LargePic4, InspectionOnly, LargePictureRole),
    CRITORA_TEXT(txtAuthorEmail, "Map Author Email", AuthorEmail, AllKinds, NoRole),
    CRITORA_TEXT(txtAuthorWeb, "Map Author Website", AuthorWeb, AllKinds, NoRole),
    CRITORA_TEXT(txtDownload, "Download Link", DownloadLink, AllKinds, NoRole),
    // A Quake review's reviewer is the settings' and is not stored: every
    // form has the box, only the inspection's record keeps it.
    CRITORA_TEXT(txtReviewer, "Reviewer", Reviewer, InspectionOnly, SettingRole, false, AllKinds),
};

#undef CRITORA_TEXT

constexpr std::array Lists{
    ListField{"ComboBox1", "Score", &TReview::ScoreIndex, &TReview::ScoreText,
              &ReviewFormValues::ComboBox1, QuakeKinds},
    ListField{"ComboBox2", "Sign", &TReview::SignIndex, &TReview::SignText,
              &ReviewFormValues::ComboBox2, 1u << KindQuake2},
    ListField{"cbReview", "Game", &TReview::ScoreIndex, &TReview::ScoreText,
              &ReviewFormValues::cbReview, InspectionOnly},
};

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

std::vector<const TextField *> textFieldsWithRole(unsigned roles, int kind)
{
    std::vector<const TextField *> found;
    for (const TextField &f : Texts) {
        if ((f.roles & roles) && (kind < 0 || fieldOfKind(f.kinds, kind)))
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
    if (order)
        *order = at;
    return nullptr;
}
