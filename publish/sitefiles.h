#pragma once

#include "publish/publishplan.h"

#include <cstdint>
#include <functional>
#include <string>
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
// file there (a link to a file too), and goes into every folder that is not a
// link, leaving out each path `skip` says. Throws IoError naming a folder that
// cannot be read.
void forEachFile(const std::string &root, const std::function<bool(const std::string &)> &skip,
                 const std::function<void(const std::string &, std::uint64_t)> &visit);

// Every regular file under `siteFolder` (an operating-system path) that is
// not left out, sorted by path, with its size and hash. A link to a file is
// published as that file; links to folders are not followed. A name with a
// control character cannot be a web address and throws.
std::vector<LocalFile> listSiteFiles(const std::string &siteFolder, const LeaveOut &leaveOut);
