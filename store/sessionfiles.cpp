#include "store/sessionfiles.h"

#include "store/ownfiles.h"
#include "store/reviewkind.h"

#include "io/fileio.h"
#include "io/linewriter.h"
#include "io/parallel.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <unistd.h>

namespace {

// Keeps the file that could not be read whole under a name of its own, so
// the next save of the kind cannot take the unread reviews with it. A hard
// link costs nothing, however large the file; the rename that replaces the
// file later leaves the link's bytes alone. Where no link can be made, the
// bytes are copied.
std::string keepDamagedCopy(const std::string &file, FileBytes &bytes)
{
    for (int n = 1; n < 1000; ++n) {
        std::string copy = file + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        if (pathExists(copy))
            continue;
        if (injectedFault("link") || ::link(osPath(file).c_str(), osPath(copy).c_str()) != 0)
            replaceFile(copy, bytes.readAll());
        return copy;
    }
    throw IoError(0, "No free name for a copy of the damaged file", file);
}

std::string troubleMessage(const std::string &file, const SessionReadResult &result)
{
    return result.problem.text + "\n" + file + ", line " + std::to_string(result.problem.line) +
           "\n" + std::to_string(result.records) +
           (result.records == 1 ? " review was" : " reviews were") + " read before the fault.";
}

std::string joinTroubles(const std::vector<SessionFileTrouble> &troubles)
{
    std::string text;
    for (const auto &t : troubles) {
        if (!text.empty())
            text += "\n\n";
        text += t.message;
    }
    return text;
}

} // namespace

void saveSessionFiles(ReviewStore &store, Kind kind)
{
    const auto &st = store.state(kind);
    if (st.FileUnread || st.CopyPending)
        throw Refusal(std::string("The session file ") + kindInfo(kind).sessionFile +
                      " may not be rewritten yet; it is left as it is.");
    LineWriter out(kindInfo(kind).sessionFile);
    writeSessionRecords(out, store.reviews(kind), kind);
    out.finish();
    store.state(kind).Stamp = out.stamp();
}

SessionLoadError::SessionLoadError(std::vector<SessionFileTrouble> troubles)
    : std::runtime_error(joinTroubles(troubles)), m_troubles(std::move(troubles))
{
}

namespace {

std::string outOfMemoryText(const std::string &file)
{
    return "Out of memory while reading the file\n" + file;
}

// Reads the session file of `kind` into its empty collection and settles the
// kind's CurrentIndex and file state. Returns what went wrong, if anything.
std::optional<SessionFileTrouble> loadKind(ReviewStore &store, Kind kind)
{
    auto &st = store.state(kind);
    auto &reviews = store.reviews(kind);
    st.CurrentIndex = 0;
    st.FileUnread = false;
    st.CopyPending = false;
    const std::string file = kindInfo(kind).sessionFile;
    // Taken before the reading: a change made while it reads shows as one.
    st.Stamp = fileStamp(file);
    // Never opened, so a FIFO cannot hold the start; never rewritten, since
    // it is read again (and refused again) before any save of the kind.
    if (const std::string what = nonFileAt(osPath(file)); !what.empty()) {
        st.FileUnread = true;
        return SessionFileTrouble{file, notAFile(file, what).what(), {}};
    }
    if (!fileExists(file))
        return std::nullopt;
    try {
        const SessionText text = readSessionTextAhead(file);
        const SessionReadResult result = readSessionRecords(text, reviews, kind);
        st.CurrentIndex = result.records;
        st.CurrentIndexSet = true;
        if (!result.damaged && result.otherKind == 0)
            return std::nullopt;
        std::string message = otherKindNotice(file, kind, result);
        if (result.damaged)
            message = troubleMessage(file, result) + (message.empty() ? "" : "\n" + message);
        // The next save writes what was read, which differs from the file
        // either way: its untouched bytes are kept.
        SessionFileTrouble trouble{file, message, {}};
        try {
            trouble.copyPath = keepDamagedCopy(file, *text.file);
            trouble.message += "\nAn untouched copy of the file was kept as " + trouble.copyPath +
                               "; the next save of this kind rewrites " + file +
                               " with the reviews read.";
        } catch (const IoError &e) {
            st.CopyPending = true;
            trouble.message += "\nNo copy of the file could be kept:\n" + std::string(e.what()) +
                               "\nSaves of this kind are refused until a copy can be kept.";
        }
        return trouble;
    } catch (const IoError &e) {
        reviews = TReviewCollection();
        st.FileUnread = true;
        return SessionFileTrouble{file, e.what(), {}};
    } catch (const std::bad_alloc &) {
        reviews = TReviewCollection();
        st.CurrentIndex = 0;
        st.FileUnread = true;
        return SessionFileTrouble{file, outOfMemoryText(file), {}};
    }
}

} // namespace

