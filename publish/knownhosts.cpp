/*
 * Looks up and adds SSH host keys in a text file that is read afresh on each call, so no parsed
 * state is kept between calls. A lookup builds the name for host and port, matches it against the
 * plain or hashed names of each line, and compares the decoded key with the server's blob byte by
 * byte. An addition rewrites the text with one more line and swaps it in by rename. The base64 and
 * key type helpers serve both directions.
 */
#include "publish/knownhosts.h"

#include "io/filedescriptor.h"
#include "io/syscalls.h"
#include "publish/target.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "|1|salt|hash": the name hashed with HMAC-SHA1 under the salt, as
// OpenSSH's HashKnownHosts writes it.
bool hashedNameIs(const std::string &entry, const std::string &name)
{
    // Starts past the "|1|" prefix, so it finds the bar between salt and hash. An entry shorter
    // than that simply gives npos.
    const size_t bar = entry.find('|', 3);
    if (!entry.starts_with("|1|") || bar == std::string::npos)
        return false;
    const std::string salt = base64Bytes(entry.substr(3, bar - 3));
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha1(), salt.data(), static_cast<int>(salt.size()),
         reinterpret_cast<const unsigned char *>(name.data()), name.size(), mac, &n);
    // Compared as padded base64 text, which spares decoding the stored hash.
    return base64Text(std::string_view(reinterpret_cast<const char *>(mac), n)) ==
           entry.substr(bar + 1);
}

bool namesHost(const std::string &hosts, const std::string &name)
{
    if (hosts.starts_with("|1|"))
        return hashedNameIs(hosts, name);
    for (size_t start = 0; start <= hosts.size();) {
        const size_t end = std::min(hosts.find(',', start), hosts.size());
        if (hosts.compare(start, end - start, name) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string readAll(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

std::string base64Text(std::string_view bytes, bool pad)
{
    // EVP_EncodeBlock also writes a closing NUL, hence the extra byte. For 32 bytes this reserves
    // 45, the call returns 44, and without padding 43 remain.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    while (!pad && out.ends_with('='))
        out.pop_back();
    return out;
}

std::string base64Bytes(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return {};
    std::string out(3 * (text.size() / 4), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0)
        return {};
    size_t padding = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i)
        ++padding;
    // EVP_DecodeBlock counts padding as zero bytes. "QQ==" decodes to 3 bytes, of which the 2 for
    // the equals signs are cut, leaving "A".
    out.resize(static_cast<size_t>(n) - std::min<size_t>(padding, static_cast<size_t>(n)));
    return out;
}

void makePrivateFoldersFor(const std::string &file)
{
    // Stops at the last slash, so the file's own name is never made a folder. Results are not
    // looked at: an existing folder is normal, and a real failure shows when the file is opened.
    for (size_t end = file.find('/', 1); end != std::string::npos; end = file.find('/', end + 1))
        ::mkdir(file.substr(0, end).c_str(), 0700);
}

std::string keyTypeOf(const std::string &blob)
{
    if (blob.size() < 4)
        return {};
    const auto *b = reinterpret_cast<const unsigned char *>(blob.data());
    // A blob opens with the length of its type name as four bytes, highest first: 0, 0, 0, 11
    // stands before "ssh-ed25519". The bound of 64 is tested before n + 4 is used.
    const size_t n = (size_t(b[0]) << 24) | (size_t(b[1]) << 16) | (size_t(b[2]) << 8) | b[3];
    if (n == 0 || n > 64 || n + 4 > blob.size())
        return {};
    return blob.substr(4, n);
}

std::string KnownHosts::nameOf(const std::string &host, int port)
{
    // Port 0 means unset and is named like 22; "example.org" on 2222 becomes "[example.org]:2222".
    return port == 22 || port == 0 ? host : "[" + host + "]:" + std::to_string(port);
}

KnownHosts::Match KnownHosts::check(const std::string &host, int port, const std::string &blob,
                                    std::string *known) const
{
    const std::string name = nameOf(host, port);
    const std::string type = keyTypeOf(blob);
    Match match = Match::Unknown;
    std::istringstream lines(readAll(m_file));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string hosts, keyType, key;
        if (!(fields >> hosts >> keyType >> key) || hosts.starts_with('#') ||
            hosts.starts_with('@') || !namesHost(hosts, name))
            continue;
        const std::string kept = base64Bytes(key);
        if (kept == blob)
            return Match::Known;
        // Reading goes on after a mismatch, since a later line may hold the very key and Known
        // wins. A key of another type alone leaves Unknown. `known` may thus be filled although
        // Known is returned, so it has meaning only with Changed.
        if (keyType == type) {
            match = Match::Changed;
            if (known)
                *known = kept;
        }
    }
    return match;
}

void KnownHosts::add(const std::string &host, int port, const std::string &blob) const
{
    const auto fail = [&](const std::string &step) {
        throw PublishError("Cannot keep the host key in " + m_file + " (" + step +
                           "): " + std::strerror(errno) + ". The file was left as it was.");
    };
    makePrivateFoldersFor(m_file);
    std::string text = readAll(m_file);
    // Without this the new entry would be glued to an unfinished last line.
    if (!text.empty() && !text.ends_with('\n'))
        text += '\n';
    text += nameOf(host, port) + " " + keyTypeOf(blob) + " " + base64Text(blob) + "\n";
    struct stat st;
    // Keeps the permissions of an existing file, since the rename puts a new file in its place; a
    // first one is readable by its owner alone.
    const mode_t mode = ::stat(m_file.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0600;
    const std::string temp = m_file + ".new";
    {
        const FileDescriptor fd(
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!fd)
            fail("writing " + temp);
        if (!sys::writeAll(fd.get(), text) || ::fsync(fd.get()) != 0) {
            const int err = errno;
            ::unlink(temp.c_str());
            // The lambda reads errno when called, so the value from before unlink is put back.
            errno = err;
            fail("writing " + temp);
        }
    }
    if (::rename(temp.c_str(), m_file.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        fail("replacing it");
    }
}
