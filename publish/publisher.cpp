#include "publish/publisher.h"

#include "publish/curlremote.h"
#include "publish/folderremote.h"
#include "publish/manifest.h"
#include "publish/sitefiles.h"

#include <unordered_map>

std::string partPathOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos
               ? PartPrefix + path
               : path.substr(0, slash + 1) + PartPrefix + path.substr(slash + 1);
}

std::unique_ptr<RemoteFolder> openRemoteFolder(const PublishTarget &target,
                                               const ConnectOptions &options,
                                               const PublishQuestions &questions)
{
    if (target.protocol == Protocol::Folder)
        return std::make_unique<FolderRemote>(target.path);
    return std::make_unique<CurlRemote>(target, options, questions);
}

PublishReport publishSite(const PublishOptions &options, const PublishEvents &events)
{
    const PublishTarget target = parseTarget(options.url);
    const LeaveOut leaveOut(options.leaveOut);
    const std::vector<LocalFile> local = listSiteFiles(options.site, leaveOut);
    ManifestFile manifestFile(options.site, target.url());
    Manifest manifest = manifestFile.load();

    const std::unique_ptr<RemoteFolder> remote =
        openRemoteFolder(target, options.connect, events.questions);
    PublishReport report;
    report.plan = planPublish(local, manifest, remote->list(), options.force,
                              [&](const std::string &path) { return leaveOut(path); });
    const PublishPlan &plan = report.plan;
    if (events.planned)
        events.planned(plan);
    if (options.deleteExtra && !options.force &&
        static_cast<int>(plan.extra.size()) > options.deleteLimit) {
        report.refusedDeletes = std::to_string(plan.extra.size()) +
                                " files would be deleted from the server, more than the limit of " +
                                std::to_string(options.deleteLimit) +
                                ". Nothing was sent. Check the target, or force the publish.";
        return report;
    }
    if (options.dryRun)
        return report;

    for (const std::string &path : plan.leftover) {
        remote->remove(path);
        if (events.done)
            events.done("removed", path, 0);
    }
    std::unordered_map<std::string, const LocalFile *> byPath;
    for (const LocalFile &file : local)
        byPath[file.path] = &file;
    for (const std::string &path : plan.kept) {
        if (events.done)
            events.done("kept", path, byPath[path]->size);
    }
    for (const PlannedSend &send : plan.send) {
        if (events.cancelled && events.cancelled()) {
            report.cancelled = true;
            break;
        }
        const LocalFile &file = *byPath[send.path];
        const std::uint64_t before = report.bytesSent;
        remote->put(options.site + "/" + file.path, file.path, file.size, [&](std::uint64_t sent) {
            if (events.progress)
                events.progress(before + sent, plan.sendBytes, file.path);
        });
        manifest[file.path] = {file.sha256, file.size};
        manifestFile.recordSent(file.path, manifest[file.path]);
        report.bytesSent += file.size;
        ++report.sent;
        if (events.progress)
            events.progress(report.bytesSent, plan.sendBytes, file.path);
        if (events.done)
            events.done("sent", file.path, file.size);
    }
    if (options.deleteExtra && !report.cancelled) {
        for (const std::string &path : plan.extra) {
            if (events.cancelled && events.cancelled()) {
                report.cancelled = true;
                break;
            }
            remote->remove(path);
            manifest.erase(path);
            manifestFile.recordDeleted(path);
            ++report.deleted;
            if (events.done)
                events.done("deleted", path, 0);
        }
    }
    // Kept whole and short: only the files the site still holds.
    Manifest current;
    for (const LocalFile &file : local) {
        const auto it = manifest.find(file.path);
        if (it != manifest.end())
            current[file.path] = it->second;
    }
    manifestFile.rewrite(current);
    return report;
}
