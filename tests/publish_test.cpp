// Publishing: the plan as a diff of listings, the pieces it reads, and whole
// publishes to a folder, an SFTP server and an FTPS server of the test's own.

#include "cli/publishtool.h"
#include "publish/curlremote.h"
#include "publish/knownhosts.h"
#include "publish/manifest.h"
#include "publish/publisher.h"
#include "publish/sftpstream.h"
#include "publish/sitefiles.h"
#include "settings/publishtargets.h"
#include "testservers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void spit(const fs::path &p, const std::string &bytes)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A folder of the test's own, removed afterwards.
struct Scratch
{
    Scratch()
    {
        char name[] = "/tmp/critora-publish-XXXXXX";
        path = ::mkdtemp(name);
        fs::permissions(path,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    ~Scratch() { fs::remove_all(path); }
    fs::path path;
};

// A rendered site in small: pages, a picture, a style sheet, and the
// program's own files that must never leave the machine.
void makeSite(const fs::path &site)
{
    spit(site / "review.htm", "<html>index</html>\n");
    spit(site / "reviews/e1m1.htm", "<html>Quake map</html>\n");
    spit(site / "reviews/base1.htm", "<html>Quake 2 map</html>\n");
    spit(site / "reviews/e1m1.jpg", std::string(3000, '\x11'));
    spit(site / "css/review.css", "body { color: black }\n");
    for (const char *own : {"Quake.DAT", "Quake.BAK", "Inspection.DAT.damaged", "critora.ini",
                            ".critora.lock", ".critora-tmp-abc123"})
        spit(site / own, "own");
}

std::map<std::string, std::string> filesUnder(const fs::path &root)
{
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const auto &e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file())
            files[fs::relative(e.path(), root).string()] = slurp(e.path());
    }
    return files;
}

// What readers of the server find: everything but the mark a publish leaves.
std::map<std::string, std::string> serverFiles(const fs::path &root)
{
    auto files = filesUnder(root);
    files.erase(PublishMarkPath);
    return files;
}

std::map<std::string, std::string> siteFiles(const fs::path &site)
{
    auto files = filesUnder(site);
    std::erase_if(files, [](const auto &f) { return LeaveOut::isProgramsOwn(f.first); });
    return files;
}

struct Outcome
{
    PublishReport report;
    std::set<std::string> sent;
    std::set<std::string> deleted;
    std::vector<std::string> asked; // fingerprints the publish asked about
};

} // namespace

// ---- the plan ----

