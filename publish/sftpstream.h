#pragma once

#include "publish/remotefolder.h"
#include "publish/sshchannel.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// Many files sent over one SFTP session of this process's own, their
// requests in flight together. Each file is opened, written and closed under
// its partial name and, once the server has said every write went well, put
// in place by OpenSSH's one-step rename; the next files' requests are on
// their way meanwhile, so a file costs the server's work and not the round
// trips between its steps, which one request at a time waits out for every
// file. Used only where the server replaces in one step.
class SftpStream
{
public:
    SftpStream(PublishTarget target, ConnectOptions options, SshChannel::Secrets secrets = {});

    // Starts logging in, and returns at once, so the login goes on beside
    // other work.
    void launch();
    // Waits for the login and agrees the protocol; false, saying why, when
    // either cannot be. Throws PublishCancelled as soon as `cancelled` says
    // so.
    bool ready(std::string *why, const std::function<bool()> &cancelled = {});
    bool start(std::string *why, const std::function<bool()> &cancelled = {})
    {
        launch();
        return ready(why, cancelled);
    }

    // Sends `uploads` in order. A file the server will not take is refused
    // and the others go on. Throws
    // PublishError naming the file in hand when a local file cannot be
    // read, the connection ends, the server stops answering for the stall
    // limit or its disk is full, and PublishCancelled as soon as
    // `cancelled` says so.
    void send(const std::vector<RemoteFolder::Upload> &uploads,
              const RemoteFolder::UploadEvents &events, const std::function<bool()> &cancelled);

private:
    enum class Request { Folder, Open, Write, Close, Rename, Remove, FreeSpace };
    struct Pending
    {
        Request request;
        size_t upload;
        std::uint32_t bytes = 0; // a write's
        std::chrono::steady_clock::time_point asked;
    };
    struct Job;

    std::uint32_t ask(std::uint8_t type, Request request, size_t upload, std::string body,
                      std::uint32_t bytes = 0);
    std::uint32_t askExtended(const std::string &name, Request request, size_t upload,
                              const std::string &body);
    // Writes what is queued and reads what has come, waiting up to `waitMs`;
    // true when anything came. Throws when the session has ended.
    bool exchange(int waitMs);
    // The next whole packet read: its type and body past the length.
    bool nextPacket(std::uint8_t *type, std::string *body);
    std::string fullPath(const std::string &path) const;
    [[noreturn]] void fail(const std::string &what, const std::string &path,
                           const std::string &why);

    PublishTarget m_target;
    ConnectOptions m_options;
    std::string m_out, m_in; // queued for the server, read from it
    size_t m_inTaken = 0;
    std::uint32_t m_nextId = 1;
    std::unordered_map<std::uint32_t, Pending> m_pending;
    SshChannel m_channel;
    bool m_canTellFreeSpace = false;
    std::string m_inHand; // the file named should the connection fail
    std::chrono::steady_clock::time_point m_launched;
    // The quickest answer yet: the round trip to the server, near enough.
    std::chrono::steady_clock::duration m_roundTrip = std::chrono::hours(1);
};
