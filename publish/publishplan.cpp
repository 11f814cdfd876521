/*
 * Compares the site's files with the manifest and the server's listing, and sorts paths into those
 * to send, keep, clear away or report as extra. A first pass over the local files picks send or
 * keep and gathers their paths; a second over the listing uses that set to find what the site
 * lacks. It only plans: nothing is sent or deleted here.
 */
#include "publish/publishplan.h"

#include <string_view>
#include <unordered_set>

const char *sendReasonText(SendReason reason)
{
    switch (reason) {
    case SendReason::New:
        return "new";
    case SendReason::Changed:
        return "changed";
    case SendReason::MissingOnServer:
        return "missing on the server";
    case SendReason::SizeDiffers:
        return "another size on the server";
    case SendReason::NotInManifest:
        return "not known to be sent";
    case SendReason::Forced:
        return "forced";
    case SendReason::ChangedOnServer:
        return "the server was changed from elsewhere";
    }
    return "";
}

namespace {

bool isPart(const std::string &path)
{
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is the name.
    const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
    return name.starts_with(PartPrefix) && name.size() > std::string_view(PartPrefix).size();
}

SendReason reasonToSend(const LocalFile &file, const Manifest &manifest,
                        const RemoteListing &remote, bool force, bool *send)
{
    *send = true;
    if (force)
        return SendReason::Forced;
    const auto sent = manifest.find(file.path);
    const auto there = remote.find(file.path);
    if (there == remote.end())
        return sent == manifest.end() ? SendReason::New : SendReason::MissingOnServer;
    // The server's size outranks the manifest: 10 bytes here and 12 there means a send, even when
    // the recorded hash matches.
    if (there->second != file.size)
        return SendReason::SizeDiffers;
    if (sent == manifest.end())
        return SendReason::NotInManifest;
    if (sent->second.sha256 != file.sha256 || sent->second.size != file.size)
        return SendReason::Changed;
    *send = false;
    // The caller ignores this reason, as send is false.
    return SendReason::New;
}

} // namespace

PublishPlan planPublish(const std::vector<LocalFile> &local, const Manifest &manifest,
                        const RemoteListing &remote, bool force, const LeftOut &leftOut)
{
    PublishPlan plan;
    std::unordered_set<std::string> inSite;
    for (const LocalFile &file : local) {
        inSite.insert(file.path);
        bool send = false;
        const SendReason reason = reasonToSend(file, manifest, remote, force, &send);
        if (send) {
            plan.send.push_back({file.path, file.size, reason});
            plan.sendBytes += file.size;
        } else {
            plan.kept.push_back(file.path);
            plan.keptBytes += file.size;
        }
    }
    for (const auto &[path, size] : remote) {
        // Tested first, so a partial file never counts as extra, even when leftOut matches it.
        if (isPart(path))
            plan.leftover.push_back(path);
        else if (!inSite.count(path) && !(leftOut && leftOut(path)))
            plan.extra.push_back(path);
    }
    return plan;
}
