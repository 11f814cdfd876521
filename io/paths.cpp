/*
 * Answers questions about what stands at a path, and makes missing folders, through stat, lstat
 * and realpath. Most functions take the program's 8-bit text and pass it through osPath() before
 * the system sees it; nonFileAt() takes a name already converted. A failed stat is answered as
 * nothing there, not thrown; only makeFolders() throws. Stamps taken by path and by descriptor are
 * built by the same helper, so the two can be compared.
 */
#include "io/paths.h"

#include "io/codepage.h"
#include "io/syscalls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

FileStamp stampOf(const struct stat &st)
{
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return {true, static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

} // namespace

FileStamp fileStamp(const std::string &path)
{
    struct stat st;
    if (::stat(osPath(path).c_str(), &st) != 0)
        return {};
    return stampOf(st);
}

bool hasControlCharacter(std::string_view name)
{
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // below 0x20.
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

std::string nonFileAt(const std::string &path, bool followLinks)
{
    struct stat st;
    // A loop makes stat fail, so it is told from a missing file by errno alone.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return errno == ELOOP ? nonFileOfMode(S_IFLNK) : "";
    return nonFileOfMode(st.st_mode);
}

std::string nonFileOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    // A link met where links were followed, or where they are not
    // followed further.
    if (S_ISLNK(mode))
        return "a loop of symbolic links";
    return "not a regular file";
}

IoError notAFile(const std::string &path, const std::string &what)
{
    return IoError(5, "File access denied", path,
                   "It is " + what +
                       ", not a regular file; only a regular file is read or replaced.");
}

FileStamp fileStampOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return stampOf(st);
}

std::string folderOfPath(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void makeFolders(const std::string &path)
{
    const std::string os = osPath(path);
    // The search starts at 1 to pass over a leading slash: "/a/b" tries "/a", then, with no slash
    // left, the whole path.
    for (size_t end = os.find('/', 1);; end = os.find('/', end + 1)) {
        const std::string folder = os.substr(0, end);
        struct stat st;
        if (!folder.empty() && ::stat(folder.c_str(), &st) != 0) {
            // EEXIST is no failure: something may have made the folder since the stat.
            if (sys::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
                throw IoError::fromErrno(errno, toAnsi(QFile::decodeName(folder.c_str())), true);
        }
        if (end == std::string::npos)
            break;
    }
}

bool fileExists(const std::string &path)
{
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool pathExists(const std::string &path)
{
    struct stat st;
    // lstat, so that a link leading nowhere still counts as something there.
    return ::lstat(osPath(path).c_str(), &st) == 0;
}

bool isSymbolicLink(const std::string &path)
{
    struct stat st;
    return ::lstat(osPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string osPath(const std::string &path)
{
    return QFile::encodeName(fromAnsi(path)).toStdString();
}

namespace {

// The real path of `path`'s nearest existing folder, with the rest of the
// path (which does not exist yet, so holds no link) after it.
std::string resolvedAsFar(const std::string &os)
{
    std::string existing = os, rest;
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(existing.c_str(), resolved))
            return std::string(resolved) + rest;
        const size_t slash = existing.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            // Nothing of it exists: relative to the current folder, or the root.
            if (::realpath(slash == 0 ? "/" : ".", resolved))
                return std::string(resolved) + (slash == 0 ? "" : "/") +
                       existing.substr(slash + 1) + rest;
            return os;
        }
        // Moves the last part over to `rest` and tries again: with only "/srv" existing,
        // "/srv/new/a" leaves "/a", then "/new/a", which goes after the real path of "/srv".
        rest = existing.substr(slash) + rest;
        existing = existing.substr(0, slash);
    }
}

} // namespace

bool realPathLeaves(const std::string &path, const std::string &root)
{
    // Only the folder is resolved, so a link at `path` itself is not followed here.
    const std::string folder = resolvedAsFar(osPath(folderOfPath(path)));
    std::string base = resolvedAsFar(osPath(root.empty() ? std::string(".") : root));
    if (!base.ends_with('/'))
        base += '/';
    // Both sides end in a slash, so "/site2" is not taken to be inside "/site", while the root
    // folder itself is.
    return !(folder + "/").starts_with(base);
}
