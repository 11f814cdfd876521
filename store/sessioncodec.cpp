#include "store/sessioncodec.h"

#include "store/reviewkind.h"

#include "io/fileio.h"
#include "io/linewriter.h"

#include <algorithm>
#include <charconv>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>
#include <memory>

namespace {

// The record layout of each kind, walked by both the writer and the reader so
// the two can never disagree. `kind` is the kind of the file, not the record's
// own ReviewKind line, which is stored as read.
template <typename Review, typename Visitor> void visitRecord(Review &r, Kind kind, Visitor &v)
{
    v.kind(r.ReviewKind);
    v.text(r.FileName);
    v.text(r.SaveDir);
    v.text(r.SaveExt);
    v.text(r.MapName);
    v.text(r.Author);
    v.text(r.FileSize);
    if (kind == Kind::Inspection) {
        v.memo(r.LastLine[7], r.Lines[7]);
        for (size_t m = 1; m <= 6; ++m)
            v.memo(r.LastLine[m], r.Lines[m]);
        v.text(r.Caption1);
        v.text(r.Caption2);
        v.text(r.Caption3);
        v.text(r.Caption4);
        v.text(r.SmallPic1);
        v.text(r.LargePic1);
        v.text(r.SmallPic2);
        v.text(r.LargePic2);
        v.text(r.SmallPic3);
        v.text(r.LargePic3);
        v.text(r.SmallPic4);
        v.text(r.LargePic4);
        v.text(r.AuthorEmail);
        v.text(r.AuthorWeb);
        v.text(r.DownloadLink);
        v.integer(r.ScoreIndex);
        v.text(r.ScoreText);
        v.text(r.SavedTime);
        v.text(r.SavedDate);
        v.text(r.Players);
        v.text(r.Reviewer);
        return;
    }
    v.text(r.Players);
    v.memo(r.LastLine[1], r.Lines[0]);
    v.text(r.Caption1);
    v.text(r.Caption2);
    v.text(r.SmallPic1);
    v.text(r.LargePic1);
    v.text(r.SmallPic2);
    v.text(r.LargePic2);
    v.text(r.AuthorEmail);
    v.text(r.AuthorWeb);
    v.text(r.DownloadLink);
    v.text(r.ScoreText);
    if (kind == Kind::Quake2) {
        v.text(r.SignText);
        v.integer(r.ScoreIndex);
        v.integer(r.SignIndex);
    } else {
        v.integer(r.ScoreIndex);
    }
    v.text(r.SavedTime);
    v.text(r.SavedDate);
}

class RecordWriter
{
public:
    explicit RecordWriter(LineWriter &out) : m_out(out) {}

    void text(const std::string &value) { m_out.line(value); }
    void kind(Kind value) { integer(kindNumber(value)); }
    void integer(int value)
    {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        m_out.line(std::string_view(digits, static_cast<size_t>(end - digits)));
    }
    void memo(int counter, const MemoLines &lines)
    {
        integer(counter);
        for (int i = 0; i <= counter; ++i)
            m_out.line(static_cast<size_t>(i) < lines.size() ? lines[static_cast<size_t>(i)]
                                                             : std::string_view());
    }

private:
    LineWriter &m_out;
};

void writeRecordsOf(LineWriter &out, const TReviewCollection &reviews, Kind kind)
{
    RecordWriter writer(out);
    for (const TReview &review : reviews) {
        if (review.ReviewKind == kind)
            visitRecord(review, kind, writer);
    }
}

// True for the record an empty line at the file's end reads: kind 0 and no
// text at all. It stands for no review, and the next save leaves it out.
bool isEmptyLine(const TReview &record)
{
    struct Blank
    {
        bool blank = true;
        void text(const std::string &value) { blank = blank && value.empty(); }
        void kind(Kind) {}
        void integer(int) {}
        void memo(int, const MemoLines &lines)
        {
            for (size_t i = 0; blank && i < lines.size(); ++i)
                blank = lines[i].empty();
        }
    } check;
    visitRecord(record, Kind::None, check);
    // The inspection layout holds the fields the other two lack.
    visitRecord(record, Kind::Inspection, check);
    return record.ReviewKind == Kind::None && check.blank;
}

struct ReadFault
{
    SessionReadProblem problem;
};

// The offset of the first CR, byte 26 or (where `lfEnds`) LF in `n` bytes at
// `p`; npos when there is none. One pass, sixteen bytes a step: the three
// memchr calls it replaces each walked the whole line.
size_t firstLineEnd(const char *p, size_t n, bool lfEnds)
{
    size_t i = 0;
    const char lfOrCr = lfEnds ? '\n' : '\r';
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8(lfOrCr);
    const __m128i eof = _mm_set1_epi8('\x1a');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, eof)));
        if (hits)
            return i + size_t(__builtin_ctz(static_cast<unsigned>(hits)));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == '\r' || p[i] == lfOrCr || p[i] == '\x1a')
            return i;
    }
    return std::string_view::npos;
}

