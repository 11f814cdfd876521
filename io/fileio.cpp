/*
 * Reads files and replaces them by way of a temporary file in the target's own folder. SafeFile
 * writes that file, and commit() flushes, closes and renames it; while the thread has a current
 * WriteBatch, commit() only queues the rename, and the batch flushes everything before it renames
 * anything. A SafeFile keeps the caller's name for messages and the osPath() form, with links
 * followed, for system calls. FileBytes reads a piece at a time into a mapping reserved at its
 * full size, which is why its bytes never change address. Failures travel in errno until they
 * become an IoError, so errno has to be saved before any cleanup call; injectedFault() sets it
 * just as a failed step would.
 */
#include "io/fileio.h"

#include "io/codepage.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// An empty part adds no line, so the message never ends in a bare newline: "Disk full" with a path
// and no reason gives two lines.
std::string joinMessage(const std::string &text, const std::string &path, const std::string &reason)
{
    std::string message = text;
    for (const std::string *line : {&path, &reason}) {
        if (!line->empty())
            message += "\n" + *line;
    }
    return message;
}

// The codes named here are the ones codeForErrno() returns; a new one there needs its text here,
// or it shows as a number.
std::string textForCode(int code)
{
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    case 101:
        return "Disk full";
    }
    return "I/O error " + std::to_string(code);
}

// The program's code for `err`, or 0 when `err` means none of its named
// conditions.
int codeForErrno(int err, bool creating)
{
    switch (err) {
    case ENOENT:
        // When creating, the missing file itself is no error, so ENOENT points to a missing folder
        // on the way: an invalid name, not a file not found.
        return creating ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 5;
    case ENOSPC:
    case EDQUOT:
        return 101;
    }
    return 0;
}

// The first folder on the way to `path` that is not there, or "".
std::string missingFolder(const std::string &path)
{
    const std::string os = osPath(path);
    // Starting at 1 skips the root slash. For "/a/b/c.txt" this looks at "/a", then "/a/b"; the
    // last part is the file and is not looked at.
    for (size_t slash = os.find('/', 1); slash != std::string::npos;
         slash = os.find('/', slash + 1)) {
        const std::string folder = os.substr(0, slash);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0)
            return toAnsi(QFile::decodeName(folder.c_str()));
        // Something other than a folder stands here, so nothing is missing and the system's own
        // reason is used.
        if (!S_ISDIR(st.st_mode))
            return {};
    }
    return {};
}

std::string reasonFor(int err, const std::string &path, bool creating)
{
    // The system's text for ENOENT does not say which part of the path is missing, so the folder
    // is looked for now, after the failure. If it has turned up since, the plain system text is
    // used.
    if (err == ENOENT && creating) {
        const std::string folder = missingFolder(path);
        if (!folder.empty())
            return "The folder " + folder + " does not exist.";
    }
    std::string reason = std::strerror(err);
    return reason + ".";
}

// Not owned: the plan must outlive its use here. Null makes injectedFault() return false without
// counting.
FaultPlan *g_faultPlan = nullptr;