TEST(PublishPlan, isTheDiffOfTheSiteTheManifestAndTheServer)
{
    const std::string A(64, 'a'), B(64, 'b');
    struct Case
    {
        const char *name;
        std::vector<LocalFile> local;
        Manifest manifest;
        RemoteListing remote;
        bool force;
        std::vector<std::pair<std::string, SendReason>> send;
        std::vector<std::string> kept, extra, leftover;
    };
    const std::vector<Case> cases = {
        {"first publish",
         {{"a.htm", 5, A}},
         {},
         {},
         false,
         {{"a.htm", SendReason::New}},
         {},
         {},
         {}},
        {"unchanged",
         {{"a.htm", 5, A}},
         {{"a.htm", {A, 5}}},
         {{"a.htm", 5}},
         false,
         {},
         {"a.htm"},
         {},
         {}},
        // A picture replaced by one of the same size: only the hash tells.
        {"same size, other bytes",
         {{"p.jpg", 5, B}},
         {{"p.jpg", {A, 5}}},
         {{"p.jpg", 5}},
         false,
         {{"p.jpg", SendReason::Changed}},
         {},
         {},
         {}},
        // Deleted on the server by hand: the manifest alone would keep it.
        {"gone from the server",
         {{"a.htm", 5, A}},
         {{"a.htm", {A, 5}}},
         {},
         false,
         {{"a.htm", SendReason::MissingOnServer}},
         {},
         {},
         {}},
        {"another size there",
         {{"a.htm", 5, A}},
         {{"a.htm", {A, 5}}},
         {{"a.htm", 9}},
         false,
         {{"a.htm", SendReason::SizeDiffers}},
         {},
         {},
         {}},
        {"there but never sent from here",
         {{"a.htm", 5, A}},
         {},
         {{"a.htm", 5}},
         false,
         {{"a.htm", SendReason::NotInManifest}},
         {},
         {},
         {}},
        {"forced",
         {{"a.htm", 5, A}},
         {{"a.htm", {A, 5}}},
         {{"a.htm", 5}},
         true,
         {{"a.htm", SendReason::Forced}},
         {},
         {},
         {}},
        {"on the server only, and a stopped publish's part",
         {},
         {},
         {{"old.htm", 3}, {"r/.critora-part-x.htm", 2}, {"Quake.DAT", 7}},
         false,
         {},
         {},
         {"old.htm"},
         {"r/.critora-part-x.htm"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PublishPlan plan = planPublish(c.local, c.manifest, c.remote, c.force, LeaveOut());
        std::vector<std::pair<std::string, SendReason>> send;
        for (const PlannedSend &s : plan.send)
            send.emplace_back(s.path, s.reason);
        EXPECT_EQ(send, c.send);
        EXPECT_EQ(plan.kept, c.kept);
        EXPECT_EQ(plan.extra, c.extra);
        EXPECT_EQ(plan.leftover, c.leftover);
    }
}

TEST(PublishPlan, leavesOutTheProgramsOwnFilesAndTheUsersPatterns)
{
    const LeaveOut leaveOut({"*.psd", "notes/*"});
    for (const char *path :
         {"Quake.DAT", "sub/Quake2.BAK", "Inspection.DAT.damaged-2", "critora.ini", ".critora.lock",
          ".critora-tmp-x1y2z3", ".critora-publish/1.manifest", "drafts-3.json", "art/logo.psd",
          "notes/todo.txt"})
        EXPECT_TRUE(leaveOut(path)) << path;
    for (const char *path : {"review.htm", "reviews/quake.htm", "notes.htm", "art/logo.jpg"})
        EXPECT_FALSE(leaveOut(path)) << path;
}

// A file's hash is of all its bytes, whether it is small enough to be held
// for sending or read a block at a time, and at each block's edge.
TEST(PublishPieces, aSiteFileIsHashedWholeAtEverySize)
{
    Scratch s;
    EXPECT_EQ(bytesSha256("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    {
        // An empty file before any bytes are held.
        Scratch alone;
        std::ofstream(alone.path / "empty");
        const SiteListing listing = listSiteFiles(alone.path.string(), LeaveOut());
        ASSERT_EQ(listing.files.size(), 1u);
        EXPECT_EQ(listing.files[0].sha256, bytesSha256(""));
        EXPECT_EQ(listing.files[0].size, 0u);
    }
    std::map<std::string, std::string> written;
    for (const size_t size : {0, 1, 65535, 65536, 65537, 131072, 200001}) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + size);
        const std::string name = "f" + std::to_string(size);
        std::ofstream(fs::path(s.path) / name, std::ios::binary) << bytes;
        written[name] = bytes;
    }
    const SiteListing listing = listSiteFiles(fs::path(s.path).string(), LeaveOut());
    ASSERT_EQ(listing.files.size(), written.size());
    for (const LocalFile &file : listing.files) {
        const std::string &bytes = written.at(file.path);
        EXPECT_EQ(file.sha256, bytesSha256(bytes)) << file.path;
        EXPECT_EQ(file.size, bytes.size()) << file.path;
        EXPECT_EQ(fileSha256((fs::path(s.path) / file.path).string()), file.sha256) << file.path;
        if (file.bytes) {
            EXPECT_TRUE(*file.bytes == bytes) << file.path;
        }
    }
}

TEST(PublishPieces, readListingsTargetsAndManifests)
{
    const auto parsed = [](const char *line) { return CurlRemote::parseListLine(line); };
    // OpenSSH's sftp-server and vsftpd write the same long form.
    auto e = parsed("-rw-r--r--    1 root     root         1234 Dec 16 14:00 a file.htm");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "a file.htm");
    EXPECT_EQ(e->size, 1234u);
    EXPECT_FALSE(e->folder);
    e = parsed("drwxr-xr-x    2 0        0            4096 Jan 01  2025 reviews\r");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->folder);
    EXPECT_EQ(e->name, "reviews");
    for (const char *skipped : {"total 8", "lrwxrwxrwx 1 u g 5 Dec 16 14:00 l -> x",
                                "-rw-r--r-- 1 u g 5 Dec 16 14:00 ../../etc/passwd",
                                "drwxr-xr-x 2 u g 4096 Dec 16 14:00 ..", "-rw-r--r-- 1 u g"})
        EXPECT_FALSE(parsed(skipped)) << skipped;

    const PublishTarget t = parseTarget("sftp://me@example.org:2222/var/www%20site/");
    EXPECT_EQ(t.user, "me");
    EXPECT_EQ(t.port, 2222);
    EXPECT_EQ(t.path, "/var/www site");
    EXPECT_EQ(parseTarget("ftps://me@example.org/site").path, "site");
    EXPECT_EQ(parseTarget("ftps://me@example.org/%2Fsrv/site").url(),
              "ftps://me@example.org/%2Fsrv/site");
    EXPECT_EQ(parseTarget("sftp://me@example.org:2222/srv/site").url(),
              "sftp://me@example.org:2222/srv/site");
    EXPECT_EQ(parseTarget("file:///srv/site/").path, "/srv/site");
    for (const char *bad : {"sftp://me:secret@example.org/x", "http://example.org/", "example.org",
                            "sftp://me@example.org:99999/x", "sftp:///x", "sftp://h/a%0Ab"})
        EXPECT_THROW(parseTarget(bad), PublishError) << bad;
    try {
        parseTarget("sftp://me:secret@example.org/x");
    } catch (const PublishError &e) {
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }

    Scratch s;
    ManifestFile m(s.path, "sftp://me@example.org/x");
    m.recordSent("a.htm", {std::string(64, 'a'), 5});
    m.recordSent("b b.htm", {std::string(64, 'b'), 6});
    m.recordDeleted("a.htm");
    // A line cut short by a kill is skipped, not misread.
    std::ofstream(m.path(), std::ios::app) << std::string(64, 'c') << " 7";
    EXPECT_EQ(m.load(), (Manifest{{"b b.htm", {std::string(64, 'b'), 6}}}));
    m.rewrite({{"c.htm", {std::string(64, 'c'), 1}}});
    EXPECT_EQ(m.load(), (Manifest{{"c.htm", {std::string(64, 'c'), 1}}}));
    EXPECT_EQ(ManifestFile(s.path, "sftp://me@example.org/y").load(), Manifest{});
    // Files sent in a burst are written down a little later, and whatever
    // ends the publish, before the record is let go.
    {
        ManifestFile burst(s.path, "sftp://me@example.org/z");
        for (const char *file : {"1.htm", "2.htm", "3.htm"})
            burst.recordSent(file, {std::string(64, file[0]), 1});
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        burst.catchUp();
        EXPECT_EQ(ManifestFile(s.path, "sftp://me@example.org/z").load().size(), 3u);
        burst.recordSent("4.htm", {std::string(64, '4'), 1});
    }
    EXPECT_EQ(ManifestFile(s.path, "sftp://me@example.org/z").load().size(), 4u);

    // A named target under what was given for one publish.
    const std::vector<NamedTarget> targets = {
        {"home", "sftp://me@example.org/site", "/keys/me", "/sites/home", {"*.psd"}, false, true},
        {"plain", "ftp://me@example.org/site", "", "", {}, true, false}};
    EXPECT_EQ(findTarget(targets, "plain"), &targets[1]);
    EXPECT_EQ(findTarget(targets, {}, "sftp://me@example.org/site"), &targets[0]);
    EXPECT_EQ(findTarget(targets, "away"), nullptr);
    TargetChoice given;
    given.site = "/elsewhere";
    given.leaveOut = {"notes/*"};
    const TargetChoice chosen = mergeTarget(&targets[0], given);
    EXPECT_EQ(chosen.url, targets[0].url);
    EXPECT_EQ(chosen.site, "/elsewhere");
    EXPECT_EQ(chosen.identity, "/keys/me");
    EXPECT_EQ(chosen.leaveOut, (std::vector<std::string>{"*.psd", "notes/*"}));
    EXPECT_TRUE(chosen.sendLinkedFiles);
    EXPECT_FALSE(chosen.allowPlainFtp);
}

// ---- whole publishes, to each kind of target ----

enum class Via { Folder, Sftp, Ftps };

