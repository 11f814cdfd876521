/*
 * Connects to a server, logs in and carries bytes over one SFTP channel. open() does the slow part
 * on a thread of its own, and opened() has to return true before anything is read or written. From
 * then on the session does not block: write() and read() hand libssh2's results to settled(),
 * which notes a packet sent only in part, and wait() polls for whatever that note calls for. The
 * socket's number is shared between the threads, so that a login can be ended from outside by
 * shutting the socket down.
 */
#include "publish/sshchannel.h"

#include "publish/knownhosts.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <libssh2.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// For each address tried, not for the whole host: three silent addresses take up to 60 seconds.
constexpr int ConnectSeconds = 20;

void initOnce()
{
    static std::once_flag once;
    // libssh2_init is not thread-safe, so channels made on several threads at once must share a
    // single call.
    std::call_once(once, [] { libssh2_init(0); });
}

// A socket connected to `host` on `port`, or -1 with `why` said; published
// in `socket` as soon as it exists, so that it can be shut down from
// outside to end the wait.
int connectTo(const std::string &host, int port, std::atomic<int> &socket,
              const std::atomic<bool> &abandoned, std::string *why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        *why = "cannot find " + host + ": " + ::gai_strerror(rc);
        return -1;
    }
    *why = "cannot connect";
    for (addrinfo *a = found; a && !abandoned; a = a->ai_next) {
        // Non-blocking, so that connect returns at once and the poll below sets the limit.
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        // Stored first, then the flag is read; abandonLogin sets the flag first, then reads the
        // socket. Whatever the timing, one side sees the other, so no wait goes on unnoticed.
        socket = fd;
        if (abandoned)
            break;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            // A socket also turns writable when its connect failed, so SO_ERROR decides. After a
            // timeout it stays 0, which picks the "did not answer" text.
            int error = 0;
            socklen_t length = sizeof error;
            if (::poll(&p, 1, ConnectSeconds * 1000) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
                // What is asked must go at once, not wait for the answer to
                // the packet before it.
                const int on = 1;
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ::freeaddrinfo(found);
                return fd;
            }
            *why = error ? std::strerror(error) : "the server did not answer";
        } else {
            *why = std::strerror(errno);
        }
        // Withdrawn before the close, since the system may give a closed number to another file at
        // once.
        socket = -1;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return -1;
}

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home)
        return home;
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_dir : "";
}

} // namespace

SshChannel::SshChannel(PublishTarget target, ConnectOptions options, Secrets secrets)
    : m_target(std::move(target)), m_options(std::move(options)), m_secrets(std::move(secrets))
{
    initOnce();
}

SshChannel::~SshChannel()
{
    // The login thread uses the session and the socket, so it must have ended before either is
    // released. It is still joinable when opened() never saw the login through.
    if (m_login.joinable())
        abandonLogin();
    if (m_session) {
        // A word to the server that the session ends, never a wait for its
        // answer: one that stopped answering keeps no publish waiting.
        libssh2_session_set_timeout(m_session, 1000);
        libssh2_session_set_blocking(m_session, 1);
        if (m_channel && !m_dropped)
            libssh2_session_disconnect(m_session, "");
        // Shut down before the session is freed, so that anything freeing it still tries to send
        // fails at once.
        drop();
        libssh2_session_free(m_session); // and the channel with it
    }
    if (m_socket >= 0)
        ::close(m_socket);
}

void SshChannel::open()
{
    // To be called once: assigning over a thread that is still joinable ends the process.
    // m_loginDone is set last, so whoever sees it true also sees the failure text, session and
    // channel written before it.
    m_login = std::thread([this] {
        logIn();
        m_loginDone = true;
    });
}

