/*
 * Copies a file through a SafeFile while a progress display follows it. The source is opened and
 * measured before the SafeFile is made, so an unreadable source fails before the backup is
 * involved. Data then goes from read to write in pieces of up to 64 KiB, and commit comes last,
 * after read has reported the end.
 */
#include "io/backup.h"

#include "io/fileio.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t BlockSize = 500;
constexpr size_t FlushSize = size_t(64) * 1024;

class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const std::string &path)
        : m_fd(::open(osPath(path).c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw IoError::fromErrno(errno, path, false);
    }
    ~ReadOnlyFile() { ::close(m_fd); }
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

void copyToBackup(const std::string &source, const std::string &backup, BackupProgress &progress)
{
    progress.show("Backing Up " + source);
    // Hides the progress on every way out, including the exceptions thrown below.
    struct HideOnExit
    {
        BackupProgress &p;
        ~HideOnExit() { p.hide(); }
    } hideOnExit{progress};

    const ReadOnlyFile in(source);
    struct stat st;
    if (::fstat(in.fd(), &st) != 0)
        throw IoError::fromErrno(errno, source, false);
    const long long size = st.st_size;

    SafeFile out(backup);
    // Read and written in large pieces; the progress still moves a block of
    // 500 bytes at a time.
    std::string chunk(FlushSize, '\0');
    long long copied = 0;
    for (;;) {
        const ssize_t got = ::read(in.fd(), chunk.data(), chunk.size());
        if (got < 0) {
            // A read interrupted by a signal has taken nothing and is simply repeated.
            if (errno == EINTR)
                continue;
            throw IoError::fromErrno(errno, source, false);
        }
        if (got == 0)
            break;
        out.write(std::string_view(chunk.data(), static_cast<size_t>(got)));
        for (ssize_t done = 0; done < got; done += static_cast<ssize_t>(BlockSize)) {
            copied += std::min<ssize_t>(static_cast<ssize_t>(BlockSize), got - done);
            // A source of 1200 bytes reports 41, 83 and 100. A size of 0 would divide by zero, and
            // the cap holds the value at 100 when the file grows during the copy.
            if (size > 0)
                progress.setPosition(static_cast<int>(std::min(copied * 100 / size, 100LL)));
        }
    }
    out.commit();
}