class Publish : public ::testing::TestWithParam<Via>
{
public:
    static void SetUpTestSuite()
    {
        std::string why;
        if (!canStartServers(&why))
            return;
        serverFolder = std::make_unique<Scratch>();
        fs::create_directories(serverFolder->path / "ssh");
        fs::create_directories(serverFolder->path / "ftp");
        ssh = std::make_unique<SshServer>(serverFolder->path / "ssh");
        ftps = std::make_unique<FtpsServer>(serverFolder->path / "ftp");
    }
    static void TearDownTestSuite()
    {
        ssh.reset();
        ftps.reset();
        serverFolder.reset();
    }

protected:
    void SetUp() override
    {
        std::string why;
        if (GetParam() != Via::Folder && !canStartServers(&why))
            GTEST_SKIP() << why;
        site = work.path / "site";
        remote = work.path / "remote" / "site";
        makeSite(site);
        fs::create_directories(work.path / "remote");
        if (GetParam() == Via::Ftps)
            FtpsServer::handOver(work.path / "remote");
        options.site = site;
        options.connect.trust = {work.path / "known_hosts", work.path / "trusted_certificates"};
        switch (GetParam()) {
        case Via::Folder:
            options.url = "file://" + remote.string();
            break;
        case Via::Sftp:
            options.url = "sftp://" + ssh->user() + "@127.0.0.1:" + std::to_string(ssh->port()) +
                          remote.string();
            options.connect.identity = ssh->userKey();
            trusted = ssh->hostKeyFingerprint();
            break;
        case Via::Ftps:
            options.url = std::string("ftps://") + FtpsServer::User +
                          "@127.0.0.1:" + std::to_string(ftps->port()) + "/%2F" +
                          remote.string().substr(1);
            trusted = ftps->certificateFingerprint();
            break;
        }
    }

    Outcome publish(const std::function<void(PublishEvents &)> &adjust = {})
    {
        Outcome o;
        PublishEvents events;
        events.questions.trustNew = [&](const std::string &, const std::string &,
                                        const std::string &fingerprint) {
            o.asked.push_back(fingerprint);
            return fingerprint == trusted;
        };
        events.questions.secret = [](const std::string &) {
            return std::optional<std::string>(FtpsServer::Password);
        };
        events.done = [&](const std::string &action, const std::string &path, std::uint64_t) {
            if (action == "sent")
                o.sent.insert(path);
            if (action == "deleted")
                o.deleted.insert(path);
        };
        // However many files are on their way, the progress never goes back.
        std::uint64_t lastSent = 0;
        events.progress = [&](std::uint64_t sent, std::uint64_t total, const std::string &file) {
            EXPECT_GE(sent, lastSent) << file;
            EXPECT_LE(sent, total) << file;
            lastSent = sent;
        };
        events.notice = [this](const std::string &text) { notices.push_back(text); };
        if (adjust)
            adjust(events);
        o.report = publishSite(options, events);
        return o;
    }

    static inline std::unique_ptr<Scratch> serverFolder;
    static inline std::unique_ptr<SshServer> ssh;
    static inline std::unique_ptr<FtpsServer> ftps;
    Scratch work;
    fs::path site, remote;
    PublishOptions options;
    std::string trusted;
    std::vector<std::string> notices; // what every publish of the test said
};

TEST_P(Publish, sendsOnlyWhatChangedOrIsMissingThere)
{
    Outcome o = publish();
    EXPECT_EQ(o.sent.size(), 5u);
    EXPECT_EQ(serverFiles(remote), siteFiles(site)); // and none of the program's own files
    EXPECT_EQ(o.asked.size(), GetParam() == Via::Folder ? 0u : 1u);

    // One page changed, one picture replaced by another of the same size.
    spit(site / "reviews/e1m1.htm", "<html>Quake map, revised</html>\n");
    spit(site / "reviews/e1m1.jpg", std::string(3000, '\x22'));
    o = publish();
    EXPECT_EQ(o.sent, (std::set<std::string>{"reviews/e1m1.htm", "reviews/e1m1.jpg"}));
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    EXPECT_TRUE(o.asked.empty()); // the key or certificate was kept

    fs::remove(remote / "reviews/base1.htm");
    EXPECT_EQ(publish().sent, std::set<std::string>{"reviews/base1.htm"});
    EXPECT_TRUE(publish().sent.empty());
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
}

TEST_P(Publish, aDryRunSendsNothingAndDeletesStopAtTheLimit)
{
    publish();
    spit(site / "review.htm", "<html>index, longer now</html>\n");
    for (const char *extra : {"old1.htm", "old2.htm", "reviews/old3.htm"})
        spit(remote / extra, "old");
    const auto before = serverFiles(remote);

    options.dryRun = true;
    options.deleteExtra = true;
    Outcome o = publish();
    EXPECT_EQ(o.report.plan.send.size(), 1u);
    EXPECT_EQ(o.report.plan.extra.size(), 3u);
    EXPECT_TRUE(o.sent.empty());
    EXPECT_EQ(serverFiles(remote), before);

    options.dryRun = false;
    options.deleteLimit = 2;
    o = publish();
    EXPECT_FALSE(o.report.refusedDeletes.empty());
    EXPECT_FALSE(o.report.complete());
    EXPECT_EQ(serverFiles(remote), before); // nothing sent either

    options.deleteLimit = 3;
    o = publish();
    EXPECT_TRUE(o.report.complete());
    EXPECT_EQ(o.deleted, (std::set<std::string>{"old1.htm", "old2.htm", "reviews/old3.htm"}));
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
}

using PublishToFolder = Publish;

// The same code path for every target.
TEST_P(PublishToFolder, aCancelStopsBetweenFilesAndTheNextPublishGoesOn)
{
    Outcome o = publish([](PublishEvents &events) {
        auto sent = std::make_shared<int>(0);
        events.done = [sent](const std::string &action, const std::string &, std::uint64_t) {
            *sent += action == "sent";
        };
        events.cancelled = [sent] { return *sent >= 2; };
    });
    EXPECT_TRUE(o.report.cancelled);
    EXPECT_EQ(o.report.sent, 2);
    EXPECT_EQ(serverFiles(remote).size(), 2u);
    o = publish();
    EXPECT_EQ(o.sent.size(), 3u); // only those not sent before
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
}

INSTANTIATE_TEST_SUITE_P(Targets, Publish, ::testing::Values(Via::Folder, Via::Sftp, Via::Ftps),
                         [](const auto &info) {
                             return info.param == Via::Folder ? "Folder"
                                    : info.param == Via::Sftp ? "Sftp"
                                                              : "Ftps";
                         });

INSTANTIATE_TEST_SUITE_P(Folder, PublishToFolder, ::testing::Values(Via::Folder),
                         [](const auto &) { return "Folder"; });

using PublishOverSftp = Publish;

