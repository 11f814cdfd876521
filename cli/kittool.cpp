#include "cli/kittool.h"

#include "io/fileio.h"
#include "kit/sitekit.h"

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
