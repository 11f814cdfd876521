#include "publish/curlremote.h"

#include "publish/knownhosts.h"
#include "publish/opensshclient.h"
#include "publish/sftpstream.h"
#include "publish/sitefiles.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longer than any one file can take over a link that keeps moving.
constexpr long TransferLimitSeconds = 7L * 24 * 3600;

// Whether the key file is kept under a passphrase.
bool keyIsEncrypted(const std::string &keyFile)
{
    std::ifstream in(keyFile);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    if (text.find("ENCRYPTED") != std::string::npos)
        return true;
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const size_t start = text.find(begin);
    if (start == std::string::npos)
        return false;
    const size_t end = text.find("-----END", start + begin.size());
    std::string body;
    for (char c : text.substr(start + begin.size(), end - start - begin.size()))
        if (!std::isspace(static_cast<unsigned char>(c)))
            body += c;
    // "openssh-key-v1\0", then the cipher's name after a 4-byte length.
    const std::string key = base64Bytes(body);
    return key.size() > 19 && key.compare(19, 4, "none") != 0;
}

size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

int progressCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    return static_cast<CurlRemote *>(user)->onProgress(static_cast<std::uint64_t>(ulnow));
}

std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int hostKeyCallback(CURL *, const curl_khkey *known, const curl_khkey *found, curl_khmatch match,
                    void *user)
{
    return static_cast<CurlRemote *>(user)->onHostKey(known, found, match);
}

int verifyCertificate(X509_STORE_CTX *ctx, void *user)
{
    return static_cast<CurlRemote *>(user)->onCertificate(ctx);
}

CURLcode sslContextCallback(CURL *, void *sslContext, void *user)
{
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX *>(sslContext), verifyCertificate, user);
    return CURLE_OK;
}

std::once_flag g_curlInit;

} // namespace

std::string sha256Fingerprint(std::string_view bytes)
{
    return "SHA256:" + base64Text(bytesSha256Digest(bytes), false);
}

std::optional<CurlRemote::ListedEntry> CurlRemote::parseListLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    if (line.empty() || (line[0] != '-' && line[0] != 'd'))
        return std::nullopt; // links, devices, "total N"
    // mode, links, owner, group, size, month, day, time or year, then the name
    size_t pos = 0;
    std::string_view fields[8];
    for (auto &field : fields) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        const size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            return std::nullopt;
        field = line.substr(pos, end - pos);
        pos = end;
    }
    if (pos + 1 >= line.size())
        return std::nullopt;
    ListedEntry entry;
    entry.folder = line[0] == 'd';
    entry.name = std::string(line.substr(pos + 1));
    for (char c : fields[4]) {
        if (c < '0' || c > '9')
            return std::nullopt;
        entry.size = entry.size * 10 + static_cast<unsigned>(c - '0');
    }
    // A name is one step down; a server that answers otherwise is not
    // followed out of the folder.
    if (entry.name == "." || entry.name == ".." || entry.name.find('/') != std::string::npos)
        return std::nullopt;
    return entry;
}

CurlRemote::CurlRemote(PublishTarget target, ConnectOptions options, PublishQuestions questions)
    : m_target(std::move(target)), m_options(std::move(options)), m_questions(std::move(questions))
{
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (m_target.protocol == Protocol::Ftp && !m_options.allowPlainFtp)
        throw PublishError("The target " + m_target.url() +
                           " would send the password and the pages unencrypted; use ftps://, or "
                           "allow plain FTP for this target");
    if (m_target.protocol == Protocol::Sftp && !m_options.identity.empty())
        checkKeyFile();
    m_curl = curl_easy_init();
    if (!m_curl)
        throw PublishError("Cannot start libcurl");
    if (m_target.protocol == Protocol::Sftp && !m_options.identity.empty() &&
        keyIsEncrypted(m_options.identity) && m_questions.secret)
        m_passphrase = m_questions.secret("Passphrase for the key " + m_options.identity);
    if (m_target.protocol != Protocol::Sftp && m_questions.secret)
        m_password = m_questions.secret("Password for " + m_target.user + " on " + m_target.host);
    m_pinned = pinnedCertificate();
}

CurlRemote::CurlRemote(const CurlRemote &first, Another)
    : m_target(first.m_target), m_options(first.m_options), m_questions(first.m_questions),
      m_password(first.m_password), m_passphrase(first.m_passphrase), m_pinned(first.m_pinned)
{
    m_curl = curl_easy_init();
    if (!m_curl)
        throw PublishError("Cannot start libcurl");
}

