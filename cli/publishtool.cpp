/*
 * Runs one publish from the command line: the arguments are parsed, a named target from the
 * settings file is merged in, and the result becomes the options handed to publishSite().
 * Callbacks set up before that call print the plan, the finished actions and the notices while it
 * runs; the report it returns gives the summary and the exit status. Results go to `out`, while
 * prompts, warnings and errors go to `err`, so `out` can be piped. A usage error returns 2 before
 * publishSite() is called.
 */
#include "cli/publishtool.h"
#include "cli/commandline.h"

#include "io/ioerror.h"
#include "publish/protocols.h"
#include "publish/publisher.h"
#include "settings/publishtargets.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <termios.h>
#include <unistd.h>

namespace {

using commandline::Option;
using commandline::UsageError;

// One table drives both the reading of the arguments and the help, so an option added here also
// needs its branch in parse(). The entries with nullptr are switches that take no value.
const std::vector<Option> &publishOptions()
{
    static const std::vector<Option> options{
        {"site", "DIR", "the local site folder"},
        {"to", "URL", "the remote folder"},
        {"target", "NAME", "a target named in the settings' section \"Publish\""},
        {"identity", "KEYFILE", "SFTP: the private key to log in with"},
        {"known-hosts", "FILE", "SFTP host keys (default: the program's own file)"},
        {"trust", "FINGERPRINT",
         "trust a new host key or certificate with this SHA256: fingerprint without asking"},
        {"leave-out", "PATTERN", "never send files matching PATTERN (repeatable)"},
        {"dry-run", nullptr, "list what would be sent and deleted; send nothing"},
        {"delete", nullptr, "delete files on the server that the site no longer has"},
        {"delete-limit", "N", "refuse to delete more than N files (default 50)"},
        {"force", nullptr, "send every file; delete past the limit"},
        {"send-links", nullptr,
         "send a link to a file inside the site as that file (links are left out otherwise, "
         "and always when they lead out of the site or to a folder)"},
        {"allow-plain-ftp", nullptr, "allow ftp:// (the password travels unencrypted)"},
        {"settings", "FILE", "read the targets from this settings file"},
        commandline::HelpOption,
    };
    return options;
}

// The help, with a line for each protocol from the table of protocols.
std::string publishHelp()
{
    std::string description =
        "Sends the site in DIR (the folder of the index page, with its pages, pictures\n"
        "and kit) to the folder URL names, only what changed since the last publish\n"
        "or differs on the server. Each file goes up under a partial name and replaces\n"
        "the old one only when whole. The session files, backups, settings, drafts and\n"
        "the program's other own files are never sent.\n"
        "\n"
        "URL is one of:\n";
    for (const ProtocolInfo &p : publishProtocols())
        description += commandline::listLine(p.form, p.help, 36);
    description += "\n"
                   "Passwords and key passphrases are asked for on the terminal, or read from\n"
                   "CRITORA_PUBLISH_PASSWORD and CRITORA_KEY_PASSPHRASE.";
    return commandline::help({"critora-pages publish --site DIR --to URL [OPTIONS]",
                              "critora-pages publish --target NAME [OPTIONS]"},
                             description, publishOptions());
}

// The arguments as typed, until a named target is merged in. An empty string stands for an option
// that was not given, so an empty value counts the same as leaving the option out.
struct PublishArgs
{
    std::string site, to, target, identity, knownHosts, trust, settings;
    std::vector<std::string> leaveOut;
    bool dryRun = false, deleteExtra = false, force = false, plainFtp = false, help = false,
         sendLinks = false;
    int deleteLimit = 50;
};

// Publish takes options only, so a bare word is a usage error. A single-valued option overwrites
// what was there, while leave-out collects its patterns.
PublishArgs parse(const std::vector<std::string> &args)
{
    const commandline::Reading reading = commandline::read(args, publishOptions());
    if (!reading.words.empty())
        throw UsageError{"unexpected argument '" + reading.words.front() + "'"};
    PublishArgs a;
    for (const auto &[name, value] : reading.options) {
        if (name == "site")
            a.site = value;
        else if (name == "to")
            a.to = value;
        else if (name == "target")
            a.target = value;
        else if (name == "identity")
            a.identity = value;
        else if (name == "known-hosts")
            a.knownHosts = value;
        else if (name == "trust")
            a.trust = value;
        else if (name == "settings")
            a.settings = value;
        else if (name == "leave-out")
            a.leaveOut.push_back(value);
        else if (name == "delete-limit") {
            // Checked by hand because std::stoi would accept a sign or trailing letters and throw
            // on overflow. Six digits at most keeps the value within 999999, which fits an int;
            // "0" passes, "-5" and "10k" do not.
            if (value.empty() || value.size() > 6 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                throw UsageError{"--delete-limit needs a number, not '" + value + "'"};
            a.deleteLimit = std::stoi(value);
        } else if (name == "dry-run")
            a.dryRun = true;
        else if (name == "delete")
            a.deleteExtra = true;
        else if (name == "force")
            a.force = true;
        else if (name == "send-links")
            a.sendLinks = true;
        else if (name == "allow-plain-ftp")
            a.plainFtp = true;
        else if (name == "help")
            a.help = true;
    }
    return a;
}

// Moves to the next unit only from ten of it, so a rounded figure keeps at least two digits.
// Division rounds down: 10239 gives "10239 bytes", 10240 gives "10 KB", and 10485760 gives "10
// MB".
std::string bytesText(std::uint64_t n)
{
    constexpr std::uint64_t KB = 1024, MB = KB * KB;
    if (n < 10 * KB)
        return std::to_string(n) + " bytes";
    if (n < 10 * MB)
        return std::to_string(n / KB) + " KB";
    return std::to_string(n / MB) + " MB";
}

// A name from the site or the server as the terminal can show it: a control
// byte would move the cursor or end the line.
// A message keeps its line ends, and its backslashes.
std::string printable(const std::string &name, bool message = false)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : name) {
        // char may be signed, and a negative value would fail the range test and the digit lookup
        // below. As unsigned, bytes from 128 up pass through unchanged, so UTF-8 names stay
        // readable.
        const auto b = static_cast<unsigned char>(c);
        if (message && c == '\n') {
            out += c;
        } else if (b < 32 || b == 127 || (c == '\\' && !message)) {
            // A tab in a name comes out as \x09. The backslash itself becomes \x5c, so a name that
            // really contains the four characters \x09 cannot be mistaken for one with a tab.
            out += "\\x";
            out += digits[b >> 4];
            out += digits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::string files(std::size_t n)
{
    return std::to_string(n) + (n == 1 ? " file" : " files");
}

// Anything but the three accepted answers means no, including an empty line and the end of input,
// which leaves `answer` empty.
bool askYes(const std::string &question, std::ostream &err)
{
    err << question << " [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Reads one line with the terminal's echo switched off, then puts the saved terminal settings
// back.
std::string readUnseen(const std::string &prompt, std::ostream &err)
{
    err << prompt << ": " << std::flush;
    termios old{};
    // The call fails when standard input is not a terminal; the line is then read without changing
    // any settings.
    const bool tty = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        // Only the echo flag is cleared, so line editing still works. TCSAFLUSH also drops input
        // typed before the prompt, which would otherwise be taken as part of the secret.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The user's Enter was not echoed, so the cursor is still on the prompt's line.
    err << "\n";
    return line;
}

} // namespace

// Both callbacks keep a reference to `err`, so the stream must outlive the questions returned;
// `trusted` is copied.
PublishQuestions terminalQuestions(const std::string &trusted, std::ostream &err)
{
    PublishQuestions q;
    q.trustNew = [trusted, &err](const std::string &host, const std::string &what,
                                 const std::string &fingerprint) {
        // A fingerprint given in advance settles the matter: a different one is refused without
        // asking.
        if (!trusted.empty())
            return fingerprint == trusted;
        if (!::isatty(STDIN_FILENO))
            return false;
        return askYes("The " + what + " of " + host + " is not known yet:\n  " + fingerprint +
                          "\nTrust it from now on?",
                      err);
    };
    q.secret = [&err](const std::string &prompt) -> std::optional<std::string> {
        // The prompt's first word picks the variable, so rewording a passphrase prompt elsewhere
        // would change where its secret is looked up.
        const char *variable = prompt.starts_with("Passphrase") ? "CRITORA_KEY_PASSPHRASE"
                                                                : "CRITORA_PUBLISH_PASSWORD";
        // A variable that is set wins over the terminal, even when its value is empty.
        if (const char *value = std::getenv(variable))
            return std::string(value);
        // No value tells the caller that there was nobody to ask, which differs from an empty line
        // typed by the user.
        if (!::isatty(STDIN_FILENO))
            return std::nullopt;
        return readUnseen(prompt, err);
    };
    return q;
}

int runPublishTool(const std::vector<std::string> &args, const std::string &settingsPath,
                   std::ostream &out, std::ostream &err, const PublishQuestions &questions)
{
    PublishArgs a;
    try {
        a = parse(args);
        // Answered before the checks below, so help needs neither a site nor an address.
        if (a.help) {
            out << publishHelp();
            return 0;
        }
        if (!a.target.empty()) {
            // The settings file matters only with a target; without one, --settings has no effect
            // here.
            const std::string file = a.settings.empty() ? settingsPath : a.settings;
            const auto targets = loadPublishTargets(file);
            const NamedTarget *named = findTarget(targets, a.target);
            if (!named) {
                // A file that was not read holds no target we could see.
                std::optional<IoError> refused;
                // Called only for the reason it leaves in `refused`; the settings it returns are
                // dropped. A file that was refused is explained first, then one that does not
                // exist; otherwise the message names just the target.
                loadSettingsOrDefaults(file, refused);
                std::string why;
                if (refused)
                    why = " (" + refused->text() + ": " + refused->path() + ", so it was not read)";
                else if (::access(file.c_str(), F_OK) != 0)
                    why = " (there is no settings file " + file + ")";
                throw UsageError{"no target '" + a.target + "' in the settings' section " +
                                 "\"Publish\"" + why};
            }
            // The typed options go in beside the target, and each merged field is copied back, so
            // the code below need not know whether a target was used.
            const TargetChoice chosen =
                mergeTarget(named, {a.to, a.site, a.identity, a.leaveOut, a.plainFtp, a.sendLinks});
            a.to = chosen.url;
            a.site = chosen.site;
            a.identity = chosen.identity;
            a.leaveOut = chosen.leaveOut;
            a.plainFtp = chosen.allowPlainFtp;
            a.sendLinks = chosen.sendLinkedFiles;
        }
        // Tested after the merge, since the target may have supplied either value.
        if (a.site.empty() || a.to.empty())
            throw UsageError{"publish needs --site DIR and --to URL, or --target NAME"};
    } catch (const UsageError &e) {
        err << "critora-pages: " << e.message << "\n";
        return 2;
    }

    PublishOptions o;
    o.site = a.site;
    o.url = a.to;
    o.connect.identity = a.identity;
    // The default trust files come first, so that --known-hosts replaces just the host key file
    // and leaves the rest as they are.
    o.connect.trust = defaultTrustFiles();
    if (!a.knownHosts.empty())
        o.connect.trust.knownHosts = a.knownHosts;
    o.connect.allowPlainFtp = a.plainFtp;
    o.leaveOut = a.leaveOut;
    o.dryRun = a.dryRun;
    o.deleteExtra = a.deleteExtra;
    o.force = a.force;
    o.deleteLimit = a.deleteLimit;
    o.sendLinkedFiles = a.sendLinks;
    if (a.plainFtp && a.to.starts_with("ftp://"))
        err << "critora-pages: warning: plain FTP sends the password and the pages unencrypted\n";

    PublishEvents events;
    events.questions = questions;
    // Replaces the handler in this run's copy of the questions, so --trust takes precedence over
    // the caller's own way of deciding. The handler for secrets stays.
    if (!a.trust.empty())
        events.questions.trustNew = [trusted = a.trust](const std::string &, const std::string &,
                                                        const std::string &fingerprint) {
            return fingerprint == trusted;
        };
    // Files left out of the site are listed on real runs too. The rest of the plan is printed only
    // for a dry run, as a real one reports its actions through `done`.
    events.planned = [&](const PublishPlan &plan) {
        for (const LeftOutFile &f : plan.leftOut)
            out << "left out " << printable(f.path) << " (" << printable(f.why) << ")\n";
        if (!o.dryRun)
            return;
        for (const PlannedSend &s : plan.send)
            out << "would send " << printable(s.path) << " (" << sendReasonText(s.reason) << ")\n";
        // These files are on the server but not in the site; without --delete they are only
        // mentioned.
        for (const std::string &path : plan.extra)
            out << (o.deleteExtra ? "would delete " : "on the server only ") << printable(path)
                << "\n";
    };
    events.done = [&](const std::string &action, const std::string &path, std::uint64_t) {
        out << action << " " << printable(path) << "\n";
    };
    events.notice = [&](const std::string &text) {
        err << "critora-pages: note: " << printable(text, true) << "\n";
    };
    try {
        const PublishReport r = publishSite(o, events);
        const PublishPlan &p = r.plan;
        // Comes before both summaries, so a refusal to delete ends a dry run or a real one with
        // status 1.
        if (!r.refusedDeletes.empty()) {
            err << "critora-pages: " << r.refusedDeletes << "\n";
            return 1;
        }
        // For example: "Dry run: would send 1 file (300 bytes), keep 12 (40 KB), leave 2 on the
        // server only. Nothing was sent."
        if (o.dryRun) {
            out << "Dry run: would send " << files(p.send.size()) << " (" << bytesText(p.sendBytes)
                << "), keep " << p.kept.size() << " (" << bytesText(p.keptBytes) << "), "
                << (o.deleteExtra ? "delete " : "leave ") << p.extra.size() << " on the server only"
                << (p.leftOut.empty() ? std::string()
                                      : ", leave out " + files(p.leftOut.size()) + " of the site")
                << ". Nothing was sent.\n";
            return 0;
        }
        out << "Sent " << files(static_cast<std::size_t>(r.sent)) << " (" << bytesText(r.bytesSent)
            << "), kept " << p.kept.size() << ", deleted " << r.deleted
            << (p.leftOut.empty() ? std::string()
                                  : ", left out " + std::to_string(p.leftOut.size()))
            << ".\n";
        // Single files the server refused do not stop the summary; each is named with its reason.
        for (const LeftOutFile &f : r.refused)
            err << "critora-pages: the server did not take " << printable(f.path) << ": "
                << printable(f.why, true) << "\n";
        if (r.cancelled)
            out << "Stopped; the rest is sent at the next publish.\n";
        if (!o.deleteExtra && !p.extra.empty())
            out << files(p.extra.size()) << " on the server only; --delete deletes them.\n";
        return r.complete() ? 0 : 1;
    } catch (const std::exception &e) {
        // The text may quote names from the server, so control bytes are escaped while its line
        // ends are kept.
        err << "critora-pages: " << printable(e.what(), true) << "\n";
        return 1;
    }
}