bool SshChannel::opened(std::chrono::steady_clock::time_point limit,
                        const std::function<bool()> &cancelled, std::string *why)
{
    while (!m_loginDone) {
        if (cancelled && cancelled()) {
            abandonLogin();
            throw PublishCancelled();
        }
        if (std::chrono::steady_clock::now() > limit) {
            abandonLogin();
            *why = "the server did not answer";
            return false;
        }
        // Short enough to be unnoticed after a login of a quarter second.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A further call after a good login finds nothing left to join.
    if (m_login.joinable())
        m_login.join();
    if (!m_loginFailure.empty()) {
        *why = m_loginFailure;
        return false;
    }
    return true;
}

void SshChannel::abandonLogin()
{
    // The socket is shut down rather than closed: blocked calls return, while the number stays
    // valid for the login thread until the destructor closes it. m_dropped is not atomic and
    // error() reads it on that thread, so it is set only after the join.
    m_abandoned = true;
    if (const int fd = m_socket; fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    m_login.join();
    m_dropped = true;
}

// Runs on the login thread and only records a failure. A session left half made is freed by the
// destructor.
void SshChannel::logIn()
{
    const auto failed = [this](const std::string &why) { m_loginFailure = why; };
    std::string why;
    const int fd = connectTo(m_target.host, m_target.portOrDefault(), m_socket, m_abandoned, &why);
    if (fd < 0)
        return failed(why);
    // Whoever gave up on the login reads no reason.
    if (m_abandoned)
        return;
    m_session = libssh2_session_init();
    if (!m_session)
        return failed("out of memory");
    libssh2_session_set_blocking(m_session, 1);
    // Limits each blocking call, not the login as a whole: a stallSeconds of 30 gives 50,000 ms,
    // and 0 or less counts as 1 and gives 21,000.
    libssh2_session_set_timeout(m_session, (std::max(1, m_options.stallSeconds) + 20) * 1000);
    if (libssh2_session_handshake(m_session, fd) != 0)
        return failed(error());
    size_t length = 0;
    int type = 0;
    // Checked before authenticate(), so that no password goes to a server whose key is not known.
    // The key is binary and may hold zero bytes, hence the explicit length.
    const char *key = libssh2_session_hostkey(m_session, &length, &type);
    try {
        if (!key || KnownHosts(m_options.trust.knownHosts)
                            .check(m_target.host, m_target.portOrDefault(),
                                   std::string(key, length)) != KnownHosts::Match::Known)
            return failed("the server's key is not among the known hosts");
    } catch (const std::exception &e) {
        // An exception that left the thread would end the process.
        return failed(e.what());
    }
    std::string user = m_target.user;
    if (user.empty())
        if (const passwd *pw = ::getpwuid(::geteuid()))
            user = pw->pw_name;
    if (!authenticate(user, &why))
        return failed(why);
    m_channel = libssh2_channel_open_session(m_session);
    if (!m_channel)
        return failed(error());
    // The SFTP server writes nothing there; were it to, it would not fill
    // the window.
    libssh2_channel_handle_extended_data2(m_channel, LIBSSH2_CHANNEL_EXTENDED_DATA_IGNORE);
    if (libssh2_channel_subsystem(m_channel, "sftp") != 0)
        return failed(error());
    // Last, because every step of the login above relies on blocking calls.
    libssh2_session_set_blocking(m_session, 0);
}

// The first means given decides: a refused password or named key ends the login without trying
// others. Only with neither are the agent's keys and then the usual files tried.
bool SshChannel::authenticate(const std::string &user, std::string *why)
{
    const auto withFile = [&](const std::string &file) {
        return libssh2_userauth_publickey_fromfile_ex(
                   m_session, user.c_str(), static_cast<unsigned>(user.size()), nullptr,
                   file.c_str(),
                   m_secrets.passphrase ? m_secrets.passphrase->c_str() : nullptr) == 0;
    };
    // A password is typed where the keys did not do: it goes first.
    if (const auto &password = m_secrets.password) {
        if (libssh2_userauth_password_ex(m_session, user.c_str(),
                                         static_cast<unsigned>(user.size()), password->c_str(),
                                         static_cast<unsigned>(password->size()), nullptr) == 0)
            return true;
        *why = "the server did not take the password: " + error();
        return false;
    }
    if (!m_options.identity.empty()) {
        if (withFile(m_options.identity))
            return true;
        *why = "the server did not take the key " + m_options.identity + ": " + error();
        return false;
    }
    if (std::getenv("SSH_AUTH_SOCK")) {
        bool in = false;
        if (LIBSSH2_AGENT *agent = libssh2_agent_init(m_session)) {
            if (libssh2_agent_connect(agent) == 0 && libssh2_agent_list_identities(agent) == 0) {
                libssh2_agent_publickey *identity = nullptr, *previous = nullptr;
                // A null `previous` asks for the first key, and each key then leads to the next.
                // They belong to the agent, so the loop ends before it is freed.
                while (!in && libssh2_agent_get_identity(agent, &identity, previous) == 0) {
                    in = libssh2_agent_userauth(agent, user.c_str(), identity) == 0;
                    previous = identity;
                }
                libssh2_agent_disconnect(agent);
            }
            libssh2_agent_free(agent);
        }
        if (in)
            return true;
    }
    const std::string keys = homeFolder() + "/.ssh/";
    for (const char *name : {"id_ed25519", "id_ecdsa", "id_rsa"})
        if (::access((keys + name).c_str(), R_OK) == 0 && withFile(keys + name))
            return true;
    *why = "no key of the agent or of " + keys + " was taken";
    return false;
}

ssize_t SshChannel::write(const char *bytes, size_t size)
{
    if (m_unfinished == Unfinished::Read)
        return 0;
    return settled(libssh2_channel_write(m_channel, bytes, size), Unfinished::Write);
}

ssize_t SshChannel::read(char *bytes, size_t size)
{
    if (m_unfinished == Unfinished::Write)
        return 0;
    // Reading may answer the server (more room for its answers), and that
    // packet too may go only in part. 0 is the end of the channel.
    const ssize_t n = libssh2_channel_read(m_channel, bytes, size);
    // To the caller 0 means "nothing now", so the end of the channel has to become -1.
    if (n == 0) {
        m_ended = "the server ended the session";
        return -1;
    }
    return settled(n, Unfinished::Read);
}

ssize_t SshChannel::settled(ssize_t n, Unfinished by)
{
    const bool wouldBlock = n == LIBSSH2_ERROR_EAGAIN;
    // Would-block with outbound data waiting means part of a packet is still to go, and `by` must
    // be called again to finish it. If a write stops that way, it returns 0 and read() returns 0
    // too until write() gets through. A write that stops only for lack of window leaves None, so
    // reading goes on and can bring the server's grant of more room.
    m_unfinished =
        wouldBlock && libssh2_session_block_directions(m_session) & LIBSSH2_SESSION_BLOCK_OUTBOUND
            ? by
            : Unfinished::None;
    if (n >= 0 || wouldBlock)
        return n >= 0 ? n : 0;
    // Told now: a later call would overwrite it.
    char *message = nullptr;
    libssh2_session_last_error(m_session, &message, nullptr, 0);
    m_ended = std::string("the connection ended") +
              (message && *message ? " (" + std::string(message) + ")" : "");
    return -1;
}

std::uint32_t SshChannel::room() const
{
    return static_cast<std::uint32_t>(libssh2_channel_window_write(m_channel));
}

void SshChannel::wait(int waitMs, size_t worthWaking)
{
    if (m_unfinished != Unfinished::None) {
        pollfd p{m_socket, POLLOUT, 0};
        ::poll(&p, 1, waitMs);
        return;
    }
    // A failed setsockopt leaves m_lowWater as it was, so the next call tries again. The count
    // asked for is clamped and rounded down: 5000 becomes 4096, 0 becomes 1 and 100,000 becomes
    // 8192.
    const auto lowWater = [this](int bytes) {
        if (bytes != m_lowWater &&
            ::setsockopt(m_socket, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0)
            m_lowWater = bytes;
    };
    // In powers of two, so that a changing count seldom changes the socket.
    lowWater(static_cast<int>(std::bit_floor(std::clamp<size_t>(worthWaking, 1, 8192))));
    pollfd p{m_socket, POLLIN, 0};
    // What libssh2 holds of a packet may leave fewer bytes to come than
    // asked for: never more than a moment's wait for them.
    constexpr int Moment = 5;
    // With waitMs 100 and worthWaking 5000, up to 5 ms go to waiting for 4096 bytes and the other
    // 95 to waiting for any byte.
    if (m_lowWater > 1) {
        if (::poll(&p, 1, std::min(waitMs, Moment)) != 0)
            return;
        waitMs = std::max(0, waitMs - Moment);
    }
    lowWater(1);
    ::poll(&p, 1, waitMs);
}

std::string SshChannel::error() const
{
    // The reason kept by read() or settled() comes first, as libssh2's last error may have changed
    // since.
    if (!m_ended.empty())
        return m_ended;
    if (m_dropped || !m_session)
        return "the connection ended";
    char *message = nullptr;
    libssh2_session_last_error(m_session, &message, nullptr, 0);
    return message && *message ? message : "the connection ended";
}

// May be called more than once, and the destructor does so again. The socket's number stays held
// until then.
void SshChannel::drop()
{
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
    m_dropped = true;
}
