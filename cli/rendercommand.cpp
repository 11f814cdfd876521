/*
 * Writes the stored reviews' pages and turns the run's counts into a summary line and an exit
 * status. Preparing the output folder comes first; if that fails, or the run is not sound, it
 * returns 1 without a summary.
 */
#include "cli/pagescommands.h"

#include "cli/pagestool.h"
#include "store/ownfiles.h"

#include <ostream>

namespace pagestool {

// Every stored review's page, as "Save Review" writes it.
int render(const Options &o, const std::string &settingsPath, std::ostream &out, std::ostream &err)
{
    protectSessionFolder(o.dir);
    if (!prepareOutputFolder(o.out, out, err))
        return 1;
    const std::string settingsFile = o.settings.empty() ? settingsPath : o.settings;
    const Settings settings = toolSettings(settingsFile, err);
    // An option given on the command line wins over the settings, even when its value is empty.
    const PageRun run = writePages(
        o,
        {o.style.value_or(settings.pageStyle()), o.reviewer.value_or(settings.SaveReviewer),
         o.yourReview.value_or(settings.yourReview()), loadSiteSettings(settingsFile).lang,
         o.out.empty() ? "" : inFolder(o.out, "")},
        err);
    if (!run.sound)
        return 1;
    const int written = reportWritten(run.pages, run.notWritten, out);
    out << written << (written == 1 ? " page" : " pages") << " written, " << run.upToDate
        << " up to date";
    if (run.failed > 0)
        out << ", " << run.failed << " failed";
    out << "\n";
    // One failed page is enough for status 1.
    return run.failed == 0 ? 0 : 1;
}

} // namespace pagestool
