/*
 * Looks up the fixed table of publish protocols by scheme or by enum value, and builds from it the
 * address forms shown to a user. The table is constant and lives as long as the program, so the
 * span, pointers and references handed out stay valid. No call changes anything, so they need no
 * order.
 */
#include "publish/protocols.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace {

constexpr std::array<ProtocolInfo, 4> Protocols = {{
    {Protocol::Sftp, "sftp", "sftp://user@host[:port]/folder",
     "SFTP (a key file, the agent or a password)", 22, false, true, ProtocolInfo::Transport::Curl},
    {Protocol::Ftps, "ftps", "ftps://user@host[:port]/folder", "FTP with TLS, with a password", 21,
     false, false, ProtocolInfo::Transport::Curl},
    {Protocol::Ftp, "ftp", "ftp://user@host[:port]/folder",
     "unencrypted FTP; only with --allow-plain-ftp", 21, true, false,
     ProtocolInfo::Transport::Curl},
    {Protocol::Folder, "file", "file:///folder", "a folder of this machine (a mounted share)", 0,
     false, false, ProtocolInfo::Transport::Folder},
}};

} // namespace

std::span<const ProtocolInfo> publishProtocols()
{
    return Protocols;
}

const ProtocolInfo *protocolOfScheme(std::string_view scheme)
{
    // The text must match exactly, case included: "sftp" finds its row, "SFTP" gives nullptr.
    const auto it = std::find_if(Protocols.begin(), Protocols.end(),
                                 [&](const ProtocolInfo &p) { return scheme == p.scheme; });
    return it == Protocols.end() ? nullptr : &*it;
}

const ProtocolInfo &protocolInfo(Protocol protocol)
{
    const auto it = std::find_if(Protocols.begin(), Protocols.end(),
                                 [&](const ProtocolInfo &p) { return p.protocol == protocol; });
    // Throwing here lets callers use the reference unchecked.
    if (it == Protocols.end())
        throw std::logic_error("a protocol without its row");
    return *it;
}

std::string targetForms()
{
    std::vector<std::string> forms;
    for (const ProtocolInfo &p : Protocols) {
        if (p.needsOptIn)
            continue;
        std::string form = p.form;
        // The short form, as a user writes it most often.
        const size_t port = form.find("[:port]");
        // Seven is the length of "[:port]"; the file form has no port and stays whole.
        if (port != std::string::npos)
            form.erase(port, 7);
        forms.push_back(form);
    }
    std::string text;
    // With three forms, the second is preceded by ", " and the last by " or ".
    for (size_t i = 0; i < forms.size(); ++i)
        text += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i];
    return text;
}
