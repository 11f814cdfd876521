/*
 * Rebuilds stored reviews from the review pages found in a folder. readPagesIn turns the folder's
 * files into FoundPage records; recoverableCount tells how many of them a store lacks, and
 * importPages puts them into the store. The import first gives each page a provisional outcome,
 * then takes one kind at a time: prepare the session file, fill slots, save, and undo the slots if
 * the save fails. Entry i of report.files belongs to pages[i] throughout, so the two must stay the
 * same length and order.
 */
#include "save/importpages.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "save/storereview.h"
#include "store/refusal.h"
#include "store/reviewkind.h"
#include "store/sessionfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// 256 MiB, or 268,435,456 bytes; a file of exactly this size is still read.
constexpr qint64 MaxPageBytes = qint64(256) << 20;

// A page starts with markup; a picture or a style sheet does not.
bool holdsMarkup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // let the reading say why
    // Only the first 64 bytes count: an empty file, or one with 64 leading blanks, trims to
    // nothing and is passed over.
    const QByteArray start = file.read(64).trimmed();
    return start.startsWith('<');
}

// The page name split as the review keeps it: "q1review" and ".htm".
std::pair<std::string, std::string> nameAndExtension(const std::string &name)
{
    // The last dot splits and stays with the extension: "a.b.htm" gives "a.b" and ".htm", while
    // ".htm" stays whole with no extension.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {name, std::string()};
    return {name.substr(0, dot), name.substr(dot)};
}

bool wanted(const std::vector<Kind> &kinds, Kind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Searches from the top, so gaps lower down don't matter: with slots 0 and 5 used it returns 5.
// The -1 for an empty collection makes the caller start at slot 0.
int lastUsedSlot(const TReviewCollection &reviews)
{
    for (int slot = LastSlot; slot >= 0; --slot) {
        if (reviews[static_cast<size_t>(slot)].ReviewKind != Kind::None)
            return slot;
    }
    return -1;
}

} // namespace

std::vector<FoundPage> readPagesIn(const std::string &folder)
{
    const QDir dir(fromAnsi(folder));
    if (!dir.exists())
        throw IoError(ENOENT, "No such folder", folder);
    const std::string saveDir = toAnsi(dir.absolutePath()) + "/";
    std::vector<FoundPage> pages;
    // Sorting by name here settles ties: the stable sort by time below keeps this order for files
    // of equal time.
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : files) {
        if (!holdsMarkup(info.filePath()))
            continue;
        FoundPage found;
        found.name = toAnsi(info.fileName());
        found.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
        // Far larger than a page of 151-line memos: not read into memory.
        if (info.size() > MaxPageBytes) {
            found.why = "larger than any page Critora writes";
            pages.push_back(std::move(found));
            continue;
        }
        // One unreadable file must not stop the rest: found.page is set last, so after either
        // exception it stays empty and `why` holds the reason.
        try {
            const std::string bytes = readWholeFile(toAnsi(info.filePath()));
            ReadPage page = readReviewPage(bytes);
            std::tie(page.review.FileName, page.review.SaveExt) = nameAndExtension(found.name);
            page.review.SaveDir = saveDir;
            const SaveStamp stamp = formatSaveStamp(info.lastModified(), QLocale::system());
            page.review.SavedTime = stamp.time;
            page.review.SavedDate = stamp.date;
            found.page = std::move(page);
        } catch (const NotAReviewPage &e) {
            found.why = e.what();
        } catch (const IoError &e) {
            found.why = e.text();
        }
        pages.push_back(std::move(found));
    }
    // Oldest first, so the session lists them in the order they were saved.
    std::stable_sort(pages.begin(), pages.end(), [](const FoundPage &a, const FoundPage &b) {
        return a.modifiedNs < b.modifiedNs;
    });
    return pages;
}

StoredNames storedNames(const ReviewStore &store)
{
    StoredNames names;
    for (const Kind kind : ReviewStore::Kinds) {
        for (const TReview &r : store.reviews(kind)) {
            if (r.ReviewKind != Kind::None)
                names.emplace(kind, r.FileName);
        }
    }
    return names;
}