std::unique_ptr<RemoteFolder> CurlRemote::another() const
{
    std::unique_ptr<RemoteFolder> r(new CurlRemote(*this, Another{}));
    r->setCancelled(m_cancelled);
    r->setNotice(m_notice);
    return r;
}

// A key file that is not there, or the public half of a key, would only show
// as a refused login after connecting.
void CurlRemote::checkKeyFile() const
{
    const std::string &file = m_options.identity;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw PublishError("The key file " + file + " was not found (" + std::strerror(errno) +
                           "). Nothing was sent.");
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.find("PRIVATE KEY-----") == std::string::npos)
        throw PublishError(
            file + " is not a private key" +
            (head.starts_with("ssh-") || head.starts_with("ecdsa-") || file.ends_with(".pub")
                 ? std::string(": it is the public half of one; give the file without \".pub\"")
                 : std::string()) +
            ". Nothing was sent.");
}

CurlRemote::~CurlRemote()
{
    m_openssh.reset();
    curl_slist_free_all(m_commands);
    curl_easy_cleanup(m_curl);
}

std::string CurlRemote::fullPath(const std::string &path) const
{
    if (path.empty())
        return m_target.path;
    return m_target.path.empty() ? path : m_target.path + "/" + path;
}

std::string CurlRemote::urlOf(const std::string &path, bool folder) const
{
    std::string url = m_target.protocol == Protocol::Sftp ? "sftp://" : "ftp://";
    url += m_target.host + ":" + std::to_string(m_target.portOrDefault());
    const std::string full = fullPath(path);
    size_t start = 0;
    if (full.starts_with('/')) {
        // FTP paths are from the login folder; %2F starts one from the root.
        url += m_target.protocol == Protocol::Sftp ? "" : "/%2F";
        start = 1;
    }
    while (start <= full.size()) {
        const size_t end = std::min(full.find('/', start), full.size());
        const std::string segment = full.substr(start, end - start);
        if (!segment.empty()) {
            char *escaped =
                curl_easy_escape(m_curl, segment.data(), static_cast<int>(segment.size()));
            url += "/";
            url += escaped;
            curl_free(escaped);
        }
        start = end + 1;
    }
    if (folder)
        url += "/";
    return url;
}

void CurlRemote::setCommonOptions()
{
    curl_easy_reset(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // A server that stops answering is a failure, not a wait for ever: a
    // transfer that stalls, an FTP reply that does not come, and any other
    // operation that takes longer than a stall (plus the login) all end.
    const long stall = std::max(1, m_options.stallSeconds);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, stall);
    curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, stall);
    if (!m_transfer)
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, stall + 20L);
    else
        // A transfer has no limit but the stall's; this one is never
        // reached, and is set only because libcurl's SFTP, finishing a
        // file, waits on the connection no longer than the time left,
        // which it reads as none without a limit: it then asks the socket
        // over and over without waiting, for every request of every file.
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT, TransferLimitSeconds);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_target.user.c_str());
    if (m_password)
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password->c_str());
    if (m_target.protocol == Protocol::Sftp) {
        curl_easy_setopt(m_curl, CURLOPT_SSH_AUTH_TYPES,
                         CURLSSH_AUTH_PUBLICKEY | CURLSSH_AUTH_AGENT | CURLSSH_AUTH_PASSWORD |
                             CURLSSH_AUTH_KEYBOARD);
        if (!m_options.identity.empty()) {
            curl_easy_setopt(m_curl, CURLOPT_SSH_PRIVATE_KEYFILE, m_options.identity.c_str());
            // Empty: libssh2 takes the public key from the private one.
            curl_easy_setopt(m_curl, CURLOPT_SSH_PUBLIC_KEYFILE, "");
        }
        if (m_passphrase)
            curl_easy_setopt(m_curl, CURLOPT_KEYPASSWD, m_passphrase->c_str());
        // libcurl asks about a host key only when given a known-hosts file.
        // It gets none it could match (libssh2 takes a name without a port
        // for every port) or write (it truncates the file, then writes):
        // onHostKey checks and keeps the keys itself.
        curl_easy_setopt(m_curl, CURLOPT_SSH_KNOWNHOSTS, "/dev/null");
        curl_easy_setopt(m_curl, CURLOPT_SSH_KEYFUNCTION, hostKeyCallback);
        curl_easy_setopt(m_curl, CURLOPT_SSH_KEYDATA, this);
    } else {
        if (m_target.protocol == Protocol::Ftps) {
            curl_easy_setopt(m_curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
            curl_easy_setopt(m_curl, CURLOPT_SSL_CTX_DATA, this);
            // A certificate trusted by its fingerprint need not name the host.
            if (!m_pinned.empty())
                curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 0L);
        }
        curl_easy_setopt(m_curl, CURLOPT_FTP_CREATE_MISSING_DIRS,
                         static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    }
}