TEST_P(PublishOverSftp, aHostKeyThatIsNotTheKnownOneSendsNothing)
{
    // The known-hosts file holds another key for this server. The folder is
    // there, so only the key can stop the publish.
    fs::create_directories(remote);
    Scratch other;
    std::system(("ssh-keygen -q -t ed25519 -N '' -f " + (other.path / "key").string()).c_str());
    std::ofstream(options.connect.trust.knownHosts)
        << "[127.0.0.1]:" << ssh->port() << " " << slurp(other.path / "key.pub").substr(0, 80)
        << "\n";
    try {
        publish();
        FAIL() << "published to a server whose key changed";
    } catch (const PublishError &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("has changed"), std::string::npos) << message;
        EXPECT_NE(message.find(trusted), std::string::npos) << message;
    }
    EXPECT_TRUE(serverFiles(remote).empty());

    // Not known and not trusted when asked: nothing either.
    fs::remove(options.connect.trust.knownHosts);
    trusted = "SHA256:not-this-one";
    EXPECT_THROW(publish(), PublishError);
    EXPECT_TRUE(serverFiles(remote).empty());

    // The session that sends the files logs in while the server is listed,
    // before anyone is asked about its key: it checks the key itself, and
    // an unknown or another key keeps it out.
    for (const bool another : {false, true}) {
        fs::remove(options.connect.trust.knownHosts);
        if (another)
            std::ofstream(options.connect.trust.knownHosts)
                << "[127.0.0.1]:" << ssh->port() << " "
                << slurp(other.path / "key.pub").substr(0, 80) << "\n";
        SftpStream stream(parseTarget(options.url), options.connect);
        std::string why;
        EXPECT_FALSE(stream.start(&why)) << another;
        EXPECT_NE(why.find("known hosts"), std::string::npos) << why;
    }
}

TEST_P(PublishOverSftp, aServerStoppedInTheMiddleLeavesNoHalfFileAndTheNextPublishCompletes)
{
    // Large enough that the files before it are answered for while it is
    // still going, however many requests are in flight.
    spit(site / "reviews/big.jpg", std::string(32 << 20, '\x33'));
    spit(site / "reviews/zz-after.htm", "<html>after the big one</html>\n");
    bool killed = false;
    std::set<std::string> sentBefore;
    EXPECT_THROW(publish([&](PublishEvents &events) {
                     events.done = [&](const std::string &action, const std::string &path,
                                       std::uint64_t) {
                         if (action == "sent")
                             sentBefore.insert(path);
                     };
                     events.progress = [&](std::uint64_t, std::uint64_t, const std::string &file) {
                         // Well into the big picture, some files sent: cut the
                         // connection.
                         if (file == "reviews/big.jpg" && !sentBefore.empty() && !killed) {
                             killed = true;
                             ssh->kill();
                         }
                     };
                 }),
                 PublishError);
    ASSERT_TRUE(killed);
    const auto local = siteFiles(site);
    for (const auto &[path, bytes] : serverFiles(remote)) {
        if (fs::path(path).filename().string().starts_with(PartPrefix))
            continue; // hidden from readers; the next publish removes it
        EXPECT_EQ(bytes, local.at(path)) << path << " is on the server, but not whole";
    }
    ssh->restart();
    const Outcome o = publish();
    EXPECT_TRUE(o.report.complete());
    EXPECT_TRUE(o.sent.count("reviews/big.jpg"));
    EXPECT_EQ(serverFiles(remote), local); // no partial name left
    // Each file was recorded as it went: none is sent twice.
    EXPECT_FALSE(sentBefore.empty());
    for (const std::string &path : sentBefore)
        EXPECT_FALSE(o.sent.count(path)) << path << " was sent again";
}

INSTANTIATE_TEST_SUITE_P(Servers, PublishOverSftp, ::testing::Values(Via::Sftp),
                         [](const auto &) { return "Sftp"; });

using PublishOverFtps = Publish;

TEST_P(PublishOverFtps, aSelfSignedCertificateIsTrustedOnlyByItsFingerprint)
{
    const std::string fingerprint = trusted;
    trusted.clear(); // the user says no
    Outcome o;
    EXPECT_THROW(o = publish(), PublishError);
    EXPECT_TRUE(serverFiles(remote).empty());

    trusted = fingerprint;
    o = publish();
    EXPECT_EQ(o.asked, std::vector<std::string>{fingerprint});
    EXPECT_EQ(serverFiles(remote), siteFiles(site));

    // Another certificate at the same address is refused, naming both.
    ftps->replaceCertificate();
    ftps->restart();
    spit(site / "review.htm", "<html>index, changed</html>\n");
    try {
        publish();
        FAIL() << "published past a changed certificate";
    } catch (const PublishError &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(fingerprint), std::string::npos) << message;
        EXPECT_NE(message.find(ftps->certificateFingerprint()), std::string::npos) << message;
    }
    EXPECT_NE(slurp(remote / "review.htm"), slurp(site / "review.htm"));
}

INSTANTIATE_TEST_SUITE_P(Servers, PublishOverFtps, ::testing::Values(Via::Ftps),
                         [](const auto &) { return "Ftps"; });

// ---- the command line ----

