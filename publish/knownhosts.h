#pragma once

#include <string>
#include <string_view>

// The host keys trusted for SSH servers, kept in OpenSSH's known_hosts
// format so either program can read the other's file: a server on port 22 is
// named by its host alone, any other as "[host]:port"; a name without a port
// is port 22, never a wildcard for every port. Hashed names ("|1|...") are
// read too. Key blobs are the raw bytes of the server's public key.
class KnownHosts
{
public:
    explicit KnownHosts(std::string file) : m_file(std::move(file)) {}

    const std::string &file() const { return m_file; }

    enum class Match { Known, Changed, Unknown };
    // How `blob` stands against the keys kept for `host` on `port`. For
    // Changed, `known` receives the key kept before.
    Match check(const std::string &host, int port, const std::string &blob,
                std::string *known = nullptr) const;

    // Adds the key for `host` on `port`: the file is written whole through a
    // temporary file and a rename, so a failed write leaves every key kept
    // before. Throws PublishError naming the file.
    void add(const std::string &host, int port, const std::string &blob) const;

    static std::string nameOf(const std::string &host, int port);

private:
    std::string m_file;
};

// The name of the key type inside a key blob ("ssh-ed25519"); empty when the
// blob is not one.
std::string keyTypeOf(const std::string &blob);

// Base64 as OpenSSH writes keys (padded) or fingerprints (`pad` false), and
// back; nothing for a text that is not base64.
std::string base64Text(std::string_view bytes, bool pad = true);
std::string base64Bytes(std::string_view text);

// Makes the folders on the way to `file`, private: they hold what is trusted.
void makePrivateFoldersFor(const std::string &file);