// Reads fields the way the session files have always been read: a line ends
// at CR or CR LF, and an LF alone is a character of its line; byte 26 ends
// the file; at the end of the file a text reads empty and an integer 0. A
// file whose first line ends in an LF alone was edited elsewhere: there
// every LF ends a line too (settleLineEnds).
class RecordReader
{
public:
    // Byte 26 is found as the reading reaches it, so a damaged file is
    // reported without reading it to its end. A file is read further only
    // as the fields ask for its bytes. Memo lines stay in a file's bytes and
    // are copied from a text the caller keeps.
    explicit RecordReader(const SessionText &text)
        : m_file(text.file.get()), m_data(m_file ? m_file->bytes() : text.bytes),
          m_end(m_data.size()), m_owner(text.file)
    {
    }

    bool atEnd()
    {
        if (!has(m_pos))
            return true;
        if (m_data[m_pos] == EndOfFile)
            endAt(m_pos);
        return m_pos >= m_end;
    }
    int line() const { return m_line; }

    // Decides from the file's first line end whether an LF alone ends a
    // line: a file the program wrote holds texts with LF in them only as
    // text, while one whose lines end in LF alone has no other line end.
    void settleLineEnds()
    {
        for (size_t i = 0; has(i); ++i) {
            const char c = m_data[i];
            if (c == '\r')
                m_lfEnds = false;
            if (c == '\r' || c == '\n' || c == EndOfFile)
                return;
        }
    }

    // True when byte 26 ended the text and something other than line ends
    // (or more of byte 26) follows it: the mark was not put there to end the
    // file, and a rewrite from what was read would drop what follows.
    bool textAfterEndMark()
    {
        if (!m_ended)
            return false;
        for (size_t i = m_end + 1;; ++i) {
            while (i >= m_data.size()) {
                if (!m_file || !m_file->readMore())
                    return false;
                m_data = m_file->bytes();
            }
            const char c = m_data[i];
            if (c != '\r' && c != '\n' && c != EndOfFile)
                return true;
        }
    }

    // Lets the file forget the bytes read so far, once a quarter of a
    // megabyte of them has piled up, so that the rest is seldom moved. The
    // lines read before are gone with them.
    void forgetRead()
    {
        if (!m_file || m_pos < ForgetAfter)
            return;
        m_file->forget(m_pos);
        m_lineEnd.shift(m_pos);
        m_data = m_file->bytes();
        m_end -= m_pos;
        m_pos = 0;
    }

    void text(std::string &value)
    {
        const std::string_view line = nextLine();
        value.assign(line.data(), line.size());
    }

    // Any number is kept as read: a record naming another kind stays one.
    void kind(Kind &value)
    {
        int number = 0;
        integer(number);
        value = static_cast<Kind>(number);
    }

    void integer(int &value)
    {
        while (!atEnd()) {
            const char c = m_data[m_pos];
            if (c == ' ' || c == '\t' || (c == '\n' && !m_lfEnds))
                ++m_pos;
            else if (c == '\r' || c == '\n')
                endLine();
            else
                break;
        }
        if (atEnd()) {
            value = 0;
            return;
        }
        const int tokenLine = m_line;
        size_t stop = m_pos;
        while (has(stop) && stop - m_pos < 32 && !isDelimiter(m_data[stop])) {
            if (m_data[stop] == EndOfFile)
                endAt(stop);
            else
                ++stop;
        }
        const std::string_view token = m_data.substr(m_pos, stop - m_pos);
        if (!parseInteger(token, value))
            throw ReadFault{{106, "Invalid numeric input", tokenLine}};
        m_pos = stop;
        nextLine();
    }

