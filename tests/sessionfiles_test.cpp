#include "testsupport.h"

#include "io/fileio.h"
#include "save/storereview.h"
#include "settings/settings.h"
#include "store/sessionfiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int lineCount(const std::string &bytes)
{
    int n = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        n += bytes[i] == '\r' && bytes[i + 1] == '\n';
    return n;
}

TReview quakeWithMemo(std::vector<std::string> lines)
{
    TReview r = quakeReview("c:\\temp\\");
    setStoredLines(r, 0, 1, lines);
    return r;
}

// Reads `bytes` from a string, whose memo lines are copied, and again from
// a file as the program reads its session, with the memo lines left in the
// file's bytes. The file is read in pieces of several sizes down to one
// byte, so that a piece ends before, on and after every byte the reader
// looks at, and read ahead by a thread of its own. Every reading must agree
// in everything.
SessionReadResult readBothWays(const std::string &bytes, TReviewCollection &reviews, Kind kind)
{
    const SessionReadResult result = readSessionRecords(bytes, reviews, kind);
    const TempFolder folder;
    writeBytes(folder.file("session.DAT"), bytes);
    for (const size_t piece : {size_t(1), size_t(2), size_t(7), FileBytes::Piece}) {
        auto fromFile = std::make_unique<TReviewCollection>();
        const SessionReadResult again =
            readSessionRecords(readSessionText(folder.file("session.DAT"), piece), *fromFile, kind);
        EXPECT_EQ(again.records, result.records) << "pieces of " << piece;
        EXPECT_EQ(again.damaged, result.damaged) << "pieces of " << piece;
        EXPECT_EQ(again.problem.text, result.problem.text) << "pieces of " << piece;
        EXPECT_EQ(again.problem.line, result.problem.line) << "pieces of " << piece;
        for (size_t slot = 0; slot < SlotCount; ++slot)
            EXPECT_EQ((*fromFile)[slot], reviews[slot])
                << "slot " << slot << ", pieces of " << piece;
    }
    auto ahead = std::make_unique<TReviewCollection>();
    const SessionReadResult again =
        readSessionRecords(readSessionTextAhead(folder.file("session.DAT")), *ahead, kind);
    EXPECT_EQ(again.records, result.records) << "read ahead";
    EXPECT_EQ(again.problem.text, result.problem.text) << "read ahead";
    EXPECT_EQ(again.problem.line, result.problem.line) << "read ahead";
    for (size_t slot = 0; slot < SlotCount; ++slot)
        EXPECT_EQ((*ahead)[slot], reviews[slot]) << "slot " << slot << ", read ahead";
    return result;
}

// The records of the hand-written session files in tests/data: every field
// differs from every other, so a swapped pair, a moved memo or a wrong
// counter changes the bytes.
TReview goldenQuake()
{
    TReview r;
    r.ReviewKind = Kind::Quake;
    r.FileName = "q1file";
    r.SaveDir = "q1dir/";
    r.SaveExt = ".q1ext";
    r.MapName = "Q1 Map";
    r.Author = "Q1 Author";
    r.FileSize = "1.1 MB";
    r.Players = "q1 players";
    setStoredLines(r, 0, 1, {"q1 review line 1", "q1 review line 2"});
    r.Caption1 = "q1 caption 1";
    r.Caption2 = "q1 caption 2";
    r.SmallPic1 = "q1s1.jpg";
    r.LargePic1 = "q1l1.jpg";
    r.SmallPic2 = "q1s2.jpg";
    r.LargePic2 = "q1l2.jpg";
    r.AuthorEmail = "q1@example.com";
    r.AuthorWeb = "http://q1.example.com/";
    r.DownloadLink = "http://q1.example.com/q1.zip";
    r.ScoreText = "4.5";
    r.ScoreIndex = 8;
    r.SavedTime = "10:01:01";
    r.SavedDate = "01/01/21";
    return r;
}

TReview goldenQuake2()
{
    TReview r;
    r.ReviewKind = Kind::Quake2;
    r.FileName = "q2file";
    r.SaveDir = "q2dir/";
    r.SaveExt = ".q2ext";
    r.MapName = "Q2 Map";
    r.Author = "Q2 Author";
    r.FileSize = "2.2 MB";
    r.Players = "q2 players";
    setStoredLines(r, 0, 1, {"q2 review line 1"});
    r.Caption1 = "q2 caption 1";
    r.Caption2 = "q2 caption 2";
    r.SmallPic1 = "q2s1.jpg";
    r.LargePic1 = "q2l1.jpg";
    r.SmallPic2 = "q2s2.jpg";
    r.LargePic2 = "q2l2.jpg";
    r.AuthorEmail = "q2@example.com";
    r.AuthorWeb = "http://q2.example.com/";
    r.DownloadLink = "http://q2.example.com/q2.zip";
    r.ScoreText = "B";
    r.SignText = "+";
    r.ScoreIndex = 3;
    r.SignIndex = 1;
    r.SavedTime = "10:02:02";
    r.SavedDate = "02/02/22";
    return r;
}

