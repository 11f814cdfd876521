/*
 * Runs real sshd and vsftpd processes on the loopback address for tests. Each constructor picks a
 * port, writes keys and a configuration into the given folder and calls start(), which forks,
 * executes commandLine() and polls the port until it accepts a connection. kill() ends the server
 * together with its session processes, and restart() brings it back on the same port and files.
 * canStartServers tells beforehand whether the machine has the rights and programs for this.
 */
#include "testservers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Throws on any exit status but 0, so a setup stops at its first failing step.
void run(const std::string &command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// Collects what the command prints. A failing command is not reported here; the caller just gets
// whatever was printed, possibly nothing.
std::string output(const std::string &command)
{
    std::string text;
    if (FILE *p = ::popen(command.c_str(), "r")) {
        char buf[512];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            text.append(buf, n);
        ::pclose(p);
    }
    // Removes the final newline and the "=" padding of base64, which SSH-style fingerprints are
    // written without.
    while (!text.empty() && (text.back() == '\n' || text.back() == '='))
        text.pop_back();
    return text;
}

// Port 0, left by the zeroed address, makes the kernel choose a free one, and getsockname reads
// back which. The socket is closed so that the server can bind that number.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0)
        throw std::runtime_error("no free port");
    ::close(s);
    return ntohs(a.sin_port);
}

// A completed connect is enough to show that the server listens; no protocol data is exchanged.
bool answers(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR *proc = ::opendir("/proc");
    while (const dirent *e = proc ? ::readdir(proc) : nullptr) {
        // Entries that are not processes, such as "self", convert to 0 and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold spaces.
        const size_t close = line.rfind(')');
        // A process may end while the folder is being read. Its line is then empty and it is
        // passed over.
        if (close == std::string::npos)
            continue;
        int ppid = 0;
        char state = 0;
        // Reading starts after the last ")", as a name may contain one too. From "12 (sh) S 7"
        // this takes state S and parent 7.
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(pid);
    }
    if (proc)
        ::closedir(proc);
    return children;
}

// Descendants go first: once a parent is dead its children get a new one, and childrenOf would no
// longer find them.
void killTree(pid_t pid)
{
    for (pid_t child : childrenOf(pid))
        killTree(child);
    ::kill(pid, SIGKILL);
}

} // namespace

// The reason is written only when the answer is false.
bool canStartServers(std::string *why)
{
    if (::geteuid() != 0) {
        *why = "the publishing servers need root (CI runs as root)";
        return false;
    }
    for (const char *program :
         {"/usr/sbin/sshd", "/usr/sbin/vsftpd", "/usr/bin/ssh-keygen", "/usr/bin/openssl"}) {
        if (::access(program, X_OK) != 0) {
            *why = std::string(program) + " is not installed (tools/install-deps.sh installs it)";
            return false;
        }
    }
    return true;
}

TestServer::~TestServer()
{
    kill();
}

void TestServer::kill()
{
    // A pid of 0 or -1 would make the system call signal a whole group of processes instead of
    // one.
    if (m_pid <= 0)
        return;
    killTree(m_pid);
    ::waitpid(m_pid, nullptr, 0);
    // A later call, such as the one from the destructor, then does nothing.
    m_pid = -1;
}

void TestServer::freezeSessions(bool frozen)
{
    // Every process is found before any is signalled: a session woken first
    // may end at once, and its child, handed to init, would then be missed
    // and stay stopped after the server is gone.
    std::vector<pid_t> tree;
    const std::function<void(pid_t)> collect = [&](pid_t pid) {
        tree.push_back(pid);
        for (pid_t child : childrenOf(pid))
            collect(child);
    };
    // Starting from the children leaves the server process itself out, so it keeps running while
    // its sessions are stopped.
    for (pid_t session : childrenOf(m_pid))
        collect(session);
    for (pid_t pid : tree)
        ::kill(pid, frozen ? SIGSTOP : SIGCONT);
}

// The port and the files in the folder are kept, so clients find the same address and keys again.
void TestServer::restart()
{
    kill();
    start();
}

void TestServer::start()
{
    const std::string command = commandLine();
    // Taken before the fork, so that the child can compare it with its own parent.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died before, the
        // child already has another parent and must leave by itself. The "exec" in the command
        // replaces the shell, so m_pid is the server and not a shell around it.
        if (::getppid() != parent)
            ::_exit(1);
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
        ::_exit(127);
    }
    // Waits up to 200 times 25 ms, about five seconds.
    for (int i = 0; i < 200; ++i) {
        if (answers(m_port))
            return;
        // The server ended early and has been reaped here, so its pid must be forgotten before
        // kill() could signal it.
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            throw std::runtime_error("the server did not start: " + command);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // m_pid stays set, so kill() can still end the silent process.
    throw std::runtime_error("the server does not answer: " + command);
}

