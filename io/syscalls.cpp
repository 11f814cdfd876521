/*
 * Wraps the system calls that file writing and reading need, so that a fault can be injected at
 * each named step. An injected fault returns the call's usual failure value and the real call is
 * not made, except in close(). Callers read errno after a failure, as they would after the plain
 * call.
 */
#include "io/syscalls.h"

#include "io/faultplan.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {

int open(const char *path, int flags)
{
    return injectedFault("open") ? -1 : ::open(path, flags);
}

ssize_t read(int fd, void *buffer, size_t size)
{
    return injectedFault("read") ? -1 : ::read(fd, buffer, size);
}

int createTemporary(std::string &nameTemplate)
{
    // mkostemp puts the name it chose over the closing XXXXXX of `nameTemplate`, where the caller
    // then finds it.
    return injectedFault("create") ? -1 : ::mkostemp(nameTemplate.data(), O_CLOEXEC);
}

int fchmod(int fd, mode_t mode)
{
    return injectedFault("chmod") ? -1 : ::fchmod(fd, mode);
}

bool writeAll(int fd, std::string_view bytes)
{
    if (injectedFault("write"))
        return false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // A signal came before any byte was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // Nothing written and no error: the device has no room left.
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        // A write may take only part: if 4 of 10 bytes went, the next round offers the other 6.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int fsync(int fd)
{
    return injectedFault("flush") ? -1 : ::fsync(fd);
}

int close(int fd)
{
    // Closed before the fault is asked for, so an injected failure leaks no descriptor.
    const int closed = ::close(fd);
    return closed != 0 || injectedFault("close") ? -1 : 0;
}

int rename(const char *from, const char *to)
{
    return injectedFault("rename") ? -1 : ::rename(from, to);
}

int link(const char *from, const char *to)
{
    return injectedFault("link") ? -1 : ::link(from, to);
}

int mkdir(const char *path, mode_t mode)
{
    return injectedFault("make folder") ? -1 : ::mkdir(path, mode);
}

bool flushFolder(const std::string &folder)
{
    if (injectedFault("flush folder"))
        return false;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file system that cannot flush a folder (EINVAL) keeps renames as
    // they are made.
    const bool flushed = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return flushed;
}

int syncfs(int fd)
{
    return injectedFault("flush files") ? -1 : ::syncfs(fd);
}

} // namespace sys