TReview goldenInspection()
{
    TReview r;
    r.ReviewKind = Kind::Inspection;
    r.FileName = "insfile";
    r.SaveDir = "insdir/";
    r.SaveExt = ".insext";
    r.MapName = "Ins Map";
    r.Author = "Ins Author";
    r.FileSize = "5.5 MB";
    setStoredLines(r, 7, 7, {"intro line"});
    setStoredLines(r, 1, 1, {"author line 1", "author line 2"});
    setStoredLines(r, 2, 2, {});
    setStoredLines(r, 3, 3, {"tex line"});
    setStoredLines(r, 4, 4, {"walk 1", "", "walk 3"});
    setStoredLines(r, 5, 5, {"gameplay line"});
    setStoredLines(r, 6, 6, {"conclusion line"});
    r.Caption1 = "ins caption 1";
    r.Caption2 = "ins caption 2";
    r.Caption3 = "ins caption 3";
    r.Caption4 = "ins caption 4";
    r.SmallPic1 = "is1.jpg";
    r.LargePic1 = "il1.jpg";
    r.SmallPic2 = "is2.jpg";
    r.LargePic2 = "il2.jpg";
    r.SmallPic3 = "is3.jpg";
    r.LargePic3 = "il3.jpg";
    r.SmallPic4 = "is4.jpg";
    r.LargePic4 = "il4.jpg";
    r.AuthorEmail = "ins@example.com";
    r.AuthorWeb = "http://ins.example.com/";
    r.DownloadLink = "http://ins.example.com/ins.zip";
    r.ScoreIndex = 6;
    r.ScoreText = "Rating: 7";
    r.SavedTime = "10:05:05";
    r.SavedDate = "05/05/25";
    r.Players = "ins route.rt";
    r.Reviewer = "<b>White</b>;Grey";
    return r;
}

TEST(SessionFiles, goldenFilesOfEveryKind)
{
    const struct
    {
        Kind kind;
        TReview review;
        const char *file;
    } cases[] = {
        {Kind::Quake, goldenQuake(), "quake.DAT"},
        {Kind::Quake2, goldenQuake2(), "quake2.DAT"},
        {Kind::Inspection, goldenInspection(), "inspection.DAT"},
    };
    for (const auto &c : cases) {
        const std::string golden = testData(c.file);
        TReviewCollection reviews;
        reviews[4] = c.review;
        EXPECT_EQ(sessionFileBytes(reviews, c.kind), golden) << c.file;

        TReviewCollection read;
        const auto result = readBothWays(golden, read, c.kind);
        EXPECT_FALSE(result.damaged) << c.file;
        EXPECT_EQ(result.records, 1) << c.file;
        EXPECT_EQ(read[0], c.review) << c.file;
    }
}

TEST(SessionFiles, quakeRecordLayout)
{
    TReviewCollection reviews;
    TReview &r = reviews[0];
    r.ReviewKind = Kind::Quake;
    r.FileName = "dm3";
    r.SaveDir = "c:\\temp\\";
    r.SaveExt = ".htm";
    r.MapName = "The Abandoned Base";
    r.Author = "id";
    r.FileSize = "300";
    r.Players = "2-8";
    setStoredLines(r, 0, 1, {"line one", "line two"});
    r.SmallPic1 = "s1";
    r.LargePic1 = "l1";
    r.SmallPic2 = "s2";
    r.LargePic2 = "l2";
    r.AuthorEmail = "id@example.com";
    r.AuthorWeb = "http://example.com";
    r.DownloadLink = "dm3.zip";
    r.ScoreIndex = -1;
    r.SavedTime = "21:05:33";
    r.SavedDate = "12/04/99";
    r.Reviewer = "not a Quake field";
    EXPECT_EQ(sessionFileBytes(reviews, Kind::Quake),
              crlf("1\ndm3\nc:\\temp\\\n.htm\nThe Abandoned Base\nid\n300\n2-8\n1\nline one\n"
                   "line two\n\n\ns1\nl1\ns2\nl2\nid@example.com\nhttp://example.com\ndm3.zip\n"
                   "\n-1\n21:05:33\n12/04/99\n"));
    EXPECT_EQ(sessionFileBytes(reviews, Kind::Quake2), "");
}

TEST(SessionFiles, recordLengths)
{
    TReviewCollection reviews;
    reviews[0] = quakeWithMemo({"a", "", "c"});
    EXPECT_EQ(lineCount(sessionFileBytes(reviews, Kind::Quake)), 25);
    reviews[0] = quakeWithMemo({});
    EXPECT_EQ(lineCount(sessionFileBytes(reviews, Kind::Quake)), 22);
    reviews[0].ReviewKind = Kind::Quake2;
    setStoredLines(reviews[0], 0, 1, {"a", "b", "c"});
    EXPECT_EQ(lineCount(sessionFileBytes(reviews, Kind::Quake2)), 27);
    TReview ins;
    ins.ReviewKind = Kind::Inspection;
    for (int m = 1; m <= 7; ++m)
        ins.LastLine[static_cast<size_t>(m)] = -1;
    reviews[0] = ins;
    EXPECT_EQ(lineCount(sessionFileBytes(reviews, Kind::Inspection)), 35);
}