// One fault check covers the whole call, however many writes it takes. On false the reason is in
// errno.
bool writeAll(int fd, std::string_view bytes)
{
    if (injectedFault("write"))
        return false;
    // A write may take fewer bytes than it was given: of 10 bytes with 4 taken, the next round
    // offers the last 6.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are offered again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // Nothing written and no error: the device has no room left.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The mode a plain create gives a new file; a replaced file keeps its own, so
// a page the web server could read stays readable.
mode_t modeFor(const std::string &target)
{
    struct stat st;
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    if (::stat(target.c_str(), &st) == 0)
        return st.st_mode & 07777;
    // umask() tells the old mask only while setting a new one, so the old one is put back at once.
    // A mask of 022 turns 0666 into 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
std::string folderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` must replace: a symbolic link is followed, so
// the link stays and its target gets the new bytes.
std::string replacedFile(const std::string &path)
{
    std::string file = path;
    // The limit ends a loop of links. The name returned then is still a link, which nonFileAt()
    // without following reports as a loop.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A name with nothing behind it is returned too, so a write through a dangling link
        // creates the link's target.
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return file;
        // Some file systems give a link's size as 0, hence the fallback of 4096. readlink() adds
        // no terminator; its return value is the length.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(file.c_str(), target.data(), target.size());
        if (n < 0)
            return file;
        target.resize(static_cast<size_t>(n));
        // A relative target counts from the folder holding the link, not from the working folder:
        // "/x/l" pointing to "b.txt" means "/x/b.txt".
        file = target.front() == '/' ? target : folderOf(file) + "/" + target;
    }
    return file;
}

// A rename is on disk only once its folder is.
bool flushFolder(const std::string &folder)
{
    if (injectedFault("flush folder"))
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL says that this kind of file cannot be flushed at all, which is not counted as a
    // failure.
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return flushed;
}

} // namespace

namespace {

// Device and inode name the file itself, so a replacement by rename shows even where size and time
// match the old ones.
FileStamp stampOf(const struct stat &st)
{
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return {true, static_cast<unsigned long long>(st.st_dev),
            static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

} // namespace

// Links are followed, so the stamp is that of the file behind a link. A path that cannot be looked
// at gives a default FileStamp.
FileStamp fileStamp(const std::string &path)
{
    struct stat st;
    if (::stat(osPath(path).c_str(), &st) != 0)
        return {};
    return stampOf(st);
}

bool hasControlCharacter(std::string_view name)
{
    // Without the cast, a signed char from 0x80 up would be negative and count as below 0x20,
    // refusing names with accented letters.
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Empty means a regular file, nothing there, or a path that could not be looked at. Other answers
// are worded to follow "It is" in notAFile().
std::string nonFileAt(const std::string &path, bool followLinks)
{
    struct stat st;
    // When following, stat() itself fails on a loop; when not, the link is seen as such and caught
    // by the S_ISLNK test further down.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return errno == ELOOP ? "a loop of symbolic links" : "";
    if (S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a FIFO (named pipe)";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISLNK(st.st_mode))
        return "a loop of symbolic links";
    return "not a regular file";
}

IoError notAFile(const std::string &path, const std::string &what)
{
    return IoError(5, "File access denied", path,
                   "It is " + what +
                       ", not a regular file; only a regular file is read or replaced.");
}

// The base is built first, so the message is joined while the strings are still whole; only then
// are they moved into the members.
IoError::IoError(int code, std::string text, std::string path, std::string reason)
    : std::runtime_error(joinMessage(text, path, reason)), m_code(code), m_text(std::move(text)),
      m_path(std::move(path)), m_reason(std::move(reason))
{
}

IoError IoError::fromErrno(int err, const std::string &path, bool creating)
{
    const int mapped = codeForErrno(err, creating);
    // An errno without a named condition is its own code: EBADF gives code 9 and "I/O error 9".
    const int code = mapped ? mapped : err;
    const std::string text = mapped ? textForCode(mapped) : "I/O error " + std::to_string(err);
    return IoError(code, text, path, reasonFor(err, path, creating));
}

// The checks come before the temporary file is made, so a refusal leaves nothing behind. m_target
// is worked out from m_path, which must therefore be declared before it.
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
    // The temporary file has to be in the target's folder, since a rename cannot cross file
    // systems.
    const std::string folder = folderOf(m_target);
    removeStaleTemporaryFiles(folder);
    // The temporary name has a fixed length, so any name the folder takes
    // can be written.
    m_temp = folder + "/" + TemporaryPrefix + "XXXXXX";
    if (injectedFault("create"))
        throw IoError::fromErrno(errno, m_path, true);
    // The X's are filled in within m_temp itself, which from here on names the real file. It is
    // created with mode 0600, so the wanted mode is set next.
    m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw IoError::fromErrno(errno, m_path, true);
    // A throw from a constructor runs no destructor, so fail() has to close and remove the
    // temporary file here.
    if (injectedFault("chmod") || ::fchmod(m_fd, modeFor(m_target)) != 0)
        fail(errno);
}

SafeFile::~SafeFile()
{
    // An open descriptor means the file was never committed. commit(), commitNew() and fail() set
    // it to -1, so a temporary file handed to a batch is not removed here.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
    }
}

// Ends the write for good and always throws. The errno comes in by value because close() and
// unlink() may change it.
void SafeFile::fail(int err)
{
    ::close(m_fd);
    // Keeps the destructor from closing the number again, which by then may belong to another
    // file.
    m_fd = -1;
    ::unlink(m_temp.c_str());
    throw IoError::fromErrno(err, m_path, true);
}

// May be called any number of times before a commit. After a failure or a commit there is no
// descriptor, and further calls throw EBADF.
void SafeFile::write(std::string_view bytes)
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    if (!writeAll(m_fd, bytes))
        fail(errno);
}

void SafeFile::commit()
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    // In a batch the flush and the rename wait for WriteBatch::commit(), and the target keeps its
    // old bytes until then. Closing now means that a large batch holds no descriptors open.
    if (WriteBatch *batch = WriteBatch::current()) {
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0 || injectedFault("close")) {
            const int err = errno;
            ::unlink(m_temp.c_str());
            throw IoError::fromErrno(err, m_path, true);
        }
        batch->add(m_temp, m_target, m_path);
        return;
    }
    // The bytes must be on disk before the rename; otherwise a crash could leave the target's name
    // on a file without its contents.
    if (injectedFault("flush") || ::fsync(m_fd) != 0)
        fail(errno);
    // Taken through the descriptor, so it describes the file written here even if another process
    // replaces the target right after the rename.
    struct stat st;
    if (::fstat(m_fd, &st) == 0)
        m_stamp = stampOf(st);
    const int fd = m_fd;
    m_fd = -1;
    // The real close runs before the fault check, so an injected failure leaks no descriptor.
    const bool closed = ::close(fd) == 0 && !injectedFault("close");
    if (!closed || injectedFault("rename") || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        // Saved before unlink() can overwrite it.
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw IoError::fromErrno(err, m_path, true);
    }
    // The new file is in place; only its durability is left to report.
    if (!flushFolder(folderOf(m_target)))
        throw IoError::fromErrno(errno, m_path, true);
}

// False means that something already stands at the path: it is left alone and the new bytes are
// dropped. A current WriteBatch plays no part here; the file is placed at once.
bool SafeFile::commitNew()
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    if (injectedFault("flush") || ::fsync(m_fd) != 0)
        fail(errno);
    const int fd = std::exchange(m_fd, -1);
    const bool closed = ::close(fd) == 0 && !injectedFault("close");
    // A hard link is made only where nothing is, which a rename cannot
    // promise. A file system without hard links gets a look, then a rename.
    int err = 0;
    bool placed = false;
    if (closed && !injectedFault("link")) {
        // The link gives the temporary file a second name, so removing the temporary name below
        // leaves the new file in place.
        placed = ::link(m_temp.c_str(), m_target.c_str()) == 0;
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
    // EPERM may also be a plain refusal, so "already there" is answered only when something is
    // really found at the path; otherwise the error is thrown.
    if (!placed && closed && (err == EEXIST || err == EPERM || err == EOPNOTSUPP) &&
        pathExists(m_path))
        return false;
    if (!placed)
        throw IoError::fromErrno(err, m_path, true);
    if (!flushFolder(folderOf(m_target)))
        throw IoError::fromErrno(errno, m_path, true);
    return true;
}

namespace {
// One for each thread: a SafeFile committed on another thread does not join this batch.
thread_local WriteBatch *g_batch = nullptr;
}

// Makes itself the batch of the running thread. It must be destroyed on that same thread, because
// the destructor clears the pointer of the thread it runs on.
WriteBatch::WriteBatch()
{
    g_batch = this;
}

WriteBatch::~WriteBatch()
{
    g_batch = nullptr;
    // Without a commit() the queued files are given up and their targets stay as they were. After
    // one the list is empty.
    for (const auto &f : m_files)
        ::unlink(f.temp.c_str());
}

WriteBatch *WriteBatch::current()
{
    return g_batch;
}

// The batch now owns the temporary file and is the one to rename or remove it.
void WriteBatch::add(std::string temp, std::string target, std::string path)
{
    m_files.push_back({std::move(temp), std::move(target), std::move(path)});
}

// Goes in three rounds: flush the contents, rename the files, flush the folders. An empty result
// means that every file is in place and on disk.
std::vector<IoError> WriteBatch::commit()
{
    // Cleared first, so a SafeFile committed from now on goes to its place by itself instead of
    // joining a finished batch.
    g_batch = nullptr;
    std::vector<IoError> failures;
    std::vector<Pending> files = std::exchange(m_files, {});
    // Each folder counts once: 1000 files in two folders cost two syncfs() calls and two folder
    // flushes.
    std::set<std::string> folders;
    for (const auto &f : files)
        folders.insert(folderOf(f.target));
    // One flush of each file system holding the files, in place of one a file.
    for (const std::string &folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // syncfs() works on the file system holding the folder, so it reaches the temporary files
        // although their descriptors are closed.
        const bool synced = fd >= 0 && !injectedFault("flush files") && ::syncfs(fd) == 0;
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
        // A failed rename concerns its own file only; the others still go to their places.
        if (injectedFault("rename") || ::rename(f.temp.c_str(), f.target.c_str()) != 0) {
            failures.push_back(IoError::fromErrno(errno, f.path, true));
            ::unlink(f.temp.c_str());
        }
    }
    for (const std::string &folder : folders) {
        if (!flushFolder(folder)) {
            const int err = errno;
            // The renames in this folder are done but may not outlast a crash, so its files are
            // reported.
            for (const auto &f : files) {
                if (folderOf(f.target) == folder)
                    failures.push_back(IoError::fromErrno(err, f.path, true));
            }
        }
    }
    return failures;
}

void removeStaleTemporaryFiles(const std::string &folder)
{
    static std::mutex mutex;
    // Shared by all threads: a folder is swept once in the life of the process, however many files
    // are written to it.
    static std::set<std::string> swept;
    {
        const std::lock_guard lock(mutex);
        // The lock covers only this entry in the set; reading the folder, which may be slow,
        // happens outside it.
        if (!swept.insert(folder).second)
            return;
    }
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Read once for the whole sweep. A file last changed 61 seconds before is removed, one of
    // exactly 60 stays.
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

// Called once per step, mostly in front of the real call, which is then skipped on true. Callers
// read errno as if the step itself had failed.
bool injectedFault(const char *step)
{
    if (!g_faultPlan)
        return false;
    const int op = ++g_faultPlan->operations;
    g_faultPlan->steps.emplace_back(step);
    // With failAt 3 and failCount 2, operations 3 and 4 fail and the fifth goes through.
    if (op < g_faultPlan->failAt || op >= g_faultPlan->failAt + g_faultPlan->failCount)
        return false;
    // _exit() runs no destructors, so temporary files stay behind as they would after a crash.
    if (g_faultPlan->stopProcess)
        ::_exit(StoppedByFaultPlan);
    errno = g_faultPlan->error;
    return true;
}

void setFaultPlan(FaultPlan *plan)
{
    g_faultPlan = plan;
}

// If the write throws, the target still has its old bytes. Under a WriteBatch it keeps them until
// the batch commits.
void replaceFile(const std::string &path, std::string_view bytes)
{
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

bool fileHolds(const std::string &path, std::string_view bytes)
{
    const std::string os = osPath(path);
    struct stat st;
    // The size is compared first, so a file of another length is never opened.
    if (::stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) != bytes.size() || injectedFault("open"))
        return false;
    // O_NONBLOCK keeps the open from waiting for a writer should a FIFO have taken the file's
    // place since the stat().
    const int fd = ::open(os.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char buffer[65536];
    size_t at = 0;
    bool same = true;
    while (same) {
        const ssize_t n = injectedFault("read") ? -1 : ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The end of the file is a match only if all the bytes were compared; a file that
            // shrank since the stat() ends too soon.
            same = n == 0 && at == bytes.size();
            break;
        }
        // The length test must stand before memcmp(): a file that grew since the stat() would
        // otherwise be compared past the end of `bytes`.
        same = at + size_t(n) <= bytes.size() &&
               std::memcmp(buffer, bytes.data() + at, size_t(n)) == 0;
        at += size_t(n);
    }
    ::close(fd);
    return same;
}

std::string readWholeFile(const std::string &path)
{
    if (injectedFault("open"))
        throw IoError::fromErrno(errno, path, false);
    const int fd = ::open(osPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError::fromErrno(errno, path, false);
    std::string bytes;
    struct stat st;
    // Opening a folder for reading succeeds, so it is refused here.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw IoError::fromErrno(EISDIR, path, false);
    }
    if (st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    // Reads until the end, whatever size was reported, so a file that grows meanwhile comes in
    // with what was added.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw IoError::fromErrno(err, path, false);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

namespace {

constexpr size_t HugePage = size_t(2) << 20;

// With a unit of 4096, 5000 becomes 8192 and 4096 stays; `unit` must not be 0.
size_t roundUp(size_t n, size_t unit)
{
    return (n + unit - 1) / unit * unit;
}

// Anonymous memory for `capacity` bytes, taken from the system as the bytes
// are written. Session files run to tens of megabytes; taken a 4 KiB page
// fault at a time their memory costs more than reading them (several times
// more on virtual machines), so the whole 2 MiB stretches ask for huge pages.
char *reserveBlock(size_t capacity)
{
    const bool huge = capacity >= HugePage;
    // mmap() aligns to ordinary pages only; 2 MiB more leaves room to find a huge page boundary
    // inside.
    const size_t asked = huge ? capacity + HugePage : capacity;
    void *map = ::mmap(nullptr, asked, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        throw std::bad_alloc();
    char *base = static_cast<char *>(map);
    if (!huge)
        return base;
    // Trimmed to a 2 MiB boundary, where a huge page can start.
    char *start = reinterpret_cast<char *>(roundUp(reinterpret_cast<uintptr_t>(base), HugePage));
    // A base at 5 MiB with 3 MiB wanted has 5 MiB mapped and starts at 6: the 1 MiB before it and
    // the one from 9 to 10 go back. Exactly `capacity` bytes stay, so the owner can unmap with
    // that length. `capacity` must be a multiple of the page size.
    if (start > base)
        ::munmap(base, static_cast<size_t>(start - base));
    ::munmap(start + capacity, static_cast<size_t>(base + asked - (start + capacity)));
    ::madvise(start, capacity / HugePage * HugePage, MADV_HUGEPAGE);
    return start;
}

} // namespace

// A piece of 0 is raised to 1, since readMore() would otherwise report the end with bytes still
// unread. A throw in here runs no destructor, so each failing path closes the descriptor itself.
FileBytes::FileBytes(const std::string &path, size_t piece)
    : m_path(path), m_piece(std::max<size_t>(piece, 1))
{
    if (injectedFault("open"))
        throw IoError::fromErrno(errno, path, false);
    m_fd = ::open(osPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw IoError::fromErrno(errno, path, false);
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(m_fd);
        throw IoError::fromErrno(err, path, false);
    }
    if (!S_ISREG(st.st_mode)) {
        // A pipe tells no size: read whole now, while no view can move.
        try {
            const std::string all = readWholeFile(path);
            m_total = all.size();
            // At least one page, because mmap() refuses a length of 0 and a pipe may deliver
            // nothing.
            m_mapped = roundUp(std::max<size_t>(m_total, 1), size_t(::sysconf(_SC_PAGESIZE)));
            m_data = reserveBlock(m_mapped);
            std::memcpy(m_data, all.data(), all.size());
            m_size = m_total;
        } catch (...) {
            ::close(m_fd);
            throw;
        }
        ::close(m_fd);
        // No descriptor means that everything is in, so readMore() answers false at once.
        m_fd = -1;
        return;
    }
    m_total = static_cast<size_t>(st.st_size);
    // An empty file gets no mapping; bytes() is then an empty view.
    if (m_total == 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_mapped = roundUp(m_total, size_t(::sysconf(_SC_PAGESIZE)));
    try {
        m_data = reserveBlock(m_mapped);
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

bool FileBytes::readMore()
{
    if (m_fd < 0)
        return false;
    // A 10 MiB file in pieces of 4 MiB comes in as 4, 4 and 2.
    const size_t want = std::min(m_piece, m_total - m_size);
    size_t got = 0;
    while (got < want) {
        const ssize_t n =
            injectedFault("read") ? -1 : ::read(m_fd, m_data + m_size + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError::fromErrno(errno, m_path, false);
        }
        if (n == 0) {
            // Shorter now than when opened: what is there is all there is.
            m_total = m_size + got;
            break;
        }
        got += static_cast<size_t>(n);
    }
    // Moved only once the piece is in, so bytes() never shows part of a piece whose read failed.
    m_size += got;
    // Closed along with the last byte: that call still returns true, the next one false.
    if (m_size == m_total) {
        ::close(m_fd);
        m_fd = -1;
    }
    // Nothing comes in when the file has shrunk to no more than what was already read.
    return got > 0;
}

// Bytes let go by forget() are not in the returned view.
std::string_view FileBytes::readAll()
{
    while (readMore()) {
    }
    return bytes();
}

void FileBytes::forget(size_t count)
{
    count = std::min(count, m_size);
    if (count == 0)
        return;
    // The two ranges may overlap, which memcpy() does not allow.
    std::memmove(m_data, m_data + count, m_size - count);
    m_size -= count;
    // Lowered together with m_size so that their difference stays the amount left to read: 10 in
    // all with 6 read, less 4, gives 6 and 2, still 4 to come.
    m_total -= count;
}

FileBytes::~FileBytes()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Unmapped by the mapped length, which is rounded up to whole pages, not by the bytes read.
    if (m_data)
        ::munmap(m_data, m_mapped);
}

void makeFolders(const std::string &path)
{
    const std::string os = osPath(path);
    // Works from the top down, since mkdir() needs the parent. "/a/b" makes "/a", then "/a/b" when
    // no slash is left: the last part is a folder too.
    for (size_t end = os.find('/', 1);; end = os.find('/', end + 1)) {
        const std::string folder = os.substr(0, end);
        struct stat st;
        if (!folder.empty() && ::stat(folder.c_str(), &st) != 0) {
            // EEXIST is accepted because another process may make the folder between the stat()
            // and the mkdir().
            if (injectedFault("make folder") ||
                (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST))
                throw IoError::fromErrno(errno, toAnsi(QFile::decodeName(folder.c_str())), true);
        }
        if (end == std::string::npos)
            break;
    }
}

// Links are followed: a link to a regular file counts, a folder or a dangling link does not.
bool fileExists(const std::string &path)
{
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The link itself is looked at, so a dangling link counts as something there, which commitNew()
// relies on.
bool pathExists(const std::string &path)
{
    struct stat st;
    return ::lstat(osPath(path).c_str(), &st) == 0;
}

bool isSymbolicLink(const std::string &path)
{
    struct stat st;
    return ::lstat(osPath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Goes from the program's code page through Qt to the system's file name encoding.
// toAnsi(QFile::decodeName()) is the way back, used for names in messages.
std::string osPath(const std::string &path)
{
    return QFile::encodeName(fromAnsi(path)).toStdString();
}
