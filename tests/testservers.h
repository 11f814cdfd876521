#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

// Servers a test starts for itself on 127.0.0.1, on a free port, each in a
// folder of its own, stopped when dropped (and with the test process, should
// it die first). They need root: sshd to log a user in, vsftpd to make the
// user it logs in.
class TestServer
{
public:
    virtual ~TestServer();
    int port() const { return m_port; }
    // Stops the server and every session it serves, at once, as a cut
    // connection or a crash would.
    void kill();
    // Starts it again on the same port.
    void restart();
    // Freezes (or thaws) every session the server serves, as a server that
    // stops answering in the middle of an operation; the listener goes on.
    void freezeSessions(bool frozen);

protected:
    void start();
    virtual std::string commandLine() const = 0;

    std::string m_folder;
    int m_port = 0;
    pid_t m_pid = -1;
};

class SshServer : public TestServer
{
public:
    // Makes a host key and a user key, and starts sshd; the user is the one
    // running the test, logging in with the key (FtpsServer's user may log
    // in with its password).
    explicit SshServer(const std::string &folder);
    std::string user() const;
    std::string userKey() const { return m_folder + "/userkey"; }
    std::string hostKeyFingerprint() const; // as ssh-keygen -l shows it

private:
    std::string commandLine() const override;
};

class FtpsServer : public TestServer
{
public:
    // Makes a self-signed certificate for 127.0.0.1 and the user the server
    // logs in with a password, and starts vsftpd with TLS required.
    explicit FtpsServer(const std::string &folder);
    static constexpr const char *User = "critora-ftp-test";
    static constexpr const char *Password = "publish-test-3141";
    std::string certificateFingerprint() const;
    // Makes a new certificate, as a server whose certificate changed.
    void replaceCertificate();
    // Lets the server's user write into `folder`.
    static void handOver(const std::string &folder);
    // Makes the user, who logs in with the password (over SSH too).
    static void makeUser();

private:
    std::string commandLine() const override;
};

// Whether the servers can be started here: root, and the programs there.
bool canStartServers(std::string *why);
