/*
 * Reads files in three ways: fileHolds compares one with given bytes, readWholeFile returns it as
 * a string, and FileBytes keeps it in one mapping sized when it is opened, so bytes stay in place
 * as more arrive, until forget shifts them. readMore makes more of a FileBytes visible, either
 * reading a piece itself or taking over what the read-ahead thread has published under m_mutex. An
 * m_fd of -1 means that nothing is left to read. ByteArena hands out room from blocks reserved in
 * the same way.
 */
#include "io/filebytes.h"

#include "io/ioerror.h"
#include "io/paths.h"
#include "io/syscalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Answers false for a file that cannot be opened or read as well as for one that differs. The size
// is compared first, so most differing files need no reading.
bool fileHolds(const std::string &path, std::string_view bytes)
{
    const std::string os = osPath(path);
    struct stat st;
    if (::stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<size_t>(st.st_size) != bytes.size())
        return false;
    // O_NONBLOCK keeps the open from waiting for a writer should a pipe have taken the file's
    // place since the stat.
    const int fd = sys::open(os.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char buffer[65536];
    size_t at = 0;
    bool same = true;
    while (same) {
        const ssize_t n = sys::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            same = n == 0 && at == bytes.size();
            break;
        }
        // The file may have grown since the stat, so the length is checked before memcmp can run
        // past the end of `bytes`.
        same = at + size_t(n) <= bytes.size() &&
               std::memcmp(buffer, bytes.data() + at, size_t(n)) == 0;
        at += size_t(n);
    }
    ::close(fd);
    return same;
}

std::string readWholeFile(const std::string &path)
{
    const int fd = sys::open(osPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw IoError::fromErrno(errno, path, false);
    std::string bytes;
    struct stat st;
    // Linux opens a directory for reading without complaint, so it is turned away here.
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
            // Kept because close may change errno.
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

// Rounds up to a multiple of `unit`: 5000 with a unit of 4096 gives 8192, while 0 and exact
// multiples stay as they are.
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
    // The extra 2 MiB leave room for `capacity` bytes after the start has moved up to a boundary.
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
    // The part before the boundary may be empty, and munmap refuses a length of 0. The part after
    // the block never is, as the start moves by less than 2 MiB.
    if (start > base)
        ::munmap(base, static_cast<size_t>(start - base));
    ::munmap(start + capacity, static_cast<size_t>(base + asked - (start + capacity)));
    ::madvise(start, capacity / HugePage * HugePage, MADV_HUGEPAGE);
    return start;
}

} // namespace

// Opens the file and reserves memory for all of it; a regular file's bytes come later through
// readMore. `piece` is at least 1, since a piece of 0 would look like the end of the file.
FileBytes::FileBytes(const std::string &path, size_t piece, bool readAhead)
    : m_path(path), m_piece(std::max<size_t>(piece, 1))
{
    m_fd = sys::open(osPath(path).c_str(), O_RDONLY | O_CLOEXEC);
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
            // At least one page, because mmap refuses a length of 0 and a pipe may deliver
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
        m_fd = -1;
        return;
    }
    m_total = static_cast<size_t>(st.st_size);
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
    if (readAhead) {
        try {
            // Started last, since the thread uses m_fd, m_data and m_total at once.
            m_reader = std::thread(&FileBytes::readAheadAll, this);
        } catch (const std::system_error &) {
            // No thread to be had: read as asked, as without read-ahead.
        }
    }
}

// Reads up to `want` bytes behind the first `size` and moves `size` on by what came, even on an
// error. Returns 0 or the errno; short reads are continued until `want` is met or the file ends.
int FileBytes::readInto(size_t &size, size_t want)
{
    size_t got = 0;
    while (got < want) {
        const ssize_t n = sys::read(m_fd, m_data + size + got, want - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            size += got;
            return errno;
        }
        if (n == 0) {
            // Shorter now than when opened: what is there is all there is.
            m_total = size + got;
            break;
        }
        got += static_cast<size_t>(n);
    }
    size += got;
    return 0;
}

