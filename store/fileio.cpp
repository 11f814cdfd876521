/*
 * Reads whole files and replaces them so that a failed write leaves the old content in place.
 * SafeFile writes to a temporary file and commit renames it over the target; replaceFile runs that
 * sequence in one call. System errors become IoError through one small table of codes and texts.
 * Paths stay 8-bit in messages and pass through osPath before they reach the system.
 */
#include "store/fileio.h"

#include "store/codepage.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string joinMessage(const std::string &text, const std::string &path)
{
    return path.empty() ? text : text + "\n" + path;
}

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
    case 100:
        return "Read beyond end of file";
    case 101:
        return "Disk full";
    case 106:
        return "Invalid numeric input";
    default:
        return "I/O error " + std::to_string(code);
    }
}

// ENOENT while creating means that a folder of the path is missing, so it gives 3 instead of 2.
int codeForErrno(int err, bool creating)
{
    switch (err) {
    case ENOENT:
        return creating ? 3 : 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return 3;
    case EMFILE:
    case ENFILE:
        return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY:
        return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return 101;
    default:
        return err;
    }
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// New files get the mode an ordinary create would give them; a replaced file
// keeps its own, so a page the web server could read stays readable.
void copyModeOnto(int fd, const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
        return;
    }
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives a
    // new file mode 0644, where mkstemp alone would leave 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

} // namespace

// The base is built before the members, so joinMessage reads both strings before they are moved
// from.
IoError::IoError(int code, std::string text, std::string path)
    : std::runtime_error(joinMessage(text, path)), m_code(code), m_text(std::move(text)),
      m_path(std::move(path))
{
}

IoError IoError::fromErrno(int err, const std::string &path, bool creating)
{
    const int code = codeForErrno(err, creating);
    return IoError(code, textForCode(code), path);
}

SafeFile::SafeFile(std::string path) : m_path(std::move(path)), m_target(osPath(m_path))
{
    // The rename below needs only the folder to be writable; a file the user
    // made read-only must still refuse to be replaced, as it would refuse an
    // in-place rewrite.
    if (::faccessat(AT_FDCWD, m_target.c_str(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
        throw IoError::fromErrno(errno, m_path, true);
    // The temporary file stands beside the target because rename cannot cross file systems.
    // mkstemp writes the final name into m_temp.
    m_temp = m_target + ".tmp-XXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0)
        throw IoError::fromErrno(errno, m_path, true);
    copyModeOnto(m_fd, m_target);
}

SafeFile::~SafeFile()
{
    // After commit or fail m_fd is -1 and nothing is left to do; otherwise the unfinished
    // temporary file is dropped and the target stays untouched.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
    }
}

// Always throws. The caller's errno arrives by value, so close and unlink cannot change the
// reported reason.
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
    if (!writeAll(m_fd, bytes))
        fail(errno);
}

void SafeFile::commit()
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    // The bytes must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    // Cleared before close, so the destructor cannot close the same descriptor number again.
    m_fd = -1;
    if (::close(fd) != 0 || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw IoError::fromErrno(err, m_path, true);
    }
}

void replaceFile(const std::string &path, std::string_view bytes)
{
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

std::string readWholeFile(const std::string &path)
{
    const int fd = ::open(osPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError::fromErrno(errno, path, false);
    std::string bytes;
    struct stat st;
    // Opening a folder read-only succeeds, so it is caught here and reported as code 5.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw IoError::fromErrno(EISDIR, path, false);
    }
    if (st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
    // The size only reserves memory; reading goes on until read returns 0, so a file that grows
    // meanwhile is still read to its end.
    char buffer[65536];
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

bool fileExists(const std::string &path)
{
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool pathExists(const std::string &path)
{
    // lstat does not follow links, so a link whose target is gone counts as present here, but not
    // in fileExists.
    struct stat st;
    return ::lstat(osPath(path).c_str(), &st) == 0;
}

std::string osPath(const std::string &path)
{
    return QFile::encodeName(fromAnsi(path)).toStdString();
}
