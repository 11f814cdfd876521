#include "publish/publisher.h"

#include "publish/curlremote.h"
#include "publish/folderremote.h"
#include "publish/manifest.h"
#include "publish/sitefiles.h"

#include <climits>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

std::string partPathOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos
               ? PartPrefix + path
               : path.substr(0, slash + 1) + PartPrefix + path.substr(slash + 1);
}

TrustFiles defaultTrustFiles()
{
    std::string folder;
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
    if (target.protocol == Protocol::Folder)
        return std::make_unique<FolderRemote>(target.path);
    return std::make_unique<CurlRemote>(target, options, questions);
}

namespace {

// Connections side by side: each file costs a few round trips, which one
// connection waits out one after the other.
constexpr int Connections = 3;

// Sends the planned files over up to Connections connections. Each file sent
// is recorded at once; the first failure stops every connection after its
// current file and is thrown once all have stopped.
void sendFiles(RemoteFolder &first, const PublishPlan &plan,
               const std::unordered_map<std::string, const LocalFile *> &byPath,
               const std::string &site, const PublishEvents &events, Manifest &manifest,
               ManifestFile &manifestFile, PublishReport &report)
{
    std::vector<std::unique_ptr<RemoteFolder>> more;
    for (size_t n = 1; n < Connections && n < plan.send.size(); ++n) {
        auto r = first.another();
        if (!r)
            break;
        more.push_back(std::move(r));
    }
    std::mutex mutex; // guards everything below and the events
    size_t next = 0;
    bool stop = false;
    std::exception_ptr failure;
    std::vector<std::uint64_t> inFlight(more.size() + 1, 0);
    const auto work = [&](RemoteFolder &remote, size_t slot) {
        for (;;) {
            const LocalFile *file = nullptr;
            {
                const std::lock_guard lock(mutex);
                if (stop || next >= plan.send.size())
                    return;
                if (events.cancelled && events.cancelled()) {
                    report.cancelled = stop = true;
                    return;
                }
                file = byPath.at(plan.send[next++].path);
            }
            try {
                remote.put(site + "/" + file->path, file->path, file->size,
                           [&](std::uint64_t sent) {
                               const std::lock_guard lock(mutex);
                               inFlight[slot] = sent;
                               if (events.progress) {
                                   std::uint64_t total = report.bytesSent;
                                   for (std::uint64_t b : inFlight)
                                       total += b;
                                   events.progress(total, plan.sendBytes, file->path);
                               }
                           });
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                return;
            }
            const std::lock_guard lock(mutex);
            inFlight[slot] = 0;
            manifest[file->path] = {file->sha256, file->size};
            manifestFile.recordSent(file->path, manifest[file->path]);
            report.bytesSent += file->size;
            ++report.sent;
            if (events.progress)
                events.progress(report.bytesSent, plan.sendBytes, file->path);
            if (events.done)
                events.done("sent", file->path, file->size);
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 0; i < more.size(); ++i)
        threads.emplace_back(work, std::ref(*more[i]), i + 1);
    work(first, 0);
    for (std::thread &t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::string realFolder(const std::string &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) + "/" : path + "/";
}

// A target inside the site would be sent into itself, deeper at each publish;
// a site inside the target would see its own copy as files to delete.
void refuseNestedFolders(const std::string &site, const std::string &target)
{
    const std::string s = realFolder(site), t = realFolder(target);
    if (t.starts_with(s) || s.starts_with(t))
        throw PublishError("The target folder " + target + " and the site folder " + site +
                           " lie one inside the other; publish to a folder outside the site.");
}

} // namespace

PublishReport publishSite(const PublishOptions &options, const PublishEvents &events)
{
    const PublishTarget target = parseTarget(options.url);
    if (target.protocol == Protocol::Folder)
        refuseNestedFolders(options.site, target.path);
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
    sendFiles(*remote, plan, byPath, options.site, events, manifest, manifestFile, report);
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
