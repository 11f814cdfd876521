/*
 * Keeps the record of a publish as a journal of text lines, one per file sent, file deleted or
 * mark left. Lines of sent files gather in m_pending and go out together; deletions and marks push
 * everything pending out at once, so the journal keeps the order of events. Loading replays the
 * lines from the top, with later ones overriding earlier ones. A rewrite closes the journal and
 * replaces it by a compact file through a temporary name and a rename.
 */
#include "publish/manifest.h"

#include "io/ioerror.h"
#include "io/syscalls.h"
#include "publish/sitefiles.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Header = "critora publish manifest 1\n";
constexpr auto MostLate = std::chrono::milliseconds(100);
constexpr size_t MostPending = 32 * 1024;

void writeAll(int fd, std::string_view bytes, const std::string &path)
{
    if (!sys::writeAll(fd, bytes))
        throw IoError::fromErrno(errno, path, true);
}

} // namespace

// The file name uses the first 16 characters of the URL's digest, so each target gets its own
// record and no character of the URL ends up in the path.
ManifestFile::ManifestFile(const std::string &siteFolder, const std::string &targetUrl)
    : m_folder(siteFolder + "/" + PublishRecordsFolder),
      m_path(m_folder + "/" + bytesSha256(targetUrl).substr(0, 16) + ".manifest"),
      m_target(targetUrl)
{
}

ManifestFile::~ManifestFile()
{
    // Stopped by a failure: what was sent is written down if it can be; the
    // failure is the one reported.
    try {
        writePending();
    } catch (const IoError &) {
    }
}

Manifest ManifestFile::load(std::string *mark) const
{
    Manifest manifest;
    const FileDescriptor fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            return manifest;
        throw IoError::fromErrno(errno, m_path, false);
    }
    std::string text;
    char buf[1 << 16];
    for (ssize_t n; (n = ::read(fd.get(), buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw IoError::fromErrno(errno, m_path, false);
        text.append(buf, static_cast<size_t>(n));
    }
    size_t start = 0;
    // Only lines closed by a newline are taken, so a last line cut short is not seen.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string_view line(text.data() + start, end - start);
        if (line.starts_with("= ")) {
            // The mark is stored without its closing newline and gets it back here. The last mark
            // in the file wins.
            if (mark)
                *mark = std::string(line.substr(2)) + "\n";
            continue;
        }
        if (line.starts_with("- ")) {
            manifest.erase(std::string(line.substr(2)));
            continue;
        }
        // "<sha256> <size> <path>"
        const size_t a = line.find(' ');
        // Only the first two spaces separate fields, so a path may contain spaces. In a line with
        // size 1200, a is 64, b is 69 and the path starts at 70. The heading lines drop out
        // because their first space is not at 64.
        const size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
        if (a != 64 || b == std::string_view::npos || b + 1 >= line.size())
            continue;
        std::uint64_t size = 0;
        const auto [ptr, ec] = std::from_chars(line.data() + a + 1, line.data() + b, size);
        // The number must fill its whole field; "12x" is rejected, not read as 12.
        if (ec != std::errc() || ptr != line.data() + b)
            continue;
        manifest[std::string(line.substr(b + 1))] = {std::string(line.substr(0, a)), size};
    }
    return manifest;
}

void ManifestFile::append(const std::string &line)
{
    m_pending += line;
    writePending();
}

void ManifestFile::writePending()
{
    if (m_pending.empty())
        return;
    // Opened at the first write, so an object that only loads creates nothing.
    if (!m_journal) {
        ::mkdir(m_folder.c_str(), 0777);
        m_journal.reset(::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
        if (!m_journal)
            throw IoError::fromErrno(errno, m_path, true);
        struct stat st;
        // An existing journal is continued; only an empty one gets the heading.
        if (::fstat(m_journal.get(), &st) == 0 && st.st_size == 0)
            writeAll(m_journal.get(), std::string(Header) + "# " + m_target + "\n", m_path);
    }
    writeAll(m_journal.get(), m_pending, m_path);
    // Reached only after a successful write: when it throws, the lines stay for the next attempt,
    // at the latest the destructor's.
    m_pending.clear();
    m_lastWritten = std::chrono::steady_clock::now();
}

void ManifestFile::recordSent(const std::string &file, const ManifestEntry &entry)
{
    m_pending += entry.sha256 + " " + std::to_string(entry.size) + " " + file + "\n";
    if (m_pending.size() >= MostPending)
        writePending();
    else
        catchUp();
}

void ManifestFile::catchUp()
{
    // Time is looked at only when this is called. During a long transfer without new records the
    // caller has to call it to keep lines from waiting longer.
    if (!m_pending.empty() && std::chrono::steady_clock::now() - m_lastWritten >= MostLate)
        writePending();
}

void ManifestFile::recordMark(const std::string &mark)
{
    m_mark = mark;
    std::string line = mark;
    while (line.ends_with('\n'))
        line.pop_back();
    append("= " + line + "\n");
}

void ManifestFile::recordDeleted(const std::string &file)
{
    append("- " + file + "\n");
}

void ManifestFile::rewrite(const Manifest &manifest)
{
    m_pending.clear(); // `manifest` holds them
    // Closed because the descriptor would go on pointing at the replaced file after the rename.
    // The next record opens the new one.
    m_journal.reset();
    std::string text(Header);
    text += "# " + m_target + "\n";
    for (const auto &[file, entry] : manifest)
        text += entry.sha256 + " " + std::to_string(entry.size) + " " + file + "\n";
    // No mark was set through this object, so the one in the old file is carried over. It has to
    // be read before the rename replaces that file.
    if (m_mark.empty())
        load(&m_mark);
    // Counts on m_mark ending in a newline, the form load() gives it, and swaps it for the line's
    // own.
    if (!m_mark.empty())
        text += "= " + m_mark.substr(0, m_mark.size() - 1) + "\n";
    ::mkdir(m_folder.c_str(), 0777);
    const std::string temp = m_path + ".new";
    {
        const FileDescriptor fd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!fd)
            throw IoError::fromErrno(errno, temp, true);
        writeAll(fd.get(), text, temp);
        // The contents must be on disk before the rename drops the old record.
        if (::fsync(fd.get()) != 0)
            throw IoError::fromErrno(errno, temp, true);
    }
    if (::rename(temp.c_str(), m_path.c_str()) != 0)
        throw IoError::fromErrno(errno, m_path, true);
}
