/*
 * Checks how storeReview turns the values of a form into a stored review and a page, which slot it
 * chooses, and what remains after a refusal or a failed write. Most tests go through the fixture's
 * save(), which supplies a fixed stamp, and steer the slot choice with newReview, formShownAnew or
 * a state set by hand. They then read back the slots, the indexes and the page files. The last
 * test covers the formatting of the stamp by itself.
 */
#include "testsupport.h"

#include "io/fileio.h"
#include "pages/pagetext.h"
#include "save/storereview.h"
#include "store/sessionfiles.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Time comes first, then date. Fixed values keep the comparisons independent of the clock.
const SaveStamp Stamp{"21:05:33", "12/04/99"};

// The folder must end in a slash, because the page's path is folder, name and extension joined as
// they are. The form also carries a sign and a reviewer, which a Quake save has to leave out.
ReviewFormValues quakeForm(const std::string &folder, const std::string &map)
{
    ReviewFormValues v;
    v.txtFilename = map;
    v.txtDirTo = folder;
    v.txtExtTo = ".htm";
    v.txtMapName = map;
    v.txtAuthor = "Bob";
    v.ReviewMemo = {"Good map.", "", "Play it."};
    // Index and text are stored side by side, as ScoreIndex 7 and ScoreText "4.0".
    v.ComboBox1 = {7, "4.0"};
    v.ComboBox2 = {0, "-"}; // not a Quake control: must not be stored
    v.txtReviewer = "me";
    return v;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty store and a
// folder of its own.
class StoreReviewTest : public ::testing::Test
{
protected:
    // Tests that save repeatedly pass their own stamp, so that they can tell which save last wrote
    // a slot.
    void save(Kind kind, const ReviewFormValues &v, PageStyle style = PageStyle::Html,
              const SaveStamp &stamp = Stamp)
    {
        storeReview(store, kind, style, v, stamp, false);
    }
    const TReview &quake(int slot) const { return store.QuakeReviews[static_cast<size_t>(slot)]; }

    TempFolder dir;
    ReviewStore store;
};

TEST_F(StoreReviewTest, firstSaveFillsSlotZeroAndSettlesEveryKind)
{
    save(Kind::Quake, quakeForm(dir.path(), "dm3"));
    EXPECT_EQ(quake(0).ReviewKind, Kind::Quake);
    EXPECT_EQ(quake(0).MapName, "dm3");
    // One Quake save sets the index of all the kinds, including those that have no review yet.
    for (const Kind k : ReviewStore::Kinds) {
        EXPECT_TRUE(store.state(k).CurrentIndexSet);
        EXPECT_EQ(store.state(k).CurrentIndex, 0);
    }
    EXPECT_TRUE(fileExists(dir.file("dm3.htm")));
}

TEST_F(StoreReviewTest, copiesTheFormAsTyped)
{
    ReviewFormValues v = quakeForm(dir.path(), "dm3");
    v.txtMapName = "  <i>Edge</i>  ";
    save(Kind::Quake, v);
    const TReview &r = quake(0);
    // The slot keeps blanks and markup exactly as typed.
    EXPECT_EQ(r.MapName, "  <i>Edge</i>  ");
    // LastLine holds the index of the last line, not a count, so three lines give 2. For Quake the
    // counter is entry 1 although the text is in Lines[0].
    EXPECT_EQ(r.LastLine[1], 2);
    EXPECT_EQ(r.Lines[0].toStrings(), (std::vector<std::string>{"Good map.", "", "Play it."}));
    EXPECT_EQ(r.ScoreIndex, 7);
    EXPECT_EQ(r.ScoreText, "4.0");
    EXPECT_EQ(r.SignIndex, 0);
    // The empty text is what proves that the "-" was left out; the index in the form is 0 as well.
    EXPECT_EQ(r.SignText, "");
    EXPECT_EQ(r.Reviewer, "");
    EXPECT_EQ(r.SavedTime, "21:05:33");
    EXPECT_EQ(r.SavedDate, "12/04/99");
}

TEST_F(StoreReviewTest, emptyFileNameTakesTheKindsDefaultButBlanksStay)
{
    // Only an empty name is replaced. A single blank counts as a name and gives the page " .htm".
    const struct
    {
        Kind kind;
        std::string typed, stored;
    } cases[] = {
        {Kind::Quake, "", "q1review"},
        {Kind::Quake2, "", "q2review"},
        {Kind::Inspection, "", "inspection"},
        {Kind::Quake2, " ", " "},
    };
    for (const auto &c : cases) {
        // A new store for each case puts every review into slot 0.
        ReviewStore fresh;
        ReviewFormValues v = quakeForm(dir.path(), "x");
        v.txtFilename = c.typed;
        storeReview(fresh, c.kind, PageStyle::Html, v, Stamp, false);
        EXPECT_EQ(fresh.reviews(c.kind)[0].FileName, c.stored);
        EXPECT_TRUE(fileExists(dir.file(c.stored + ".htm"))) << c.stored;
    }
}

TEST_F(StoreReviewTest, memosAndListsOfEachKind)
{
    ReviewFormValues v;
    v.txtDirTo = dir.path();
    // A memo without lines and a memo with one empty line must stay distinct: the first is stored
    // with LastLine -1, the second with 0.
    v.AuthorMemo = {};
    v.ArchMemo = {""};
    v.QuorvaneMemo = {"<br><b>", "", "</b>"};
    // No choice in the list is index -1 and has to reach ScoreIndex unchanged.
    v.cbReview = {-1, ""};
    v.txtReviewer = "W;G";
    v.ComboBox2 = {1, "+"};
    save(Kind::Inspection, v, PageStyle::Css);
    const TReview &r = store.InspectionReviews[0];
    EXPECT_EQ(r.LastLine[1], -1);
    EXPECT_EQ(r.LastLine[2], 0);
    EXPECT_EQ(r.Lines[2].toStrings(), std::vector<std::string>{""});
    // An Inspection memo has its counter and its text under the same number: ArchMemo is 2 in both
    // arrays and QuorvaneMemo's three lines end at index 2 of entry 7.
    EXPECT_EQ(r.LastLine[7], 2);
    EXPECT_EQ(r.ScoreIndex, -1);
    EXPECT_EQ(r.Reviewer, "W;G");
    // The "+" in ComboBox2 is dropped here, while the Quake 2 save below keeps its sign.
    EXPECT_EQ(r.SignText, "");
    // Name and extension were both empty, so the page is the bare default name.
    EXPECT_TRUE(fileExists(dir.file("inspection")));

    ReviewFormValues q2 = quakeForm(dir.path(), "q2");
    q2.ComboBox1 = {1, "B"};
    q2.ComboBox2 = {2, "Blank"};
    save(Kind::Quake2, q2);
    EXPECT_EQ(store.Quake2Reviews[0].SignIndex, 2);
    EXPECT_EQ(store.Quake2Reviews[0].SignText, "Blank");
}

// A line break inside a field would shift every later line of the session
// file: it becomes a blank. A Ctrl+Z (byte 26) would end the file there when
// it is read: the save is refused, naming the field, and nothing is stored.
TEST_F(StoreReviewTest, lineBreaksBecomeBlanksAndCtrlZIsRefused)
{
    // saveSessionFiles writes into the current folder.
    InTempFolder cwd;
    ReviewFormValues v = quakeForm(dir.path(), "dm3");
    // A box of each kind of text, and a memo (no box).
    for (std::string ReviewFormValues::*box :
         {&ReviewFormValues::txtAuthor, &ReviewFormValues::txtMapName,
          &ReviewFormValues::txtCaption1, static_cast<std::string ReviewFormValues::*>(nullptr)}) {
        // A new copy each round puts the bad character into one field at a time. The null member
        // pointer in the list stands for the memo; it is cast because a braced list in a range-for
        // needs elements of one type.
        ReviewFormValues marked = v;
        if (box)
            marked.*box = "pasted\x1a";
        else
            marked.ReviewMemo = {"a", "pasted\x1a"};
        try {
            save(Kind::Quake, marked);
            ADD_FAILURE() << "saved";
        } catch (const Refusal &e) {
            EXPECT_NE(std::string(e.what()).find("holds a Ctrl+Z character"), std::string::npos)
                << e.what();
        }
        // The refusal must come before the slot is filled, so slot 0 is still empty after every
        // round.
        EXPECT_EQ(quake(0).ReviewKind, Kind::None);
    }
    v.txtAuthor = "Bob\r\nand\nAnn";
    v.ReviewMemo = {"a\rb", "pasted", "after"};
    save(Kind::Quake, v);
    // Each break character becomes its own blank, so "\r\n" leaves two and "\n" one.
    EXPECT_EQ(quake(0).Author, "Bob  and Ann");
    EXPECT_EQ(quake(0).Lines[0].toStrings(), (std::vector<std::string>{"a b", "pasted", "after"}));
    // The next start reads every review after it too.
    newReview(store, Kind::Quake);
    save(Kind::Quake, quakeForm(dir.path(), "next"));
    saveSessionFiles(store, Kind::Quake);
    ReviewStore reread;
    loadSessionFiles(reread);
    EXPECT_EQ(reread.QuakeReviews[0], quake(0));
    EXPECT_EQ(reread.QuakeReviews[1], quake(1));
}

TEST_F(StoreReviewTest, slotChoiceFollowsTheForm)
{
    // Three reviews read from the session file.
    for (int i = 0; i < 3; ++i)
        store.QuakeReviews[static_cast<size_t>(i)].ReviewKind = Kind::Quake;
    // CurrentIndex 3 is the first free slot after the three reviews, and the form has no review of
    // its own yet.
    store.state(Kind::Quake) = {3, -1, true, -1};

    // The first save takes slot 3 and makes it the form's own, so the second one, with time "2",
    // goes there again and slot 4 stays empty.
    save(Kind::Quake, quakeForm(dir.path(), "a"), PageStyle::Html, {"1", "d"});
    save(Kind::Quake, quakeForm(dir.path(), "b"), PageStyle::Html, {"2", "d"});
    EXPECT_EQ(quake(3).MapName, "b") << "a second save corrects the first";
    EXPECT_EQ(quake(3).SavedTime, "2");
    EXPECT_EQ(quake(4).ReviewKind, Kind::None);

    // Gives up the form's claim on slot 3, so the next save moves on to slot 4.
    newReview(store, Kind::Quake);
    save(Kind::Quake, quakeForm(dir.path(), "c"));
    EXPECT_EQ(quake(4).MapName, "c");

    // A review reloaded for correction is saved into its own slot.
    store.state(Kind::Quake).EditIndex = 1;
    // EditIndex wins over CurrentIndex: slot 1 is rewritten and CurrentIndex stays 4. EditIndex
    // stays 1 too, so a further save would correct the same review.
    save(Kind::Quake, quakeForm(dir.path(), "fixed"));
    EXPECT_EQ(quake(1).MapName, "fixed");
    EXPECT_EQ(store.state(Kind::Quake).CurrentIndex, 4);
    EXPECT_EQ(store.state(Kind::Quake).EditIndex, 1);
}

TEST_F(StoreReviewTest, freshFormNeverReplacesAnotherFormsReview)
{
    save(Kind::Quake, quakeForm(dir.path(), "first"));
    // The form no longer owns slot 0, so the next save has to take slot 1 even though newReview
    // was not called.
    formShownAnew(store, Kind::Quake); // switched to another kind and back
    save(Kind::Quake, quakeForm(dir.path(), "second"));
    EXPECT_EQ(quake(0).MapName, "first");
    EXPECT_EQ(quake(1).MapName, "second");
    EXPECT_EQ(store.state(Kind::Quake).CurrentIndex, 1);
    save(Kind::Quake, quakeForm(dir.path(), "second, corrected"));
    EXPECT_EQ(quake(1).MapName, "second, corrected");
    EXPECT_EQ(quake(2).ReviewKind, Kind::None);

    // A reload into a fresh form may leave CurrentIndex at -1.
    ReviewStore other;
    // An index of -1 must not be used to address a slot; the save takes slot 0 and sets
    // CurrentIndex to 0.
    other.state(Kind::Quake) = {-1, -1, true, -1};
    storeReview(other, Kind::Quake, PageStyle::Html, quakeForm(dir.path(), "x"), Stamp, false);
    EXPECT_EQ(other.QuakeReviews[0].MapName, "x");
    EXPECT_EQ(other.state(Kind::Quake).CurrentIndex, 0);
}

TEST_F(StoreReviewTest, fullCollectionRefusesWithoutTouchingASlot)
{
    for (auto &r : store.QuakeReviews) {
        r.ReviewKind = Kind::Quake;
        r.MapName = "kept";
    }
    // Every slot is taken and the form owns none of them, so there is nowhere to save.
    store.state(Kind::Quake) = {LastSlot, -1, true, -1};
    EXPECT_THROW(save(Kind::Quake, quakeForm(dir.path(), "new")), Refusal);
    // All slots are compared, since a wrong choice could have overwritten any of them. ASSERT
    // stops at the first difference.
    for (const auto &r : store.QuakeReviews)
        ASSERT_EQ(r.MapName, "kept");
    // Starting a new review is refused as well, which keeps CurrentIndex from running past
    // LastSlot.
    EXPECT_THROW(newReview(store, Kind::Quake), Refusal);
    EXPECT_EQ(store.state(Kind::Quake).CurrentIndex, LastSlot);
}

TEST_F(StoreReviewTest, overlongMemoIsRefusedByName)
{
    ReviewFormValues v = quakeForm(dir.path(), "long");
    v.TexMemo.assign(MaxMemoLines + 1, "line"); // not a Quake memo: ignored
    // Exactly MaxMemoLines lines still fit, and the last one has index LastSlot.
    v.ReviewMemo.assign(MaxMemoLines, "line");
    save(Kind::Quake, v);
    EXPECT_EQ(quake(0).LastLine[1], LastSlot);

    v.ReviewMemo.push_back("one too many");
    try {
        save(Kind::Quake, v);
        FAIL() << "no refusal";
    } catch (const Refusal &e) {
        // The message must name the box, so that the user knows which memo to shorten.
        EXPECT_NE(std::string(e.what()).find("\"Review\""), std::string::npos) << e.what();
    }
    // The refused save was aimed at the same slot 0, which must still end in "line" and not in
    // "one too many".
    EXPECT_EQ(quake(0).LastLine[1], LastSlot);
    EXPECT_EQ(quake(0).Lines[0].back(), "line");
}

TEST_F(StoreReviewTest, styleChoosesThePage)
{
    save(Kind::Quake, quakeForm(dir.path(), "css"), PageStyle::Css);
    // Only the CSS page mentions the style sheet, so searching for its name tells the two styles
    // apart.
    EXPECT_NE(readBytes(dir.file("css.htm")).find("review.css"), std::string::npos);
    newReview(store, Kind::Quake);
    save(Kind::Quake, quakeForm(dir.path(), "html"), PageStyle::Html);
    EXPECT_EQ(readBytes(dir.file("html.htm")).find("review.css"), std::string::npos);
}

TEST_F(StoreReviewTest, failedPageKeepsTheSlotAndTheIndexes)
{
    save(Kind::Quake, quakeForm(dir.path(), "ok"));
    const std::string page = readBytes(dir.file("ok.htm"));
    // Makes the save a correction of slot 0, and this link must outlast the failure so that the
    // user can try again.
    store.state(Kind::Quake).EditIndex = 0;
    // This folder does not exist, so the page cannot be created.
    ReviewFormValues v = quakeForm(dir.path() + "gone/", "ok");
    try {
        save(Kind::Quake, v);
        FAIL() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(e.text(), "Invalid filename");
        EXPECT_EQ(e.path(), dir.path() + "gone/ok.htm");
    }
    // The slot is filled before the page is written, so it already has the new folder although the
    // write failed. The earlier page keeps its bytes.
    EXPECT_EQ(quake(0).SaveDir, dir.path() + "gone/");
    EXPECT_EQ(store.state(Kind::Quake).CurrentIndex, 0);
    EXPECT_EQ(store.state(Kind::Quake).EditIndex, 0);
    EXPECT_EQ(readBytes(dir.file("ok.htm")), page);
}

TEST(SaveStamp, usesTheLocaleFormatsWithSecondsAndNoZone)
{
    // Without a time zone argument this is local time, and the expected texts show the same hour.
    const QDateTime when(QDate(1999, 12, 4), QTime(21, 5, 33));
    const SaveStamp us = formatSaveStamp(when, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.time, "9:05:33 PM");
    EXPECT_EQ(us.date, "12/4/99");
    const SaveStamp de = formatSaveStamp(when, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.time, "21:05:33");
    EXPECT_EQ(de.date, "04.12.99");
    // Time marks the session file cannot hold give way to plain digits.
    const SaveStamp ja = formatSaveStamp(when, QLocale(QLocale::Japanese, QLocale::Japan));
    EXPECT_EQ(ja.time, "21:05:33");
    // A "&#" would be a character reference, standing for a character that the file's code page
    // lacks.
    EXPECT_EQ(ja.time.find("&#"), std::string::npos);
    EXPECT_EQ(ja.date.find("&#"), std::string::npos) << ja.date;
}

} // namespace
