#include "store/sessionlist.h"

#include "io/fileio.h"
#include "store/reviewkind.h"
#include "store/sessionfiles.h"

namespace {

int slotOfRow(const SessionRows &rows, int row)
{
    if (row < 0 || static_cast<size_t>(row) >= rows.shownSlots.size())
        return -1;
    return rows.shownSlots[static_cast<size_t>(row)];
}

std::vector<std::string> linesOf(const TReview &r, int array, int counter)
{
    const auto lines = storedLines(r, array, counter);
    return {lines.begin(), lines.end()};
}

// Moves the fields a Quake or Quake 2 review keeps from `from` into `to`.
void moveDown(TReview &to, TReview &from, int kind)
{
    to.ReviewKind = from.ReviewKind;
    to.FileName = std::move(from.FileName);
    to.SaveDir = std::move(from.SaveDir);
    to.SaveExt = std::move(from.SaveExt);
    to.MapName = std::move(from.MapName);
    to.Author = std::move(from.Author);
    to.FileSize = std::move(from.FileSize);
    to.Players = std::move(from.Players);
    to.LastLine[1] = from.LastLine[1];
    to.Lines[0] = std::move(from.Lines[0]);
    to.Caption1 = std::move(from.Caption1);
    to.Caption2 = std::move(from.Caption2);
    to.SmallPic1 = std::move(from.SmallPic1);
    to.LargePic1 = std::move(from.LargePic1);
    to.SmallPic2 = std::move(from.SmallPic2);
    to.LargePic2 = std::move(from.LargePic2);
    to.AuthorEmail = std::move(from.AuthorEmail);
    to.AuthorWeb = std::move(from.AuthorWeb);
    to.DownloadLink = std::move(from.DownloadLink);
    to.ScoreText = std::move(from.ScoreText);
    to.ScoreIndex = from.ScoreIndex;
    to.SavedTime = std::move(from.SavedTime);
    to.SavedDate = std::move(from.SavedDate);
    if (kind == KindQuake2) {
        to.SignText = std::move(from.SignText);
        to.SignIndex = from.SignIndex;
    }
}

} // namespace

SessionRows ListSessionReviews(const ReviewStore &store, int kind)
{
    SessionRows list;
    const auto &reviews = store.reviews(kind);
    for (int slot = 0; slot < SlotCount; ++slot) {
        const TReview &r = reviews[static_cast<size_t>(slot)];
        if (r.SavedDate.empty())
            continue;
        list.rows.push_back(std::to_string(list.rows.size() + 1) + ". " + r.SavedDate + " - " +
                            r.SavedTime + " : " + r.MapName +
                            (r.Author.empty() ? "" : " by " + r.Author));
        list.shownSlots.push_back(slot);
    }
    return list;
}

ReviewFormValues LoadReviewIntoForm(ReviewStore &store, int kind, int slot)
{
    const TReview &r = store.reviews(kind).at(static_cast<size_t>(slot));
    // Only the form of this kind corrects it; the other kinds' forms keep
    // what they edit.
    store.state(kind).EditIndex = slot;

    ReviewFormValues v;
    v.txtFilename = r.FileName;
    v.txtDirTo = r.SaveDir;
    v.txtExtTo = r.SaveExt;
    v.txtMapName = r.MapName;
    v.txtAuthor = r.Author;
    v.txtFileSize = r.FileSize;
    v.txtPlayers = r.Players;
    v.txtCaption1 = r.Caption1;
    v.txtCaption2 = r.Caption2;
    v.txtSmall1 = r.SmallPic1;
    v.txtLarge1 = r.LargePic1;
    v.txtSmall2 = r.SmallPic2;
    v.txtLarge2 = r.LargePic2;
    v.txtAuthorEmail = r.AuthorEmail;
    v.txtAuthorWeb = r.AuthorWeb;
    v.txtDownload = r.DownloadLink;
    if (kind == KindInspection) {
        v.txtReviewer = r.Reviewer;
        v.QuorvaneMemo = linesOf(r, 7, 7);
        v.AuthorMemo = linesOf(r, 1, 1);
        v.ArchMemo = linesOf(r, 2, 2);
        v.TexMemo = linesOf(r, 3, 3);
        v.WalkMemo = linesOf(r, 4, 4);
        v.GameplayMemo = linesOf(r, 5, 5);
        v.ConclusionMemo = linesOf(r, 6, 6);
        v.txtCaption3 = r.Caption3;
        v.txtCaption4 = r.Caption4;
        v.txtSmall3 = r.SmallPic3;
        v.txtLarge3 = r.LargePic3;
        v.txtSmall4 = r.SmallPic4;
        v.txtLarge4 = r.LargePic4;
        v.cbReview.index = r.ScoreIndex;
    } else {
        v.ReviewMemo = linesOf(r, 0, 1);
        v.ComboBox1.index = r.ScoreIndex;
        if (kind == KindQuake2)
            v.ComboBox2.index = r.SignIndex;
    }
    return v;
}

void DeleteReview(ReviewStore &store, int kind, int slot)
{
    if (!isReviewKind(kind))
        return;
    if (slot < 0 || slot > LastSlot)
        throw std::out_of_range("no slot " + std::to_string(slot) + " to delete");
    auto &reviews = store.reviews(kind);
    for (int i = slot + 1; i <= LastSlot; ++i) {
        // An inspection review keeps every field; it moves whole.
        if (kind == KindInspection)
            reviews[static_cast<size_t>(i - 1)] = std::move(reviews[static_cast<size_t>(i)]);
        else
            moveDown(reviews[static_cast<size_t>(i - 1)], reviews[static_cast<size_t>(i)], kind);
    }
    // With every slot in use the last review would otherwise stay in both
    // slot 149 and slot 150.
    reviews[LastSlot] = TReview{};

    auto &st = store.state(kind);
    st.CurrentIndex -= 1;
    // The form's own review moved down with the rest and is still its own.
    if (st.OwnSlot == slot)
        st.OwnSlot = -1;
    else if (st.OwnSlot > slot)
        st.OwnSlot -= 1;
}

std::optional<ReviewFormValues> CopyReviewAction(ReviewStore &store, int kind,
                                                 const SessionRows &rows, int row,
                                                 bool newReviewEnabled)
{
    const int slot = slotOfRow(rows, row);
    if (slot < 0)
        return std::nullopt;
    ReviewFormValues values = LoadReviewIntoForm(store, kind, slot);
    if (!newReviewEnabled)
        store.state(kind).CurrentIndex -= 1;
    return values;
}

bool DeleteReviewAction(ReviewStore &store, int kind, const SessionRows &rows, int row,
                        BackupProgress &progress)
{
    const int slot = slotOfRow(rows, row);
    if (slot < 0 || !isReviewKind(kind))
        return false;
    const ReviewKindInfo &info = kindInfo(kind);
    // The rows were listed from reviews that another program has since
    // moved: the selected row may now be another review.
    if (const std::string notice = PrepareSessionSave(store, kind); !notice.empty())
        throw Refusal(notice + "\nThe list now shows the reviews in it; choose the review to "
                               "delete again.");
    BackupFile(info.sessionFile, info.backupFile, progress);
    DeleteReview(store, kind, slot);
    // The slots of this kind moved; what other kinds' forms correct did not.
    store.state(kind).EditIndex = -1;
    SaveSessionFiles(store, kind);
    return true;
}
