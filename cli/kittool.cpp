/*
 * Carries out three commands of the page tool: writing the site kit, making small pictures, and
 * listing or fixing the problems of stored reviews. Each prints its results to one stream and its
 * failures to another, ends with a line of totals, and returns 0 or 1. Making pictures is the part
 * that uses threads: workers store outcomes in a shared vector, and one further thread prints them
 * in order.
 */
#include "cli/kittool.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "checks/problem.h"
#include "checks/reviewchecks.h"
#include "checks/spelling.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "io/parallel.h"
#include "kit/sitekit.h"
#include "kit/thumbnail.h"
#include "settings/settings.h"
#include "store/review.h"
#include "store/reviewkind.h"
#include "store/sessionlist.h"

#include <ostream>

int writeKitCommand(const KitRequest &request, std::ostream &out, std::ostream &err)
{
    const SiteKitResult result = writeSiteKit(request.out, request.kinds, request.force);
    for (const auto &path : result.written)
        out << "wrote " << terminalText(path) << "\n";
    for (const auto &path : result.kept)
        out << "kept  " << terminalText(path) << " (already there)\n";
    for (const auto &path : result.links)
        out << "kept  " << terminalText(path) << " (a link)\n";
    for (const IoError &e : result.failed)
        err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
    // Links are listed with a note of their own but counted among the kept. Neither makes the
    // command fail.
    out << result.written.size() << (result.written.size() == 1 ? " file" : " files")
        << " written, " << result.kept.size() + result.links.size() << " kept";
    if (!result.failed.empty())
        out << ", " << result.failed.size() << " failed";
    out << "\n";
    return result.failed.empty() ? 0 : 1;
}

int makeThumbnailsCommand(const std::vector<PicturePair> &pairs, bool force, int quality,
                          std::ostream &out, std::ostream &err)
{
    int made = 0, kept = 0, missing = 0, failed = 0;
    // What each pair came to, said in the order given whichever thread
    // finished first.
    struct Outcome
    {
        std::string line;  // for standard output
        std::string error; // for standard error
        // Points at one of the four counters above. The printing thread alone raises them, and
        // they are read only after it is joined, so they need no lock.
        int *count = nullptr;
        bool done = false;
    };
    // Sized once and never grown, so references and indexes into it stay valid while the threads
    // run.
    std::vector<Outcome> outcomes(pairs.size());
    std::vector<size_t> toMake;
    // Settles the pairs that need no work before any thread starts. If pair 0 is kept, 1 is to be
    // made and 2 has no large picture, toMake holds just 1.
    for (size_t i = 0; i < pairs.size(); ++i) {
        const PicturePair &pair = pairs[i];
        Outcome &o = outcomes[i];
        // Tested before the large picture, so an existing small one is kept even when its large
        // one is gone.
        if (!force && pathExists(pair.small)) {
            o = {"kept  " + terminalText(pair.small) + "\n", {}, &kept, true};
        } else if (!fileExists(pair.large)) {
            o = {"no large picture " + terminalText(pair.large) + " for " +
                     terminalText(pair.small) + "\n",
                 {},
                 &missing,
                 true};
        } else {
            toMake.push_back(i);
        }
    }
    std::mutex mutex;
    std::condition_variable finished;
    // Said in the order given, as each is done.
    std::thread said([&] {
        // Waits for each outcome in turn, so every job must end by storing one with `done` set, or
        // the join below would wait forever. If pair 2 finishes before pair 1, it stays unprinted
        // until 1 is out; the wait for 2 then returns at once, as the condition is tested before
        // sleeping.
        for (size_t i = 0; i < outcomes.size(); ++i) {
            std::unique_lock lock(mutex);
            finished.wait(lock, [&] { return outcomes[i].done; });
            Outcome &o = outcomes[i];
            out << o.line << std::flush;
            err << o.error;
            ++*o.count;
        }
    });
    // Each picture is decoded on a core of its own.
    onEveryCore(toMake.size(), [&](size_t job) {
        // A job number counts through toMake, not through the pairs: with toMake holding 1 and 4,
        // job 1 is pair 4.
        const size_t i = toMake[job];
        const PicturePair &pair = pairs[i];
        // Built in a local, so the lock is held only for the move at the end and not while a
        // picture is decoded.
        Outcome o;
        try {
            makeFolders(folderOfPath(pair.small));
            makeThumbnail(pair.large, pair.small, quality, force);
            o = {"made  " + terminalText(pair.small) + "\n", {}, &made, true};
        } catch (const IoError &e) {
            // A failure becomes this pair's outcome, with nothing for standard output, and the
            // other pictures are still made.
            o = {{},
                 "critora-pages: " + e.text() + ": " + terminalText(e.path()) + "\n",
                 &failed,
                 true};
        } catch (const std::exception &e) {
            o = {{}, "critora-pages: " + terminalText(e.what()) + "\n", &failed, true};
        }
        // `done` has to change under the mutex; otherwise the printing thread could miss the
        // notification between testing it and going to sleep.
        const std::lock_guard lock(mutex);
        outcomes[i] = std::move(o);
        finished.notify_all();
    });
    // The counters are complete only once this thread has ended, so the totals must come after it.
    said.join();
    out << made << (made == 1 ? " small picture" : " small pictures") << " made, " << kept
        << " kept, " << missing << " without a large picture";
    if (failed)
        out << ", " << failed << " failed";
    out << "\n";
    // A missing large picture is reported but is no failure.
    return failed ? 1 : 0;
}