TEST(SessionFiles, everyKindComesBackUnchanged)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeReview("  spaced dir  ");
    store.QuakeReviews[1] = quakeWithMemo({""});
    store.QuakeReviews[1].ScoreIndex = -1;
    store.QuakeReviews[1].ScoreText = "";
    store.QuakeReviews[2] = quakeWithMemo({});
    store.Quake2Reviews[0] = quake2Review("d/");
    store.Quake2Reviews[0].SignIndex = -1;
    store.Quake2Reviews[0].SignText = "";
    store.InspectionReviews[0] = inspectionReview("<b>markup</b>");
    for (const Kind k : ReviewStore::Kinds)
        saveSessionFiles(store, k);

    ReviewStore loaded;
    loadSessionFiles(loaded);
    for (const Kind k : ReviewStore::Kinds) {
        for (size_t slot = 0; slot < SlotCount; ++slot)
            ASSERT_EQ(loaded.reviews(k)[slot], store.reviews(k)[slot]) << k << " " << slot;
        EXPECT_TRUE(loaded.state(k).CurrentIndexSet);
    }
    EXPECT_EQ(loaded.state(Kind::Quake).CurrentIndex, 3);
    EXPECT_EQ(loaded.state(Kind::Quake2).CurrentIndex, 1);
}

TEST(SessionFiles, emptySlotsLeaveNoTrace)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeReview("a/");
    store.QuakeReviews[2] = quakeReview("c/");
    saveSessionFiles(store, Kind::Quake);
    ReviewStore loaded;
    loadSessionFiles(loaded);
    EXPECT_EQ(loaded.QuakeReviews[1].SaveDir, "c/");
    EXPECT_EQ(loaded.QuakeReviews[2].ReviewKind, Kind::None);
    EXPECT_EQ(loaded.state(Kind::Quake).CurrentIndex, 2);

    store = ReviewStore();
    saveSessionFiles(store, Kind::Quake);
    EXPECT_EQ(readBytes("Quake.DAT"), "");
}

TEST(SessionFiles, missingAndEmptyFiles)
{
    InTempFolder cwd;
    ReviewStore none;
    loadSessionFiles(none);
    for (const Kind k : ReviewStore::Kinds) {
        EXPECT_FALSE(none.state(k).CurrentIndexSet);
        EXPECT_EQ(none.state(k).CurrentIndex, 0);
    }
    writeBytes("Quake.DAT", "");
    ReviewStore empty;
    loadSessionFiles(empty);
    EXPECT_TRUE(empty.state(Kind::Quake).CurrentIndexSet);
    EXPECT_EQ(empty.state(Kind::Quake).CurrentIndex, 0);
    EXPECT_FALSE(empty.state(Kind::Quake2).CurrentIndexSet);
}