    void memo(int &counter, MemoLines &lines)
    {
        const int counterLine = m_line;
        integer(counter);
        // A counter below -1 is followed by no lines, like -1.
        if (counter < -1)
            counter = -1;
        if (counter > LastSlot) {
            const int found = counter;
            counter = -1;
            throw ReadFault{{0,
                             "A memo of " + std::to_string(found + 1) +
                                 " lines: a review keeps at most 151 lines per memo",
                             counterLine}};
        }
        m_memo.resize(static_cast<size_t>(counter) + 1);
        for (auto &line : m_memo)
            line = nextLine();
        // A memo's lines are held within 4 GiB of each other; a longer memo
        // is no review a form could have written.
        if (!MemoLines::fitsShared(m_memo))
            throw ReadFault{{0, "A memo of more than 4 GiB: a review keeps less", counterLine}};
        lines = m_owner ? MemoLines::shared(m_owner, m_memo) : MemoLines(m_memo);
    }

private:
    static constexpr char EndOfFile = '\x1a';

    static bool isDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool parseInteger(std::string_view token, int &value)
    {
        // One sign at most: "+-7" is no number.
        if (!token.empty() && token.front() == '+') {
            token.remove_prefix(1);
            if (!token.empty() && token.front() == '-')
                return false;
        }
        long long parsed = 0;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), parsed);
        if (ec != std::errc() || end != token.data() + token.size() ||
            parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
            return false;
        value = static_cast<int>(parsed);
        return true;
    }

    // Reads the file's next piece. The bytes keep their address, so every
    // view taken so far stays good.
    bool grow()
    {
        if (m_ended || !m_file || !m_file->readMore())
            return false;
        m_data = m_file->bytes();
        m_end = m_data.size();
        return true;
    }

    // True when the text has a byte at `i`, reading on as far as needed.
    bool has(size_t i)
    {
        while (i >= m_end) {
            if (!grow())
                return false;
        }
        return true;
    }

    // Byte 26 at `i`: the text ends there, whatever follows.
    void endAt(size_t i)
    {
        m_end = i;
        m_ended = true;
    }

    void endLine()
    {
        if (m_data[m_pos] == '\r' && has(m_pos + 1) && m_data[m_pos + 1] == '\n')
            ++m_pos;
        ++m_pos;
        ++m_line;
    }

    // The next line: up to the first CR, LF or byte 26, whichever comes
    // first. Each finder remembers how far it has looked, so a file whose
    // lines end in one of the three never has the others sought over its
    // whole rest at every line; the window the finders look through doubles
    // while a line goes on, so a long line is read piece by piece as before.
    std::string_view nextLine()
    {
        if (atEnd())
            return {};
        const size_t start = m_pos;
        size_t end = std::string_view::npos;
        for (size_t window = 256;; window *= 2) {
            const size_t want = start + window;
            while (m_end < want && grow()) {
            }
            const size_t limit = std::min(want, m_end);
            end = m_lineEnd.find(m_data, start, limit, m_lfEnds);
            // Short of the window only where the text ends.
            if (end != std::string_view::npos || limit < want)
                break;
        }
        if (end == std::string_view::npos)
            end = m_end;
        else if (m_data[end] == EndOfFile)
            endAt(end);
        m_pos = end;
        const std::string_view line = m_data.substr(start, m_pos - start);
        if (m_pos < m_end)
            endLine();
        return line;
    }

    // Finds the first CR, LF or byte 26, never looking at a byte twice while
    // the reading moves forward.
    class LineEndFinder
    {
    public:
        // The first line end in [from, limit), or npos. `from` never goes back.
        size_t find(std::string_view data, size_t from, size_t limit, bool lfEnds)
        {
            if (m_found != std::string_view::npos && m_found >= from)
                return m_found < limit ? m_found : std::string_view::npos;
            const size_t begin = std::max(from, m_clearTo);
            if (begin >= limit)
                return std::string_view::npos;
            const size_t hit = firstLineEnd(data.data() + begin, limit - begin, lfEnds);
            if (hit != std::string_view::npos) {
                m_found = begin + hit;
                return m_found;
            }
            m_found = std::string_view::npos;
            m_clearTo = limit;
            return std::string_view::npos;
        }

        // The first `count` bytes were let go; positions move down with the rest.
        void shift(size_t count)
        {
            m_found = m_found != std::string_view::npos && m_found >= count
                          ? m_found - count
                          : std::string_view::npos;
            m_clearTo = m_clearTo > count ? m_clearTo - count : 0;
        }

    private:
        size_t m_found = std::string_view::npos;
        size_t m_clearTo = 0; // no line end from the last search's start up to here
    };

    static constexpr size_t ForgetAfter = size_t(256) << 10;

    FileBytes *m_file;
    std::string_view m_data; // the bytes read so far
    size_t m_end;
    bool m_ended = false; // m_end is where byte 26 stands
    size_t m_pos = 0;
    int m_line = 1;
    bool m_lfEnds = true; // see settleLineEnds
    std::shared_ptr<const void> m_owner;
    std::vector<std::string_view> m_memo; // the memo being read, reused
    LineEndFinder m_lineEnd;
};