int recoverableCount(const std::vector<FoundPage> &pages, const StoredNames &stored,
                     const std::vector<Kind> &kinds)
{
    int count = 0;
    // The copy grows with each page counted, so two pages of one kind and name count once, as in
    // the import. Free room is not looked at, so the import may recover fewer.
    StoredNames seen = stored;
    for (const FoundPage &found : pages) {
        if (found.page && wanted(kinds, found.page->review.ReviewKind) &&
            seen.emplace(found.page->review.ReviewKind, found.page->review.FileName).second)
            ++count;
    }
    return count;
}

ImportReport importPages(ReviewStore &store, const std::vector<FoundPage> &pages,
                         const std::vector<Kind> &kinds)
{
    using Outcome = PageImport::Outcome;
    ImportReport report;
    // Recovered is only provisional here; the loop over the kinds may still turn it into
    // AlreadyStored, NoRoom or NotSaved.
    for (const FoundPage &found : pages) {
        if (!found.page)
            report.files.push_back({found.name, Outcome::NotAReviewPage, Kind::None, found.why});
        else if (!wanted(kinds, found.page->review.ReviewKind))
            report.files.push_back(
                {found.name, Outcome::OtherKind, found.page->review.ReviewKind, {}});
        else
            report.files.push_back(
                {found.name, Outcome::Recovered, found.page->review.ReviewKind, {}});
    }
    for (const Kind kind : ReviewStore::Kinds) {
        if (!wanted(kinds, kind))
            continue;
        std::vector<size_t> mine; // the files and pages of this kind, in order
        for (size_t i = 0; i < pages.size(); ++i) {
            if (report.files[i].outcome == Outcome::Recovered && report.files[i].kind == kind)
                mine.push_back(i);
        }
        if (mine.empty())
            continue;
        // What the file holds now is what a review must not be already in.
        try {
            // Must run before storedNames and lastUsedSlot, which have to see the store as this
            // call leaves it.
            if (std::string notice = prepareSessionSave(store, kind); !notice.empty())
                report.notices.push_back(std::move(notice));
        } catch (const Refusal &e) {
            // No slot has been filled yet, so there is nothing to undo, and the other kinds still
            // get their turn.
            for (const size_t i : mine)
                report.files[i] = {pages[i].name, Outcome::NotSaved, kind, e.what()};
            report.sound = false;
            continue;
        }
        auto &reviews = store.reviews(kind);
        auto &st = store.state(kind);
        const auto keptIndexes = std::pair{st.CurrentIndex, st.CurrentIndexSet};
        StoredNames stored = storedNames(store);
        int next = lastUsedSlot(reviews) + 1;
        const int first = next;
        for (const size_t i : mine) {
            const TReview &review = pages[i].page->review;
            // The emplace both tests and records the name, so of two pages sharing one, the
            // earlier in `pages` is stored. Extensions don't count: "a.htm" and "a.html" clash.
            if (!stored.emplace(kind, review.FileName).second) {
                report.files[i].outcome = Outcome::AlreadyStored;
            } else if (next > LastSlot) {
                report.files[i].outcome = Outcome::NoRoom;
                report.sound = false;
            } else {
                reviews[static_cast<size_t>(next++)] = review;
            }
        }
        if (next == first)
            continue;
        // A save would have filled the first of those slots: it now goes
        // to the first one left free.
        if (!st.CurrentIndexSet || (st.CurrentIndex >= first && st.CurrentIndex < next)) {
            // With first 3 and next 5, an index of 3 or 4 becomes 5, while 1 or 5 stays.
            st.CurrentIndex = next;
            st.CurrentIndexSet = true;
        }
        try {
            saveSessionFiles(store, kind);
        } catch (const std::exception &e) {
            // Not in the file, so not in the store either.
            for (int slot = first; slot < next; ++slot)
                reviews[static_cast<size_t>(slot)] = TReview();
            // The blanked slots all lay above the last used one and so were empty before; with the
            // index put back too, the fill leaves no trace.
            std::tie(st.CurrentIndex, st.CurrentIndexSet) = keptIndexes;
            const IoError *io = dynamic_cast<const IoError *>(&e);
            const std::string why = io ? io->text() + ": " + io->path() : std::string(e.what());
            for (const size_t i : mine) {
                // Pages marked AlreadyStored or NoRoom keep their outcome, which the failed save
                // does not change.
                if (report.files[i].outcome == Outcome::Recovered)
                    report.files[i] = {pages[i].name, Outcome::NotSaved, kind, why};
            }
            report.sound = false;
            continue;
        }
        // Reached only after a successful save, so undone slots are never counted.
        report.recovered += next - first;
    }
    return report;
}