namespace {

// Reads the session file of `kind` again when another program has changed
// it since this run read or wrote it, keeping every review in it. The form's
// own slot and the review being corrected stay the save's target only where
// the same review still stands; otherwise the save adds a new review.
// Returns what the user should be told; empty when the file is as it was.
std::string readAgainIfChanged(ReviewStore &store, Kind kind)
{
    auto &st = store.state(kind);
    const std::string file = kindInfo(kind).sessionFile;
    const FileStamp now = fileStamp(file);
    // Gone: nothing of anyone else's is left to keep.
    if (now == st.Stamp || !now.exists)
        return {};
    const auto before = std::make_unique<TReviewCollection>(store.reviews(kind));
    const int edit = st.EditIndex;
    const int own = st.OwnSlot;
    store.reviews(kind) = TReviewCollection();
    const auto trouble = loadKind(store, kind);
    std::string notice = file + " was changed by another program since Critora read it.";
    if (st.FileUnread)
        throw Refusal(notice + " It could not be read again, so nothing was saved.\n" +
                      trouble->message);
    const int records = st.CurrentIndex;
    const auto &after = store.reviews(kind);
    const auto stillThere = [&](int slot) {
        return slot >= 0 && slot <= LastSlot &&
               (*before)[static_cast<size_t>(slot)] == after[static_cast<size_t>(slot)];
    };
    const bool moved = edit != -1 && !stillThere(edit);
    if (moved)
        st.EditIndex = -1;
    if (own != -1 && stillThere(own))
        st.CurrentIndex = own;
    else
        st.OwnSlot = -1;
    notice += " It was read again and the " + std::to_string(records) +
              (records == 1 ? " review" : " reviews") + " in it are kept.";
    if (moved)
        notice += " The review being corrected is no longer where it was, so it is saved as a "
                  "new review.";
    if (trouble)
        notice += "\n" + trouble->message;
    return notice;
}

} // namespace

std::string prepareSessionSave(ReviewStore &store, Kind kind)
{
    auto &st = store.state(kind);
    const std::string file = kindInfo(kind).sessionFile;
    if (st.FileUnread) {
        for (const TReview &r : store.reviews(kind)) {
            if (r.ReviewKind != Kind::None)
                throw Refusal("The session file " + file +
                              " was not read whole; it is left as it is.");
        }
        const bool wasSet = st.CurrentIndexSet;
        const auto trouble = loadKind(store, kind);
        if (st.FileUnread) {
            st.CurrentIndexSet = wasSet;
            throw Refusal("The session file " + file +
                          " could not be read, so saving now would lose the reviews in it. It is "
                          "left as it is.\n" +
                          trouble->message);
        }
        // Read whole at last (or damaged, with its copy kept): the save goes on
        // over the reviews it holds, as a new review, since none of this kind
        // could have been loaded for correction.
        st.EditIndex = -1;
        st.OwnSlot = -1;
    }
    std::string notice = readAgainIfChanged(store, kind);
    if (st.CopyPending) {
        try {
            FileBytes bytes(file);
            keepDamagedCopy(file, bytes);
            st.CopyPending = false;
        } catch (const IoError &e) {
            throw Refusal("The session file " + file +
                          " is damaged and no untouched copy of it could be kept, so saving now "
                          "would lose the reviews after the fault. It is left as it is.\n" +
                          std::string(e.what()));
        }
    }
    return notice;
}

std::string readSessionAgainIfChanged(ReviewStore &store, Kind kind)
{
    return readAgainIfChanged(store, kind);
}

void loadSessionFiles(ReviewStore &store)
{
    protectSessionFolder(".");
    removeStaleTemporaryFiles(".");
    // The kinds are read side by side, each into its own collection, the
    // largest file first: one after another, the start waited for the sum.
    constexpr size_t KindCount = ReviewStore::Kinds.size();
    std::array<size_t, KindCount> order;
    std::array<long long, KindCount> sizes;
    for (size_t i = 0; i < KindCount; ++i) {
        order[i] = i;
        sizes[i] = fileStamp(kindInfo(ReviewStore::Kinds[i]).sessionFile).size;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    std::array<std::optional<SessionFileTrouble>, KindCount> found;
    std::array<std::exception_ptr, KindCount> thrown;
    onEveryCore(KindCount, [&](size_t job) {
        const size_t i = order[job];
        try {
            found[i] = loadKind(store, ReviewStore::Kinds[i]);
        } catch (...) {
            thrown[i] = std::current_exception();
        }
    });
    for (const std::exception_ptr &e : thrown) {
        if (e)
            std::rethrow_exception(e);
    }
    std::vector<SessionFileTrouble> troubles;
    for (size_t i = 0; i < KindCount; ++i) {
        const Kind kind = ReviewStore::Kinds[i];
        auto &trouble = found[i];
        if (!trouble)
            continue;
        if (store.state(kind).FileUnread)
            trouble->message += "\nThe file was left as it is; it is read again before the "
                                "next save of this kind.";
        troubles.push_back(std::move(*trouble));
    }
    if (!troubles.empty())
        throw SessionLoadError(std::move(troubles));
}