int CurlRemote::onProgress(std::uint64_t sent)
{
    if (cancelled())
        return 1;
    if (sent != m_lastSent) {
        m_lastSent = sent;
        m_lastMoved = steadyNow();
        if (m_sentHook && *m_sentHook && sent > 0)
            (*m_sentHook)(sent);
    }
    return 0;
}

void CurlRemote::perform(const std::string &what, const std::string &path,
                         const std::function<void()> &setup, bool transfer)
{
    m_transfer = transfer;
    m_lastSent = 0;
    m_lastMoved = steadyNow();
    bool askedPassword = m_password.has_value();
    for (int attempt = 0;; ++attempt) {
        m_refusal.clear();
        m_seenCertificate.clear();
        m_error[0] = '\0';
        setCommonOptions();
        setup();
        const CURLcode rc = curl_easy_perform(m_curl);
        m_lastResult = rc;
        if (rc == CURLE_OK)
            return;
        if (!m_refusal.empty())
            throw PublishError(m_refusal);
        if (rc == CURLE_ABORTED_BY_CALLBACK && cancelled())
            throw PublishCancelled();
        if (!m_seenCertificate.empty() && attempt == 0) {
            if (m_questions.trustNew &&
                m_questions.trustNew(m_target.host + ":" + std::to_string(m_target.portOrDefault()),
                                     "TLS certificate", m_seenCertificate)) {
                trustCertificate(m_seenCertificate);
                continue;
            }
            throw PublishError("The TLS certificate of " + m_target.host +
                               " is not signed by an authority this system trusts, and was "
                               "not trusted: " +
                               m_seenCertificate + "\nNothing was sent.");
        }
        if (rc == CURLE_LOGIN_DENIED && !askedPassword && m_questions.secret) {
            askedPassword = true;
            m_password =
                m_questions.secret("Password for " + m_target.user + " on " + m_target.host);
            if (m_password)
                continue;
        }
        std::string reason = m_error[0] ? m_error : curl_easy_strerror(rc);
        if (rc == CURLE_OPERATION_TIMEDOUT)
            reason = "the server did not answer for " +
                     std::to_string(std::max(1, m_options.stallSeconds)) + " seconds (" + reason +
                     ")";
        if (rc == CURLE_LOGIN_DENIED)
            throw LoginRefused("The server " + m_target.host + " refused the login of " +
                               m_target.user + " (" + reason +
                               "): check the password, the key or the user name. Nothing was "
                               "sent.");
        throw PublishError(what + " " + path + " on " + m_target.url() + ": " + reason);
    }
}

int CurlRemote::onHostKey(const void *, const void *foundKey, int)
{
    const auto *found = static_cast<const curl_khkey *>(foundKey);
    const std::string blob =
        found->len ? std::string(found->key, found->len) : base64Bytes(found->key);
    const int port = m_target.portOrDefault();
    const std::string host = KnownHosts::nameOf(m_target.host, port);
    const KnownHosts known(m_options.trust.knownHosts);
    std::string before;
    const std::string seen = sha256Fingerprint(blob);
    switch (known.check(m_target.host, port, blob, &before)) {
    case KnownHosts::Match::Known:
        return CURLKHSTAT_FINE;
    case KnownHosts::Match::Changed:
        m_refusal = "The SSH host key of " + host +
                    " has changed.\n  known:   " + sha256Fingerprint(before) +
                    "\n  offered: " + seen +
                    "\nNothing was sent. If the server's key was changed on purpose, remove its "
                    "line from " +
                    m_options.trust.knownHosts + ".";
        return CURLKHSTAT_REJECT;
    case KnownHosts::Match::Unknown:
        break;
    }
    if (m_questions.trustNew && m_questions.trustNew(host, "SSH host key", seen)) {
        try {
            known.add(m_target.host, port, blob);
        } catch (const PublishError &e) {
            m_refusal = e.what();
            return CURLKHSTAT_REJECT;
        }
        return CURLKHSTAT_FINE;
    }
    m_refusal = "The SSH host key of " + host + " is not known: " + seen +
                "\nNothing was sent. Trust it when asked, or publish once with --trust " + seen +
                ", or add it to " + m_options.trust.knownHosts + ".";
    return CURLKHSTAT_REJECT;
}

