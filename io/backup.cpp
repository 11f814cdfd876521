#include "io/backup.h"

#include "io/fileio.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t BlockSize = 500;
constexpr size_t FlushSize = 64 * 1024;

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

void BackupFile(const std::string &source, const std::string &backup, BackupProgress &progress)
{
    progress.show("Backing Up " + source);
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
    std::string pending;
    pending.reserve(FlushSize + BlockSize);
    long long copied = 0;
    char block[BlockSize];
    for (;;) {
        const ssize_t got = ::read(in.fd(), block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw IoError::fromErrno(errno, source, false);
        }
        if (got == 0)
            break;
        pending.append(block, static_cast<size_t>(got));
        if (pending.size() >= FlushSize) {
            out.write(pending);
            pending.clear();
        }
        copied += got;
        if (size > 0)
            progress.setPosition(static_cast<int>(std::min(copied * 100 / size, 100LL)));
    }
    out.write(pending);
    out.commit();
}