TEST(SessionFiles, readerRulesForCutAndOddFiles)
{
    TReviewCollection two;
    two[0] = quakeReview("a/");
    two[1] = quakeReview("b/");
    const std::string good = sessionFileBytes(two, Kind::Quake);
    const std::string one = good.substr(0, good.size() / 2 + 8);
    const size_t afterMap = one.find("Doom\r\n") + 6;

    // Cut after the map name: the rest reads empty or 0, the memo as one empty line.
    {
        TReviewCollection reviews;
        const auto result = readBothWays(good.substr(0, afterMap), reviews, Kind::Quake);
        EXPECT_FALSE(result.damaged);
        EXPECT_EQ(result.records, 1);
        EXPECT_EQ(reviews[0].MapName, "Castle <b>of</b> Doom");
        EXPECT_EQ(reviews[0].Author, "");
        EXPECT_EQ(reviews[0].LastLine[1], 0);
        EXPECT_EQ(reviews[0].Lines[0].toStrings(), std::vector<std::string>{""});
        EXPECT_EQ(reviews[0].ScoreIndex, 0);
    }
    // One more empty line reads one more record, of kind 0.
    {
        TReviewCollection reviews;
        const auto result = readBothWays(good + "\r\n", reviews, Kind::Quake);
        EXPECT_EQ(result.records, 3);
        EXPECT_EQ(reviews[2].ReviewKind, Kind::None);
        EXPECT_EQ(sessionFileBytes(reviews, Kind::Quake), good);
    }
    // Lines ending in LF alone (edited elsewhere) read as lines too.
    {
        std::string lf = good;
        std::erase(lf, '\r');
        TReviewCollection reviews;
        const auto result = readBothWays(lf, reviews, Kind::Quake);
        EXPECT_EQ(result.records, 2);
        EXPECT_EQ(sessionFileBytes(reviews, Kind::Quake), good);
    }
    // A memo counter below -1 is an empty memo, as -1 is.
    {
        TReviewCollection empty;
        empty[0] = quakeWithMemo({});
        std::string bytes = sessionFileBytes(empty, Kind::Quake);
        bytes.replace(bytes.find("\r\n-1\r\n") + 2, 2, "-7");
        TReviewCollection reviews;
        const auto result = readBothWays(bytes, reviews, Kind::Quake);
        EXPECT_FALSE(result.damaged) << result.problem.text;
        EXPECT_EQ(result.records, 1);
        EXPECT_EQ(reviews[0], empty[0]);
    }
    // Byte 26 ends the file, with only line ends or more of it after it;
    // blanks before a number are skipped.
    {
        std::string padded = good;
        padded.replace(0, 1, "  \r\n\t1  ");
        for (const std::string tail : {"", "\r\n", "\x1a\x1a\n\r\x1a"}) {
            TReviewCollection reviews;
            const auto result = readBothWays(padded + "\x1a" + tail, reviews, Kind::Quake);
            EXPECT_FALSE(result.damaged) << result.problem.text;
            EXPECT_EQ(result.records, 2);
            EXPECT_EQ(reviews[0].ReviewKind, Kind::Quake);
        }
    }
    // Text after byte 26 is text the reading would drop: the file is damaged
    // at the mark, with the records before it read.
    {
        const size_t secondRecord = good.find("\r\n1\r\ncastle\r\nb/") + 2;
        for (const size_t at : {secondRecord, good.size()}) {
            std::string marked = good;
            marked.insert(at, "\x1a\r\nmore");
            TReviewCollection reviews;
            const auto result = readBothWays(marked, reviews, Kind::Quake);
            EXPECT_TRUE(result.damaged) << at;
            EXPECT_NE(result.problem.text.find("Ctrl+Z"), std::string::npos);
            EXPECT_EQ(result.records, at == secondRecord ? 1 : 2);
            EXPECT_EQ(result.problem.line, lineCount(good.substr(0, at)) + 1);
        }
    }
    // Byte 26 inside a line ends the file there too: the line is cut at the
    // mark, and text after it makes the file damaged.
    {
        const size_t inMap = good.find("Doom", good.find("\r\nb/\r\n"));
        for (const bool textAfter : {false, true}) {
            const std::string marked =
                good.substr(0, inMap) + "\x1a" + (textAfter ? good.substr(inMap) : "\r\n");
            TReviewCollection reviews;
            const auto result = readBothWays(marked, reviews, Kind::Quake);
            EXPECT_EQ(result.damaged, textAfter);
            EXPECT_EQ(result.records, 2);
            EXPECT_EQ(reviews[1].MapName, "Castle <b>of</b> ");
            EXPECT_EQ(reviews[1].Author, "");
        }
    }
    // Lines longer than the stretch the reader first looks through for a
    // line end, read in pieces that end where that stretch ends.
    for (const size_t length : {size_t(255), size_t(256), size_t(257), size_t(300), size_t(1500)}) {
        TReviewCollection longer = two;
        longer[0].Author = std::string(length, 'a');
        setStoredLines(longer[0], 0, 1, {std::string(length + 1, 'm'), "", "x"});
        TReviewCollection reviews;
        const auto result =
            readBothWays(sessionFileBytes(longer, Kind::Quake), reviews, Kind::Quake);
        EXPECT_EQ(result.records, 2) << length;
        EXPECT_EQ(reviews[0], longer[0]) << length;
    }
    // Lines ending in CR alone read as the same records, and finding each
    // line's end reads no further than the line: a damaged CR-only file of a
    // hundred pieces is read one piece (or two) before its fault is found.
    {
        std::string cr = good;
        std::erase(cr, '\n');
        TReviewCollection reviews;
        EXPECT_EQ(readBothWays(cr, reviews, Kind::Quake).records, 2);
        EXPECT_EQ(sessionFileBytes(reviews, Kind::Quake), good);

        TReviewCollection full;
        for (auto &r : full)
            r = quakeReview("x/");
        std::string damaged = sessionFileBytes(full, Kind::Quake);
        std::erase(damaged, '\n');
        std::string first = good.substr(0, good.find("\r\n1\r\ncastle\r\nb/") + 2);
        std::erase(first, '\n');
        damaged[first.size()] = 'x'; // the second record's kind
        const TempFolder folder;
        writeBytes(folder.file("cr.DAT"), damaged);
        const size_t piece = damaged.size() / 100;
        FaultPlan reads;
        reads.failAt = 1 << 30;
        setFaultPlan(&reads);
        const auto result =
            readSessionRecords(readSessionText(folder.file("cr.DAT"), piece), reviews, Kind::Quake);
        setFaultPlan(nullptr);
        EXPECT_TRUE(result.damaged);
        EXPECT_LE(reads.operations, 3) << "an open and a read or two, not the whole file";
    }
}

