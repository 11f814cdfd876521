#pragma once

#include "io/filebytes.h"
#include "publish/publishplan.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

// What is never published from a site folder: the program's own files (the
// session files, their backups and damaged copies, the lock, temporary and
// partial files, the settings, drafts and the publishing records) and
// whatever matches one of the user's patterns. A pattern is a shell wildcard
// matched against the path under the site folder and against the file's name
// ("*.psd", "drafts/*").
class LeaveOut
{
public:
    explicit LeaveOut(std::vector<std::string> patterns = {});
    bool operator()(const std::string &path) const;
    static bool isProgramsOwn(const std::string &path);

private:
    std::vector<std::string> m_patterns;
};

// The folder in a site that keeps what was published to each target.
inline constexpr const char *PublishRecordsFolder = ".critora-publish";

// The hex SHA-256 of the file at `osPath`. Throws IoError naming it.
std::string fileSha256(const std::string &osPath);
std::string bytesSha256(std::string_view bytes);
// The 32 bytes of the SHA-256 of `bytes`.
std::string bytesSha256Digest(std::string_view bytes);

// Calls `visit` with the path under `root` and the size of every regular
// file there, and goes into every folder, leaving out each path `skip` says.
// Links are never followed: each one, and anything else that is not a
// regular file or a folder, goes to `odd` when given. Throws IoError naming a
// folder that cannot be read.
void forEachFile(const std::string &root, const std::function<bool(const std::string &)> &skip,
                 const std::function<void(const std::string &, std::uint64_t)> &visit,
                 const std::function<void(const std::string &, mode_t)> &odd = {});

struct SiteListing
{
    std::vector<LocalFile> files; // sorted by path
    std::vector<LeftOutFile> leftOut;
    std::unique_ptr<ByteArena> heldBytes = std::make_unique<ByteArena>(); // the files' `bytes`
};

// Every regular file under `siteFolder` (an operating-system path) that is
// not left out, with its size and hash. A link is never sent by default, so
// a link to /etc/shadow left in the site cannot leave the machine: each is
// listed as left out, with its target. With `sendLinkedFiles`, a link to a
// regular file inside the site is sent as that file; links to folders and to
// anything outside the site never are. A name with a control character cannot
// be a web address and throws.
SiteListing listSiteFiles(const std::string &siteFolder, const LeaveOut &leaveOut,
                          bool sendLinkedFiles = false);