void FileBytes::readAheadAll()
{
    // In stretches of a huge page: the reader gets to work on the first
    // while the next are read.
    constexpr size_t Stretch = HugePage;
    // The thread's own count; readMore sees it once it is copied to m_arrived under the lock,
    // after the bytes are in place.
    size_t size = 0;
    for (;;) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopReader)
                break;
        }
        const size_t want = std::min(Stretch, m_total - size);
        const int err = want > 0 ? readInto(size, want) : 0;
        const std::lock_guard lock(m_mutex);
        m_arrived = size;
        if (err != 0 || size >= m_total) {
            m_readError = err;
            break;
        }
        m_arrival.notify_all();
    }
    // Leaving the loop has released the lock taken there, so it can be taken again. This last
    // notify also announces the final stretch, which the loop leaves without one.
    const std::lock_guard lock(m_mutex);
    m_readerDone = true;
    m_arrival.notify_all();
}

// Returns true when more bytes became visible and false at the end. Without read-ahead, a file of
// 10 bytes in pieces of 4 grows by 4, 4 and 2, and the fourth call returns false.
bool FileBytes::readMore()
{
    if (m_fd < 0)
        return false;
    if (m_reader.joinable()) {
        std::unique_lock lock(m_mutex);
        m_arrival.wait(lock, [&] { return m_arrived > m_size || m_readerDone; });
        // Bytes that arrived are handed out before an error or the end is reported. The error
        // stays set, so further calls throw it again.
        if (m_arrived > m_size) {
            m_size = m_arrived;
            return true;
        }
        if (m_readError != 0)
            throw IoError::fromErrno(m_readError, m_path, false);
        lock.unlock();
        m_reader.join();
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    const size_t before = m_size;
    if (const int err = readInto(m_size, std::min(m_piece, m_total - m_size)); err != 0) {
        m_size = before;
        throw IoError::fromErrno(err, m_path, false);
    }
    const size_t got = m_size - before;
    // Also true when the file turned out shorter, as readInto then lowers m_total to what was
    // read.
    if (m_size == m_total) {
        ::close(m_fd);
        m_fd = -1;
    }
    return got > 0;
}

std::string_view FileBytes::readAll()
{
    while (readMore()) {
    }
    return bytes();
}

// Drops the first `count` bytes and moves the rest to the front, so views taken earlier no longer
// show the same text.
void FileBytes::forget(size_t count)
{
    // The reading thread writes behind the bytes that would move.
    if (m_reader.joinable())
        throw std::logic_error("a file read ahead cannot forget what it read");
    count = std::min(count, m_size);
    if (count == 0)
        return;
    std::memmove(m_data, m_data + count, m_size - count);
    m_size -= count;
    // Lowered along with m_size, so the amount still to be read stays the same: with 10 of 30
    // bytes read, forgetting 4 leaves 6 of 26, and 20 to come.
    m_total -= count;
}

FileBytes::~FileBytes()
{
    // The thread must end before its descriptor is closed and its memory unmapped. It looks at the
    // flag between stretches, so the join may wait for one to be read.
    if (m_reader.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopReader = true;
        }
        m_reader.join();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_data)
        ::munmap(m_data, m_mapped);
}

ByteArena::~ByteArena()
{
    for (char *block : m_blocks)
        ::munmap(block, Block);
}

// Returns a place with `size` bytes free in the current block, or in a new one when the rest is
// too short; that rest then stays unused. m_used is not moved on here, so a second call straight
// after may return the same place. Earlier blocks stay where they are until the arena is
// destroyed.
char *ByteArena::room(size_t size)
{
    if (size > Block)
        throw std::length_error("more than a block asked of a byte arena");
    if (m_blocks.empty() || Block - m_used < size) {
        m_blocks.push_back(reserveBlock(Block));
        m_used = 0;
    }
    return m_blocks.back() + m_used;
}
