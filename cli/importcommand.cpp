/*
 * Recovers reviews from page files into a folder's session and prints what became of each page,
 * then the totals. The order of steps matters: the pages are read first, then the current folder
 * changes to the session's, the lock is taken, and only then is the store loaded and added to.
 */
#include "cli/pagescommands.h"

#include "cli/pagestool.h"
#include "io/codepage.h"
#include "save/importpages.h"
#include "store/sessionlock.h"

#include <QDir>

#include <memory>
#include <ostream>

namespace pagestool {

namespace {

std::string importLine(const PageImport &file)
{
    using Outcome = PageImport::Outcome;
    const std::string kind = file.kind != Kind::None ? kindInfo(file.kind).title : "";
    switch (file.outcome) {
    case Outcome::Recovered:
        return "recovered (" + kind + ")";
    case Outcome::AlreadyStored:
        return "already stored";
    case Outcome::NotAReviewPage:
        return "not a review page (" + file.why + ")";
    case Outcome::OtherKind:
        return "left alone (" + kind + ", not of --kind)";
    case Outcome::NoRoom:
        return "left out, the session holds " + std::to_string(SlotCount) + " of its kind";
    case Outcome::NotSaved:
        // Only the first line of the reason is used, which keeps the report to one line a page.
        return "left out: " + firstLine(file.why);
    }
    return {};
}

} // namespace

// Reads the pages of --from and adds the reviews the session lacks. The
// session is the folder's, read and saved as the program does, under its
// lock, so a running copy of the program there is never saved over.
int importReviews(const Options &o, std::ostream &out, std::ostream &err)
{
    // Read before the current folder changes, so a relative --from still counts from the folder
    // the command was started in.
    std::vector<FoundPage> pages;
    try {
        pages = readPagesIn(o.from);
    } catch (const IoError &e) {
        err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
        return 1;
    }
    const QString home = QDir::currentPath();
    if (!o.dir.empty() && !QDir::setCurrent(fromAnsi(o.dir))) {
        err << "critora-pages: cannot go into " << terminalText(o.dir) << "\n";
        return 1;
    }
    // Goes back to the starting folder on every return from here on. It is declared before the
    // lock and so destroyed after it: the lock, taken on ".", is released while the session's
    // folder is still the current one.
    struct GoBack
    {
        QString home;
        ~GoBack() { QDir::setCurrent(home); }
    } goBack{home};
    const SessionLock lock(".");
    if (lock.state() == SessionLock::State::InUse) {
        err << "critora-pages: the session in " << terminalText(o.dir.empty() ? "." : o.dir)
            << " is open in Critora; close it there and import again. Nothing was changed.\n";
        return 1;
    }
    auto store = std::make_unique<ReviewStore>();
    try {
        // Trouble in a session file is told on standard error, and the import goes on with the
        // store as loading left it.
        loadSessionFiles(*store);
    } catch (const SessionLoadError &e) {
        for (const SessionFileTrouble &t : e.troubles())
            err << "critora-pages: " << terminalText(t.message) << "\n";
    }
    const ImportReport report = importPages(*store, pages, o.kinds);
    for (const std::string &notice : report.notices)
        err << "critora-pages: " << terminalText(notice) << "\n";
    int stored = 0, notPages = 0, leftOut = 0;
    for (const PageImport &file : report.files) {
        out << terminalText(inFolder(o.from, file.name)) << ": " << terminalText(importLine(file))
            << "\n";
        // Each comparison adds 0 or 1. Pages of another kind get their line above but are counted
        // in none of the totals.
        stored += file.outcome == PageImport::Outcome::AlreadyStored;
        notPages += file.outcome == PageImport::Outcome::NotAReviewPage;
        leftOut += file.outcome == PageImport::Outcome::NoRoom ||
                   file.outcome == PageImport::Outcome::NotSaved;
    }
    out << report.recovered << (report.recovered == 1 ? " review" : " reviews") << " recovered, "
        << stored << " already stored, " << notPages << " not review pages";
    if (leftOut)
        out << ", " << leftOut << " left out";
    out << "\n";
    return report.sound ? 0 : 1;
}

} // namespace pagestool
