#pragma once

#include "publish/publishplan.h"
#include "publish/target.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The questions a publish may need to ask whoever started it. Either may be
// left empty, which answers no.
struct PublishQuestions
{
    // A server's key or certificate is not known yet: trust it from now on?
    // `what` says which ("SSH host key", "TLS certificate").
    std::function<bool(const std::string &host, const std::string &what,
                       const std::string &fingerprint)>
        trustNew;
    // A password or passphrase, named by `prompt`; nothing for none.
    std::function<std::optional<std::string>(const std::string &prompt)> secret;
};

// Where the host keys and trusted certificates are kept.
struct TrustFiles
{
    std::string knownHosts;          // OpenSSH's format
    std::string trustedCertificates; // "host:port SHA256:..." a line
};

// The program's own files, in the user's configuration folder
// ($XDG_CONFIG_HOME/critora, or ~/.config/critora).
TrustFiles defaultTrustFiles();

struct ConnectOptions
{
    std::string identity; // SFTP: a private key file
    TrustFiles trust;
    bool allowPlainFtp = false;
};

// The remote folder a site is mirrored to. Every call throws PublishError
// naming the file and the reason.
class RemoteFolder
{
public:
    virtual ~RemoteFolder() = default;
    // Every file under the folder, by path, with its size; nothing when the
    // folder is not there yet.
    virtual RemoteListing list() = 0;
    // Sends the local file `osPath` as `path`: under a partial name beside it
    // first, renamed over the old file once whole. `sent` hears the bytes
    // sent so far.
    virtual void put(const std::string &osPath, const std::string &path, std::uint64_t size,
                     const std::function<void(std::uint64_t)> &sent) = 0;
    virtual void remove(const std::string &path) = 0;
    // A second connection to the same folder, with what this one was told
    // (passwords, trusted keys), so files can be sent side by side; nothing
    // when one connection is as fast.
    virtual std::unique_ptr<RemoteFolder> another() const { return nullptr; }
};

std::unique_ptr<RemoteFolder> openRemoteFolder(const PublishTarget &target,
                                               const ConnectOptions &options,
                                               const PublishQuestions &questions);

// The partial name of `path` (in the same folder).
std::string partPathOf(const std::string &path);
