#pragma once

#include "store/review.h"
#include "store/sessioncodec.h"

#include "io/fileio.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Rewrites the session file of `kind` from the store and keeps the stamp of
// what it wrote. The file is replaced whole, never left half written;
// IoError when it cannot be. Throws Refusal, writing nothing, while the
// kind's file may not be rewritten (see prepareSessionSave).
void saveSessionFiles(ReviewStore &store, Kind kind);

// Makes the session file of `kind` safe to rewrite before a save or delete: a
// file that was not read whole at start is read again (and comes in as at
// start), a damaged file gets the untouched copy it still lacks, and a file
// another program changed since this run read or wrote it is read again with
// every review in it kept (a review being corrected that is no longer in its
// slot is then saved as a new one). Returns what the user must be told of
// such a reading again; empty when there was none. Throws Refusal with the
// reason, leaving the file as it is, when any of this fails.
std::string prepareSessionSave(ReviewStore &store, Kind kind);

// Reads the session file of `kind` again when another program changed it
// since this run read or wrote it (a copy that only looks follows the one
// that saves this way), with what the user must be told of it; empty when
// the file is as it was. Throws Refusal when it cannot be read again; the
// kind then stands as a file not read at start does.
std::string readSessionAgainIfChanged(ReviewStore &store, Kind kind);

// One session file that could not be read whole.
struct SessionFileTrouble
{
    std::string file;
    std::string message;  // the reader's error and where it stopped
    std::string copyPath; // the untouched copy kept beside it; empty if none
};

// All the session files loadSessionFiles could not read whole.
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
void loadSessionFiles(ReviewStore &store);
