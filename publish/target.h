#pragma once

#include <stdexcept>
#include <string>

enum class Protocol { Sftp, Ftps, Ftp, Folder };

// Where a site is published: a folder on a server, or a folder of this
// machine (a mounted share, or a working tree another tool pushes).
struct PublishTarget
{
    Protocol protocol = Protocol::Folder;
    std::string user;
    std::string host;
    int port = 0;     // 0: the protocol's own
    std::string path; // SFTP and folders: from the root; FTP: from the login folder

    // The target as the user wrote it, with the port only when given: the
    // name the records and the host keys are kept under.
    std::string url() const;
    int portOrDefault() const;
};

class PublishError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The server refused the login: the password, key or user is wrong.
class LoginRefused : public PublishError
{
public:
    using PublishError::PublishError;
};

// Reads "sftp://user@host[:port]/path", "ftps://user@host[:port]/path",
// "ftp://..." or "file:///path". A password in the address is refused (it
// would be kept in plain text wherever the address is). Throws PublishError.
PublishTarget parseTarget(const std::string &url);
