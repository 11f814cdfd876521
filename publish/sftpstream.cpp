#include "publish/sftpstream.h"

#include "io/paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace {

// The SFTP protocol, version 3, as OpenSSH's server speaks it.
enum : std::uint8_t {
    FxpInit = 1,
    FxpVersion = 2,
    FxpOpen = 3,
    FxpClose = 4,
    FxpWrite = 6,
    FxpRemove = 13,
    FxpMkdir = 14,
    FxpStatus = 101,
    FxpHandle = 102,
    FxpExtended = 200,
    FxpExtendedReply = 201,
};
constexpr std::uint32_t OpenWrite = 0x02, OpenCreate = 0x08, OpenTruncate = 0x10;
constexpr std::uint32_t AttrPermissions = 0x04;
constexpr std::uint32_t StatusOk = 0;
constexpr const char *OneStepRename = "posix-rename@openssh.com";
constexpr const char *FreeSpace = "statvfs@openssh.com";

// What any SFTP server takes in one write.
constexpr std::uint32_t WriteBytes = 32768;
// Enough in flight to keep the server busy through a round trip, and no
// more: what waits in OpenSSH's server is copied and cleared again each time
// its buffers grow, so a long queue there costs the server far more than the
// round trips it hides. Near, a short queue; far, as much as a fast line
// carries in a round trip.
constexpr size_t FilesInFlight = 64;
constexpr size_t StartTogether = 16; // fewer, larger packets to the server
constexpr std::uint64_t LeastInFlight = 128 << 10;
constexpr std::uint64_t MostInFlight = 8 << 20;
constexpr std::uint64_t FastLineBytesPerSecond = 100 << 20;
constexpr std::uint32_t LongestAnswer = 256 << 10;
// Below this much room, a failed write is taken for a full disk.
constexpr std::uint64_t RoomForAFile = 65536;

void putU32(std::string &b, std::uint32_t v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    b.append(bytes, 4);
}

void putU64(std::string &b, std::uint64_t v)
{
    putU32(b, static_cast<std::uint32_t>(v >> 32));
    putU32(b, static_cast<std::uint32_t>(v));
}

void putString(std::string &b, std::string_view s)
{
    putU32(b, static_cast<std::uint32_t>(s.size()));
    b.append(s);
}

// Reads a packet's fields in turn; a field past the end reads as empty and
// marks the packet as bad.
class Fields
{
public:
    explicit Fields(std::string_view bytes) : m_bytes(bytes) {}
    std::uint32_t u32()
    {
        if (m_at + 4 > m_bytes.size()) {
            m_bad = true;
            return 0;
        }
        const auto *p = reinterpret_cast<const unsigned char *>(m_bytes.data() + m_at);
        m_at += 4;
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               p[3];
    }
    std::uint64_t u64()
    {
        const std::uint64_t high = u32();
        return high << 32 | u32();
    }
    std::string_view string()
    {
        const std::uint32_t n = u32();
        if (m_bad || n > m_bytes.size() - m_at) {
            m_bad = true;
            return {};
        }
        m_at += n;
        return m_bytes.substr(m_at - n, n);
    }
    bool atEnd() const { return m_at >= m_bytes.size(); }
    bool bad() const { return m_bad; }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
    bool m_bad = false;
};

std::string withPermissions(std::string body, std::uint32_t mode)
{
    putU32(body, AttrPermissions);
    putU32(body, mode);
    return body;
}

} // namespace

struct SftpStream::Job
{
    enum class Step { Waiting, Opening, Writing, Closing, Renaming, CheckingSpace, Done };
    Step step = Step::Waiting;
    int fd = -1;
    std::string handle;
    std::uint64_t written = 0; // bytes asked to be written
    int unanswered = 0;        // writes and the close
    std::string refusal;       // the first thing the server refused
};

SftpStream::SftpStream(PublishTarget target, ConnectOptions options, SshChannel::Secrets secrets)
    : m_target(target), m_options(options),
      m_channel(std::move(target), std::move(options), std::move(secrets))
{
}

std::string SftpStream::fullPath(const std::string &path) const
{
    return m_target.path.empty() ? path : m_target.path + "/" + path;
}

void SftpStream::fail(const std::string &what, const std::string &path, const std::string &why)
{
    m_channel.drop();
    throw PublishError(what + " " + fullPath(path) + " on " + m_target.url() + ": " + why);
}

