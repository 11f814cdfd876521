/*
 * Tests the session list: showing, copying and deleting reviews, the backup copy made before a
 * delete, and the slot a save picks after one. Tests fill a ReviewStore's slots directly, let
 * listSessionReviews turn them into rows, and hand those rows with a row number to an action. They
 * then compare slots, indexes, files and progress events. Session file names such as Quake.DAT are
 * relative, so tests that touch them first move into a temporary folder.
 */
#include "testsupport.h"

#include "io/fileio.h"
#include "save/storereview.h"
#include "store/sessionfiles.h"
#include "store/sessionlist.h"

#include <gtest/gtest.h>

namespace {

// Flattens the three callbacks into one list, so a single comparison covers both values and order.
// Percents are recorded as bare numbers: a copy in two blocks reads "show ...", "50", "100",
// "hide".
struct RecordingProgress : BackupProgress
{
    void show(const std::string &title) override { events.push_back("show " + title); }
    void setPosition(int percent) override { events.push_back(std::to_string(percent)); }
    void hide() override { events.push_back("hide"); }
    std::vector<std::string> events;
};

// Any kind but Quake2 gets a Quake record, so the Inspection tests build theirs with
// inspectionReview or distinctReview instead.
TReview named(Kind kind, const std::string &map)
{
    TReview r = kind == Kind::Quake2 ? quake2Review("d/") : quakeReview("d/");
    r.MapName = map;
    return r;
}

// Gives the map names in slot order with "-" for an empty slot. Trailing "-" entries are cut so
// that an expected list need not fill up to SlotCount, while gaps between reviews stay visible, as
// in "a", "-", "d".
std::vector<std::string> mapsOf(const ReviewStore &store, Kind kind)
{
    std::vector<std::string> maps;
    for (const auto &r : store.reviews(kind))
        maps.push_back(r.ReviewKind == Kind::None ? "-" : r.MapName);
    while (!maps.empty() && maps.back() == "-")
        maps.pop_back();
    return maps;
}

TEST(SessionList, rowsShowDatedSlotsInOrderWithTheirSlots)
{
    ReviewStore store;
    store.QuakeReviews[0] = named(Kind::Quake, "Castle");
    store.QuakeReviews[0].Author = "Bob";
    store.QuakeReviews[2] = named(Kind::Quake, "Keep");
    store.QuakeReviews[3] = named(Kind::Quake, "Undated");
    // Still a Quake record, but without a date it must not become a row.
    store.QuakeReviews[3].SavedDate.clear();
    const SessionRows list = listSessionReviews(store, Kind::Quake);
    // The leading number counts rows, not slots: the review in slot 2 is the second row, so it
    // shows "2.".
    EXPECT_EQ(list.rows, (std::vector<std::string>{"1. 12/04/99 - 21:05:33 : Castle by Bob",
                                                   "2. 12/04/99 - 21:05:33 : Keep by Bob & Co"}));
    // Row 1 stands for slot 2, because slot 1 is empty. The actions need this table to get from a
    // selected row back to a slot.
    EXPECT_EQ(list.shownSlots, (std::vector<int>{0, 2}));
    EXPECT_TRUE(listSessionReviews(store, Kind::Inspection).rows.empty());
}

TEST(SessionList, copyFillsTheFormFromTheRowsSlot)
{
    ReviewStore store;
    store.Quake2Reviews[0] = named(Kind::Quake2, "first");
    store.Quake2Reviews[2] = named(Kind::Quake2, "after a gap");
    store.Quake2Reviews[2].AuthorWeb = "http://example.com/ann";
    store.Quake2Reviews[2].SignIndex = 2;
    // Slot 3 is empty and belongs to no row, so a change of CurrentIndex by either copy below can
    // be seen.
    store.state(Kind::Quake2).CurrentIndex = 3;
    const SessionRows rows = listSessionReviews(store, Kind::Quake2);

    // Row -1 means that nothing is selected: no values come back and the index stays.
    EXPECT_FALSE(copyReviewAction(store, Kind::Quake2, rows, -1, false));
    EXPECT_EQ(store.state(Kind::Quake2).CurrentIndex, 3);

    // Row 1 leads to slot 2 through shownSlots {0, 2}. With false as the last argument,
    // CurrentIndex follows the copied slot as EditIndex does.
    const auto values = copyReviewAction(store, Kind::Quake2, rows, 1, false);
    ASSERT_TRUE(values);
    EXPECT_EQ(values->txtMapName, "after a gap");
    EXPECT_EQ(values->txtAuthorWeb, "http://example.com/ann");
    EXPECT_EQ(values->ComboBox1.index, 1);
    EXPECT_EQ(values->ComboBox2.index, 2);
    EXPECT_EQ(store.state(Kind::Quake2).EditIndex, 2);
    // What the other kinds' forms correct is theirs alone.
    EXPECT_EQ(store.state(Kind::Quake).EditIndex, -1);
    EXPECT_EQ(store.state(Kind::Inspection).EditIndex, -1);
    EXPECT_EQ(store.state(Kind::Quake2).CurrentIndex, 2);

    // With true, only EditIndex follows: it goes to slot 0 while CurrentIndex keeps the 2 from the
    // copy before.
    copyReviewAction(store, Kind::Quake2, rows, 0, true);
    EXPECT_EQ(store.state(Kind::Quake2).CurrentIndex, 2) << "New Review already enabled";
    EXPECT_EQ(store.state(Kind::Quake2).EditIndex, 0);
}

TEST(SessionList, inspectionCopyCarriesEveryMemo)
{
    ReviewStore store;
    store.InspectionReviews[0] = inspectionReview("i/");
    // Takes a slot number directly, where copyReviewAction takes a row.
    const auto v = loadReviewIntoForm(store, Kind::Inspection, 0);
    // The empty middle line has to survive, since a memo is copied line by line and not as joined
    // text.
    EXPECT_EQ(v.QuorvaneMemo, (std::vector<std::string>{"<br><b>", "", "</b>"}));
    EXPECT_EQ(v.AuthorMemo.size(), 5u);
    EXPECT_TRUE(v.TexMemo.empty());
    EXPECT_EQ(v.cbReview.index, 0);
    EXPECT_EQ(v.txtReviewer, store.InspectionReviews[0].Reviewer);
    EXPECT_EQ(v.txtPlayers, "routes/dm.rt");
}

TEST(SessionList, deleteBacksUpRewritesAndRelists)
{
    InTempFolder cwd;
    ReviewStore store;
    // Quake 2 records carry every field a delete moves.
    TReview saved[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = distinctReview(Kind::Quake2, "r" + std::to_string(i));
        store.Quake2Reviews[static_cast<size_t>(i)] = saved[i];
    }
    // CurrentIndex starts at 3, one past the last review, and must drop to 2 when the reviews
    // after the deleted one move down.
    store.state(Kind::Quake2) = {3, 1, true, -1};
    // Another kind's index, set to the same number as the deleted slot, shows that a delete
    // adjusts its own kind alone.
    store.state(Kind::Inspection).EditIndex = 1;
    saveSessionFiles(store, Kind::Quake2);
    // Read before the delete, because the backup must hold the file as it was then, with all three
    // reviews.
    const std::string before = readBytes("Quake2.DAT");

    RecordingProgress progress;
    EXPECT_TRUE(deleteReviewAction(store, Kind::Quake2, listSessionReviews(store, Kind::Quake2), 1,
                                   progress));
    EXPECT_EQ(readBytes("Quake2.BAK"), before);
    EXPECT_EQ(store.Quake2Reviews[0], saved[0]);
    EXPECT_EQ(store.Quake2Reviews[1], saved[2]);
    // Comparing with a default TReview demands that the vacated slot is reset in every compared
    // field, not just marked as Kind::None.
    EXPECT_EQ(store.Quake2Reviews[2], TReview());
    EXPECT_EQ(store.state(Kind::Quake2).CurrentIndex, 2);
    EXPECT_EQ(store.state(Kind::Quake2).EditIndex, -1);
    EXPECT_EQ(store.state(Kind::Inspection).EditIndex, 1) << "not a slot that moved";
    // A second store, filled from disk, shows that the file was rewritten and not only the slots
    // in memory.
    ReviewStore reread;
    loadSessionFiles(reread);
    EXPECT_EQ(reread.Quake2Reviews[0], saved[0]);
    EXPECT_EQ(reread.Quake2Reviews[1], saved[2]);
    EXPECT_EQ(reread.Quake2Reviews[2], TReview());
    EXPECT_EQ(listSessionReviews(store, Kind::Quake2).rows.size(), 2u);
    // Only the ends of the list are checked, as the percents between them depend on the size of
    // the file.
    EXPECT_EQ(progress.events.front(), "show Backing Up Quake2.DAT");
    EXPECT_EQ(progress.events.back(), "hide");
}

TEST(SessionList, deleteActsOnTheSlotTheRowShows)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = named(Kind::Quake, "a");
    store.QuakeReviews[2] = named(Kind::Quake, "c");
    store.QuakeReviews[3] = named(Kind::Quake, "d");
    saveSessionFiles(store, Kind::Quake);
    RecordingProgress progress;
    // The rows show slots 0, 2 and 3. Deleting row 1 therefore removes "c" from slot 2 and moves
    // "d" down into it, while the gap at slot 1 stays. Taking the row number for a slot would
    // leave "c" in place.
    const SessionRows rows = listSessionReviews(store, Kind::Quake);
    // Without a selection the action returns before it makes a backup.
    EXPECT_FALSE(deleteReviewAction(store, Kind::Quake, rows, -1, progress));
    EXPECT_FALSE(fileExists("Quake.BAK"));
    deleteReviewAction(store, Kind::Quake, rows, 1, progress);
    EXPECT_EQ(mapsOf(store, Kind::Quake), (std::vector<std::string>{"a", "-", "d"}));
}