int CurlRemote::onCertificate(void *storeContext)
{
    auto *ctx = static_cast<X509_STORE_CTX *>(storeContext);
    X509 *leaf = X509_STORE_CTX_get0_cert(ctx);
    unsigned char *der = nullptr;
    const int n = leaf ? i2d_X509(leaf, &der) : -1;
    if (n <= 0)
        return 0;
    const std::string fingerprint = sha256Fingerprint(
        std::string_view(reinterpret_cast<const char *>(der), static_cast<size_t>(n)));
    OPENSSL_free(der);
    if (!m_pinned.empty()) {
        if (fingerprint == m_pinned)
            return 1;
        m_refusal = "The TLS certificate of " + m_target.host +
                    " has changed.\n  trusted: " + m_pinned + "\n  offered: " + fingerprint +
                    "\nNothing was sent. If it was changed on purpose, remove its line from " +
                    m_options.trust.trustedCertificates + ".";
        return 0;
    }
    if (X509_verify_cert(ctx) == 1)
        return 1;
    m_seenCertificate = fingerprint;
    return 0;
}

std::string CurlRemote::pinnedCertificate() const
{
    std::ifstream in(m_options.trust.trustedCertificates);
    const std::string key = m_target.host + ":" + std::to_string(m_target.portOrDefault()) + " ";
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key))
            return line.substr(key.size());
    }
    return {};
}

void CurlRemote::trustCertificate(const std::string &fingerprint)
{
    const std::string &file = m_options.trust.trustedCertificates;
    makePrivateFoldersFor(file);
    std::ofstream out(file, std::ios::app);
    out << m_target.host << ":" << m_target.portOrDefault() << " " << fingerprint << "\n";
    if (!out.flush())
        throw PublishError("Cannot keep the trusted certificate in " + file + ": " +
                           std::strerror(errno));
    m_pinned = fingerprint;
}

void CurlRemote::listFolder(const std::string &under, RemoteListing &listing)
{
    m_response.clear();
    try {
        perform(
            "Cannot list", fullPath(under),
            [&] {
                curl_easy_setopt(m_curl, CURLOPT_URL, urlOf(under, true).c_str());
                curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, collect);
                curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_response);
                // Partial files start with a dot; FTP servers hide those unless asked.
                if (m_target.protocol != Protocol::Sftp)
                    curl_easy_setopt(m_curl, CURLOPT_CUSTOMREQUEST, "LIST -a");
            },
            true);
    } catch (const PublishError &) {
        long code = 0;
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &code);
        // A folder not made yet is an empty one; the first file makes it.
        if (under.empty() && m_refusal.empty() && m_seenCertificate.empty() &&
            (m_target.protocol == Protocol::Sftp ? m_lastResult == CURLE_REMOTE_FILE_NOT_FOUND
                                                 : code == 550))
            return;
        throw;
    }
    std::vector<std::string> folders;
    std::istringstream lines(m_response);
    for (std::string line; std::getline(lines, line);) {
        const auto entry = parseListLine(line);
        if (!entry)
            continue;
        const std::string path = under.empty() ? entry->name : under + "/" + entry->name;
        if (entry->folder)
            folders.push_back(path);
        else
            listing[path] = entry->size;
    }
    for (const std::string &folder : folders)
        listFolder(folder, listing);
}

RemoteListing CurlRemote::list()
{
    RemoteListing listing;
    listFolder("", listing);
    return listing;
}

std::string CurlRemote::renameCommand(const std::string &from, const std::string &to) const
{
    return "rename " + sftpQuoted(fullPath(from)) + " " + sftpQuoted(fullPath(to));
}

