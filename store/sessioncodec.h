#pragma once

// The session files' format: the record layout of each kind, written and
// read by one walk of the fields so the two never disagree, and the reading
// that stops at the first fault. What is done with the files (when they are
// read, kept, rewritten) is sessionfiles'.

#include "store/review.h"

#include "io/fileio.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class LineWriter;

// The session file of `kind` as bytes: every slot of the kind, in slot order,
// one field per line, each line ending with CR LF.
std::string sessionFileBytes(const TReviewCollection &reviews, Kind kind);

// Writes every slot of `kind` in `reviews` to `out`, in slot order.
void writeSessionRecords(LineWriter &out, const TReviewCollection &reviews, Kind kind);

// Why a session file could not be read to its end.
struct SessionReadProblem
{
    int code = 0; // the I/O error code, or 0 for a limit of the store
    std::string text;
    int line = 0; // line of the file (from 1) where reading stopped
};

struct SessionReadResult
{
    int records = 0; // complete records read into slots 0, 1, ...
    bool damaged = false;
    SessionReadProblem problem;
    // Records whose own kind line named another kind than the file's: each
    // was read in the file's layout and is taken as a review of the file's
    // kind, since the writer keeps only those and would drop it unseen.
    // `otherKindLine` is the first such record's first line (from 1).
    int otherKind = 0;
    int otherKindLine = 0;
};

// What the user is told of `result.otherKind` for `file`; empty when none.
std::string otherKindNotice(const std::string &file, Kind kind, const SessionReadResult &result);

// The text a session is read from: bytes the caller keeps, whose memo lines
// are copied, or a file read as far as the reading goes, whose memo lines
// stay in its bytes and keep them alive.
struct SessionText
{
    SessionText(std::string_view bytes) : bytes(bytes) {}
    SessionText(const std::string &bytes) : bytes(bytes) {}
    SessionText(const char *bytes) : bytes(bytes) {}
    explicit SessionText(std::shared_ptr<FileBytes> file) : file(std::move(file)) {}

    std::string_view bytes;
    std::shared_ptr<FileBytes> file;
};

// Opens a session file for reading, `piece` bytes at a time. IoError naming
// the file.
SessionText readSessionText(const std::string &file, size_t piece = FileBytes::Piece);
// The same, read whole by a thread of its own while the records are read
// from what has come in: for reading into a collection, never piece by piece.
SessionText readSessionTextAhead(const std::string &file);

// Reads the records of a session file of `kind` into `reviews` from slot 0 upward.
// Stops at the first fault; the faulty record's slot then holds what was read
// of it and is not counted. Never fills a slot or line beyond 150.
SessionReadResult readSessionRecords(const SessionText &text, TReviewCollection &reviews,
                                     Kind kind);

// Reads the same records one at a time into `scratch`, calling `each` with
// every complete one and its slot, so a pass over a whole session keeps one
// record in memory and reuses its strings. The memo lines of `scratch` are
// good only until `each` returns: a file read this way forgets what it has
// passed. Stops at the first fault, as readSessionRecords does.
SessionReadResult readSessionRecordsEach(const SessionText &text, Kind kind, TReview &scratch,
                                         const std::function<void(TReview &, int)> &each);