// Reads records until the end or the first fault; `recordAt(n)` is where the
// n-th record goes and `read(n)` follows each complete one.
template <typename RecordAt, typename Read>
SessionReadResult readRecords(const SessionText &text, Kind kind, RecordAt recordAt, Read read,
                              bool keepsNoLines = false)
{
    SessionReadResult result;
    RecordReader reader(text);
    reader.settleLineEnds();
    try {
        while (!reader.atEnd()) {
            if (keepsNoLines)
                reader.forgetRead();
            if (result.records == SlotCount)
                throw ReadFault{{0,
                                 "More than 151 reviews: the session keeps at most 151 of a kind",
                                 reader.line()}};
            const int firstLine = reader.line();
            TReview &record = recordAt(result.records);
            visitRecord(record, kind, reader);
            if (record.ReviewKind != kind && !isEmptyLine(record)) {
                if (result.otherKind++ == 0)
                    result.otherKindLine = firstLine;
                record.ReviewKind = kind;
            }
            read(result.records);
            ++result.records;
        }
        if (reader.textAfterEndMark())
            throw ReadFault{{0, "Text follows the end-of-file mark (Ctrl+Z)", reader.line()}};
    } catch (const ReadFault &fault) {
        result.damaged = true;
        result.problem = fault.problem;
    }
    return result;
}

} // namespace

SessionText readSessionText(const std::string &file, size_t piece)
{
    return SessionText(std::make_shared<FileBytes>(file, piece));
}

SessionText readSessionTextAhead(const std::string &file)
{
    return SessionText(std::make_shared<FileBytes>(file, FileBytes::Piece, true));
}

void writeSessionRecords(LineWriter &out, const TReviewCollection &reviews, Kind kind)
{
    writeRecordsOf(out, reviews, kind);
}

std::string sessionFileBytes(const TReviewCollection &reviews, Kind kind)
{
    LineWriter out;
    writeRecordsOf(out, reviews, kind);
    return out.bytes();
}

std::string otherKindNotice(const std::string &file, Kind kind, const SessionReadResult &result)
{
    if (result.otherKind == 0)
        return {};
    const std::string title = kindInfo(kind).title;
    const bool one = result.otherKind == 1;
    const std::string what = one ? (title.front() == 'i' ? "an " : "a ") + title : title + "s";
    return file + ", line " + std::to_string(result.otherKindLine) + ": " +
           (one ? "a review was" : std::to_string(result.otherKind) + " reviews were") +
           " marked as another kind than the file's. " + (one ? "It was" : "They were") +
           " read as " + what + ", and the next save of this kind writes " + (one ? "it" : "them") +
           " so.";
}

SessionReadResult readSessionRecords(const SessionText &text, TReviewCollection &reviews, Kind kind)
{
    SessionReadResult result = readRecords(
        text, kind, [&](int n) -> TReview & { return reviews[static_cast<size_t>(n)]; },
        [](int) {});
    // The record cut off by a fault keeps what was read of it, but it is no
    // review: left marked as one, it would be skipped by the next save,
    // written back to the file and never listed.
    if (result.damaged && result.records < SlotCount)
        reviews[static_cast<size_t>(result.records)].ReviewKind = Kind::None;
    return result;
}

SessionReadResult readSessionRecordsEach(const SessionText &text, Kind kind, TReview &scratch,
                                         const std::function<void(TReview &, int)> &each)
{
    return readRecords(
        text, kind, [&](int) -> TReview & { return scratch; }, [&](int n) { each(scratch, n); },
        true);
}
