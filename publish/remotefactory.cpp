/*
 * Picks where the trust files live and opens the kind of remote folder that a protocol's table row
 * names. The choice rests on the row's transport, so protocols sharing one need no case of their
 * own.
 */
#include "publish/remotefolder.h"

#include "publish/curlremote.h"
#include "publish/folderremote.h"
#include "publish/protocols.h"

#include <cstdlib>

// The opening of a connection for each protocol, as its row says; the rest
// of publishing sees only a RemoteFolder.

TrustFiles defaultTrustFiles()
{
    std::string folder;
    // A relative or empty XDG_CONFIG_HOME is passed over for HOME; with neither, the folder is
    // relative to the working directory.
    if (const char *config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        folder = std::string(config) + "/critora";
    else if (const char *home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config/critora";
    else
        folder = ".critora";
    return {folder + "/known_hosts", folder + "/trusted_certificates"};
}

std::unique_ptr<RemoteFolder> openRemoteFolder(const PublishTarget &target,
                                               const ConnectOptions &options,
                                               const PublishQuestions &questions)
{
    switch (protocolInfo(target.protocol).transport) {
    case ProtocolInfo::Transport::Folder:
        return std::make_unique<FolderRemote>(target.path);
    case ProtocolInfo::Transport::Curl:
        break;
    }
    return std::make_unique<CurlRemote>(target, options, questions);
}
