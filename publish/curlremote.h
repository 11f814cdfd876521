#pragma once

#include "publish/remotefolder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

typedef void CURL;
struct curl_slist;

// A folder on a server, over SFTP or FTP with (or, when allowed, without)
// TLS, through one libcurl handle, so every request reuses one connection.
// Host keys are always checked against the known-hosts file; a certificate
// against the system's authorities, or the fingerprint the user trusted.
class CurlRemote : public RemoteFolder
{
public:
    CurlRemote(PublishTarget target, ConnectOptions options, PublishQuestions questions);
    ~CurlRemote() override;

    RemoteListing list() override;
    void put(const std::string &osPath, const std::string &path, std::uint64_t size, bool listed,
             const std::function<void(std::uint64_t)> &sent) override;
    bool putAll(const std::vector<Upload> &uploads, const UploadEvents &events) override;
    void expectSends() override;
    void remove(const std::string &path) override;
    std::optional<std::string> fetch(const std::string &path) override;
    std::unique_ptr<RemoteFolder> another() const override;

    // A line of a long ("ls -l") listing: a file with its size, or a folder.
    struct ListedEntry
    {
        bool folder = false;
        std::uint64_t size = 0;
        std::string name;
    };
    static std::optional<ListedEntry> parseListLine(std::string_view line);

    // Called by libcurl; public only for its C callbacks.
    int onHostKey(const void *knownKey, const void *foundKey, int match);
    int onCertificate(void *storeContext);
    int onProgress(std::uint64_t sent);

private:
    struct Another
    {
    };
    CurlRemote(const CurlRemote &first, Another);
    void perform(const std::string &what, const std::string &path,
                 const std::function<void()> &setup, bool transfer = false);
    void replace(const std::string &part, const std::string &path);
    [[noreturn]] void refuseOrThrow(const PublishError &e, const std::string &path,
                                    std::uint64_t size);
    void checkKeyFile() const;
    void setCommonOptions();
    void listFolder(const std::string &under, RemoteListing &listing);
    std::string fullPath(const std::string &path) const;
    // The plain SFTP rename of `from` to `to` (paths in the folder), as a
    // libcurl command.
    std::string renameCommand(const std::string &from, const std::string &to) const;
    std::string urlOf(const std::string &path, bool folder) const;
    std::string pinnedCertificate() const;
    void trustCertificate(const std::string &fingerprint);

    CURL *m_curl = nullptr;
    PublishTarget m_target;
    ConnectOptions m_options;
    PublishQuestions m_questions;
    std::optional<std::string> m_password;
    std::optional<std::string> m_passphrase;
    std::string m_refusal; // why a host key or certificate was refused
    std::string m_seenCertificate;
    std::string m_pinned;
    std::string m_response;
    curl_slist *m_commands = nullptr;
    char m_error[256] = {};
    int m_lastResult = 0;
    bool m_transfer = false;                        // the operation in hand moves a file's bytes
    std::uint64_t m_lastSent = 0;                   // bytes seen by the progress callback
    std::int64_t m_lastMoved = 0;                   // when they last grew, steady ns
    std::unique_ptr<class OpenSshClient> m_openssh; // SFTP: replaces in one step
    // SFTP: a session of OpenSSH's client that sends many files at once,
    // logged in once `m_streamReady`.
    std::unique_ptr<class SftpStream> m_stream;
    bool m_streamReady = false;
    bool m_streamUnavailable = false;
    bool canStream() const;
    bool m_saidTwoSteps = false;
    const std::function<void(std::uint64_t)> *m_sentHook = nullptr;
};

// "SHA256:" and the unpadded base64 of the SHA-256 of `bytes`, as OpenSSH
// shows a key.
std::string sha256Fingerprint(std::string_view bytes);