void CurlRemote::put(const std::string &osPath, const std::string &path, std::uint64_t size,
                     bool listed, const std::function<void(std::uint64_t)> &sent)
{
    // A file of the site swapped for a link since it was listed is not read
    // through the link.
    const int fd = ::open(osPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    const std::unique_ptr<FILE, int (*)(FILE *)> file(fd >= 0 ? ::fdopen(fd, "rb") : nullptr,
                                                      std::fclose);
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        throw PublishError("Cannot read " + osPath + ": " + std::strerror(errno));
    }
    const std::string part = partPathOf(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool sftp = m_target.protocol == Protocol::Sftp;
    curl_slist_free_all(m_commands);
    m_commands = nullptr;
    if (!sftp) {
        // After the upload the connection stands in the file's folder. An
        // FTP rename replaces the old file in one step.
        m_commands =
            curl_slist_append(m_commands, ("RNFR " + part.substr(part.rfind('/') + 1)).c_str());
        m_commands = curl_slist_append(m_commands, ("RNTO " + name).c_str());
    }
    // A file the server did not hold goes in place on the upload's own
    // connection, by the plain SFTP rename, which never overwrites: no round
    // trip through the one-step client, which costs more than the upload.
    const bool renameAfter = sftp && !listed;
    if (renameAfter)
        m_commands = curl_slist_append(m_commands, renameCommand(part, path).c_str());
    m_sentHook = &sent;
    try {
        perform(
            "Cannot send", fullPath(path),
            [&] {
                std::rewind(file.get());
                curl_easy_setopt(m_curl, CURLOPT_URL, urlOf(part, false).c_str());
                curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(m_curl, CURLOPT_READDATA, file.get());
                curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
                // Larger writes keep more of libssh2's SFTP requests in flight.
                curl_easy_setopt(m_curl, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
                if (m_commands)
                    curl_easy_setopt(m_curl, CURLOPT_POSTQUOTE, m_commands);
                curl_easy_setopt(
                    m_curl, CURLOPT_FTP_CREATE_MISSING_DIRS,
                    static_cast<long>(sftp ? CURLFTP_CREATE_DIR : CURLFTP_CREATE_DIR_RETRY));
            },
            true);
    } catch (const PublishCancelled &) {
        m_sentHook = nullptr;
        throw;
    } catch (const PublishError &e) {
        m_sentHook = nullptr;
        // Whole under its partial name, but a file came to `path` since the
        // listing: it is replaced in one step, as any file the server held.
        if (renameAfter && m_lastResult == CURLE_QUOTE_ERROR) {
            replace(part, path);
            return;
        }
        refuseOrThrow(e, path, size);
    }
    m_sentHook = nullptr;
    if (sftp && !renameAfter)
        replace(part, path);
}

bool CurlRemote::canStream() const
{
    // A password or passphrase typed for the publish stays inside this
    // process, where the stream logs in.
    return m_target.protocol == Protocol::Sftp && !m_streamUnavailable;
}

void CurlRemote::expectSends()
{
    // Logging in takes a good part of a second, most of it the server's: the
    // stream does so while this connection lists the server.
    if (!canStream() || m_stream)
        return;
    m_stream = std::make_unique<SftpStream>(m_target, m_options,
                                            SshChannel::Secrets{m_password, m_passphrase});
    m_stream->launch();
}

bool CurlRemote::putAll(const std::vector<Upload> &uploads, const UploadEvents &events)
{
    if (!canStream())
        return false;
    std::string why;
    if (!m_streamReady) {
        if (!m_stream || !m_stream->ready(&why, m_cancelled)) {
            // Launched before the host key was known and trusted, perhaps:
            // once more, now it is.
            m_stream = std::make_unique<SftpStream>(m_target, m_options,
                                                    SshChannel::Secrets{m_password, m_passphrase});
            if (!m_stream->start(&why, m_cancelled)) {
                m_stream.reset();
                m_streamUnavailable = true;
                return false;
            }
        }
        m_streamReady = true;
    }
    try {
        m_stream->send(uploads, events, m_cancelled);
    } catch (...) {
        // The session ended with the failure; another publish starts anew.
        m_stream.reset();
        m_streamReady = false;
        throw;
    }
    return true;
}

// Why a send failed, in the user's words: a full disk, or a name the server
// refused while the connection stands (the other files can still go).
void CurlRemote::refuseOrThrow(const PublishError &e, const std::string &path, std::uint64_t size)
{
    const int rc = m_lastResult;
    if (m_target.protocol == Protocol::Sftp && (rc == CURLE_SSH || rc == CURLE_UPLOAD_FAILED)) {
        const size_t slash = path.rfind('/');
        if (!m_openssh)
            m_openssh = std::make_unique<OpenSshClient>(m_target, m_options);
        const auto free =
            m_openssh->freeBytes(fullPath(slash == std::string::npos ? "" : path.substr(0, slash)),
                                 m_options.stallSeconds);
        if (free && *free < size + 65536)
            throw PublishError("Cannot send " + fullPath(path) + " on " + m_target.url() +
                               ": the server's disk is full (" + std::to_string(*free) +
                               " bytes free there)");
        if (rc == CURLE_UPLOAD_FAILED)
            throw FileRefused(e.what());
    }
    // FTP: the upload or its rename (RNTO) refused for this name.
    if (m_target.protocol != Protocol::Sftp &&
        (rc == CURLE_UPLOAD_FAILED || rc == CURLE_QUOTE_ERROR))
        throw FileRefused(e.what());
    throw e;
}

void CurlRemote::replace(const std::string &part, const std::string &path)
{
    if (!m_openssh)
        m_openssh = std::make_unique<OpenSshClient>(m_target, m_options);
    std::string why;
    auto outcome = OpenSshClient::Outcome::Unavailable;
    if (!m_saidTwoSteps) {
        outcome = m_openssh->rename(fullPath(part), fullPath(path),
                                    std::max(1, m_options.stallSeconds), m_cancelled, &why);
        if (outcome == OpenSshClient::Outcome::Done)
            return;
        if (outcome == OpenSshClient::Outcome::Unavailable) {
            m_saidTwoSteps = true;
            notice("The server " + m_target.host + " cannot replace a file in one step here (" +
                   why + "): each file is briefly missing on the server while it is replaced.");
        }
    }
    // The plain SFTP rename does not replace a file on most servers: the old
    // one goes first, so the page is whole or briefly absent, never half.
    curl_slist_free_all(m_commands);
    m_commands = nullptr;
    m_commands = curl_slist_append(m_commands, ("*rm " + sftpQuoted(fullPath(path))).c_str());
    m_commands = curl_slist_append(m_commands, renameCommand(part, path).c_str());
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    try {
        perform("Cannot put in place", fullPath(path), [&] {
            curl_easy_setopt(m_curl, CURLOPT_URL, urlOf(folder, true).c_str());
            curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(m_curl, CURLOPT_QUOTE, m_commands);
        });
    } catch (const PublishCancelled &) {
        throw;
    } catch (const PublishError &e) {
        // The server refused this name (a folder stands there, say): the
        // connection stands, and the other files can go.
        if (m_lastResult == CURLE_QUOTE_ERROR)
            throw FileRefused(e.what());
        throw;
    }
    // The one-step rename failed where the two steps worked: this server
    // lacks it.
    if (outcome == OpenSshClient::Outcome::Failed && !m_saidTwoSteps) {
        m_saidTwoSteps = true;
        notice("The server " + m_target.host + " cannot replace a file in one step (" + why +
               "): each file is briefly missing on the server while it is replaced.");
    }
}

std::optional<std::string> CurlRemote::fetch(const std::string &path)
{
    m_response.clear();
    try {
        perform("Cannot read", fullPath(path), [&] {
            curl_easy_setopt(m_curl, CURLOPT_URL, urlOf(path, false).c_str());
            curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, collect);
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &m_response);
        });
    } catch (const PublishCancelled &) {
        throw;
    } catch (const PublishError &) {
        if (m_refusal.empty() && m_seenCertificate.empty() &&
            m_lastResult == CURLE_REMOTE_FILE_NOT_FOUND)
            return std::nullopt;
        throw;
    }
    return m_response;
}

void CurlRemote::remove(const std::string &path)
{
    curl_slist_free_all(m_commands);
    m_commands = nullptr;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const bool sftp = m_target.protocol == Protocol::Sftp;
    // FTP names the file from the folder the connection stands in, which a
    // reused connection leaves where its last request went: stand in the
    // file's folder first.
    m_commands = curl_slist_append(
        m_commands,
        (sftp ? "rm " + sftpQuoted(fullPath(path)) : "DELE " + path.substr(slash + 1)).c_str());
    try {
        perform("Cannot delete", fullPath(path), [&] {
            curl_easy_setopt(m_curl, CURLOPT_URL, urlOf(folder, true).c_str());
            curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
            curl_easy_setopt(m_curl, sftp ? CURLOPT_QUOTE : CURLOPT_POSTQUOTE, m_commands);
        });
    } catch (const PublishCancelled &) {
        throw;
    } catch (const PublishError &) {
        // Gone already (another publish, or a stopped one's server side
        // finishing late) is what a delete wants.
        if (!(sftp && m_lastResult == CURLE_QUOTE_ERROR &&
              std::strstr(m_error, "No such file") != nullptr))
            throw;
    }
}