int listProblemsCommand(ReviewStore &store, const ProblemsRequest &request, std::ostream &out,
                        std::ostream &err)
{
    const ChecksSettings checks = loadChecksSettings(request.settingsFile);
    std::optional<IoError> refused;
    const Settings settings = loadSettingsOrDefaults(request.settingsFile, refused);
    const SpellChecker speller(checks.dictionary.empty() ? SpellChecker::defaultLanguage()
                                                         : fromAnsi(checks.dictionary),
                               SpellChecker::systemFolders(), SpellChecker::defaultPersonalFile());
    // Having no dictionary is told once and does not stop the other checks or change the exit
    // code.
    if (!speller.isOn())
        err << "critora-pages: " << terminalText(toAnsi(speller.offReason())) << "\n";
    int left = 0, fixed = 0, reviews = 0;
    for (const Kind kind : request.kinds) {
        // Used only to name the file in the printed lines; the reviews themselves come from the
        // store.
        const std::string file = request.dir.empty()
                                     ? std::string(kindInfo(kind).sessionFile)
                                     : request.dir + "/" + kindInfo(kind).sessionFile;
        for (int slot = 0; slot < int(SlotCount); ++slot) {
            const TReview &review = store.reviews(kind)[size_t(slot)];
            // Slots holding no review of this kind are passed over and not counted as checked.
            if (review.ReviewKind != kind)
                continue;
            ++reviews;
            // The checks work on form values, so each review is first turned into what its form
            // would hold.
            const ReviewFormValues values = loadReviewIntoForm(store, kind, slot);
            for (const Problem &p : checkReview(kind, settings.pageStyle(), values,
                                                settings.yourReview(), checks, &speller)) {
                // A fix is applied only when it was asked for, the problem offers one, and it
                // counts as a sure file fix.
                if (request.fix && p.fix && isSureFileFix(*p.fix)) {
                    try {
                        out << terminalText(file) << ": " << terminalText(review.FileName)
                            << ": fixed: "
                            << terminalText(applyFileFix(*p.fix, checks.thumbnailQuality)) << "\n";
                        ++fixed;
                        // Skips the listing below. When applying the fix throws, control falls
                        // through instead, and the problem is listed and counted as left.
                        continue;
                    } catch (const IoError &e) {
                        err << "critora-pages: " << e.text() << ": " << terminalText(e.path())
                            << "\n";
                    } catch (const std::exception &e) {
                        err << "critora-pages: " << terminalText(e.what()) << "\n";
                    }
                }
                out << terminalText(file) << ": " << terminalText(review.FileName) << ", "
                    << terminalText(toAnsi(problemLine(p))) << "\n";
                ++left;
            }
        }
    }
    out << reviews << (reviews == 1 ? " review" : " reviews") << " checked, " << left
        << (left == 1 ? " problem" : " problems") << " left";
    if (request.fix)
        out << ", " << fixed << " fixed";
    out << "\n";
    // Fixed problems do not count: with three found and two fixed, one is left and the result is
    // 1; with all three fixed it is 0.
    return left ? 1 : 0;
}