SshServer::SshServer(const std::string &folder)
{
    m_folder = folder;
    m_port = freePort();
    run("ssh-keygen -q -t ed25519 -N '' -f " + folder + "/hostkey");
    run("ssh-keygen -q -t ed25519 -N '' -f " + folder + "/userkey");
    // The generated user key is the only one this server accepts.
    run("cp " + folder + "/userkey.pub " + folder + "/authorized_keys");
    // sshd needs this folder for privilege separation and will not start without it.
    run("mkdir -p /run/sshd");
    std::ofstream config(folder + "/sshd_config");
    config << "Port " << m_port << "\nListenAddress 127.0.0.1\n"
           << "HostKey " << folder << "/hostkey\n"
           << "AuthorizedKeysFile " << folder << "/authorized_keys\n"
           << "PidFile none\nStrictModes no\nUsePAM no\nPasswordAuthentication yes\n"
           << "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
           << "Subsystem sftp internal-sftp\nLogLevel ERROR\n";
    // Closing flushes the text to disk before sshd reads it.
    config.close();
    start();
}

// With -D sshd stays in the foreground, so the forked pid remains the server's.
std::string SshServer::commandLine() const
{
    return "/usr/sbin/sshd -D -f " + m_folder + "/sshd_config -E " + m_folder + "/sshd.log";
}

std::string SshServer::user() const
{
    return output("id -un");
}

std::string SshServer::hostKeyFingerprint() const
{
    // The second field of the ssh-keygen line is the fingerprint, after the key length.
    return output("ssh-keygen -l -f " + m_folder + "/hostkey.pub | cut -d' ' -f2");
}

FtpsServer::FtpsServer(const std::string &folder)
{
    m_folder = folder;
    m_port = freePort();
    makeUser();
    run("mkdir -p /var/run/vsftpd/empty");
    replaceCertificate();
    // Data connections get a range of their own, 51 ports starting here.
    const int pasv = freePort();
    std::ofstream config(folder + "/vsftpd.conf");
    config << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << m_port << "\n"
           << "background=NO\nanonymous_enable=NO\nlocal_enable=YES\nwrite_enable=YES\n"
           << "local_umask=022\npasv_enable=YES\npasv_address=127.0.0.1\n"
           << "pasv_min_port=" << pasv << "\npasv_max_port=" << pasv + 50 << "\n"
           << "ssl_enable=YES\nrsa_cert_file=" << folder << "/ftp.crt\n"
           << "rsa_private_key_file=" << folder << "/ftp.key\n"
           << "force_local_logins_ssl=YES\nforce_local_data_ssl=YES\nrequire_ssl_reuse=NO\n"
           << "ssl_ciphers=HIGH\nseccomp_sandbox=NO\npam_service_name=vsftpd\n"
           << "secure_chroot_dir=/var/run/vsftpd/empty\nallow_writeable_chroot=YES\n"
           << "xferlog_enable=NO\nvsftpd_log_file=" << folder << "/vsftpd.log\n";
    // The file has to be complete before the server starts. Its background=NO keeps vsftpd under
    // the forked pid.
    config.close();
    start();
}

// Each call makes a new key and overwrites both files, so certificateFingerprint changes with it.
// The address is also a subject alternative name, which is where TLS clients look for it.
void FtpsServer::replaceCertificate()
{
    run("openssl req -x509 -newkey rsa:2048 -nodes -keyout " + m_folder + "/ftp.key -out " +
        m_folder + "/ftp.crt -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 " +
        "2>/dev/null");
}

// Hashes the DER form and writes it like an SSH fingerprint: "SHA256:" and base64 without padding.
std::string FtpsServer::certificateFingerprint() const
{
    return "SHA256:" + output("openssl x509 -in " + m_folder +
                              "/ftp.crt -outform DER | openssl dgst -sha256 -binary | base64");
}

void FtpsServer::makeUser()
{
    // The account is created only if id does not find it, so repeated runs work; the password is
    // set each time.
    run(std::string("id ") + User + " >/dev/null 2>&1 || useradd -M -d /tmp -s /bin/sh " + User);
    run(std::string("echo '") + User + ":" + Password + "' | chpasswd");
}

// Sessions run as this user, who can write to a folder created by root only after owning it.
void FtpsServer::handOver(const std::string &folder)
{
    run(std::string("chown -R ") + User + " " + folder);
}

std::string FtpsServer::commandLine() const
{
    return "/usr/sbin/vsftpd " + m_folder + "/vsftpd.conf";
}
