#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A file of the site on this machine: its path under the site folder (with
// '/' between folders), its size and the SHA-256 of its bytes, in hex.
struct LocalFile
{
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
    std::string source = {}; // where to read it, when not at its path: a linked file's target
    // A small file's bytes as they were hashed, which are then what is sent:
    // it is not read again, and the record of what was sent is true to them.
    // They live as long as the listing that read them.
    std::optional<std::string_view> bytes = {};
};

// What the last publish to a target sent of each file.
struct ManifestEntry
{
    std::string sha256;
    std::uint64_t size = 0;
    bool operator==(const ManifestEntry &) const = default;
};
using Manifest = std::map<std::string, ManifestEntry>;

// The files in the remote folder, by path under it, with their sizes.
using RemoteListing = std::map<std::string, std::uint64_t>;

// Why a file is sent.
enum class SendReason {
    New,             // never sent and not on the server
    Changed,         // its bytes differ from those sent last
    MissingOnServer, // sent before, but gone from the server
    SizeDiffers,     // the server holds a file of another size
    NotInManifest,   // on the server, but not known to have been sent from here
    Forced,          // everything is sent on request
    ChangedOnServer, // another publisher was there since the last publish from here
};
const char *sendReasonText(SendReason reason);
// Whether the server's listing held the file sent for `reason` (a forced
// send may find it there or not: taken as there).
constexpr bool listedOnServer(SendReason reason)
{
    return reason != SendReason::New && reason != SendReason::MissingOnServer;
}

struct PlannedSend
{
    std::string path;
    std::uint64_t size = 0;
    SendReason reason = SendReason::New;
};

// A file of the site that is not sent, and why: a link, or not a regular file.
struct LeftOutFile
{
    std::string path;
    std::string why;
};

struct PublishPlan
{
    std::vector<PlannedSend> send;
    std::vector<std::string> kept;     // the server already holds them
    std::vector<std::string> extra;    // on the server only: deleted on request
    std::vector<std::string> leftover; // a stopped publish's partial files
    std::vector<LeftOutFile> leftOut;  // in the site, but never sent: links and the like
    std::uint64_t sendBytes = 0;
    std::uint64_t keptBytes = 0;
};

// Every partial file of a publish is named this prefix and the final name,
// in the folder of the file it will replace, so it is never a page a reader
// can reach by a link and the next publish can tell it for its own.
inline constexpr const char *PartPrefix = ".critora-part-";

// Whether a path under the site is left out of publishing: never sent, never
// deleted from the server.
using LeftOut = std::function<bool(const std::string &path)>;

// What to send, keep and delete. A file is sent when its bytes differ from
// what the manifest says was sent, or the server lacks it or holds another
// size of it, or nothing says it was ever sent from here; `force` sends all.
PublishPlan planPublish(const std::vector<LocalFile> &local, const Manifest &manifest,
                        const RemoteListing &remote, bool force, const LeftOut &leftOut = {});
