/*
 * Drives OpenSSH's sftp program through pipes as a long-lived batch session. The first command
 * starts the client; each one is written together with a "pwd", whose answer marks the end of that
 * command's output, and text on the error stream then tells refusal from success. Once the client
 * cannot start, ends or stalls, m_failed is set and later commands return Unavailable at once
 * without a new login. Cancelling stops the client without setting that flag.
 */
#include "publish/opensshclient.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *Sync = "Remote working directory: ";

} // namespace

std::string sftpQuoted(const std::string &path)
{
    // A name like a"b becomes "a\"b", so a quote or a space in it does not end the argument.
    std::string q = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

OpenSshClient::OpenSshClient(const PublishTarget &target, const ConnectOptions &options)
    : m_target(target), m_options(options)
{
}

OpenSshClient::~OpenSshClient() = default;

std::string OpenSshProcess::destination(const PublishTarget &target)
{
    return target.user.empty() ? target.host : target.user + "@" + target.host;
}

void OpenSshProcess::stop()
{
    // Descriptors and pid go back to -1, so a second call, such as the destructor's after a
    // failure, does nothing. SIGKILL cannot be held off by the client, so the wait that follows
    // ends.
    for (int *fd : {&m_in, &m_out, &m_err}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

bool OpenSshProcess::start(const std::string &program, const PublishTarget &target,
                           const ConnectOptions &options, const std::vector<std::string> &last,
                           std::string *why)
{
    const std::string path = "/usr/bin/" + program;
    if (::access(path.c_str(), X_OK) != 0) {
        *why = "OpenSSH's " + program + " client is not installed";
        return false;
    }
    // An empty configuration file keeps the user's own settings out. BatchMode turns a password
    // question into a failure, and strict checking refuses a host whose key is not in the given
    // file. Three unanswered probes end the connection: with stallSeconds 30 they go out every 10
    // seconds. The minimum of 1 matters because an interval of 0 turns probing off.
    std::vector<std::string> args = {
        program, "-q",
        "-F",    "/dev/null",
        "-o",    "Port=" + std::to_string(target.portOrDefault()),
        "-o",    "BatchMode=yes",
        "-o",    "StrictHostKeyChecking=yes",
        "-o",    "UserKnownHostsFile=" + options.trust.knownHosts,
        "-o",    "GlobalKnownHostsFile=/dev/null",
        "-o",    "ConnectTimeout=20",
        "-o",    "LogLevel=ERROR",
        "-o",    "ServerAliveInterval=" + std::to_string(std::max(1, options.stallSeconds / 3)),
        "-o",    "ServerAliveCountMax=3"};
    // IdentitiesOnly keeps keys offered by an agent from being tried besides the chosen one.
    if (!options.identity.empty())
        args.insert(args.end(), {"-i", options.identity, "-o", "IdentitiesOnly=yes"});
    // The caller's arguments come last because the destination has to follow the options.
    args.insert(args.end(), last.begin(), last.end());
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    // Built before the fork, so the child only calls dup2, execv and _exit. The pointers lead into
    // `args`, which must not change from here on.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    m_pid = ::fork();
    // dup2 clears the close-on-exec flag on 0, 1 and 2, while the original pipe ends close at
    // execv. If execv fails, the parent learns of it only as an early end of the output. The
    // parent must close its copies of the child's ends, or reading would never see that end.
    if (m_pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    if (m_pid < 0) {
        *why = std::strerror(errno);
        // With no child there is nothing to kill; this only closes the three pipe ends just
        // stored.
        stop();
        return false;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // With SIGPIPE ignored, for the whole process, writing to a client that has ended returns an
    // error and does not kill the program.
    return true;
}

std::string OpenSshProcess::errorText(int waitMs)
{
    std::string text;
    char buf[1024];
    pollfd p{m_err, POLLIN, 0};
    // The wait applies to each read anew, so the total can exceed waitMs while text keeps coming.
    // With 0 only what is already there is taken.
    while (::poll(&p, 1, waitMs) > 0) {
        const ssize_t n = ::read(m_err, buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // Earlier lines are dropped: "Warning\nPermission denied\n" gives "Permission denied".
    const size_t last = text.rfind('\n');
    return last == std::string::npos ? text : text.substr(last + 1);
}

void OpenSshClient::fail(const std::string &why)
{
    // Stopping closes the error stream, so callers fetch errorText() before they come here.
    m_failed = true;
    m_whyFailed = why;
    m_client.stop();
}

OpenSshClient::Outcome OpenSshClient::rename(const std::string &from, const std::string &to,
                                             int stallSeconds,
                                             const std::function<bool()> &cancelled,
                                             std::string *why)
{
    // "-": a refused rename leaves the batch going.
    return run("-rename " + sftpQuoted(from) + " " + sftpQuoted(to), "Cannot put in place", to,
               stallSeconds, cancelled, why, nullptr);
}

std::optional<std::uint64_t> OpenSshClient::freeBytes(const std::string &folder, int stallSeconds)
{
    std::string why, output;
    try {
        if (run("-df " + sftpQuoted(folder.empty() ? "." : folder), "Cannot ask about", folder,
                stallSeconds, {}, &why, &output) != Outcome::Done)
            return std::nullopt;
    } catch (const PublishError &) {
        // Free space is only a hint, so a stall is not passed on. It has still set m_failed, and
        // later renames then return Unavailable.
        return std::nullopt;
    }
    // A failed "-df" leaves the batch going and prints nothing here.
    // A heading, then "Size Used Avail (root) %Capacity" in kilobytes.
    const size_t line = output.find('\n');
    if (line == std::string::npos)
        return std::nullopt;
    // Skips the heading and reads the first three numbers; an available count of 1000 gives
    // 1024000 bytes.
    std::istringstream numbers(output.substr(line + 1));
    std::uint64_t size = 0, used = 0, avail = 0;
    if (!(numbers >> size >> used >> avail))
        return std::nullopt;
    return avail * 1024;
}

OpenSshClient::Outcome OpenSshClient::run(const std::string &command, const std::string &what,
                                          const std::string &path, int stallSeconds,
                                          const std::function<bool()> &cancelled, std::string *why,
                                          std::string *output)
{
    if (m_failed) {
        *why = m_whyFailed;
        return Outcome::Unavailable;
    }
    if (!m_client.running() &&
        !m_client.start("sftp", m_target, m_options,
                        {"-b", "-", OpenSshProcess::destination(m_target)}, why)) {
        fail(*why);
        return Outcome::Unavailable;
    }
    // "pwd" answers from the client's own memory: its line tells that the
    // command before it is done, since the client runs one at a time.
    const std::string commands = command + "\npwd\n";
    // A write that fails or falls short is taken as the end of the client.
    if (write(m_client.in(), commands.data(), commands.size()) !=
        static_cast<ssize_t>(commands.size())) {
        *why = m_client.errorText();
        fail(*why);
        return Outcome::Unavailable;
    }
    using Clock = std::chrono::steady_clock;
    // The first command waits for the login too.
    const auto limit = std::chrono::seconds(stallSeconds + 20);
    // Counted from the sending of the command, and output does not extend it. With stallSeconds 30
    // the limit is 50 seconds, which leaves room for ConnectTimeout.
    const auto since = Clock::now();
    for (;;) {
        const size_t sync = m_pending.find(Sync);
        if (sync != std::string::npos) {
            const size_t end = m_pending.find('\n', sync);
            // A read can end inside the answer, so its newline is awaited too; otherwise the rest
            // of the line would be left for the next command.
            if (end != std::string::npos) {
                // Each command is echoed as "sftp> ..." before it runs.
                if (output) {
                    // Cutting the first line removes the command's echo. The echo of "pwd" stays
                    // at the end, so a reader of `output` must tolerate it.
                    std::string text = m_pending.substr(0, sync);
                    const size_t echo = text.find('\n');
                    *output = echo == std::string::npos ? std::string() : text.substr(echo + 1);
                }
                m_pending.erase(0, end + 1);
                // A refused command said why on the error stream, which the
                // client wrote before the line that followed it.
                *why = m_client.errorText(0);
                return why->empty() ? Outcome::Done : Outcome::Failed;
            }
        }
        if (cancelled && cancelled()) {
            m_client.stop();
            throw PublishCancelled();
        }
        if (Clock::now() - since > limit) {
            fail("the server did not answer");
            throw PublishError(what + " " + path + " on " + m_target.url() +
                               ": the server did not answer for " + std::to_string(stallSeconds) +
                               " seconds");
        }
        // Waits in slices of 200 ms, so cancelling and the time limit are noticed while the server
        // is silent.
        pollfd p{m_client.out(), POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(m_client.out(), buf, sizeof buf);
        if (n > 0) {
            m_pending.append(buf, static_cast<size_t>(n));
            continue;
        }
        // The client ended: it could not log in, or the command failed and
        // a batch stops at its first failure.
        *why = m_client.errorText();
        if (why->empty())
            *why = "the sftp client ended";
        fail(*why);
        return Outcome::Unavailable;
    }
}
