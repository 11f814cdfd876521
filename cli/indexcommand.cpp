#include "cli/pagescommands.h"

#include "cli/pagestool.h"
#include "io/fileio.h"
#include "pages/reviewindex.h"
#include "store/ownfiles.h"

#include <memory>
#include <ostream>

namespace pagestool {

// The review index page of the Quake or Quake 2 reviews.
int index(const Options &o, std::ostream &out, std::ostream &err)
{
    if (!prepareOutputFolder(o.out, out, err))
        return 1;
    // Without the session file the index would list nothing and replace a
    // good one.
    const std::string file = inFolder(o.dir, kindInfo(o.kinds.front()).sessionFile);
    if (!fileExists(file)) {
        err << "critora-pages: no session file " << terminalText(file) << "; nothing was written\n";
        return 1;
    }
    protectSessionFolder(o.dir);
    auto store = std::make_unique<ReviewStore>();
    if (!readSessions(o, o.kinds, err, [&](const SessionText &text, Kind kind) {
            return readSessionRecords(text, store->reviews(kind), kind);
        }))
        return 1;
    const std::string path = o.out.empty() ? reviewIndexPath() : inFolder(o.out, "review.htm");
    try {
        writeReviewIndex(*store, o.kinds.front(), path);
    } catch (const IoError &e) {
        err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
        return 1;
    }
    out << "wrote " << terminalText(path) << "\n";
    return 0;
}

} // namespace pagestool
