#pragma once

#include "publish/publishplan.h"
#include "publish/target.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // A server that does not answer for this long fails the operation it is
    // in, naming it and its file.
    int stallSeconds = 60;
};

// The publish was cancelled in the middle of a server operation.
class PublishCancelled : public PublishError
{
public:
    PublishCancelled() : PublishError("Cancelled") {}
};

// The server refused one file (its name, its folder): the others can still
// be sent.
class FileRefused : public PublishError
{
public:
    using PublishError::PublishError;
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
    // first, renamed over the old file once whole. `listed` says whether the
    // server held a file at `path` when it was listed; one it did not may be
    // put in place by a rename that never overwrites, and is replaced all the
    // same should one have come since. `sent` hears the bytes sent so far.
    virtual void put(const std::string &osPath, const std::string &path, std::uint64_t size,
                     bool listed, const std::function<void(std::uint64_t)> &sent) = 0;
    // Sends every file of `uploads` as put() would each, many of them in
    // flight at once, in order: `events` hear each file sent or refused.
    // False, having sent nothing, when this connection cannot; put() then
    // sends them one by one.
    struct Upload
    {
        std::string osPath, path;
        std::uint64_t size = 0;
        std::optional<std::string_view> bytes = {}; // what is sent instead of reading osPath
    };
    struct UploadEvents
    {
        std::function<void(size_t upload, std::uint64_t bytes)> progress;
        std::function<void(size_t upload)> sent;
        std::function<void(size_t upload, const std::string &why)> refused;
    };
    virtual bool putAll(const std::vector<Upload> &, const UploadEvents &) { return false; }
    // Files will likely be sent: what sending needs may start now, beside
    // the listing.
    virtual void expectSends() {}
    virtual void remove(const std::string &path) = 0;
    // A small file's bytes; nothing when it is not there.
    virtual std::optional<std::string> fetch(const std::string &path) = 0;
    // The hex SHA-256 of a file on the server, when the server can tell it
    // without sending the file.
    virtual std::optional<std::string> sha256Of(const std::string &) { return std::nullopt; }
    // Asked through every operation, however long it waits on the server:
    // true ends it with PublishCancelled.
    void setCancelled(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }
    // Hears what the user should know once, such as a server that cannot
    // replace a file in one step.
    void setNotice(std::function<void(const std::string &)> notice)
    {
        m_notice = std::move(notice);
    }
    // A second connection to the same folder, with what this one was told
    // (passwords, trusted keys), so files can be sent side by side; nothing
    // when one connection is as fast.
    virtual std::unique_ptr<RemoteFolder> another() const { return nullptr; }

protected:
    bool cancelled() const { return m_cancelled && m_cancelled(); }
    void notice(const std::string &text) const
    {
        if (m_notice)
            m_notice(text);
    }
    std::function<bool()> m_cancelled;
    std::function<void(const std::string &)> m_notice;
};

// The connection the target's protocol uses (remotefactory.cpp).
std::unique_ptr<RemoteFolder> openRemoteFolder(const PublishTarget &target,
                                               const ConnectOptions &options,
                                               const PublishQuestions &questions);

// The partial name of `path`, in the same folder: short whatever the name's
// length, so a name near the server's limit still has one.
std::string partPathOf(const std::string &path);
