#pragma once

#include "publish/publishplan.h"
#include "publish/remotefolder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PublishOptions
{
    std::string site; // the local site folder, as the system names it
    std::string url;  // the target
    ConnectOptions connect;
    std::vector<std::string> leaveOut; // the user's patterns
    bool dryRun = false;
    bool deleteExtra = false; // delete what is on the server only
    bool force = false;       // send everything; delete past the limit
    int deleteLimit = 50;
    bool sendLinkedFiles = false; // a link to a file inside the site is sent as that file
};

// What a publish tells as it goes. Any may be left empty.
struct PublishEvents
{
    std::function<void(const PublishPlan &)> planned;
    // "sent", "deleted", "kept", "removed" (a stopped publish's partial file)
    std::function<void(const std::string &action, const std::string &path, std::uint64_t bytes)>
        done;
    // Bytes sent of all to send, and the file being sent.
    std::function<void(std::uint64_t sent, std::uint64_t total, const std::string &file)> progress;
    // Asked between files; true stops there, the server consistent.
    std::function<bool()> cancelled;
    PublishQuestions questions;
    // What the user should know, each said once: a server that cannot
    // replace in one step, a server changed from elsewhere.
    std::function<void(const std::string &)> notice;
};

struct PublishReport
{
    PublishPlan plan;
    int sent = 0;
    int deleted = 0;
    std::uint64_t bytesSent = 0;
    bool cancelled = false;
    std::string refusedDeletes;       // why the deletes were refused; nothing sent then
    std::vector<LeftOutFile> refused; // files the server would not take, and why
    bool changedElsewhere = false;    // the server was published to from elsewhere
    // Everything the site holds is on the server (extra files may remain
    // when deletes were not asked for).
    bool complete() const { return !cancelled && refusedDeletes.empty() && refused.empty(); }
};

// The mark a publish leaves on the server, under the site's records folder
// there (never sent from the site, never deleted as extra).
inline constexpr const char *PublishMarkPath = ".critora-publish/last-publish";

// Mirrors the site to the target. A dry run lists and plans, and sends
// nothing. Throws PublishError or IoError; what was sent until then is
// recorded, so the next publish goes on from there.
PublishReport publishSite(const PublishOptions &options, const PublishEvents &events);
