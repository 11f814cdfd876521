#include "io/safefile.h"

#include "io/syscalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// The mode a plain create gives a new file; a replaced file keeps its own, so
// a page the web server could read stays readable.
mode_t modeFor(const std::string &target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file a write to `path` must replace: a symbolic link is followed, so
// the link stays and its target gets the new bytes.
std::string replacedFile(const std::string &path)
{
    std::string file = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return file;
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
        if (n < 0)
            return file;
        target.resize(static_cast<size_t>(n));
        file = target.front() == '/' ? target : folderOfPath(file) + "/" + target;
    }
    return file;
}

} // namespace

SafeFile::SafeFile(std::string path)
    : m_path(std::move(path)), m_target(replacedFile(osPath(m_path)))
{
    // A control character would be cut or changed on its way to the
    // system, and the file written under another name.
    if (hasControlCharacter(m_path))
        throw IoError(3, "Invalid filename", m_path,
                      "The name holds a control character, which a file name may not hold here.");
    // A rename would put a file where a device, a FIFO or a folder was.
    if (const std::string what = nonFileAt(m_target, false); !what.empty())
        throw notAFile(m_path, what);
    // The rename below needs only the folder to be writable; a file the user
    // made read-only must still refuse to be replaced, as it would refuse an
    // in-place rewrite.
    if (::faccessat(AT_FDCWD, m_target.c_str(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
        throw IoError::fromErrno(errno, m_path, true);
    const std::string folder = folderOfPath(m_target);
    removeStaleTemporaryFiles(folder);
    // The temporary name has a fixed length, so any name the folder takes
    // can be written.
    m_temp = folder + "/" + TemporaryPrefix + "XXXXXX";
    m_fd = sys::createTemporary(m_temp);
    if (m_fd < 0)
        throw IoError::fromErrno(errno, m_path, true);
    if (sys::fchmod(m_fd, modeFor(m_target)) != 0)
        fail(errno);
}

SafeFile::~SafeFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
    }
}

void SafeFile::fail(int err)
{
    ::close(m_fd);
    m_fd = -1;
    ::unlink(m_temp.c_str());
    throw IoError::fromErrno(err, m_path, true);
}

void SafeFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    if (!sys::writeAll(m_fd, bytes))
        fail(errno);
}

void SafeFile::commit()
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    if (WriteBatch *batch = WriteBatch::current()) {
        const int fd = std::exchange(m_fd, -1);
        if (sys::close(fd) != 0) {
            const int err = errno;
            ::unlink(m_temp.c_str());
            throw IoError::fromErrno(err, m_path, true);
        }
        batch->add(m_temp, m_target, m_path);
        return;
    }
    if (sys::fsync(m_fd) != 0)
        fail(errno);
    m_stamp = fileStampOf(m_fd);
    const int fd = m_fd;
    m_fd = -1;
    const bool closed = sys::close(fd) == 0;
    if (!closed || sys::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw IoError::fromErrno(err, m_path, true);
    }
    // The new file is in place; only its durability is left to report.
    if (!sys::flushFolder(folderOfPath(m_target)))
        throw IoError::fromErrno(errno, m_path, true);
}

bool SafeFile::commitNew()
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    if (sys::fsync(m_fd) != 0)
        fail(errno);
    const int fd = std::exchange(m_fd, -1);
    const bool closed = sys::close(fd) == 0;
    // A hard link is made only where nothing is, which a rename cannot
    // promise. A file system without hard links gets a look, then a rename.
    int err = 0;
    bool placed = false;
    if (closed) {
        placed = sys::link(m_temp.c_str(), m_target.c_str()) == 0;
        err = errno;
        struct stat st;
        if (!placed && (err == EPERM || err == EOPNOTSUPP) && ::lstat(m_target.c_str(), &st) != 0) {
            placed = ::rename(m_temp.c_str(), m_target.c_str()) == 0;
            err = errno;
        }
    } else {
        err = errno;
    }
    ::unlink(m_temp.c_str());
    if (!placed && closed && (err == EEXIST || err == EPERM || err == EOPNOTSUPP) &&
        pathExists(m_path))
        return false;
    if (!placed)
        throw IoError::fromErrno(err, m_path, true);
    if (!sys::flushFolder(folderOfPath(m_target)))
        throw IoError::fromErrno(errno, m_path, true);
    return true;
}

namespace {
thread_local WriteBatch *g_batch = nullptr;
}

WriteBatch::WriteBatch()
{
    g_batch = this;
}

WriteBatch::~WriteBatch()
{
    g_batch = nullptr;
    for (const auto &f : m_files)
        ::unlink(f.temp.c_str());
}

WriteBatch *WriteBatch::current()
{
    return g_batch;
}

void WriteBatch::add(std::string temp, std::string target, std::string path)
{
    m_files.push_back({std::move(temp), std::move(target), std::move(path)});
}

std::vector<IoError> WriteBatch::commit()
{
    g_batch = nullptr;
    std::vector<IoError> failures;
    std::vector<Pending> files = std::exchange(m_files, {});
    std::set<std::string> folders;
    for (const auto &f : files)
        folders.insert(folderOfPath(f.target));
    // One flush of each file system holding the files, in place of one a file.
    for (const std::string &folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && sys::syncfs(fd) == 0;
        const int err = errno;
        if (fd >= 0)
            ::close(fd);
        if (synced)
            continue;
        // Not on disk: nothing may be renamed, every file stays old.
        for (const auto &f : files) {
            ::unlink(f.temp.c_str());
            failures.push_back(IoError::fromErrno(err, f.path, true));
        }
        return failures;
    }
    for (const auto &f : files) {
        if (sys::rename(f.temp.c_str(), f.target.c_str()) != 0) {
            failures.push_back(IoError::fromErrno(errno, f.path, true));
            ::unlink(f.temp.c_str());
        }
    }
    for (const std::string &folder : folders) {
        if (!sys::flushFolder(folder)) {
            const int err = errno;
            for (const auto &f : files) {
                if (folderOfPath(f.target) == folder)
                    failures.push_back(IoError::fromErrno(err, f.path, true));
            }
        }
    }
    return failures;
}

void removeStaleTemporaryFiles(const std::string &folder)
{
    static std::mutex mutex;
    static std::set<std::string> swept;
    {
        const std::lock_guard lock(mutex);
        if (!swept.insert(folder).second)
            return;
    }
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, TemporaryPrefix, std::strlen(TemporaryPrefix)) != 0)
            continue;
        struct stat st;
        // A minute old: no write of a running copy takes that long.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && now - st.st_mtime > 60)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

void replaceFile(const std::string &path, std::string_view bytes)
{
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}
