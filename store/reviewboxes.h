#pragma once

// The review forms' one-line boxes, a row each, in the order the forms show
// them: the control's object name (and the form value of that name), the
// label the reviewer reads, the record's member, the kinds whose record
// keeps it, its roles, whether it is joined into the page's path, and the
// kinds whose form has the box where that is more than the kinds that keep
// it (0: the same). The record, the values a form hands over and the table
// of fields are all made from these rows, so a new box is a row here, its
// control in the form's .ui, its place in the session file layout and on
// the page.
// clang-format off
#define CRITORA_REVIEW_BOXES(ROW)                                                                          \
    ROW(txtFilename,    "Output Filename",    FileName,     AllKinds,       NoRole,           true,  0)        \
    ROW(txtDirTo,       "Save Directory",     SaveDir,      AllKinds,       SettingRole,      true,  0)        \
    ROW(txtExtTo,       "File Extension",     SaveExt,      AllKinds,       SettingRole,      true,  0)        \
    ROW(txtMapName,     "Map Name",           MapName,      AllKinds,       MarkupRole,       false, 0)        \
    ROW(txtAuthor,      "Map Author",         Author,       AllKinds,       MarkupRole,       false, 0)        \
    ROW(txtFileSize,    "File Size",          FileSize,     AllKinds,       NoRole,           false, 0)        \
    /* an inspection review's: the bot route link */                                                       \
    ROW(txtPlayers,     "Players",            Players,      AllKinds,       MarkupRole,       false, 0)        \
    ROW(txtCaption1,    "Picture 1 Caption",  Caption1,     AllKinds,       CaptionText,      false, 0)        \
    ROW(txtCaption2,    "Picture 2 Caption",  Caption2,     AllKinds,       CaptionText,      false, 0)        \
    ROW(txtCaption3,    "Picture 3 Caption",  Caption3,     InspectionOnly, CaptionText,      false, 0)        \
    ROW(txtCaption4,    "Picture 4 Caption",  Caption4,     InspectionOnly, CaptionText,      false, 0)        \
    ROW(txtSmall1,      "Small Picture 1",    SmallPic1,    AllKinds,       SmallPictureRole, false, 0)        \
    ROW(txtLarge1,      "Large Picture 1",    LargePic1,    AllKinds,       LargePictureRole, false, 0)        \
    ROW(txtSmall2,      "Small Picture 2",    SmallPic2,    AllKinds,       SmallPictureRole, false, 0)        \
    ROW(txtLarge2,      "Large Picture 2",    LargePic2,    AllKinds,       LargePictureRole, false, 0)        \
    ROW(txtSmall3,      "Small Picture 3",    SmallPic3,    InspectionOnly, SmallPictureRole, false, 0)        \
    ROW(txtLarge3,      "Large Picture 3",    LargePic3,    InspectionOnly, LargePictureRole, false, 0)        \
    ROW(txtSmall4,      "Small Picture 4",    SmallPic4,    InspectionOnly, SmallPictureRole, false, 0)        \
    ROW(txtLarge4,      "Large Picture 4",    LargePic4,    InspectionOnly, LargePictureRole, false, 0)        \
    ROW(txtAuthorEmail, "Map Author Email",   AuthorEmail,  AllKinds,       NoRole,           false, 0)        \
    ROW(txtAuthorWeb,   "Map Author Website", AuthorWeb,    AllKinds,       NoRole,           false, 0)        \
    ROW(txtDownload,    "Download Link",      DownloadLink, AllKinds,       NoRole,           false, 0)        \
    /* a Quake review's reviewer is the settings' and goes to the page only */                          \
    ROW(txtReviewer,    "Reviewer",           Reviewer,     InspectionOnly, SettingRole,      false, AllKinds)
// clang-format on
