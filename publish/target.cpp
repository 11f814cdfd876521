/*
 * Turns a typed address into a PublishTarget and back. parseTarget() cuts the text at its
 * separators first and decodes the user and path only afterwards, so an encoded '/' or '@' never
 * splits anything. What it cannot accept is thrown as a PublishError with a text for the user.
 */
#include "publish/target.h"

#include "publish/protocols.h"

#include <cctype>

namespace {

// Decodes once: "a%20b" gives "a b", and "%2541" gives "%41", not "A". `url` serves only the error
// texts.
std::string decodePercents(const std::string &s, const std::string &url)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits are checked first because stoi alone would also accept a sign or a space, as
        // in "%+4".
        if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
            throw PublishError("A bad %-escape in the target " + url);
        const int c = std::stoi(s.substr(i + 1, 2), nullptr, 16);
        // Values from 0x80 up pass, so names in UTF-8 can be written as escapes.
        if (c < 0x20 || c == 0x7f)
            throw PublishError("A control character in the target " + url);
        out += static_cast<char>(c);
        i += 2;
    }
    return out;
}

} // namespace

std::string PublishTarget::url() const
{
    if (protocol == Protocol::Folder)
        return "file://" + path;
    std::string u = std::string(protocolInfo(protocol).scheme) + "://" +
                    (user.empty() ? "" : user + "@") + host;
    if (port)
        u += ":" + std::to_string(port);
    if (!path.starts_with('/'))
        return u + "/" + path;
    // An FTP path from the root is written with %2F, as it was given.
    return u + (protocol == Protocol::Sftp ? "" : "/%2F") +
           path.substr(protocol == Protocol::Sftp ? 0 : 1);
}

int PublishTarget::portOrDefault() const
{
    return port ? port : protocolInfo(protocol).defaultPort;
}

PublishTarget parseTarget(const std::string &url)
{
    PublishTarget t;
    const size_t colon = url.find("://");
    if (colon == std::string::npos)
        throw PublishError("The target " + url + " is not an address: write " + targetForms());
    const std::string scheme = url.substr(0, colon);
    std::string rest = url.substr(colon + 3);
    const ProtocolInfo *info = protocolOfScheme(scheme);
    if (!info) {
        std::string schemes;
        for (const ProtocolInfo &p : publishProtocols())
            schemes += std::string(schemes.empty() ? "" : ", ") + p.scheme;
        throw PublishError("The target " + url + " has an unknown protocol " + scheme + ": use " +
                           schemes);
    }
    t.protocol = info->protocol;
    if (t.protocol == Protocol::Folder) {
        if (!rest.starts_with('/'))
            throw PublishError("The target " + url +
                               " must name a folder from the root: file:///folder");
        t.path = decodePercents(rest, url);
        while (t.path.size() > 1 && t.path.ends_with('/'))
            t.path.pop_back();
        return t;
    }
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? "" : rest.substr(slash + 1);
    // The last '@' counts, so a user name may hold one: "me@work@host" is user "me@work" on
    // "host".
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        t.user = decodePercents(authority.substr(0, at), url);
        // Looked for after decoding, so "%3A" is caught too. The text shows only the scheme, as
        // the whole address would repeat the password.
        if (t.user.find(':') != std::string::npos)
            throw PublishError("The target " + url.substr(0, colon + 3) + "..." +
                               " holds a password; keep it out of the address (the program "
                               "asks for it, or reads CRITORA_PUBLISH_PASSWORD)");
        authority = authority.substr(at + 1);
    }
    const size_t portColon = authority.rfind(':');
    if (portColon != std::string::npos && authority.find(']') == std::string::npos) {
        const std::string port = authority.substr(portColon + 1);
        // Length and digits are tested before stoi, which could otherwise throw an error of its
        // own. 0 is refused because in a PublishTarget it means that no port was given.
        if (port.empty() || port.size() > 5 ||
            port.find_first_not_of("0123456789") != std::string::npos || std::stoi(port) == 0 ||
            std::stoi(port) > 65535)
            throw PublishError("The target " + url + " has a bad port " + port);
        t.port = std::stoi(port);
        authority = authority.substr(0, portColon);
    }
    if (authority.empty())
        throw PublishError("The target " + url + " names no host");
    t.host = authority;
    t.path = decodePercents(path, url);
    while (t.path.ends_with('/'))
        t.path.pop_back();
    if (t.protocol == Protocol::Sftp)
        t.path = "/" + t.path;
    return t;
}
