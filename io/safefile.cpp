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

// The mode a plain create gives a new file. The mask is read by setting it,
// two calls, so a batch of many new files reads it once; and one thread at a
// time, or a second thread would read the 0 the first set and put it back
// for good.
mode_t maskedNewFileMode()
{
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

mode_t newFileMode()
{
    if (WriteBatch *batch = WriteBatch::current())
        return batch->newFileMode();
    return maskedNewFileMode();
}

// The file a write to `path` must replace and what stands there now: a
// symbolic link is followed, so the link stays and its target gets the new
// bytes. One lstat of a name that is no link tells all a write asks.
struct Replaced
{
    std::string file;
    bool found = false; // `st` holds what is at `file`
    int err = 0;        // why not, when not
    struct stat st = {};
};

Replaced replacedFile(const std::string &path)
{
    Replaced r{path};
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(r.file.c_str(), &r.st) != 0) {
            r.err = errno;
            return r;
        }
        r.found = true;
        if (!S_ISLNK(r.st.st_mode))
            return r;
        std::string target(static_cast<size_t>(r.st.st_size > 0 ? r.st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(r.file.c_str(), target.data(), target.size());
        if (n < 0)
            return r;
        target.resize(static_cast<size_t>(n));
        r.found = false;
        r.file = target.front() == '/' ? target : folderOfPath(r.file) + "/" + target;
    }
    // Still a link after as many hops as the system follows: a loop.
    r.found = ::lstat(r.file.c_str(), &r.st) == 0;
    r.err = r.found ? 0 : errno;
    return r;
}

} // namespace

SafeFile::Checked SafeFile::check(const std::string &path)
{
    // A control character would be cut or changed on its way to the
    // system, and the file written under another name.
    if (hasControlCharacter(path))
        throw IoError(3, "Invalid filename", path,
                      "The name holds a control character, which a file name may not hold here.");
    const Replaced target = replacedFile(osPath(path));
    // A rename would put a file where a device, a FIFO or a folder was.
    if (!target.found && target.err == ELOOP)
        throw notAFile(path, nonFileOfMode(S_IFLNK));
    if (target.found) {
        if (const std::string what = nonFileOfMode(target.st.st_mode); !what.empty())
            throw notAFile(path, what);
    }
    // The rename below needs only the folder to be writable; a file the user
    // made read-only must still refuse to be replaced, as it would refuse an
    // in-place rewrite.
    if (target.found && ::faccessat(AT_FDCWD, target.file.c_str(), W_OK, AT_EACCESS) != 0)
        throw IoError::fromErrno(errno, path, true);
    removeStaleTemporaryFiles(folderOfPath(target.file));
    // A replaced file keeps its own mode, so a page the web server could
    // read stays readable.
    return {target.file, target.found ? mode_t(target.st.st_mode & 07777) : newFileMode()};
}

SafeFile::SafeFile(std::string path) : m_path(std::move(path))
{
    const Checked checked = check(m_path);
    m_target = checked.target;
    // The temporary name has a fixed length, so any name the folder takes
    // can be written.
    m_temp = folderOfPath(m_target) + "/" + TemporaryPrefix + "XXXXXX";
    m_fd = sys::createTemporary(m_temp);
    if (m_fd < 0)
        throw IoError::fromErrno(errno, m_path, true);
    if (sys::fchmod(m_fd, checked.mode) != 0)
        fail(errno);
}

void SafeFile::writeInBatch(WriteBatch &batch, const std::string &path, std::string &&bytes)
{
    Checked checked = check(path);
    batch.write(std::move(checked.target), path, checked.mode, std::move(bytes));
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
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.clear();
    }
    finishWriting();
    for (const auto &f : m_files) {
        if (!f.temp.empty())
            ::unlink(f.temp.c_str());
    }
}

WriteBatch *WriteBatch::current()
{
    return g_batch;
}

void WriteBatch::write(std::string target, std::string path, mode_t mode, std::string &&bytes)
{
    std::unique_lock lock(m_mutex);
    // The bytes waiting are bounded, so a slow disk holds back the making of
    // pages instead of gathering a whole site in memory.
    m_changed.wait(lock, [&] { return m_queued < MaxQueued || m_jobs.empty(); });
    m_files.push_back({{}, std::move(target), std::move(path), {}});
    const size_t size = bytes.size();
    Job job{m_files.size() - 1, mode, std::move(bytes)};
    if (!m_writer.joinable()) {
        try {
            m_writer = std::thread(&WriteBatch::writeQueued, this);
        } catch (const std::system_error &) {
            // No thread to be had: written here, as without a batch.
            lock.unlock();
            writeOne(job);
            return;
        }
    }
    m_jobs.push_back(std::move(job));
    m_queued += size;
    m_changed.notify_all();
}

std::string WriteBatch::spareBytes()
{
    const std::lock_guard lock(m_mutex);
    if (m_spares.empty())
        return {};
    std::string spare = std::move(m_spares.back());
    m_spares.pop_back();
    return spare;
}

void WriteBatch::writeOne(Job &job)
{
    std::string target;
    {
        const std::lock_guard lock(m_mutex);
        target = m_files[job.index].target;
    }
    std::string temp = folderOfPath(target) + "/" + TemporaryPrefix + "XXXXXX";
    int err = 0;
    const int fd = sys::createTemporary(temp);
    if (fd < 0) {
        err = errno;
    } else {
        if (sys::fchmod(fd, job.mode) != 0 || !sys::writeAll(fd, job.bytes))
            err = errno;
        if (sys::close(fd) != 0 && err == 0)
            err = errno;
        if (err != 0)
            ::unlink(temp.c_str());
    }
    const std::lock_guard lock(m_mutex);
    Pending &file = m_files[job.index];
    if (err == 0)
        file.temp = std::move(temp);
    else
        file.fault = err;
    job.bytes.clear();
    if (m_spares.size() < 2)
        m_spares.push_back(std::move(job.bytes));
}

void WriteBatch::writeQueued()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        const size_t size = job.bytes.size();
        lock.unlock();
        writeOne(job);
        lock.lock();
        m_queued -= size;
        m_changed.notify_all();
    }
}

void WriteBatch::finishWriting()
{
    if (!m_writer.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_writer.join();
}

mode_t WriteBatch::newFileMode()
{
    if (!m_newFileMode)
        m_newFileMode = maskedNewFileMode();
    return *m_newFileMode;
}

void WriteBatch::add(std::string temp, std::string target, std::string path)
{
    const std::lock_guard lock(m_mutex);
    m_files.push_back({std::move(temp), std::move(target), std::move(path), {}});
}

std::vector<IoError> WriteBatch::commit()
{
    g_batch = nullptr;
    finishWriting();
    std::vector<IoError> failures;
    std::deque<Pending> written = std::exchange(m_files, {});
    std::vector<Pending> files;
    files.reserve(written.size());
    for (Pending &f : written) {
        if (f.fault)
            failures.push_back(IoError::fromErrno(*f.fault, f.path, true));
        else
            files.push_back(std::move(f));
    }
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
