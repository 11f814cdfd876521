#include "publish/publisher.h"

#include "io/paths.h"
#include "publish/manifest.h"
#include "publish/sitefiles.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

std::string partPathOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string name = PartPrefix + bytesSha256(path.substr(slash + 1)).substr(0, 16);
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

namespace {

// Connections side by side: each file costs a few round trips, which one
// connection waits out one after the other.
constexpr int Connections = 3;

// A file sent is recorded at once, so a publish stopped after it does not
// send it again. `stillGoing`: the bytes sent of files not answered for yet,
// which the progress counts too, so it never goes back.
void recordSent(const LocalFile &file, std::uint64_t stillGoing, const PublishPlan &plan,
                const PublishEvents &events, Manifest &manifest, ManifestFile &manifestFile,
                PublishReport &report)
{
    manifest[file.path] = {file.sha256, file.size};
    manifestFile.recordSent(file.path, manifest[file.path]);
    report.bytesSent += file.size;
    ++report.sent;
    if (events.progress)
        events.progress(report.bytesSent + stillGoing, plan.sendBytes, file.path);
    if (events.done)
        events.done("sent", file.path, file.size);
}

// Sends the planned files with their requests in flight together, where the
// connection can; false, having sent nothing, where it cannot.
bool sendAllAtOnce(RemoteFolder &remote, const PublishPlan &plan,
                   const std::unordered_map<std::string, const LocalFile *> &byPath,
                   const std::string &site, const PublishEvents &events, Manifest &manifest,
                   ManifestFile &manifestFile, PublishReport &report)
{
    if (plan.send.empty())
        return true;
    std::vector<const LocalFile *> files;
    std::vector<RemoteFolder::Upload> uploads;
    for (const PlannedSend &planned : plan.send) {
        const LocalFile *file = byPath.at(planned.path);
        files.push_back(file);
        uploads.push_back({file->source.empty() ? site + "/" + file->path : file->source,
                           file->path, file->size, file->bytes});
    }
    std::unordered_map<size_t, std::uint64_t> inFlight; // bytes of files not yet answered for
    std::uint64_t refusedBytes = 0;                     // gone by all the same, for the progress
    const auto stillGoing = [&] {
        std::uint64_t total = refusedBytes;
        for (const auto &[file, sent] : inFlight)
            total += sent;
        return total;
    };
    RemoteFolder::UploadEvents heard;
    heard.progress = [&](size_t i, std::uint64_t bytes) {
        inFlight[i] = bytes;
        manifestFile.catchUp();
        if (events.progress)
            events.progress(report.bytesSent + stillGoing(), plan.sendBytes, files[i]->path);
    };
    heard.sent = [&](size_t i) {
        inFlight.erase(i);
        recordSent(*files[i], stillGoing(), plan, events, manifest, manifestFile, report);
    };
    heard.refused = [&](size_t i, const std::string &why) {
        refusedBytes += inFlight[i];
        inFlight.erase(i);
        report.refused.push_back({files[i]->path, why});
        if (events.done)
            events.done("refused", files[i]->path, 0);
    };
    try {
        return remote.putAll(uploads, heard);
    } catch (const PublishCancelled &) {
        report.cancelled = true;
        return true;
    }
}

// Sends the planned files over up to Connections connections. Each file sent
// is recorded at once; the first failure stops every connection after its
// current file and is thrown once all have stopped.
void sendFiles(RemoteFolder &first, const PublishPlan &plan,
               const std::unordered_map<std::string, const LocalFile *> &byPath,
               const std::string &site, const PublishEvents &events, Manifest &manifest,
               ManifestFile &manifestFile, PublishReport &report)
{
    if (sendAllAtOnce(first, plan, byPath, site, events, manifest, manifestFile, report))
        return;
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
    std::uint64_t refusedBytes = 0; // gone by all the same, for the progress
    const auto stillGoing = [&] {   // under the lock
        std::uint64_t total = refusedBytes;
        for (std::uint64_t b : inFlight)
            total += b;
        return total;
    };
    const auto work = [&](RemoteFolder &remote, size_t slot) {
        for (;;) {
            const LocalFile *file = nullptr;
            bool listed = true;
            {
                const std::lock_guard lock(mutex);
                if (stop || next >= plan.send.size())
                    return;
                if (events.cancelled && events.cancelled()) {
                    report.cancelled = stop = true;
                    return;
                }
                const PlannedSend &planned = plan.send[next++];
                file = byPath.at(planned.path);
                listed = listedOnServer(planned.reason);
            }
            try {
                remote.put(file->source.empty() ? site + "/" + file->path : file->source,
                           file->path, file->size, listed, [&](std::uint64_t sent) {
                               const std::lock_guard lock(mutex);
                               inFlight[slot] = sent;
                               manifestFile.catchUp();
                               if (events.progress)
                                   events.progress(report.bytesSent + stillGoing(), plan.sendBytes,
                                                   file->path);
                           });
            } catch (const PublishCancelled &) {
                const std::lock_guard lock(mutex);
                report.cancelled = stop = true;
                return;
            } catch (const FileRefused &e) {
                // One name the server cannot take stops no other file.
                const std::lock_guard lock(mutex);
                refusedBytes += inFlight[slot];
                inFlight[slot] = 0;
                report.refused.push_back({file->path, e.what()});
                if (events.done)
                    events.done("refused", file->path, 0);
                continue;
            } catch (...) {
                const std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                return;
            }
            const std::lock_guard lock(mutex);
            inFlight[slot] = 0;
            recordSent(*file, stillGoing(), plan, events, manifest, manifestFile, report);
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

// Where a publish leaves its mark on the server: whoever published last. A
// mark that is not the one this site left tells that another publisher
// changed the server since, so the manifest cannot be trusted there.
const std::string MarkPath = PublishMarkPath;

std::string newMark()
{
    std::string seed = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    seed += std::to_string(::getpid());
    char random[16] = {};
    if (FILE *f = std::fopen("/dev/urandom", "rb")) {
        if (std::fread(random, 1, sizeof random, f) != sizeof random)
            random[0] = 0;
        std::fclose(f);
    }
    seed.append(random, sizeof random);
    return "critora publish " + bytesSha256(seed).substr(0, 32) + "\n";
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

namespace {

void publishInto(PublishReport &report, const PublishOptions &options, const PublishEvents &events)
{
    const PublishTarget target = parseTarget(options.url);
    if (target.protocol == Protocol::Folder)
        refuseNestedFolders(options.site, target.path);
    const LeaveOut leaveOut(options.leaveOut);
    const SiteListing site = listSiteFiles(options.site, leaveOut, options.sendLinkedFiles);
    const std::vector<LocalFile> &local = site.files;
    ManifestFile manifestFile(options.site, target.url());
    std::string lastMark;
    Manifest manifest = manifestFile.load(&lastMark);

    const std::unique_ptr<RemoteFolder> remote =
        openRemoteFolder(target, options.connect, events.questions);
    auto said = std::make_shared<std::pair<std::mutex, std::set<std::string>>>();
    remote->setCancelled(events.cancelled);
    remote->setNotice([said, notice = events.notice](const std::string &text) {
        const std::lock_guard lock(said->first);
        if (notice && said->second.insert(text).second)
            notice(text);
    });
    if (!options.dryRun)
        remote->expectSends();
    const RemoteListing listing = remote->list();
    const std::optional<std::string> mark =
        listing.count(MarkPath) ? remote->fetch(MarkPath) : std::nullopt;
    // Published from here before, and someone else has been there since.
    report.changedElsewhere = !lastMark.empty() && mark != lastMark;
    report.plan = planPublish(local, manifest, listing, options.force,
                              [&](const std::string &path) { return leaveOut(path); });
    PublishPlan &plan = report.plan;
    plan.leftOut = site.leftOut;
    if (report.changedElsewhere) {
        if (events.notice)
            events.notice("The server was changed from elsewhere since the last publish from "
                          "here: every file is checked, and sent unless the server shows it "
                          "the same.");
        std::unordered_map<std::string, const LocalFile *> byPath;
        for (const LocalFile &file : local)
            byPath[file.path] = &file;
        std::vector<std::string> kept;
        for (const std::string &path : plan.kept) {
            const LocalFile &file = *byPath.at(path);
            if (remote->sha256Of(path) == file.sha256) {
                kept.push_back(path);
                continue;
            }
            plan.send.push_back({path, file.size, SendReason::ChangedOnServer});
            plan.sendBytes += file.size;
            plan.keptBytes -= file.size;
        }
        plan.kept = std::move(kept);
        std::sort(plan.send.begin(), plan.send.end(),
                  [](const PlannedSend &a, const PlannedSend &b) { return a.path < b.path; });
    }
    if (events.planned)
        events.planned(plan);
    if (options.deleteExtra && !options.force &&
        static_cast<int>(plan.extra.size()) > options.deleteLimit) {
        report.refusedDeletes = std::to_string(plan.extra.size()) +
                                " files would be deleted from the server, more than the limit of " +
                                std::to_string(options.deleteLimit) +
                                ". Nothing was sent. Check the target, or force the publish.";
        return;
    }
    if (options.dryRun)
        return;

    const bool changes = !plan.send.empty() || !plan.leftover.empty() ||
                         (options.deleteExtra && !plan.extra.empty());
    if (changes || (mark != lastMark)) {
        // The mark goes first, so a publish stopped in the middle still
        // tells the next publisher from elsewhere that the server changed.
        const std::string newOne = newMark();
        const std::string markFile = manifestFile.path() + ".mark";
        ::mkdir(folderOfPath(markFile).c_str(), 0777);
        {
            std::ofstream out(markFile, std::ios::binary | std::ios::trunc);
            out << newOne;
            if (!out.flush())
                throw PublishError("Cannot write " + markFile + ": " + std::strerror(errno));
        }
        try {
            // Over the connection the files will take, where there is one.
            RemoteFolder::UploadEvents heard;
            heard.refused = [](size_t, const std::string &why) { throw PublishError(why); };
            if (!remote->putAll({{markFile, MarkPath, newOne.size()}}, heard))
                remote->put(markFile, MarkPath, newOne.size(), true, {});
        } catch (...) {
            std::remove(markFile.c_str());
            throw;
        }
        std::remove(markFile.c_str());
        manifestFile.recordMark(newOne);
    }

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
            try {
                remote->remove(path);
            } catch (const PublishCancelled &) {
                report.cancelled = true;
                break;
            }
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
}

} // namespace

PublishReport publishSite(const PublishOptions &options, const PublishEvents &events)
{
    PublishReport report;
    try {
        publishInto(report, options, events);
    } catch (const PublishCancelled &) {
        // Stopped inside a server operation: what was sent is recorded.
        report.cancelled = true;
    }
    return report;
}
