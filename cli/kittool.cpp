#include "cli/kittool.h"

#include "io/fileio.h"
#include "kit/sitekit.h"
#include "kit/thumbnail.h"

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
    for (const PicturePair &pair : pairs) {
        if (!force && pathExists(pair.small)) {
            out << "kept  " << terminalText(pair.small) << "\n";
            ++kept;
            continue;
        }
        if (!fileExists(pair.large)) {
            out << "no large picture " << terminalText(pair.large) << " for "
                << terminalText(pair.small) << "\n";
            ++missing;
            continue;
        }
        try {
            makeFolders(folderOfPath(pair.small));
            makeThumbnail(pair.large, pair.small, quality, force);
            out << "made  " << terminalText(pair.small) << "\n";
            ++made;
        } catch (const IoError &e) {
            err << "critora-pages: " << e.text() << ": " << terminalText(e.path()) << "\n";
            ++failed;
        } catch (const std::exception &e) {
            err << "critora-pages: " << terminalText(e.what()) << "\n";
            ++failed;
        }
    }
    out << made << (made == 1 ? " small picture" : " small pictures") << " made, " << kept
        << " kept, " << missing << " without a large picture";
    if (failed)
        out << ", " << failed << " failed";
    out << "\n";
    return failed ? 1 : 0;
}