std::uint32_t SftpStream::ask(std::uint8_t type, Request request, size_t upload, std::string body,
                              std::uint32_t bytes)
{
    const std::uint32_t id = m_nextId++;
    putU32(m_out, static_cast<std::uint32_t>(body.size() + 5));
    m_out += static_cast<char>(type);
    putU32(m_out, id);
    m_out += body;
    m_pending[id] = {request, upload, bytes, std::chrono::steady_clock::now()};
    return id;
}

std::uint32_t SftpStream::askExtended(const std::string &name, Request request, size_t upload,
                                      const std::string &body)
{
    std::string whole;
    putString(whole, name);
    return ask(FxpExtended, request, upload, whole + body);
}

bool SftpStream::exchange(int waitMs)
{
    const auto ended = [this] { fail("Cannot send", m_inHand, m_channel.error()); };
    const auto writeAll = [&] {
        // The channel takes a packet's worth at a time.
        size_t sent = 0;
        while (sent < m_out.size()) {
            const ssize_t n = m_channel.write(m_out.data() + sent, m_out.size() - sent);
            if (n < 0)
                ended();
            if (n == 0)
                break;
            sent += static_cast<size_t>(n);
        }
        m_out.erase(0, sent);
    };
    const auto readAll = [&] {
        if (m_inTaken > 0 && m_inTaken >= m_in.size() / 2) {
            m_in.erase(0, m_inTaken);
            m_inTaken = 0;
        }
        bool came = false;
        char buf[65536];
        for (;;) {
            const ssize_t n = m_channel.read(buf, sizeof buf);
            if (n < 0)
                ended();
            if (n == 0)
                return came;
            m_in.append(buf, static_cast<size_t>(n));
            came = true;
        }
    };
    // Writing reads what has come, and reading takes in the room the server
    // made: each goes on until neither can, so that the wait below is for
    // the socket, not for what is in hand already.
    const auto move = [&] {
        bool heard = false;
        for (;;) {
            writeAll();
            if (m_channel.writeUnfinished())
                return heard;
            const std::uint32_t room = m_channel.room();
            heard = readAll() || heard;
            if (m_out.empty() || m_channel.room() <= room)
                return heard;
        }
    };
    if (move())
        return true;
    // Every answer awaited is some 17 bytes or more: waking at half of the
    // least the awaited ones can be still wakes before they are all in.
    m_channel.wait(waitMs, m_out.empty() ? m_pending.size() * 8 : 1);
    return move();
}

bool SftpStream::nextPacket(std::uint8_t *type, std::string *body)
{
    const std::string_view rest = std::string_view(m_in).substr(m_inTaken);
    Fields f(rest);
    const std::uint32_t length = f.u32();
    if (f.bad())
        return false;
    // OpenSSH's server answers in well under this; a length beyond it is
    // not an answer, and waiting for its end would hold it all in memory.
    if (length == 0 || length > LongestAnswer)
        fail("Cannot send", m_inHand, "the server sent a packet that is not SFTP");
    if (rest.size() - 4 < length)
        return false;
    *type = static_cast<std::uint8_t>(rest[4]);
    body->assign(rest.substr(5, length - 1));
    m_inTaken += 4 + length;
    return true;
}

void SftpStream::launch()
{
    m_channel.open();
    putU32(m_out, 5);
    m_out += static_cast<char>(FxpInit);
    putU32(m_out, 3);
    m_launched = std::chrono::steady_clock::now();
}

bool SftpStream::ready(std::string *why, const std::function<bool()> &cancelled)
{
    // The first answer waits for the login too.
    const auto limit = m_launched + std::chrono::seconds(std::max(1, m_options.stallSeconds) + 20);
    if (!m_channel.opened(limit, cancelled, why))
        return false;
    try {
        std::uint8_t type = 0;
        std::string body;
        while (!nextPacket(&type, &body)) {
            if (cancelled && cancelled()) {
                m_channel.drop();
                throw PublishCancelled();
            }
            if (std::chrono::steady_clock::now() > limit) {
                m_channel.drop();
                *why = "the server did not answer";
                return false;
            }
            exchange(200);
        }
        Fields f(body);
        if (type != FxpVersion || f.u32() != 3) {
            m_channel.drop();
            *why = "the server speaks another version of SFTP";
            return false;
        }
        bool oneStep = false;
        while (!f.atEnd() && !f.bad()) {
            const std::string_view name = f.string();
            f.string();
            oneStep = oneStep || name == OneStepRename;
            m_canTellFreeSpace = m_canTellFreeSpace || name == FreeSpace;
        }
        if (!oneStep) {
            m_channel.drop();
            *why = "the server cannot replace a file in one step";
            return false;
        }
    } catch (const PublishCancelled &) {
        throw;
    } catch (const PublishError &e) {
        // Not logged in: another way may yet get in.
        *why = e.what();
        return false;
    }
    return true;
}