TEST(PublishCommand, saysWhatItDidAFileALineAndExitsNonZeroUnlessAllWasPublished)
{
    Scratch s;
    makeSite(s.path / "site");
    const std::string site = (s.path / "site").string();
    const std::string to = "file://" + (s.path / "remote").string();
    const auto run = [&](std::vector<std::string> args, std::string *printed = nullptr) {
        std::ostringstream out, err;
        const int status = runPublishTool(args, "", out, err, PublishQuestions{});
        if (printed)
            *printed = out.str() + err.str();
        return status;
    };
    std::string printed;
    EXPECT_EQ(run({"--site", site, "--to", to, "--dry-run"}, &printed), 0);
    EXPECT_NE(printed.find("would send reviews/e1m1.htm (new)\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Nothing was sent."), std::string::npos) << printed;
    EXPECT_FALSE(fs::exists(s.path / "remote"));

    EXPECT_EQ(run({"--site", site, "--to", to}, &printed), 0);
    EXPECT_NE(printed.find("sent reviews/e1m1.jpg\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Sent 5 files"), std::string::npos) << printed;

    spit(s.path / "remote/stray.htm", "x");
    EXPECT_EQ(run({"--site", site, "--to", to, "--delete", "--delete-limit", "0"}, &printed), 1);
    EXPECT_NE(printed.find("more than the limit of 0"), std::string::npos) << printed;
    EXPECT_EQ(run({"--site", site, "--to", to, "--delete"}, &printed), 0);
    EXPECT_NE(printed.find("kept review.htm\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("deleted stray.htm\n"), std::string::npos) << printed;

    // A target named in the settings.
    spit(s.path / "critora.ini", "[Publish]\nhome.Url=" + to + "\nhome.Folder=" + site + "\n");
    EXPECT_EQ(run({"--target", "home", "--settings", (s.path / "critora.ini").string()}, &printed),
              0);
    EXPECT_NE(printed.find("Sent 0 files"), std::string::npos) << printed;
    EXPECT_EQ(run({"--target", "away", "--settings", (s.path / "critora.ini").string()}), 2);
    EXPECT_EQ(run({"--target", "home", "--settings", (s.path / "none.ini").string()}, &printed), 2);
    EXPECT_NE(printed.find("there is no settings file " + (s.path / "none.ini").string()),
              std::string::npos)
        << printed;
    // A name the server holds with a control byte is printed escaped.
    spit(s.path / "remote/odd\x1b[2Jname.htm", "x");
    EXPECT_EQ(run({"--site", site, "--to", to, "--dry-run", "--delete"}, &printed), 0);
    EXPECT_NE(printed.find("would delete odd\\x1b[2Jname.htm\n"), std::string::npos) << printed;
    fs::remove(s.path / "remote/odd\x1b[2Jname.htm");
    // A target inside the site would be sent into itself.
    EXPECT_EQ(run({"--site", site, "--to", "file://" + site + "/copy"}, &printed), 1);
    EXPECT_NE(printed.find("one inside the other"), std::string::npos) << printed;

    EXPECT_EQ(run({"--site", site}), 2);
    EXPECT_EQ(run({"--site", site, "--to", to, "--bogus"}), 2);
    EXPECT_EQ(run({"--site", site, "--to", "ftp://me@127.0.0.1/x"}, &printed), 1);
    EXPECT_NE(printed.find("unencrypted"), std::string::npos) << printed;
    EXPECT_EQ(run({"--site", (s.path / "none").string(), "--to", to}, &printed), 1);
    EXPECT_NE(printed.find((s.path / "none").string()), std::string::npos) << printed;
}

// A script gives the password through the environment; a wrong one is a
// failure that names the login, with nothing sent.
TEST_P(PublishOverFtps, aScriptGivesThePasswordThroughTheEnvironment)
{
    const auto run = [&](const char *password, std::string *printed) {
        ::setenv("CRITORA_PUBLISH_PASSWORD", password, 1);
        std::ostringstream out, err;
        const int status =
            runPublishTool({"--site", site.string(), "--to", options.url, "--trust", trusted}, "",
                           out, err, terminalQuestions({}, err));
        ::unsetenv("CRITORA_PUBLISH_PASSWORD");
        *printed = out.str() + err.str();
        return status;
    };
    ::setenv("XDG_CONFIG_HOME", (work.path / "config").c_str(), 1);
    std::string printed;
    EXPECT_EQ(run("not-the-password", &printed), 1);
    EXPECT_NE(printed.find("refused the login of critora-ftp-test"), std::string::npos) << printed;
    options.connect.trust.trustedCertificates =
        (work.path / "config/critora/trusted_certificates").string();
    EXPECT_THROW(publish([](PublishEvents &events) {
                     events.questions.secret = [](const std::string &) {
                         return std::optional<std::string>("wrong");
                     };
                 }),
                 LoginRefused);
    EXPECT_TRUE(serverFiles(remote).empty());
    EXPECT_EQ(run(FtpsServer::Password, &printed), 0) << printed;
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    ::unsetenv("XDG_CONFIG_HOME");
}

// ---- what never leaves the machine, and what a reader never meets ----

// A link in the site is never followed out of it: the file it leads to
// stays on this machine whatever its name, and each link is said.
TEST_P(Publish, aLinkIsSentOnlyAsAFileOfTheSiteAndOnlyWhenAllowed)
{
    Scratch outside;
    spit(outside.path / "shadow", "root:$6$secret:19000:0:99999:7:::\n");
    fs::permissions(outside.path / "shadow", fs::perms::owner_read | fs::perms::group_read);
    const auto expected = siteFiles(site);
    fs::create_symlink(outside.path / "shadow", site / "reviews/leak.htm");
    fs::create_directory_symlink(outside.path, site / "outside");
    fs::create_symlink(site / "css/review.css", site / "css/same.css");
    fs::create_symlink("gone.htm", site / "dangling.htm");
    ASSERT_EQ(::mkfifo((site / "pipe").c_str(), 0644), 0);

    options.dryRun = true;
    Outcome o = publish();
    std::map<std::string, std::string> leftOut;
    for (const LeftOutFile &f : o.report.plan.leftOut)
        leftOut[f.path] = f.why;
    EXPECT_EQ(leftOut.size(), 5u);
    EXPECT_NE(
        leftOut["reviews/leak.htm"].find((outside.path / "shadow").string() + ", outside the site"),
        std::string::npos)
        << leftOut["reviews/leak.htm"];
    for (const PlannedSend &s : o.report.plan.send)
        EXPECT_TRUE(expected.count(s.path)) << s.path;

    options.dryRun = false;
    o = publish();
    EXPECT_EQ(serverFiles(remote), expected);
    EXPECT_EQ(o.report.plan.leftOut.size(), 5u);

    // Allowed: a link to a file of the site goes as that file; the others
    // stay left out.
    options.sendLinkedFiles = true;
    o = publish();
    EXPECT_EQ(o.sent, std::set<std::string>{"css/same.css"});
    auto withLink = expected;
    withLink["css/same.css"] = expected.at("css/review.css");
    EXPECT_EQ(serverFiles(remote), withLink);
    EXPECT_EQ(o.report.plan.leftOut.size(), 4u);
}

// Another publisher was there since: the manifest no longer says what the
// server holds, so what it would keep is checked, and sent when it differs.
TEST_P(Publish, aServerChangedFromElsewhereIsMendedNotTrusted)
{
    publish();
    Scratch other;
    const fs::path siteB = other.path / "site";
    makeSite(siteB);
    // The same names and sizes, other bytes: only a check can tell.
    for (const auto &[path, bytes] : siteFiles(site)) {
        std::string changed = bytes;
        changed[0] = changed[0] == 'X' ? 'Y' : 'X';
        spit(siteB / path, changed);
    }
    options.site = siteB;
    publish();
    EXPECT_EQ(serverFiles(remote), siteFiles(siteB));

    options.site = site;
    options.dryRun = true;
    Outcome o = publish();
    EXPECT_TRUE(o.report.changedElsewhere);
    EXPECT_EQ(o.report.plan.send.size(), siteFiles(site).size());
    options.dryRun = false;
    o = publish();
    EXPECT_TRUE(o.report.complete());
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    // Once mended, the next publish trusts its record again.
    o = publish();
    EXPECT_FALSE(o.report.changedElsewhere);
    EXPECT_TRUE(o.sent.empty());
}

// A file that was not on the server when it was listed goes in place by a
// rename that never overwrites; one that came there meanwhile is replaced
// all the same, whole.
TEST_P(Publish, aFileThatCameToTheServerSinceTheListingIsReplaced)
{
    const Outcome o = publish([&](PublishEvents &events) {
        events.planned = [&](const PublishPlan &plan) {
            for (const PlannedSend &s : plan.send) {
                fs::create_directories((remote / s.path).parent_path());
                spit(remote / s.path, "stale " + s.path);
            }
            // As the FTP server's own user would have left them.
            if (GetParam() == Via::Ftps)
                FtpsServer::handOver(remote);
        };
    });
    EXPECT_TRUE(o.report.complete());
    EXPECT_TRUE(o.report.refused.empty());
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
}

// A page rewritten while the publish runs never leaves the record saying the
// server holds what it does not: the next publish sends the new page. Over
// SFTP a small page goes up as it was listed, since its bytes were read then.
TEST_P(Publish, aPageRewrittenDuringThePublishGoesUpAgainNextTime)
{
    const std::string listed = slurp(site / "reviews/e1m1.htm");
    const std::string rewritten(listed.size(), 'x');
    Outcome o = publish([&](PublishEvents &events) {
        events.planned = [&](const PublishPlan &) { spit(site / "reviews/e1m1.htm", rewritten); };
    });
    EXPECT_TRUE(o.report.complete());
    const std::string there = slurp(remote / "reviews/e1m1.htm");
    if (GetParam() == Via::Sftp)
        EXPECT_EQ(there, listed);
    else
        EXPECT_TRUE(there == listed || there == rewritten) << there;
    EXPECT_EQ(publish().sent, std::set<std::string>{"reviews/e1m1.htm"});
    EXPECT_EQ(slurp(remote / "reviews/e1m1.htm"), rewritten);
}

// A name near the file system's limit still gets a partial name, and the
// publish goes on past any name the server will not take.
TEST_P(Publish, aLongNameTakesNoOtherFileDown)
{
    const std::string longName = std::string(241, 'n') + ".htm"; // 245 bytes
    spit(site / "reviews" / longName, "<html>long</html>\n");
    for (int i = 0; i < 20; ++i)
        spit(site / ("reviews/p" + std::to_string(i) + ".htm"), "<html>" + std::to_string(i));
    const Outcome o = publish();
    EXPECT_TRUE(o.report.complete());
    EXPECT_TRUE(o.sent.count("reviews/" + longName));
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    EXPECT_LE(partPathOf("reviews/" + longName).size(), std::string("reviews/").size() + 40);
}

// A folder on the server where the site has a file: that file is named as
// refused, and every other file is sent.
TEST_P(Publish, aFileTheServerRefusesStopsNoOther)
{
    spit(remote / "review.htm/inside.htm", "a folder where a page should be");
    if (GetParam() == Via::Ftps)
        FtpsServer::handOver(work.path / "remote");
    const Outcome o = publish();
    ASSERT_EQ(o.report.refused.size(), 1u);
    EXPECT_EQ(o.report.refused[0].path, "review.htm");
    EXPECT_NE(o.report.refused[0].why.find("review.htm"), std::string::npos)
        << o.report.refused[0].why;
    EXPECT_FALSE(o.report.complete());
    EXPECT_EQ(o.sent.size(), siteFiles(site).size() - 1);
    EXPECT_EQ(slurp(remote / "reviews/e1m1.htm"), slurp(site / "reviews/e1m1.htm"));
}

// Over a folder the copy goes under its partial name: the final name holds
// the old bytes, whole, until the new ones are complete.
TEST_P(PublishToFolder, aFileIsNeverWrittenUnderItsFinalName)
{
    spit(site / "reviews/big.jpg", std::string(4 << 20, '\x33'));
    publish();
    spit(site / "reviews/big.jpg", std::string(4 << 20, '\x44'));
    int looked = 0;
    publish([&](PublishEvents &events) {
        events.progress = [&](std::uint64_t, std::uint64_t, const std::string &file) {
            if (file != "reviews/big.jpg")
                return;
            const std::string there = slurp(remote / "reviews/big.jpg");
            looked += there == std::string(4 << 20, '\x33');
            EXPECT_TRUE(there == std::string(4 << 20, '\x33') ||
                        there == std::string(4 << 20, '\x44'))
                << "half a file under the final name: " << there.size() << " bytes";
        };
    });
    EXPECT_GT(looked, 0);
    EXPECT_EQ(slurp(remote / "reviews/big.jpg"), std::string(4 << 20, '\x44'));
}

TEST_P(PublishOverSftp, aReaderNeverFindsAPageMissingOrHalfWhileItIsReplaced)
{
    constexpr int Pages = 40;
    const auto page = [](int n, int round) {
        return "<html>v" + std::to_string(round) + " " + std::string(1500 + n * 37, 'p') + "\n";
    };
    for (int n = 0; n < Pages; ++n)
        spit(site / ("reviews/p" + std::to_string(n) + ".htm"), page(n, 0));
    publish();

    std::atomic<bool> stop = false;
    std::atomic<long> reads = 0, missing = 0, half = 0;
    std::thread reader([&] {
        while (!stop) {
            for (int n = 0; n < Pages; ++n) {
                std::ifstream in(remote / ("reviews/p" + std::to_string(n) + ".htm"),
                                 std::ios::binary);
                if (!in) {
                    ++missing;
                    continue;
                }
                std::stringstream ss;
                ss << in.rdbuf();
                const std::string bytes = ss.str();
                bool whole = false;
                for (int round = 0; round <= 6 && !whole; ++round)
                    whole = bytes == page(n, round);
                half += !whole;
                ++reads;
            }
        }
    });
    for (int round = 1; round <= 6; ++round) {
        for (int n = 0; n < Pages; ++n)
            spit(site / ("reviews/p" + std::to_string(n) + ".htm"), page(n, round));
        EXPECT_EQ(publish().report.sent, Pages);
    }
    stop = true;
    reader.join();
    std::cout << "reads " << reads << ", missing " << missing << ", half " << half << "\n";
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(missing.load(), 0);
    EXPECT_EQ(half.load(), 0);
    EXPECT_TRUE(notices.empty()) << notices.front(); // replaced in one step
}

TEST_P(PublishOverSftp, aServerThatStopsAnsweringEndsTheOperationAndCancelEndsAtOnce)
{
    publish();
    for (const char *extra : {"old1.htm", "old2.htm", "old3.htm"})
        spit(remote / extra, "old");
    options.deleteExtra = true;
    options.connect.stallSeconds = 2;
    // Whatever happens below, the server answers again for the next test.
    const struct Thaw
    {
        ~Thaw() { ssh->freezeSessions(false); }
    } thaw;
    // The server stops answering at the first event `freezeAt` hears; the
    // publish must end saying each of `said`.
    bool frozen = false;
    const auto freeze = [&] {
        if (!frozen) {
            frozen = true;
            ssh->freezeSessions(true);
        }
    };
    const auto expectStalled = [&](const std::function<void(PublishEvents &)> &freezeAt,
                                   const std::vector<std::string> &said) {
        frozen = false;
        try {
            publish(freezeAt);
            ADD_FAILURE() << "the publish went on with a server that does not answer";
        } catch (const PublishError &e) {
            const std::string message = e.what();
            for (const std::string &words : said)
                EXPECT_NE(message.find(words), std::string::npos) << message;
        }
        ssh->freezeSessions(false);
        ASSERT_TRUE(frozen);
    };
    expectStalled(
        [&](PublishEvents &events) {
            events.done = [&](const std::string &action, const std::string &, std::uint64_t) {
                if (action == "deleted")
                    freeze();
            };
        },
        {"Cannot delete", "old2.htm", "did not answer for 2 seconds"});

    // The same while files are on their way.
    for (int n = 0; n < 200; ++n)
        spit(site / ("reviews/s" + std::to_string(n) + ".htm"), std::string(5000, 's'));
    expectStalled(
        [&](PublishEvents &events) {
            events.progress = [&](std::uint64_t, std::uint64_t, const std::string &) { freeze(); };
        },
        {"Cannot send", "did not answer for 2 seconds"});

    // Cancel while the server does not answer: the publish ends without
    // waiting out the stall.
    spit(site / "review.htm", "<html>index, changed again</html>\n");
    options.connect.stallSeconds = 120;
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> cancel = false;
    Outcome o = publish([&](PublishEvents &events) {
        events.planned = [&](const PublishPlan &) {
            ssh->freezeSessions(true);
            std::thread([&cancel] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                cancel = true;
            }).detach();
        };
        events.cancelled = [&] { return cancel.load(); };
    });
    ssh->freezeSessions(false);
    EXPECT_TRUE(o.report.cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    options.connect.stallSeconds = 60;
    EXPECT_TRUE(publish().report.complete());
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
}

// Many files in flight at once on one session: each arrives whole under its
// own name, whatever its size, a name the server refuses takes no other file
// down and leaves no partial copy, and a file that cannot be read is named.
TEST_P(PublishOverSftp, manyFilesInFlightArriveWholeAndARefusalStopsNoOther)
{
    publish(); // the host key is known from here on
    std::vector<RemoteFolder::Upload> uploads;
    std::map<std::string, std::string> expected;
    for (int n = 0; n < 400; ++n) {
        // Empty, a few bytes, across several writes, and past what is kept
        // in flight at once.
        const size_t size = n == 7 ? 0 : n == 9 ? (9 << 20) + 5 : (n * 7919) % 90000;
        const std::string path = "many/" + std::to_string(n % 7) + "/f" + std::to_string(n);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(n + i * 31);
        expected[path] = bytes;
        // Every other file's bytes are held already, and it is not on disk.
        if (n % 2 == 0) {
            uploads.push_back({(site / path).string(), path, size, expected[path]});
            continue;
        }
        spit(site / path, bytes);
        uploads.push_back({(site / path).string(), path, size});
    }
    spit(remote / "many/3/f150/inside", "a folder where a file should go");
    std::map<std::string, std::string> arrived = expected;
    arrived.erase("many/3/f150");
    arrived["many/3/f150/inside"] = "a folder where a file should go";

    SftpStream stream(parseTarget(options.url), options.connect);
    std::string why;
    ASSERT_TRUE(stream.start(&why)) << why;
    std::set<size_t> sent;
    std::map<size_t, std::string> refused;
    std::map<size_t, std::uint64_t> progress;
    RemoteFolder::UploadEvents events;
    events.progress = [&](size_t i, std::uint64_t bytes) {
        EXPECT_GT(bytes, progress[i]) << uploads[i].path;
        EXPECT_LE(bytes, uploads[i].size) << uploads[i].path;
        progress[i] = bytes;
    };
    events.sent = [&](size_t i) { EXPECT_TRUE(sent.insert(i).second) << uploads[i].path; };
    events.refused = [&](size_t i, const std::string &said) { refused[i] = said; };
    stream.send(uploads, events, {});
    EXPECT_EQ(sent.size(), uploads.size() - 1);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused.begin()->second.find("many/3/f150"), std::string::npos)
        << refused.begin()->second;
    EXPECT_EQ(filesUnder(remote / "many").size(), arrived.size()); // no partial copy left
    for (const auto &[path, bytes] : arrived)
        EXPECT_TRUE(slurp(remote / path) == bytes) << path << " is not whole";

    // A file gone or shortened since it was listed stops the sending, named,
    // rather than going up short or padded.
    spit(site / "short.htm", "0123456789");
    for (const RemoteFolder::Upload &upload :
         {RemoteFolder::Upload{(site / "gone.htm").string(), "gone.htm", 10},
          RemoteFolder::Upload{(site / "short.htm").string(), "short.htm", 100}}) {
        SftpStream again(parseTarget(options.url), options.connect);
        ASSERT_TRUE(again.start(&why)) << why;
        try {
            again.send({upload}, events, {});
            ADD_FAILURE() << upload.path << " was sent";
        } catch (const PublishError &e) {
            EXPECT_NE(std::string(e.what()).find(upload.osPath), std::string::npos) << e.what();
        }
        EXPECT_FALSE(fs::exists(remote / upload.path)) << upload.path;
    }
}

// A key kept under a passphrase is unlocked inside the publish only, and
// OpenSSH's own clients are never given it: every file arrives, each
// replaced in one step all the same.
TEST_P(PublishOverSftp, aKeyUnderAPassphraseStillSendsEveryFile)
{
    const fs::path key = work.path / "locked-key";
    fs::copy_file(ssh->userKey(), key);
    ASSERT_EQ(::system(("ssh-keygen -q -p -P '' -N '" + std::string(FtpsServer::Password) +
                        "' -f " + key.string() + " >/dev/null")
                           .c_str()),
              0);
    options.connect.identity = key.string();
    Outcome o = publish();
    EXPECT_TRUE(o.report.complete());
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    spit(site / "reviews/e1m1.htm", "<html>Quake map, revised</html>\n");
    spit(site / "reviews/new.htm", "<html>new</html>\n");
    o = publish();
    EXPECT_EQ(o.sent, (std::set<std::string>{"reviews/e1m1.htm", "reviews/new.htm"}));
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    EXPECT_TRUE(notices.empty()) << notices.front(); // not "briefly missing"
}

// A password typed for the publish stays inside it too, and the files are
// replaced in one step all the same.
TEST_P(PublishOverSftp, aPasswordLoginAlsoReplacesEachFileInOneStep)
{
    FtpsServer::makeUser();
    remote = work.path / "by-password";
    fs::create_directories(remote);
    FtpsServer::handOver(remote.string());
    options.url = std::string("sftp://") + FtpsServer::User +
                  "@127.0.0.1:" + std::to_string(ssh->port()) + remote.string();
    options.connect.identity.clear();
    EXPECT_TRUE(publish().report.complete());
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    spit(site / "reviews/e1m1.htm", "<html>Quake map, revised</html>\n");
    EXPECT_EQ(publish().sent, std::set<std::string>{"reviews/e1m1.htm"});
    EXPECT_EQ(serverFiles(remote), siteFiles(site));
    EXPECT_TRUE(notices.empty()) << notices.front(); // not "briefly missing"
}

// Two servers on one host, on other ports, are two hosts: each is asked
// about once, and neither is taken for the other's changed key.
TEST_P(PublishOverSftp, eachPortOfAHostHasItsOwnKey)
{
    Scratch second;
    SshServer other(second.path.string());
    publish();
    const PublishOptions first = options;
    options.url = "sftp://" + other.user() + "@127.0.0.1:" + std::to_string(other.port()) +
                  (work.path / "remote2").string();
    options.connect.identity = other.userKey();
    trusted = other.hostKeyFingerprint();
    Outcome o = publish();
    EXPECT_EQ(o.asked, std::vector<std::string>{trusted});
    EXPECT_EQ(serverFiles(work.path / "remote2"), siteFiles(site));
    const std::string known = slurp(options.connect.trust.knownHosts);
    EXPECT_NE(known.find("[127.0.0.1]:" + std::to_string(ssh->port()) + " ssh-ed25519 "),
              std::string::npos)
        << known;
    EXPECT_NE(known.find("[127.0.0.1]:" + std::to_string(other.port()) + " ssh-ed25519 "),
              std::string::npos)
        << known;
    options = first;
    EXPECT_TRUE(publish().asked.empty());
}

TEST_P(PublishOverSftp, aKeyFileThatIsNotThereOrIsPublicIsSaidBeforeConnecting)
{
    struct Case
    {
        std::string identity, said;
    };
    for (const Case &c : {Case{(work.path / "no-such-key").string(), "was not found"},
                          Case{ssh->userKey() + ".pub", "is not a private key"}}) {
        options.connect.identity = c.identity;
        try {
            publish();
            ADD_FAILURE() << c.identity;
        } catch (const PublishError &e) {
            EXPECT_NE(std::string(e.what()).find(c.identity + " "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
            EXPECT_EQ(dynamic_cast<const LoginRefused *>(&e), nullptr);
        }
    }
}

TEST(KnownHostsFile, keepsAKeyPerHostAndPortAndNeverLosesOneOnAFailedWrite)
{
    Scratch s;
    const std::string file = (s.path / "known_hosts").string();
    const auto blob = [](char fill) {
        return std::string("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + std::string(32, fill);
    };
    const KnownHosts known(file);
    known.add("example.org", 22, blob('a'));
    known.add("example.org", 2222, blob('b'));
    // A line written without a port, by hand or by OpenSSH, is port 22.
    std::ofstream(file, std::ios::app)
        << "other.org ssh-ed25519 "
        << "AAAAC3NzaC1lZDI1NTE5AAAAIGNjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2Nj\n";
    struct Case
    {
        const char *host;
        int port;
        char key;
        KnownHosts::Match match;
    };
    for (const Case &c : {Case{"example.org", 22, 'a', KnownHosts::Match::Known},
                          Case{"example.org", 2222, 'b', KnownHosts::Match::Known},
                          Case{"example.org", 2222, 'a', KnownHosts::Match::Changed},
                          Case{"example.org", 2200, 'a', KnownHosts::Match::Unknown},
                          Case{"other.org", 22, 'c', KnownHosts::Match::Known},
                          Case{"other.org", 2222, 'c', KnownHosts::Match::Unknown},
                          Case{"example.net", 22, 'a', KnownHosts::Match::Unknown}})
        EXPECT_EQ(known.check(c.host, c.port, blob(c.key)), c.match) << c.host << ":" << c.port;
    EXPECT_EQ(slurp(file).substr(0, 12), "example.org ");

    // A write that fails (here: past the size a process may write) leaves
    // every key kept before, and says so.
    const std::string before = slurp(file);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = before.size() + 10;
    ::setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(known.add("new.org", 22, blob('d')), PublishError);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(slurp(file), before);
    EXPECT_FALSE(fs::exists(file + ".new"));
}

// A server whose disk is full says so, over SFTP as over a folder, rather
// than a failure of the connection.
TEST_P(Publish, aFullDiskOnTheServerIsSaidAsSuch)
{
    if (GetParam() == Via::Ftps)
        GTEST_SKIP() << "vsftpd says it itself";
    fs::create_directories(remote);
    if (::system(
            ("mount -t tmpfs -o size=256k tmpfs " + remote.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount
    {
        fs::path at;
        ~Unmount() { ::system(("umount -l " + at.string()).c_str()); }
    } unmount{remote};
    spit(site / "reviews/huge.jpg", std::string(1 << 20, '\x55'));
    try {
        publish();
        ADD_FAILURE() << "a megabyte went onto 256 KB";
    } catch (const PublishError &e) {
        const std::string message = e.what();
        EXPECT_TRUE(message.find("disk is full") != std::string::npos ||
                    message.find("No space left on device") != std::string::npos)
            << message;
        EXPECT_NE(message.find("huge.jpg"), std::string::npos) << message;
    }
}
