#pragma once

#include "publish/target.h"

#include <span>
#include <string>
#include <string_view>

// Every way a site can be published, in one table that the address parser,
// the command line's help, the Publish dialog and the factory that opens a
// connection all read: a new protocol is a row here and a RemoteFolder of
// its own.
struct ProtocolInfo
{
    // What carries the files: libcurl to a server, or the file system.
    enum class Transport { Curl, Folder };
    Protocol protocol;
    const char *scheme; // "sftp"
    const char *form;   // how an address is written: "sftp://user@host[:port]/folder"
    const char *help;   // one line for the command line's help
    int defaultPort;    // 0: no server
    bool needsOptIn;    // sends the password in clear: only when allowed
    bool keyFile;       // logs in with a key file
    Transport transport;
};

std::span<const ProtocolInfo> publishProtocols();
// The row of `scheme`, or nullptr.
const ProtocolInfo *protocolOfScheme(std::string_view scheme);
const ProtocolInfo &protocolInfo(Protocol protocol);
// "sftp://user@host/folder, ftps://user@host/folder or file:///folder": the
// addresses a user may write without opting in to anything.
std::string targetForms();
