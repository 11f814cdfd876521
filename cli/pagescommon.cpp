#include "cli/pagescommands.h"

#include "cli/pagestool.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "pages/pagetext.h"
#include "pages/reviewpages.h"
#include "store/ownfiles.h"

#include <QDir>
#include <QFileInfo>

#include <memory>
#include <ostream>

namespace pagestool {

std::string inFolder(const std::string &dir, const std::string &name)
{
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Reads the session files of `kinds` with `read`, one file's bytes at a
// time. Returns false, having said why, when one cannot be read whole.
bool readSessions(const Options &o, const std::vector<Kind> &kinds, std::ostream &err,
                  const std::function<SessionReadResult(const SessionText &, Kind)> &read,
                  size_t piece)
{
    bool sound = true;
    for (const Kind kind : kinds) {
        const std::string file = inFolder(o.dir, kindInfo(kind).sessionFile);
        if (const std::string what = nonFileAt(osPath(file)); !what.empty()) {
            err << "critora-pages: " << terminalText(file) << " is " << what
                << ", not a session file\n";
            sound = false;
            continue;
        }
        if (!fileExists(file))
            continue;
        try {
            const auto result = read(readSessionText(file, piece), kind);
            if (const std::string notice = otherKindNotice(file, kind, result); !notice.empty())
                err << "critora-pages: " << terminalText(notice) << "\n";
            if (result.damaged) {
                err << "critora-pages: " << terminalText(file) << ", line " << result.problem.line
                    << ": " << result.problem.text << "\n";
                sound = false;
            }
        } catch (const IoError &e) {
            err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
            sound = false;
        } catch (const std::bad_alloc &) {
            err << "critora-pages: out of memory while reading " << terminalText(file) << "\n";
            sound = false;
        }
    }
    if (!sound)
        err << "critora-pages: nothing was written\n";
    return sound;
}

// The folder --out names, made when missing as `kit` makes its own, and
// said so. False, having said why, when it cannot be.
bool prepareOutputFolder(const std::string &folder, std::ostream &out, std::ostream &err)
{
    if (folder.empty() || QFileInfo(fromAnsi(folder)).isDir())
        return true;
    if (pathExists(folder)) {
        err << "critora-pages: output folder is not a folder: " << terminalText(folder) << "\n";
        return false;
    }
    try {
        makeFolders(folder);
    } catch (const IoError &e) {
        err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
        return false;
    }
    out << "made folder " << terminalText(folder) << "\n";
    return true;
}

// True when the page name `name`, put after a folder, would climb out of it.
static bool leavesFolder(const std::string &name)
{
    QString relative = fromAnsi(name);
    while (relative.startsWith(u'/'))
        relative.remove(0, 1);
    relative = QDir::cleanPath(relative);
    return relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../"));
}

std::string firstLine(const std::string &text)
{
    return text.substr(0, text.find('\n'));
}

// The settings file a command reads its defaults from; all defaults, said
// once, when it cannot be used.
Settings toolSettings(const std::string &file, std::ostream &err)
{
    std::optional<IoError> refused;
    Settings settings = loadSettingsOrDefaults(file, refused);
    if (refused)
        err << "critora-pages: " << refused->text() << ": " << terminalText(refused->path())
            << "; the default settings are used\n";
    return settings;
}

// Writes the page of every stored review of `o.kinds`, one review at a time
// from one scratch slot, so a whole session never sits in memory as 160,000
// strings. `written` sees each review whose page was written or kept. The
// pages are flushed to disk together and then renamed, each whole; a
// damaged session file drops them all, so nothing is written.
PageRun writePages(const Options &o, const PageChoice &choice, std::ostream &err,
                   const std::function<void(const TReview &)> &written)
{
    PageRun run;
    auto scratch = std::make_unique<TReviewCollection>();
    TReview &review = (*scratch)[0];
    WriteBatch batch;
    const OwnFileLookups lookups;
    auto writePage = [&](TReview &r, Kind kind) {
        if (r.ReviewKind != kind)
            return;
        if (!choice.outDir.empty()) {
            const std::string name = r.FileName + r.SaveExt;
            if (leavesFolder(name)) {
                err << "critora-pages: " << terminalText(name) << " would leave "
                    << terminalText(o.out) << "; skipped\n";
                ++run.failed;
                return;
            }
            // A name without a folder stays in the output folder itself.
            if (name.find('/') != std::string::npos &&
                realPathLeaves(choice.outDir + "/" + name, choice.outDir)) {
                err << "critora-pages: " << terminalText(name) << " would leave "
                    << terminalText(o.out) << " through a linked folder; skipped\n";
                ++run.failed;
                return;
            }
            r.SaveDir = choice.outDir;
        }
        if (kind == Kind::Inspection && o.reviewerIns)
            r.Reviewer = *o.reviewerIns;
        try {
            if (writeReviewPage(*scratch, kind, 0, choice.style, choice.reviewer, choice.yourReview,
                                choice.lang))
                run.pages.push_back(pagePath(r));
            else
                ++run.upToDate;
            if (written)
                written(r);
        } catch (const IoError &e) {
            err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
            ++run.failed;
        } catch (const Refusal &e) {
            err << "critora-pages: " << terminalText(firstLine(e.what())) << "\n";
            ++run.failed;
        }
    };
    // The pages are written one review at a time, so the session is read in
    // pieces small enough to stay in the processor's cache.
    constexpr size_t StreamPiece = size_t(128) << 10;
    run.sound = readSessions(
        o, o.kinds, err,
        [&](const SessionText &text, Kind kind) {
            return readSessionRecordsEach(text, kind, review,
                                          [&](TReview &r, int) { writePage(r, kind); });
        },
        StreamPiece);
    if (!run.sound)
        return run;
    for (const IoError &e : batch.commit()) {
        err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
        if (run.notWritten.insert(e.path()).second)
            ++run.failed;
    }
    return run;
}

// "wrote PATH" for each of `paths` but those the flush lost; their number.
int reportWritten(const std::vector<std::string> &paths, const std::set<std::string> &lost,
                  std::ostream &out)
{
    int count = 0;
    for (const std::string &path : paths) {
        if (lost.count(path))
            continue;
        out << "wrote " << terminalText(path) << "\n";
        ++count;
    }
    return count;
}

} // namespace pagestool
