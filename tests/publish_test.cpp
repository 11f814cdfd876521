// Publishing: the plan as a diff of listings, the pieces it reads, and whole
// publishes to a folder, an SFTP server and an FTPS server of the test's own.

#include "cli/publishtool.h"
#include "publish/curlremote.h"
#include "publish/manifest.h"
#include "publish/publisher.h"
#include "publish/sitefiles.h"
#include "testservers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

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
};

TEST_P(Publish, sendsOnlyWhatChangedOrIsMissingThere)
{
    Outcome o = publish();
    EXPECT_EQ(o.sent.size(), 5u);
    EXPECT_EQ(filesUnder(remote), siteFiles(site)); // and none of the program's own files
    EXPECT_EQ(o.asked.size(), GetParam() == Via::Folder ? 0u : 1u);

    // One page changed, one picture replaced by another of the same size.
    spit(site / "reviews/e1m1.htm", "<html>Quake map, revised</html>\n");
    spit(site / "reviews/e1m1.jpg", std::string(3000, '\x22'));
    o = publish();
    EXPECT_EQ(o.sent, (std::set<std::string>{"reviews/e1m1.htm", "reviews/e1m1.jpg"}));
    EXPECT_EQ(filesUnder(remote), siteFiles(site));
    EXPECT_TRUE(o.asked.empty()); // the key or certificate was kept

    fs::remove(remote / "reviews/base1.htm");
    EXPECT_EQ(publish().sent, std::set<std::string>{"reviews/base1.htm"});
    EXPECT_TRUE(publish().sent.empty());
    EXPECT_EQ(filesUnder(remote), siteFiles(site));
}

TEST_P(Publish, aDryRunSendsNothingAndDeletesStopAtTheLimit)
{
    publish();
    spit(site / "review.htm", "<html>index, longer now</html>\n");
    for (const char *extra : {"old1.htm", "old2.htm", "reviews/old3.htm"})
        spit(remote / extra, "old");
    const auto before = filesUnder(remote);

    options.dryRun = true;
    options.deleteExtra = true;
    Outcome o = publish();
    EXPECT_EQ(o.report.plan.send.size(), 1u);
    EXPECT_EQ(o.report.plan.extra.size(), 3u);
    EXPECT_TRUE(o.sent.empty());
    EXPECT_EQ(filesUnder(remote), before);

    options.dryRun = false;
    options.deleteLimit = 2;
    o = publish();
    EXPECT_FALSE(o.report.refusedDeletes.empty());
    EXPECT_FALSE(o.report.complete());
    EXPECT_EQ(filesUnder(remote), before); // nothing sent either

    options.deleteLimit = 3;
    o = publish();
    EXPECT_TRUE(o.report.complete());
    EXPECT_EQ(o.deleted, (std::set<std::string>{"old1.htm", "old2.htm", "reviews/old3.htm"}));
    EXPECT_EQ(filesUnder(remote), siteFiles(site));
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
    EXPECT_EQ(filesUnder(remote).size(), 2u);
    o = publish();
    EXPECT_EQ(o.sent.size(), 3u); // only those not sent before
    EXPECT_EQ(filesUnder(remote), siteFiles(site));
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
    // The known-hosts file holds another key for this server.
    Scratch other;
    std::system(("ssh-keygen -q -t ed25519 -N '' -f " + (other.path / "key").string()).c_str());
    std::ofstream(options.connect.trust.knownHosts)
        << "127.0.0.1 " << slurp(other.path / "key.pub").substr(0, 80) << "\n";
    try {
        publish();
        FAIL() << "published to a server whose key changed";
    } catch (const PublishError &e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("has changed"), std::string::npos) << message;
        EXPECT_NE(message.find(trusted), std::string::npos) << message;
    }
    EXPECT_TRUE(filesUnder(remote).empty());

    // Not known and not trusted when asked: nothing either.
    fs::remove(options.connect.trust.knownHosts);
    trusted = "SHA256:not-this-one";
    EXPECT_THROW(publish(), PublishError);
    EXPECT_TRUE(filesUnder(remote).empty());
}

TEST_P(PublishOverSftp, aServerStoppedInTheMiddleLeavesNoHalfFileAndTheNextPublishCompletes)
{
    spit(site / "reviews/big.jpg", std::string(8 << 20, '\x33'));
    spit(site / "reviews/zz-after.htm", "<html>after the big one</html>\n");
    bool killed = false;
    EXPECT_THROW(publish([&](PublishEvents &events) {
                     events.progress = [&](std::uint64_t, std::uint64_t, const std::string &file) {
                         // Well into the big picture: cut the connection.
                         if (file == "reviews/big.jpg" && !killed) {
                             killed = true;
                             ssh->kill();
                         }
                     };
                 }),
                 PublishError);
    ASSERT_TRUE(killed);
    const auto local = siteFiles(site);
    for (const auto &[path, bytes] : filesUnder(remote)) {
        if (fs::path(path).filename().string().starts_with(PartPrefix))
            continue; // hidden from readers; the next publish removes it
        EXPECT_EQ(bytes, local.at(path)) << path << " is on the server, but not whole";
    }
    ssh->restart();
    const Outcome o = publish();
    EXPECT_TRUE(o.report.complete());
    EXPECT_TRUE(o.sent.count("reviews/big.jpg"));
    EXPECT_EQ(filesUnder(remote), local); // no partial name left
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
    EXPECT_TRUE(filesUnder(remote).empty());

    trusted = fingerprint;
    o = publish();
    EXPECT_EQ(o.asked, std::vector<std::string>{fingerprint});
    EXPECT_EQ(filesUnder(remote), siteFiles(site));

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
    EXPECT_TRUE(filesUnder(remote).empty());
    EXPECT_EQ(run(FtpsServer::Password, &printed), 0) << printed;
    EXPECT_EQ(filesUnder(remote), siteFiles(site));
    ::unsetenv("XDG_CONFIG_HOME");
}
