#pragma once

#include "publish/remotefolder.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>

typedef struct _LIBSSH2_SESSION LIBSSH2_SESSION;
typedef struct _LIBSSH2_CHANNEL LIBSSH2_CHANNEL;

// A channel to a server's SFTP subsystem, over an SSH session of this
// process's own (libssh2): the bytes of the SFTP packets go to the socket
// with no other program between, which would wake and copy for every
// packet both ways. Logs in without asking anything: with the password
// given for the publish, or the key file of the publish (and the passphrase
// given for it), or without either with the agent's keys and then the usual
// key files; the server's key must already be among the known hosts of the
// publish, for this host and port.
class SshChannel
{
public:
    // What was typed for the publish, kept inside this process.
    struct Secrets
    {
        std::optional<std::string> password, passphrase;
    };
    SshChannel(PublishTarget target, ConnectOptions options, Secrets secrets = {});
    ~SshChannel();
    SshChannel(const SshChannel &) = delete;
    SshChannel &operator=(const SshChannel &) = delete;

    // Connects and logs in on a thread of its own, and returns at once.
    void open();
    // Waits for the login until `limit`: false, saying why, when it failed
    // or took too long. Throws PublishCancelled as soon as `cancelled` says
    // so.
    bool opened(std::chrono::steady_clock::time_point limit, const std::function<bool()> &cancelled,
                std::string *why);

    // Neither waits. The bytes taken or read, 0 when none can be now, -1
    // when the session has ended (`error()` says why). A packet the socket
    // took only in part must be finished by the call that began it, so
    // while a write's is unfinished nothing is read, and the other way
    // round.
    ssize_t write(const char *bytes, size_t size);
    ssize_t read(char *bytes, size_t size);
    bool writeUnfinished() const { return m_unfinished == Unfinished::Write; }
    // The bytes the server will take before it makes more room.
    std::uint32_t room() const;
    // Waits up to `waitMs` for the socket to take the rest of an unfinished
    // packet, or else for bytes to come: at first for `worthWaking` of them,
    // so that a steady flow of small answers wakes the caller once for
    // many, then, should they not come soon, for any.
    void wait(int waitMs, size_t worthWaking = 1);
    std::string error() const;
    // Drops the connection at once, asking nothing of the server.
    void drop();

private:
    void logIn();
    bool authenticate(const std::string &user, std::string *why);
    void abandonLogin();
    enum class Unfinished { None, Write, Read };
    // `n` from libssh2 as write and read return it, noting what waits.
    ssize_t settled(ssize_t n, Unfinished by);

    PublishTarget m_target;
    ConnectOptions m_options;
    Secrets m_secrets;
    std::thread m_login;
    std::atomic<int> m_socket{-1};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_loginDone{false};
    std::string m_loginFailure; // read once m_loginDone
    LIBSSH2_SESSION *m_session = nullptr;
    LIBSSH2_CHANNEL *m_channel = nullptr;
    bool m_dropped = false;
    Unfinished m_unfinished = Unfinished::None;
    int m_lowWater = 1;  // the socket's SO_RCVLOWAT
    std::string m_ended; // why the session ended, once it has
};
