#pragma once

#include "pages/pagereader.h"
#include "store/review.h"

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A markup file of a folder and the review read back from it.
struct FoundPage
{
    std::string name;             // the file's name in the folder
    std::optional<ReadPage> page; // nothing when it is no review page
    std::string why;              // why not, or the error reading it
    long long modifiedNs = 0;
};

// Reads every file of `folder` (not its subfolders) that holds markup, in the
// order the pages were written (oldest first), and takes back the review of
// each the program wrote. Files that hold no markup (pictures, style sheets)
// are passed over unlisted. The records carry Output Filename, extension and
// Save Directory from the file's own path, and the file's time as the time
// and date of their last save. IoError when the folder cannot be listed.
std::vector<FoundPage> readPagesIn(const std::string &folder);

// The reviews a store holds, by kind and Output Filename.
using StoredNames = std::set<std::pair<Kind, std::string>>;
StoredNames storedNames(const ReviewStore &store);

// How many of `pages` of `kinds` a store holding `stored` lacks.
int recoverableCount(const std::vector<FoundPage> &pages, const StoredNames &stored,
                     const std::vector<Kind> &kinds);

struct PageImport
{
    enum class Outcome { Recovered, AlreadyStored, NotAReviewPage, OtherKind, NoRoom, NotSaved };
    std::string name;
    Outcome outcome;
    Kind kind = Kind::None;
    std::string why; // NotAReviewPage and NotSaved: the reason
};

struct ImportReport
{
    std::vector<PageImport> files;
    std::vector<std::string> notices; // what the session files' reading again said
    int recovered = 0;
    bool sound = true; // false when a review was left out for want of room or a save
};

// Adds every review of `kinds` read back from the pages of `folder` that the
// store does not hold (by kind and Output Filename) to the first free slots
// of its collection, and rewrites each session file that gained one, as a
// save does (prepareSessionSave first). A stored review is never replaced.
// When a kind's session file may not or cannot be rewritten, that kind gains
// nothing, not even in the store, and its pages say why.
ImportReport importPages(ReviewStore &store, const std::vector<FoundPage> &pages,
                         const std::vector<Kind> &kinds);