void SftpStream::send(const std::vector<RemoteFolder::Upload> &uploads,
                      const RemoteFolder::UploadEvents &events,
                      const std::function<bool()> &cancelled)
{
    std::vector<Job> jobs(uploads.size());
    struct CloseFiles
    {
        std::vector<Job> &jobs;
        ~CloseFiles()
        {
            for (Job &job : jobs)
                if (job.fd >= 0)
                    ::close(job.fd);
        }
    } closeFiles{jobs};
    std::set<std::string> folders; // asked for once each
    std::vector<size_t> writing;   // open there, bytes still to ask for
    std::uint64_t bytesInFlight = 0, mostInFlight = LeastInFlight;
    size_t mostQueued = LeastInFlight / 4;
    size_t next = 0, inFlight = 0;
    std::deque<size_t> started; // in the order started, those done taken off the front
    const auto stall = std::chrono::seconds(std::max(1, m_options.stallSeconds));
    auto lastHeard = std::chrono::steady_clock::now();

    const auto finish = [&](size_t i) {
        Job &job = jobs[i];
        job.step = Job::Step::Done;
        --inFlight;
        if (!job.refusal.empty() && events.refused)
            events.refused(i, job.refusal);
        else if (job.refusal.empty() && events.sent)
            events.sent(i);
    };
    // Whatever was refused, the partial file goes, so no reader and no
    // later publish meets it.
    const auto refuse = [&](size_t i, const std::string &what, std::string_view why) {
        Job &job = jobs[i];
        job.refusal = what + " " + fullPath(uploads[i].path) + " on " + m_target.url() + ": " +
                      std::string(why.empty() ? "refused" : why);
        std::string body;
        putString(body, fullPath(partPathOf(uploads[i].path)));
        ask(FxpRemove, Request::Remove, i, body);
    };
    const auto startFile = [&](size_t i) {
        const RemoteFolder::Upload &upload = uploads[i];
        Job &job = jobs[i];
        // A file of the site swapped for a link since it was listed is not
        // read through the link.
        if (!upload.bytes) {
            job.fd = ::open(upload.osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (job.fd < 0)
                throw PublishError("Cannot read " + upload.osPath + ": " + std::strerror(errno));
        }
        // Folders that may be missing, from the top; one that is there
        // already answers with a failure nobody needs.
        const std::string full = fullPath(upload.path);
        for (size_t slash = full.find('/', 1); slash != std::string::npos;
             slash = full.find('/', slash + 1)) {
            const std::string folder = full.substr(0, slash);
            if (folders.insert(folder).second) {
                std::string body;
                putString(body, folder);
                ask(FxpMkdir, Request::Folder, i, withPermissions(body, 0755));
            }
        }
        std::string body;
        putString(body, fullPath(partPathOf(upload.path)));
        putU32(body, OpenWrite | OpenCreate | OpenTruncate);
        ask(FxpOpen, Request::Open, i, withPermissions(body, 0644));
        job.step = Job::Step::Opening;
        ++inFlight;
        started.push_back(i);
    };
    const auto askWrites = [&] {
        size_t kept = 0;
        for (size_t i : writing) {
            Job &job = jobs[i];
            const std::uint64_t size = uploads[i].size;
            // A file refused already is sent no further.
            const auto moreToAsk = [&] { return job.written < size && job.refusal.empty(); };
            while (moreToAsk() && bytesInFlight < mostInFlight && m_out.size() < mostQueued) {
                const auto want = static_cast<std::uint32_t>(
                    std::min<std::uint64_t>(WriteBytes, size - job.written));
                std::string body;
                putString(body, job.handle);
                putU64(body, job.written);
                putU32(body, want);
                const size_t at = body.size();
                body.resize(at + want);
                const std::optional<std::string_view> &bytes = uploads[i].bytes;
                const ssize_t n =
                    bytes
                        ? static_cast<ssize_t>(bytes->copy(body.data() + at, want, job.written))
                        : ::pread(job.fd, body.data() + at, want, static_cast<off_t>(job.written));
                if (n != static_cast<ssize_t>(want))
                    throw PublishError(
                        "Cannot read " + uploads[i].osPath + ": " +
                        (n < 0 ? std::strerror(errno) : "it changed while it was sent"));
                ask(FxpWrite, Request::Write, i, std::move(body), want);
                job.written += want;
                ++job.unanswered;
                bytesInFlight += want;
                if (events.progress)
                    events.progress(i, job.written);
            }
            if (moreToAsk()) {
                writing[kept++] = i;
                continue;
            }
            if (job.fd >= 0)
                ::close(job.fd);
            job.fd = -1;
            std::string body;
            putString(body, job.handle);
            ask(FxpClose, Request::Close, i, body);
            ++job.unanswered;
            job.step = Job::Step::Closing;
        }
        writing.resize(kept);
    };
    const auto closed = [&](size_t i) {
        Job &job = jobs[i];
        if (!job.refusal.empty()) {
            // A write the server refused: a full disk stops every file.
            std::string body;
            putString(body, folderOfPath(fullPath(uploads[i].path)));
            if (m_canTellFreeSpace) {
                askExtended(FreeSpace, Request::FreeSpace, i, body);
                job.step = Job::Step::CheckingSpace;
            } else {
                finish(i);
            }
            return;
        }
        std::string body;
        putString(body, fullPath(partPathOf(uploads[i].path)));
        putString(body, fullPath(uploads[i].path));
        askExtended(OneStepRename, Request::Rename, i, body);
        job.step = Job::Step::Renaming;
    };
    const auto answer = [&](std::uint8_t type, const std::string &body) {
        Fields f(body);
        const std::uint32_t id = f.u32();
        const auto it = m_pending.find(id);
        if (f.bad() || it == m_pending.end())
            fail("Cannot send", m_inHand, "the server answered a request never made");
        const Pending pending = it->second;
        m_pending.erase(it);
        m_roundTrip = std::min(m_roundTrip, std::chrono::steady_clock::now() - pending.asked);
        const size_t i = pending.upload;
        Job &job = jobs[i];
        std::uint32_t status = StatusOk;
        std::string_view message;
        if (type == FxpStatus) {
            status = f.u32();
            message = f.string();
        } else if (type != FxpHandle && type != FxpExtendedReply) {
            fail("Cannot send", uploads[i].path, "the server answered out of turn");
        }
        switch (pending.request) {
        case Request::Folder:
        case Request::Remove:
            break;
        case Request::Open:
            if (type != FxpHandle)
                fail("Cannot send", uploads[i].path,
                     std::string(message.empty() ? "refused" : message));
            job.handle = std::string(f.string());
            job.step = Job::Step::Writing;
            writing.push_back(i);
            break;
        case Request::Write:
        case Request::Close:
            if (pending.request == Request::Write)
                bytesInFlight -= pending.bytes;
            if (status != StatusOk && job.refusal.empty())
                refuse(i, "Cannot send", message);
            if (--job.unanswered == 0 && job.step == Job::Step::Closing)
                closed(i);
            break;
        case Request::Rename:
            if (status != StatusOk)
                refuse(i, "Cannot put in place", message);
            finish(i);
            break;
        case Request::FreeSpace:
            if (type == FxpExtendedReply) {
                f.u64();
                const std::uint64_t blockSize = f.u64();
                f.u64();
                f.u64();
                const std::uint64_t free = f.u64() * blockSize;
                if (!f.bad() && free < uploads[i].size + RoomForAFile)
                    fail("Cannot send", uploads[i].path,
                         "the server's disk is full (" + std::to_string(free) +
                             " bytes free there)");
            }
            finish(i);
            break;
        }
    };

    // Until every file is answered for, and the partial files of those
    // refused are gone.
    while (next < uploads.size() || !started.empty() || !m_pending.empty()) {
        const double roundTrip = std::chrono::duration<double>(m_roundTrip).count();
        mostInFlight = std::clamp(
            static_cast<std::uint64_t>(std::min(roundTrip * FastLineBytesPerSecond, 1e12)),
            LeastInFlight, MostInFlight);
        mostQueued = mostInFlight / 4;
        if (cancelled && cancelled()) {
            m_channel.drop();
            throw PublishCancelled();
        }
        if (inFlight + StartTogether <= FilesInFlight)
            while (next < uploads.size() && inFlight < FilesInFlight && m_out.size() < mostQueued &&
                   bytesInFlight < mostInFlight)
                startFile(next++);
        askWrites();
        if (!started.empty())
            m_inHand = uploads[started.front()].path;
        const bool heard = exchange(200);
        std::uint8_t type = 0;
        std::string body;
        while (nextPacket(&type, &body))
            answer(type, body);
        while (!started.empty() && jobs[started.front()].step == Job::Step::Done)
            started.pop_front();
        const auto now = std::chrono::steady_clock::now();
        if (heard || (m_pending.empty() && m_out.empty()))
            lastHeard = now;
        else if (now - lastHeard > stall)
            fail("Cannot send", m_inHand,
                 "the server did not answer for " + std::to_string(stall.count()) + " seconds");
    }
}