// An LF alone is a character of its line where the file's lines end in CR
// LF (or CR), and a line end where they end in LF alone: decided per file.
TEST(SessionFiles, aLoneLfIsTextWhereLinesEndInCr)
{
    TReviewCollection one;
    one[0] = quakeReview("a/");
    one[0].MapName = "a\nb";
    one[0].Author = "\n";
    setStoredLines(one[0], 0, 1, {"x\ny", "\n\n", "z"});
    const std::string bytes = sessionFileBytes(one, Kind::Quake);
    TReviewCollection reviews;
    auto result = readBothWays(bytes, reviews, Kind::Quake);
    EXPECT_FALSE(result.damaged) << result.problem.text;
    EXPECT_EQ(result.records, 1);
    EXPECT_EQ(reviews[0], one[0]);
    EXPECT_EQ(sessionFileBytes(reviews, Kind::Quake), bytes);
    // Where lines end in CR alone, an LF that does not follow one is text
    // too (one that does belongs to the line end).
    std::string crOnly = sessionFileBytes(one, Kind::Quake);
    for (size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n", at + 1))
        crOnly.erase(at + 1, 1);
    reviews = TReviewCollection();
    result = readBothWays(crOnly, reviews, Kind::Quake);
    EXPECT_EQ(result.records, 1);
    EXPECT_EQ(reviews[0].MapName, "a\nb");
    EXPECT_EQ(reviews[0].Lines[0].toStrings(), (std::vector<std::string>{"x\ny", "\n", "z"}))
        << "of the memo's line of two LFs, the first ends the line before";
    // The first line ends in an LF alone: every LF ends a line.
    TReviewCollection two;
    two[0] = quakeReview("a/");
    two[1] = quakeReview("b/");
    std::string lf = sessionFileBytes(two, Kind::Quake);
    std::erase(lf, '\r');
    lf.replace(lf.find("b/\n"), 3, "b/\r\n"); // a stray CR LF later on
    reviews = TReviewCollection();
    result = readBothWays(lf, reviews, Kind::Quake);
    EXPECT_FALSE(result.damaged) << result.problem.text;
    EXPECT_EQ(result.records, 2);
    EXPECT_EQ(sessionFileBytes(reviews, Kind::Quake), sessionFileBytes(two, Kind::Quake));
}

// A record whose kind line names another kind is read in its file's layout
// and kept as a review of the file's kind; only the record an empty last
// line reads (kind 0, no text) is still left out.
TEST(SessionFiles, aRecordMarkedAsAnotherKindIsKeptAndNamed)
{
    InTempFolder cwd;
    TReviewCollection three;
    for (int i = 0; i < 3; ++i)
        three[static_cast<size_t>(i)] = distinctReview(Kind::Quake2, "r" + std::to_string(i));
    const std::string good = sessionFileBytes(three, Kind::Quake2);
    const size_t second = good.find("\r\n2\r\nr1") + 2;
    const size_t third = good.find("\r\n2\r\nr2") + 2;
    for (const char *kindLine : {"1", "0", "5", "-3"}) {
        std::string bytes = good;
        bytes.replace(third, 1, "0"); // and one more, of kind 0 with text
        bytes.replace(second, 1, kindLine);
        writeBytes("Quake2.DAT", bytes);
        ReviewStore store;
        try {
            loadSessionFiles(store);
            FAIL() << "nothing said, kind " << kindLine;
        } catch (const SessionLoadError &e) {
            ASSERT_EQ(e.troubles().size(), 1u);
            EXPECT_EQ(std::string(e.what()).rfind(
                          "Quake2.DAT, line " +
                              std::to_string(lineCount(good.substr(0, second)) + 1) +
                              ": 2 reviews were marked as another kind",
                          0),
                      0u)
                << e.what();
            EXPECT_EQ(readBytes(e.troubles()[0].copyPath), bytes);
            std::remove(e.troubles()[0].copyPath.c_str());
        }
        EXPECT_EQ(store.state(Kind::Quake2).CurrentIndex, 3);
        saveSessionFiles(store, Kind::Quake2);
        EXPECT_EQ(readBytes("Quake2.DAT"), good) << kindLine;
    }
}

TEST(SessionFiles, faultsStopReadingWhereTheyStand)
{
    TReviewCollection two;
    two[0] = quakeReview("a/");
    two[1] = quakeReview("b/");
    const std::string good = sessionFileBytes(two, Kind::Quake);
    const size_t secondCounter = good.find("\r\n2\r\n", good.find("b/")) + 2;

    const struct
    {
        const char *name;
        std::string bytes;
        std::string text;
        int line;
    } cases[] = {
        {"letters on a counter", std::string(good).replace(secondCounter, 1, "x3"),
         "Invalid numeric input", 34},
        {"number too large", std::string(good).replace(secondCounter, 1, "99999999999"),
         "Invalid numeric input", 34},
        {"memo above the store", std::string(good).replace(secondCounter, 1, "151"),
         "at most 151 lines", 34},
        {"two signs", std::string(good).replace(secondCounter, 1, "+-2"), "Invalid numeric input",
         34},
        {"blank lines before a bad counter",
         std::string(good).replace(secondCounter, 1, "\r\n \r\nx"), "Invalid numeric input", 36},
    };
    for (const auto &c : cases) {
        TReviewCollection reviews;
        const auto result = readBothWays(c.bytes, reviews, Kind::Quake);
        EXPECT_TRUE(result.damaged) << c.name;
        EXPECT_EQ(result.records, 1) << c.name;
        EXPECT_NE(result.problem.text.find(c.text), std::string::npos) << c.name;
        EXPECT_EQ(result.problem.line, c.line) << c.name;
        EXPECT_EQ(reviews[0], two[0]) << c.name;
        EXPECT_EQ(reviews[1].SaveDir, "b/") << "fields read up to the fault stay";
        EXPECT_EQ(reviews[1].ReviewKind, Kind::None) << "but the cut-off record is no review";
    }

    TReviewCollection full;
    for (auto &r : full)
        r = quakeReview("x/");
    const std::string tooMany = sessionFileBytes(full, Kind::Quake) + good;
    TReviewCollection reviews;
    const auto result = readBothWays(tooMany, reviews, Kind::Quake);
    EXPECT_TRUE(result.damaged);
    EXPECT_EQ(result.records, SlotCount);
}

// Loaded memos stay in the file's bytes, shared with every copy of them;
// changing one line of one memo changes that line and nothing else.
TEST(SessionFiles, loadedMemoLinesAreSharedAndAnEditTouchesOnlyItsLine)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeWithMemo({"alpha", "beta", "gamma"});
    store.QuakeReviews[1] = quakeWithMemo({"delta"});
    saveSessionFiles(store, Kind::Quake);
    const std::string before = readBytes("Quake.DAT");

    ReviewStore loaded;
    loadSessionFiles(loaded);
    const MemoLines &first = loaded.QuakeReviews[0].Lines[0];
    const MemoLines &second = loaded.QuakeReviews[1].Lines[0];
    EXPECT_EQ(second[0].data() - first[0].data(),
              static_cast<std::ptrdiff_t>(before.find("delta") - before.find("alpha")))
        << "the lines are where the file had them, in one block";
    // Whatever happens to the file afterwards, the loaded lines stay.
    writeBytes("Quake.DAT", std::string(before.size(), '?'));
    EXPECT_EQ(first.toStrings(), (std::vector<std::string>{"alpha", "beta", "gamma"}));

    const TReview copy = loaded.QuakeReviews[0];
    EXPECT_EQ(copy.Lines[0][1].data(), first[1].data()) << "a copy shares the bytes";
    auto lines = first.toStrings();
    lines[1] = "BETA";
    setStoredLines(loaded.QuakeReviews[0], 0, 1, lines);
    EXPECT_EQ(loaded.QuakeReviews[0].Lines[0].toStrings(),
              (std::vector<std::string>{"alpha", "BETA", "gamma"}));
    EXPECT_EQ(copy.Lines[0].toStrings(), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(loaded.QuakeReviews[1], store.QuakeReviews[1]);

    saveSessionFiles(loaded, Kind::Quake);
    std::string expected = before;
    expected.replace(before.find("beta"), 4, "BETA");
    EXPECT_EQ(readBytes("Quake.DAT"), expected);
}

// The session file and the settings file are replaced through a rename, which
// needs only the folder to be writable; a read-only file must still stay.
// A memo far into a file of more than 4 GiB stays in the file's bytes: a
// copy would hold the file twice at its peak.
TEST(SessionFiles, aMemoPastFourGigabytesIsSharedNotCopied)
{
    constexpr size_t Size = size_t(6) << 30;
    void *map = ::mmap(nullptr, Size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char *bytes = static_cast<char *>(map);
    char *far = bytes + (size_t(5) << 30);
    std::memcpy(far, "first\nsecond", 12);
    const std::vector<std::string_view> lines{{far, 5}, {}, {far + 6, 6}};
    ASSERT_TRUE(MemoLines::fitsShared(lines));
    const MemoLines memo = MemoLines::shared(nullptr, lines);
    EXPECT_EQ(memo[0].data(), far);
    EXPECT_EQ(memo[2].data(), far + 6);
    EXPECT_EQ(memo.toStrings(), (std::vector<std::string>{"first", "", "second"}));
    EXPECT_FALSE(MemoLines::fitsShared(std::vector<std::string_view>{{bytes, 1}, {far, 5}}))
        << "lines more than 4 GiB apart cannot share one base";
    ::munmap(map, Size);
}

// Runs `work` as a user the file modes bind, and returns what it returned:
// where the tests run as the super-user, in a child process that becomes
// "nobody" first; otherwise here.
std::string asUnprivilegedUser(const std::function<std::string()> &work)
{
    if (::geteuid() != 0)
        return work();
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
        const std::string result = dropped ? work() : "the child stayed the super-user";
        const ssize_t written = ::write(pipeEnds[1], result.data(), result.size());
        ::_exit(written == ssize_t(result.size()) ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return result;
}

TEST(SafeReplace, leavesReadOnlyFilesAlone)
{
    InTempFolder cwd;
    // Anyone may make files in the folder: only the files' own modes refuse.
    ::chmod(cwd.folder().path().c_str(), 0777);
    const std::string ini = cwd.folder().file("critora.ini");
    for (const std::string &file : {std::string("Quake.DAT"), ini}) {
        writeBytes(file, "kept");
        ::chmod(file.c_str(), 0444);
    }
    const std::string said = asUnprivilegedUser([&] {
        std::string out;
        auto store = std::make_unique<ReviewStore>();
        store->QuakeReviews[0] = quakeReview("a/");
        try {
            saveSessionFiles(*store, Kind::Quake);
            out += "no error";
        } catch (const IoError &e) {
            out += e.what();
        }
        out += "|";
        try {
            saveSettings(ini, defaultSettings());
            out += "no error";
        } catch (const IoError &e) {
            out += e.what();
        }
        return out;
    });
    EXPECT_EQ(said, "File access denied\nQuake.DAT\nPermission denied.|Unable to write to " + ini +
                        "\nPermission denied.");
    EXPECT_EQ(readBytes("Quake.DAT"), "kept");
    EXPECT_EQ(readBytes(ini), "kept");
}

TEST(SessionFiles, damagedFileIsCopiedAndTheOthersStillLoad)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeReview("a/");
    store.QuakeReviews[1] = quakeReview("b/");
    store.InspectionReviews[0] = inspectionReview("i/");
    saveSessionFiles(store, Kind::Quake);
    saveSessionFiles(store, Kind::Inspection);
    std::string damaged = readBytes("Quake.DAT");
    damaged.replace(damaged.find("\r\n2\r\n", damaged.find("b/")) + 2, 1, "two");
    writeBytes("Quake.DAT", damaged);
    writeBytes("Quake.DAT.damaged", "an older copy");

    ReviewStore loaded;
    try {
        loadSessionFiles(loaded);
        FAIL() << "no error";
    } catch (const SessionLoadError &e) {
        ASSERT_EQ(e.troubles().size(), 1u);
        EXPECT_EQ(e.troubles()[0].copyPath, "Quake.DAT.damaged-2");
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("Invalid numeric input\nQuake.DAT, line 34\n", 0), 0u) << message;
        EXPECT_NE(message.find("Quake.DAT.damaged-2"), std::string::npos);
    }
    EXPECT_EQ(readBytes("Quake.DAT.damaged-2"), damaged);
    EXPECT_EQ(readBytes("Quake.DAT"), damaged);
    EXPECT_EQ(loaded.state(Kind::Quake).CurrentIndex, 1);
    EXPECT_TRUE(loaded.state(Kind::Quake).CurrentIndexSet);
    EXPECT_EQ(loaded.InspectionReviews[0], store.InspectionReviews[0]);
    EXPECT_EQ(loaded.state(Kind::Inspection).CurrentIndex, 1);

    // The next save takes the place of the unread record and leaves no
    // half-read record behind in the rewritten file.
    ReviewFormValues next;
    next.txtDirTo = cwd.folder().path();
    next.txtMapName = "next";
    storeReview(loaded, Kind::Quake, PageStyle::Html, next, {"10:00:00", "01/02/03"}, false);
    saveSessionFiles(loaded, Kind::Quake);
    EXPECT_EQ(loaded.QuakeReviews[1].MapName, "next");
    TReviewCollection reread;
    const auto result = readSessionRecords(readBytes("Quake.DAT"), reread, Kind::Quake);
    EXPECT_FALSE(result.damaged);
    EXPECT_EQ(result.records, 2);
}

// Saves one Quake review the way the save button does.
void saveQuake(ReviewStore &store, const std::string &folder, const std::string &map)
{
    prepareSessionSave(store, Kind::Quake);
    ReviewFormValues v;
    v.txtDirTo = folder;
    v.txtFilename = map;
    v.txtMapName = map;
    storeReview(store, Kind::Quake, PageStyle::Html, v, {"10:00:00", "01/02/03"}, false);
    saveSessionFiles(store, Kind::Quake);
}

TEST(SessionFiles, aFileThatCouldNotBeReadIsReadAgainBeforeItIsRewritten)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeReview("a/");
    store.QuakeReviews[1] = quakeReview("b/");
    store.Quake2Reviews[0] = quake2Review("c/");
    saveSessionFiles(store, Kind::Quake);
    saveSessionFiles(store, Kind::Quake2);
    const std::string quakeBytes = readBytes("Quake.DAT");

    // The first file operation of the load (opening Quake.DAT) fails.
    ReviewStore loaded;
    FaultPlan plan{1, EIO};
    setFaultPlan(&plan);
    try {
        loadSessionFiles(loaded);
        ADD_FAILURE() << "no error";
    } catch (const SessionLoadError &e) {
        ASSERT_EQ(e.troubles().size(), 1u);
        EXPECT_EQ(std::string(e.what()).rfind("I/O error 5\nQuake.DAT\n", 0), 0u) << e.what();
    }
    setFaultPlan(nullptr);
    EXPECT_TRUE(loaded.state(Kind::Quake).FileUnread);
    EXPECT_EQ(loaded.QuakeReviews[0], TReview());
    EXPECT_EQ(loaded.Quake2Reviews[0], store.Quake2Reviews[0]) << "the other files are read";
    EXPECT_FALSE(pathExists("Quake.DAT.damaged"));

    // Still unreadable at the save: refused, nothing written.
    FaultPlan again{1, EMFILE};
    setFaultPlan(&again);
    EXPECT_THROW(saveQuake(loaded, cwd.folder().path(), "lost"), Refusal);
    setFaultPlan(nullptr);
    EXPECT_THROW(saveSessionFiles(loaded, Kind::Quake), Refusal);
    EXPECT_EQ(readBytes("Quake.DAT"), quakeBytes);
    EXPECT_FALSE(fileExists(cwd.folder().file("lost.htm")));

    // Readable now: the file comes in as at start and the save goes on.
    saveQuake(loaded, cwd.folder().path(), "new");
    ReviewStore reread;
    loadSessionFiles(reread);
    EXPECT_EQ(reread.QuakeReviews[0], store.QuakeReviews[0]);
    EXPECT_EQ(reread.QuakeReviews[1], store.QuakeReviews[1]);
    EXPECT_EQ(reread.QuakeReviews[2].MapName, "new");
}

