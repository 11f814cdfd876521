/*
 * Gathers the stored reviews whose pages lie in one folder and has the site files around them
 * written, returning the paths writeSiteFiles reports.
 */
#include "save/sitefolder.h"

#include "io/codepage.h"

std::vector<std::string> updateSiteFolder(const ReviewStore &store, const std::string &folder,
                                          const SiteOptions &options)
{
    std::vector<SiteEntry> entries;
    for (const Kind kind : ReviewStore::Kinds) {
        for (const TReview &r : store.reviews(kind)) {
            // Compared byte for byte, so `folder` must be spelled as in SaveDir, trailing slash
            // included.
            if (r.ReviewKind == kind && r.SaveDir == folder)
                entries.push_back(siteEntry(r));
        }
    }
    std::vector<std::string> written;
    for (const std::string &path :
         writeSiteFiles(fromAnsi(folder).toUtf8().toStdString(), siteFiles(entries, options)))
        written.push_back(toAnsi(QString::fromUtf8(path)));
    return written;
}
