#pragma once

#include "publish/remotefolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A path inside double quotes, with backslashes before quotes and
// backslashes, as both OpenSSH's sftp client and libcurl's SFTP commands
// read an argument.
std::string sftpQuoted(const std::string &path);

// One of OpenSSH's client programs, run with its standard streams on pipes,
// logged in with the key and the known hosts of the publish, never asking
// anything: killed and reaped with its object.
class OpenSshProcess
{
public:
    OpenSshProcess() = default;
    ~OpenSshProcess() { stop(); }
    OpenSshProcess(const OpenSshProcess &) = delete;
    OpenSshProcess &operator=(const OpenSshProcess &) = delete;

    // Runs `program` ("sftp", "ssh") from /usr/bin with the options of
    // `target` and `options`, then `last`; false, saying why, when it cannot.
    bool start(const std::string &program, const PublishTarget &target,
               const ConnectOptions &options, const std::vector<std::string> &last,
               std::string *why);
    void stop();
    bool running() const { return m_pid > 0; }
    // "user@host", or the host alone, as OpenSSH's clients take it.
    static std::string destination(const PublishTarget &target);
    // The last line the program wrote on its error stream, waiting up to
    // `waitMs` for it.
    std::string errorText(int waitMs = 200);
    int in() const { return m_in; }
    int out() const { return m_out; }

private:
    pid_t m_pid = -1;
    int m_in = -1, m_out = -1, m_err = -1;
};

// Replaces a file on an SFTP server in one step, through OpenSSH's own sftp
// client, which renames with the server's posix-rename@openssh.com extension:
// a reader then finds the old file or the new one, never none. libssh2 (under
// libcurl) and libssh 0.10 only send the plain SFTP rename, which OpenSSH's
// server refuses over an existing file. One client runs per connection, for
// the whole publish, logged in with the same key and the same known hosts,
// and never asks anything.
class OpenSshClient
{
public:
    OpenSshClient(const PublishTarget &target, const ConnectOptions &options);
    ~OpenSshClient();
    OpenSshClient(const OpenSshClient &) = delete;
    OpenSshClient &operator=(const OpenSshClient &) = delete;

    enum class Outcome {
        Done,        // replaced in one step
        Failed,      // the server refused this rename (`why` says why)
        Unavailable, // this client cannot run here or log in (`why` says why)
    };
    // Renames `from` over `to` (paths on the server). Throws PublishError
    // when the server stops answering for `stallSeconds`, and
    // PublishCancelled when `cancelled` says so meanwhile.
    Outcome rename(const std::string &from, const std::string &to, int stallSeconds,
                   const std::function<bool()> &cancelled, std::string *why);
    // The bytes free to the user in `folder` on the server, when the
    // server tells (OpenSSH's statvfs extension).
    std::optional<std::uint64_t> freeBytes(const std::string &folder, int stallSeconds);

private:
    Outcome run(const std::string &command, const std::string &what, const std::string &path,
                int stallSeconds, const std::function<bool()> &cancelled, std::string *why,
                std::string *output);
    void fail(const std::string &why);

    PublishTarget m_target;
    ConnectOptions m_options;
    OpenSshProcess m_client;
    std::string m_pending; // read from the client, not yet taken
    bool m_failed = false;
    std::string m_whyFailed;
};