TEST(SessionFiles, aDamagedFileWithoutItsCopyIsNotRewritten)
{
    InTempFolder cwd;
    ReviewStore store;
    store.QuakeReviews[0] = quakeReview("a/");
    store.QuakeReviews[1] = quakeReview("b/");
    saveSessionFiles(store, Kind::Quake);
    std::string damaged = readBytes("Quake.DAT");
    damaged.replace(damaged.find("\r\n2\r\n", damaged.find("b/")) + 2, 1, "two");
    writeBytes("Quake.DAT", damaged);

    // Opening and reading succeed; the link and the copy after it fail.
    ReviewStore loaded;
    FaultPlan plan{3, EIO, 2};
    setFaultPlan(&plan);
    try {
        loadSessionFiles(loaded);
        ADD_FAILURE() << "no error";
    } catch (const SessionLoadError &e) {
        EXPECT_NE(std::string(e.what()).find("Saves of this kind are refused"), std::string::npos)
            << e.what();
    }
    setFaultPlan(nullptr);
    EXPECT_TRUE(loaded.state(Kind::Quake).CopyPending);
    EXPECT_FALSE(pathExists("Quake.DAT.damaged"));

    // Before a save the file is opened and linked at once; it is read only
    // when the link fails.
    FaultPlan again{2, ENOSPC, 2};
    setFaultPlan(&again);
    EXPECT_THROW(saveQuake(loaded, cwd.folder().path(), "lost"), Refusal);
    setFaultPlan(nullptr);
    EXPECT_EQ(readBytes("Quake.DAT"), damaged);

    // The copy can be kept now: it is, and the save goes on.
    saveQuake(loaded, cwd.folder().path(), "new");
    EXPECT_EQ(readBytes("Quake.DAT.damaged"), damaged);
    EXPECT_NE(readBytes("Quake.DAT"), damaged);
}

TEST(SessionFiles, aHugeFileIsThatFilesDamageAlone)
{
    InTempFolder cwd;
    ReviewStore store;
    store.Quake2Reviews[0] = quake2Review("c/");
    saveSessionFiles(store, Kind::Quake2);
    // Four gigabytes of zero bytes, without taking the disk space.
    const int fd = ::open("Quake.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4LL << 30), 0);
    ::close(fd);

    ReviewStore loaded;
    try {
        loadSessionFiles(loaded);
        ADD_FAILURE() << "no error";
    } catch (const SessionLoadError &e) {
        ASSERT_EQ(e.troubles().size(), 1u);
        EXPECT_EQ(e.troubles()[0].file, "Quake.DAT");
        EXPECT_EQ(e.troubles()[0].copyPath, "Quake.DAT.damaged");
    }
    EXPECT_EQ(loaded.state(Kind::Quake).CurrentIndex, 0);
    EXPECT_EQ(loaded.Quake2Reviews[0], store.Quake2Reviews[0]);
}

} // namespace
