#include "io/fileio.h"

#include "io/codepage.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string joinMessage(const std::string &text, const std::string &path, const std::string &reason)
{
    std::string message = text;
    for (const std::string *line : {&path, &reason}) {
        if (!line->empty())
            message += "\n" + *line;
    }
    return message;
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
    for (size_t slash = os.find('/', 1); slash != std::string::npos;
         slash = os.find('/', slash + 1)) {
        const std::string folder = os.substr(0, slash);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0)
            return toAnsi(QFile::decodeName(folder.c_str()));
        if (!S_ISDIR(st.st_mode))
            return {};
    }
    return {};
}

std::string reasonFor(int err, const std::string &path, bool creating)
{
    if (err == ENOENT && creating) {
        const std::string folder = missingFolder(path);
        if (!folder.empty())
            return "The folder " + folder + " does not exist.";
    }
    std::string reason = std::strerror(err);
    return reason + ".";
}

FaultPlan *g_faultPlan = nullptr;

// True when the fault plan makes this operation fail; errno is then its error.
bool injectedFault()
{
    if (!g_faultPlan)
        return false;
    if (++g_faultPlan->operations != g_faultPlan->failAt)
        return false;
    errno = g_faultPlan->error;
    return true;
}

bool writeAll(int fd, std::string_view bytes)
{
    if (injectedFault())
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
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

// New files get the mode an ordinary create would give them; a replaced file
// keeps its own, so a page the web server could read stays readable.
void copyModeOnto(int fd, const std::string &path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
        return;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

} // namespace

IoError::IoError(int code, std::string text, std::string path, std::string reason)
    : std::runtime_error(joinMessage(text, path, reason)), m_code(code), m_text(std::move(text)),
      m_path(std::move(path)), m_reason(std::move(reason))
{
}

IoError IoError::fromErrno(int err, const std::string &path, bool creating)
{
    const int mapped = codeForErrno(err, creating);
    const int code = mapped ? mapped : err;
    const std::string text = mapped ? textForCode(mapped) : "I/O error " + std::to_string(err);
    return IoError(code, text, path, reasonFor(err, path, creating));
}

SafeFile::SafeFile(std::string path) : m_path(std::move(path)), m_target(osPath(m_path))
{
    // The rename below needs only the folder to be writable; a file the user
    // made read-only must still refuse to be replaced, as it would refuse an
    // in-place rewrite.
    if (::faccessat(AT_FDCWD, m_target.c_str(), F_OK, AT_EACCESS) == 0 &&
        ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
        throw IoError::fromErrno(errno, m_path, true);
    m_temp = m_target + ".tmp-XXXXXX";
    if (injectedFault())
        throw IoError::fromErrno(errno, m_path, true);
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0)
        throw IoError::fromErrno(errno, m_path, true);
    copyModeOnto(m_fd, m_target);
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
    if (!writeAll(m_fd, bytes))
        fail(errno);
}

void SafeFile::commit()
{
    if (m_fd < 0)
        throw IoError::fromErrno(EBADF, m_path, true);
    if (injectedFault() || ::fsync(m_fd) != 0)
        fail(errno);
    const int fd = m_fd;
    m_fd = -1;
    const bool closed = ::close(fd) == 0 && !injectedFault();
    if (!closed || injectedFault() || ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        const int err = errno;
        ::unlink(m_temp.c_str());
        throw IoError::fromErrno(err, m_path, true);
    }
}

void setFaultPlan(FaultPlan *plan)
{
    g_faultPlan = plan;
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
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw IoError::fromErrno(EISDIR, path, false);
    }
    if (st.st_size > 0)
        bytes.reserve(static_cast<size_t>(st.st_size));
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
    struct stat st;
    return ::lstat(osPath(path).c_str(), &st) == 0;
}

std::string osPath(const std::string &path)
{
    return QFile::encodeName(fromAnsi(path)).toStdString();
}