TEST(SessionList, deleteFromAFullCollectionLeavesNoDuplicate)
{
    ReviewStore store;
    // Each map is named after its slot, so after slot 0 is deleted, slot 149 must hold "150".
    // Nothing follows slot 150 to overwrite it, so it has to be cleared or the last review would
    // appear twice.
    for (int i = 0; i < SlotCount; ++i)
        store.QuakeReviews[static_cast<size_t>(i)] = named(Kind::Quake, std::to_string(i));
    store.state(Kind::Quake).CurrentIndex = LastSlot;
    deleteReview(store, Kind::Quake, 0);
    EXPECT_EQ(store.QuakeReviews[149].MapName, "150");
    EXPECT_EQ(store.QuakeReviews[150].ReviewKind, Kind::None);
    EXPECT_TRUE(store.QuakeReviews[150].SavedDate.empty());

    // Inspection reviews move down whole, every field with them.
    for (int i = 0; i < SlotCount; ++i)
        store.InspectionReviews[static_cast<size_t>(i)] =
            distinctReview(Kind::Inspection, std::to_string(i));
    deleteReview(store, Kind::Inspection, 0);
    EXPECT_EQ(store.InspectionReviews[0], distinctReview(Kind::Inspection, "1"));
    EXPECT_EQ(store.InspectionReviews[149], distinctReview(Kind::Inspection, "150"));
    EXPECT_EQ(store.InspectionReviews[150].ReviewKind, Kind::None);
}

