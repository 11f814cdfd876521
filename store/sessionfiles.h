#pragma once

#include "store/review.h"

#include "io/fileio.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The session file of `kind` as bytes: every slot of the kind, in slot order,
// one field per line, each line ending with CR LF.
std::string sessionFileBytes(const TReviewCollection &reviews, int kind);

// Rewrites the session file of `kind` from the store and keeps the stamp of
// what it wrote. The file is replaced whole, never left half written;
// IoError when it cannot be. Throws Refusal, writing nothing, while the
// kind's file may not be rewritten (see PrepareSessionSave).
void SaveSessionFiles(ReviewStore &store, int kind);

// Makes the session file of `kind` safe to rewrite before a save or delete: a
// file that was not read whole at start is read again (and comes in as at
// start), a damaged file gets the untouched copy it still lacks, and a file
// another program changed since this run read or wrote it is read again with
// every review in it kept (a review being corrected that is no longer in its
// slot is then saved as a new one). Returns what the user must be told of
// such a reading again; empty when there was none. Throws Refusal with the
// reason, leaving the file as it is, when any of this fails.
std::string PrepareSessionSave(ReviewStore &store, int kind);

// Reads the session file of `kind` again when another program changed it
// since this run read or wrote it (a copy that only looks follows the one
// that saves this way), with what the user must be told of it; empty when
// the file is as it was. Throws Refusal when it cannot be read again; the
// kind then stands as a file not read at start does.
std::string ReadSessionAgainIfChanged(ReviewStore &store, int kind);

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
std::string otherKindNotice(const std::string &file, int kind, const SessionReadResult &result);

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

// Reads the records of a session file of `kind` into `reviews` from slot 0 upward.
// Stops at the first fault; the faulty record's slot then holds what was read
// of it and is not counted. Never fills a slot or line beyond 150.
SessionReadResult readSessionRecords(const SessionText &text, TReviewCollection &reviews, int kind);

// Reads the same records one at a time into `scratch`, calling `each` with
// every complete one and its slot, so a pass over a whole session keeps one
// record in memory and reuses its strings. The memo lines of `scratch` are
// good only until `each` returns: a file read this way forgets what it has
// passed. Stops at the first fault, as readSessionRecords does.
SessionReadResult readSessionRecordsEach(const SessionText &text, int kind, TReview &scratch,
                                         const std::function<void(TReview &, int)> &each);

// One session file that could not be read whole.
struct SessionFileTrouble
{
    std::string file;
    std::string message;  // the reader's error and where it stopped
    std::string copyPath; // the untouched copy kept beside it; empty if none
};

// All the session files LoadSessionFiles could not read whole.
class SessionLoadError : public std::runtime_error
{
public:
    explicit SessionLoadError(std::vector<SessionFileTrouble> troubles);
    const std::vector<SessionFileTrouble> &troubles() const { return m_troubles; }

private:
    std::vector<SessionFileTrouble> m_troubles;
};

// Reads the three session files into the empty store and settles each kind's
// CurrentIndex. A damaged file keeps the reviews before the fault; an
// untouched copy of it is kept beside it before any save can rewrite it. A
// file that cannot be read at all (or not in the memory there is) leaves its
// kind empty and is not rewritten until it has been read. The other files are
// read all the same; SessionLoadError afterwards names every such file. Stale
// temporary files in the current folder are removed first.
void LoadSessionFiles(ReviewStore &store);
