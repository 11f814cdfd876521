/*
 * Publishes into a folder of the local file system with plain system calls. A file is copied under
 * a partial name, synced, and only then renamed over its target, so a copy that stops halfway
 * leaves the earlier target as it was. Paths handed in are relative to m_root, the one piece of
 * state, and missing folders are made on the way to each file. Failed writes leave as
 * PublishError, or as FileRefused where the path itself cannot be used.
 */
#include "publish/folderremote.h"

#include "io/filedescriptor.h"
#include "io/ioerror.h"
#include "io/syscalls.h"
#include "publish/sitefiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string &what, const std::string &path, int err)
{
    throw PublishError(what + " " + path + ": " + std::strerror(err));
}

void makeFolders(const std::string &folder)
{
    // The search starts at 1 so that a leading slash does not yield an empty first part, which
    // mkdir would refuse. For "/srv/www" the parts are "/srv" and then, with end at npos, the
    // whole path.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        // EEXIST also comes back when a plain file has that name; the next mkdir below it, or the
        // open that follows, then fails instead.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            fail("Cannot make the folder", part, errno);
        if (end == std::string::npos)
            return;
    }
}

} // namespace

FolderRemote::FolderRemote(std::string root) : m_root(std::move(root)) {}

RemoteListing FolderRemote::list()
{
    RemoteListing listing;
    struct stat st;
    if (::stat(m_root.c_str(), &st) != 0 && errno == ENOENT)
        return listing; // made by the first file sent
    try {
        // Other stat failures fall through to here, so an unreachable folder is reported and not
        // taken for an empty one.
        forEachFile(m_root, {},
                    [&](const std::string &path, std::uint64_t size) { listing[path] = size; });
    } catch (const IoError &e) {
        throw PublishError(std::string("Cannot list the folder ") + e.what());
    }
    return listing;
}

void FolderRemote::put(const std::string &osPath, const std::string &path, std::uint64_t, bool,
                       const std::function<void(std::uint64_t)> &sent)
{
    const std::string target = m_root + "/" + path;
    const std::string part = m_root + "/" + partPathOf(path);
    // The slash joined after m_root guarantees that rfind finds one. This makes the root too when
    // it is missing, which list() counts on.
    makeFolders(target.substr(0, target.rfind('/')));
    // A file of the site swapped for a link since it was listed is not read
    // through the link.
    const FileDescriptor in(::open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!in)
        fail("Cannot read", osPath, errno);
    {
        const FileDescriptor out(
            ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (!out) {
            // These errors concern this one path: a name too long, or a folder where a file should
            // be or the reverse. Others, such as a full disk, are reported as a failure of the
            // publish.
            if (errno == ENAMETOOLONG || errno == EISDIR || errno == ENOTDIR)
                throw FileRefused("Cannot write " + target + ": " + std::strerror(errno));
            fail("Cannot write", target + " (under its partial name)", errno);
        }
        char buf[1 << 16];
        std::uint64_t done = 0;
        for (;;) {
            const ssize_t n = ::read(in.get(), buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fail("Cannot read", osPath, errno);
            if (n == 0)
                break;
            // Asked once per chunk read, so an empty file is never cancelled here.
            if (cancelled()) {
                ::unlink(part.c_str());
                throw PublishCancelled();
            }
            if (!sys::writeAll(out.get(), std::string_view(buf, static_cast<size_t>(n)))) {
                // Saved first, since unlink may overwrite errno.
                const int err = errno;
                ::unlink(part.c_str());
                fail("Cannot write", target + " (under its partial name)", err);
            }
            // `sent` gets the running total, not the chunk: 150000 bytes read in full buffers
            // report 65536, 131072 and 150000.
            done += static_cast<std::uint64_t>(n);
            if (sent)
                sent(done);
        }
        // A write error that shows up late has to surface before the rename, while the old target
        // still exists.
        if (::fsync(out.get()) != 0) {
            const int err = errno;
            ::unlink(part.c_str());
            fail("Cannot write", target + " (under its partial name)", err);
        }
    }
    if (::rename(part.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(part.c_str());
        if (err == ENAMETOOLONG || err == EISDIR || err == ENOTDIR)
            throw FileRefused("Cannot put in place " + target + ": " + std::strerror(err));
        fail("Cannot put in place", target, err);
    }
}

void FolderRemote::remove(const std::string &path)
{
    const std::string target = m_root + "/" + path;
    // A file already gone counts as deleted, so a removal can be repeated.
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        fail("Cannot delete", target, errno);
}

std::optional<std::string> FolderRemote::fetch(const std::string &path)
{
    const std::string target = m_root + "/" + path;
    const FileDescriptor fd(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) {
        // Absence is an answer, other errors throw. An empty file gives an empty string, not
        // nullopt.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail("Cannot read", target, errno);
    }
    std::string bytes;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail("Cannot read", target, errno);
        bytes.append(buf, static_cast<size_t>(n));
    }
    return bytes;
}

std::optional<std::string> FolderRemote::sha256Of(const std::string &path)
{
    try {
        return fileSha256(m_root + "/" + path);
    } catch (const IoError &) {
        // Unlike fetch(), a file that cannot be read is treated the same as one that is absent.
        return std::nullopt;
    }
}