TEST(SessionList, deleteWithoutSessionFileChangesNothing)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = named(Kind::Quake, "a");
    RecordingProgress progress;
    // No session file was saved, so the backup fails for want of a source. The error must come
    // before any slot moves, and the progress display must still be hidden.
    try {
        deleteReviewAction(store, Kind::Quake, listSessionReviews(store, Kind::Quake), 0, progress);
        FAIL() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(e.text(), "File not found");
        EXPECT_EQ(e.path(), "Quake.DAT");
    }
    EXPECT_EQ(store.QuakeReviews[0].MapName, "a");
    EXPECT_FALSE(pathExists("Quake.BAK"));
    EXPECT_EQ(progress.events.back(), "hide");
}

TEST(Backup, copiesInBlocksAndReportsProgress)
{
    InTempFolder cwd;
    const struct
    {
        size_t size;
        std::vector<std::string> events;
    } cases[] = {
        {1000, {"show Backing Up src", "50", "100", "hide"}},
        {0, {"show Backing Up src", "hide"}},
        {1201, {"show Backing Up src", "41", "83", "100", "hide"}},
    };
    // The percents show blocks of 500 bytes, rounded down: for 1201 bytes, 500/1201 gives 41,
    // 1000/1201 gives 83 and the last byte gives 100. An empty source reports no percent at all.
    for (const auto &c : cases) {
        std::string bytes(c.size, '\0');
        // The pattern repeats every 256 bytes, which does not divide 500, so a block written twice
        // or in the wrong place changes the result.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        writeBytes("src", bytes);
        // The target already holds text, which must be gone afterwards even when the source is
        // empty.
        writeBytes("dst", "old backup, longer than nothing");
        RecordingProgress progress;
        copyToBackup("src", "dst", progress);
        EXPECT_EQ(readBytes("dst"), bytes);
        EXPECT_EQ(progress.events, c.events);
    }
    RecordingProgress progress;
    EXPECT_THROW(copyToBackup("src", "no/such/folder/dst", progress), IoError);
    EXPECT_EQ(progress.events.back(), "hide");
}

TEST(SaveSlots, deletingTheFormsOwnReviewNeverLeadsAnotherOneToBeReplaced)
{
    TempFolder dir;
    ReviewStore store;
    ReviewFormValues form;
    form.txtDirTo = dir.path();
    // The form names no file, so the saves share the default page name; only the slots matter
    // here.
    auto save = [&](const std::string &map) {
        form.txtMapName = map;
        storeReview(store, Kind::Quake, PageStyle::Html, form, {"t", "d"}, false);
    };
    save("a");
    newReview(store, Kind::Quake);
    save("b");
    newReview(store, Kind::Quake);
    save("c"); // this form's own review, slot 2

    deleteReview(store, Kind::Quake, 2); // CurrentIndex drops onto "b"
    // The form's own review is gone, so this save needs a new slot. Trusting CurrentIndex, now 1,
    // would overwrite "b".
    save("c again");
    EXPECT_EQ(mapsOf(store, Kind::Quake), (std::vector<std::string>{"a", "b", "c again"}));

    deleteReview(store, Kind::Quake, 0); // the own review moves down and stays own
    save("c corrected");
    EXPECT_EQ(mapsOf(store, Kind::Quake), (std::vector<std::string>{"b", "c corrected"}));
    EXPECT_EQ(store.state(Kind::Quake).CurrentIndex, 1);
}

} // namespace
