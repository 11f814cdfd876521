/*
 * Reads the session file of each kind in a folder and prints what it holds or what is wrong with
 * it. Trouble with one file only sets a flag and the loop goes on, so a single run reports on
 * every kind before the exit code is settled.
 */
#include "cli/pagescommands.h"

#include "cli/pagestool.h"
#include "io/fileio.h"

#include <memory>
#include <ostream>

namespace pagestool {

// Each session file's records, or where it is damaged; nothing is changed.
int check(const Options &o, std::ostream &out)
{
    auto scratch = std::make_unique<TReviewCollection>();
    bool damaged = false;
    for (const Kind kind : ReviewStore::Kinds) {
        const std::string file = inFolder(o.dir, kindInfo(kind).sessionFile);
        out << terminalText(file) << ": ";
        if (const std::string what = nonFileAt(osPath(file)); !what.empty()) {
            out << "cannot be read: it is " << what << "\n";
            damaged = true;
            continue;
        }
        // A kind without a session file is no trouble and leaves the exit code at 0.
        if (!fileExists(file)) {
            out << "no file\n";
            continue;
        }
        *scratch = TReviewCollection();
        SessionReadResult result;
        try {
            // Both the reading of the file and the parsing sit inside the try, so running out of
            // memory in either ends only this kind's turn.
            result = readSessionRecords(readSessionText(file), *scratch, kind);
        } catch (const IoError &e) {
            out << "cannot be read: " << e.text() << "\n";
            damaged = true;
            continue;
        } catch (const std::bad_alloc &) {
            out << "cannot be read: out of memory\n";
            damaged = true;
            continue;
        }
        // Damage in the text comes back in the result instead of as an exception, which lets the
        // count of records read before it be printed too.
        if (result.damaged) {
            out << "damaged at line " << result.problem.line << ": " << result.problem.text << " ("
                << result.records << (result.records == 1 ? " record" : " records")
                << " read before)\n";
            damaged = true;
        } else {
            out << result.records << (result.records == 1 ? " record" : " records") << "\n";
        }
        // Read whole, but not as the program writes it: worth a look.
        if (const std::string notice = otherKindNotice(file, kind, result); !notice.empty()) {
            out << "  " << terminalText(notice) << "\n";
            damaged = true;
        }
    }
    return damaged ? 1 : 0;
}

} // namespace pagestool
