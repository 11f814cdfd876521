/*
 * Searches the stored reviews for a query and prints a line for each match. Reviews are tested in
 * a callback while the sessions are being read, so no collection has to be filled first.
 */
#include "cli/pagescommands.h"

#include "cli/pagestool.h"
#include "io/codepage.h"
#include "pages/pagetext.h"
#include "pages/reviewsearch.h"

#include <QString>

#include <ostream>

namespace pagestool {

// The stored reviews that hold every word of the query, a line each.
int findReviews(const Options &o, std::ostream &out, std::ostream &err)
{
    const ReviewQuery query(QString::fromUtf8(o.query));
    if (query.empty()) {
        err << "critora-pages: find needs TEXT, the words to look for\n";
        return 2;
    }
    int found = 0;
    // These two outlive the callbacks and serve every record of every kind.
    TReview scratch;
    std::string folded;
    const bool sound = readSessions(o, o.kinds, err, [&](const SessionText &text, Kind kind) {
        return readSessionRecordsEach(text, kind, scratch, [&](TReview &r, int) {
            const std::optional<FoundReview> match = query.match(r, folded);
            if (!match)
                return;
            ++found;
            out << kindInfo(kind).name << ": " << match->line().toLocal8Bit().toStdString() << " "
                << terminalText(pagePath(r)) << "\n";
        });
    });
    // An unsound read fails the command even when matches were already printed.
    if (!sound)
        return 1;
    return found ? 0 : 1;
}

} // namespace pagestool
