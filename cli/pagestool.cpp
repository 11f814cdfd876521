/*
 * Turns the command line into an exit status: the words and options are checked against one table
 * of commands, gathered into an Options, and the command that was named is run. Work that needs
 * other libraries comes in as callbacks, and a program that passes none answers that command with
 * an error. Reading the arguments ends in one of two ways, a filled Options or a UsageError that
 * becomes exit status 2. Text from the arguments is converted once, while parsing, so the commands
 * see only the core's 8-bit text, or UTF-8 for the search words and the site's texts.
 */
#include "cli/pagestool.h"
#include "cli/commandline.h"
#include "cli/pagescommands.h"
#include "version.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "settings/settings.h"
#include "store/reviewkind.h"
#include "store/sessionfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

using namespace pagestool;

namespace {

using commandline::HelpOption;
using commandline::Option;
using commandline::UsageError;

// Every command, its options and its help: the parser, the check that an
// option belongs to the command and the help texts all read this table.
struct ToolCommand
{
    const char *name;
    const char *summary; // its line in the list of commands
    const char *usage;   // after "critora-pages "
    const char *description;
    // An empty list marks a command whose options are read elsewhere: it appears in the general
    // help, but findCommand does not find it.
    std::vector<Option> options;
};

// Shared by the commands that word it alike. A command needing other words declares its own entry
// under the same name, as import does for `dir` and index for `kind`.
constexpr Option DirOption{"dir", "DIR", "read the session files from DIR"};
constexpr Option AllKindsOption{"kind", "KIND", "quake, quake2, inspection or all (default: all)"};

// Built on the first call and kept until the program ends, so the pointers findCommand returns
// into it stay good.
const std::vector<ToolCommand> &toolCommands()
{
    static const std::vector<ToolCommand> commands{
        {"render",
         "write the page of every stored review",
         "render [OPTIONS]",
         "Writes the page of every stored review of the chosen kinds, as \"Save Review\"\n"
         "does, to the path the review names (a relative one from the current directory).\n"
         "Style, \"Your Review\" and the reviewer default to the program's settings.",
         {AllKindsOption,
          {"style", "STYLE",
           "html or css: the style of Quake and Quake 2 pages; modern: the modern page of "
           "every kind"},
          {"your-review", nullptr, "title and header image \"Your Reviews\""},
          {"no-your-review", nullptr, "title and header image of each review's game"},
          {"reviewer", "TEXT", "reviewer markup of Quake and Quake 2 pages"},
          {"reviewer-ins", "TEXT",
           "reviewer markup of inspection pages, in place of the one stored with each review"},
          {"out", "DIR", "write every page into DIR instead (made if missing)"},
          DirOption,
          {"settings", "FILE", "read the defaults from this settings file"},
          HelpOption}},
        {"index",
         "write the review index page of the Quake or Quake 2 reviews",
         "index --kind quake|quake2 [OPTIONS]",
         "Writes the review index page of the Quake or Quake 2 reviews to review.htm in\n"
         "the current directory, as the \"Review Index\" button does.",
         {{"kind", "KIND", "quake or quake2 (required)"},
          {"out", "DIR", "write DIR/review.htm instead (made if missing)"},
          DirOption,
          HelpOption}},
        {"check",
         "report the records of each session file and any damage",
         "check [OPTIONS]",
         "Reads the three session files as the program does and prints, for each, the\n"
         "number of records read or where it is damaged. Changes no file. Exit status 1\n"
         "when a file is damaged or cannot be read.",
         {DirOption, HelpOption}},
        {"kit",
         "write the pictures and style sheets the pages name",
         "kit --out DIR [OPTIONS]",
         "Writes Critora's own pictures and style sheets that the pages name, where a\n"
         "page kept in DIR looks for them: the review pages' beside it, the inspection\n"
         "page's in DIR/../images and DIR/../css. A file already there is left as it is.",
         {{"out", "DIR", "the folder the pages are kept in (required; made if missing)"},
          AllKindsOption,
          {"force", nullptr, "replace files that are there"},
          HelpOption}},
        {"thumbs",
         "make the missing small pictures from the large ones",
         "thumbs [OPTIONS]",
         "Makes every missing small picture that a stored review names, from its large\n"
         "picture, at the 200 x 150 the pages show it (filled and centred, upright, in\n"
         "the format its name gives). A small picture already there is kept; nothing\n"
         "else is written. Paths are taken from each review's Save Directory.",
         {AllKindsOption,
          {"force", nullptr, "make every small picture again, replacing those there"},
          DirOption,
          {"settings", "FILE",
           "read the thumbnail quality ([Checks] ThumbnailQuality, 85 when not set) from "
           "this settings file"},
          HelpOption}},
        {"problems",
         "list the problems of every stored review; fix the sure ones",
         "problems [OPTIONS]",
         "Checks every stored review as the preview's list does (markup the page would\n"
         "carry, what a save refuses, pictures, a review too thin to publish, spelling)\n"
         "and prints a line for each problem: \"session file: review, field, line:\n"
         "problem\". Exits 1 when a problem is left, so a site's build script can stop.",
         {AllKindsOption,
          {"fix", nullptr,
           "apply the sure fixes that change no text: make a missing small picture, copy a "
           "picture into the page folder"},
          DirOption,
          {"settings", "FILE", "read the checks' settings (section \"Checks\") from FILE"},
          HelpOption}},
        {"find",
         "list the stored reviews that hold every word of TEXT",
         "find TEXT [OPTIONS]",
         "Lists every stored review that holds each word of TEXT, one review a line:\n"
         "kind, map, author, rating, when it was saved and its page. A word matches\n"
         "the start of any word the reader sees in the review (tags left out,\n"
         "references read, case and accents ignored); \"map:\", \"author:\" or\n"
         "\"rating:\" before a word looks in that field alone (\"author:vale\").\n"
         "Exits 1 when no review matches.",
         {AllKindsOption, DirOption, HelpOption}},
        {"import",
         "take back into the session the reviews of pages it has lost",
         "import --from DIR [OPTIONS]",
         "Reads the review pages Critora wrote into DIR (every style) and adds each\n"
         "review the session does not hold (by kind and Output Filename) to its session\n"
         "file, as a save does. A stored review is never replaced. Prints a line for\n"
         "each page: recovered, already stored or not a review page (and why), then\n"
         "the count. What a page does not show (the captions of inspection pictures,\n"
         "a picture the page leaves out) gets the form's default. Exits 1 when a\n"
         "review was left out (a full collection, a session file that cannot be saved).",
         {{"from", "DIR", "the folder of pages (required)"},
          AllKindsOption,
          {"dir", "DIR", "the session folder (default: the current directory)"},
          HelpOption}},
        {"site",
         "write the modern site: every page, index, feed, sitemap, search",
         "site --out DIR [--url URL] [OPTIONS]",
         "Writes into DIR the modern page of every stored review of all kinds, and the\n"
         "site around them: index.html (every review, newest first, sortable and\n"
         "filtered in the page), feed.xml (Atom) and sitemap.xml with links under URL,\n"
         "search.html with its index in DIR/search, and the style sheet and scripts.\n"
         "A file whose bytes would not change is left alone. Address, title and\n"
         "language default to the settings' section \"Site\" (Url, Title, Lang).",
         {{"out", "DIR", "the site folder (required; made if missing)"},
          {"url", "URL", "the site's address, for the feed and the sitemap"},
          {"title", "TEXT", "the index page's and the feed's title"},
          {"lang", "CODE", "the pages' language (default: en)"},
          {"your-review", nullptr, "name the site \"Your Reviews\" on every page"},
          {"no-your-review", nullptr, "name it by each review's game"},
          {"reviewer", "TEXT", "reviewer markup of Quake and Quake 2 pages"},
          DirOption,
          {"settings", "FILE", "read the defaults from this settings file"},
          HelpOption}},
        // Run by a program of its own, which reads its options; listed here
        // for the list of commands.
        {"publish", "send the site to the web host, only what changed", "", "", {}},
    };
    return commands;
}

// Before any command: the session folder, help and the version.
const std::vector<Option> &globalOptions()
{
    static const std::vector<Option> options{
        DirOption,
        HelpOption,
        {"version", nullptr, "show the version"},
    };
    return options;
}

// Returns null for an unknown name, for the empty name of a call without a command, and for a
// table entry without options. parse reports null as an unknown command; toolHelp answers it with
// the general help.
const ToolCommand *findCommand(std::string_view name)
{
    for (const ToolCommand &c : toolCommands()) {
        if (name == c.name && !c.options.empty())
            return &c;
    }
    return nullptr;
}

// Every option some command takes, once, for the parser.
const std::vector<Option> &everyOption()
{
    // The parser runs before the command is known, so it needs the options of all commands at
    // once. The first entry of a name is the one kept, starting with the global ones, and it
    // decides whether the parser expects a value. A name must therefore take a value in all the
    // commands that use it, or in none.
    static const std::vector<Option> options = [] {
        std::vector<Option> all = globalOptions();
        for (const ToolCommand &c : toolCommands()) {
            for (const Option &o : c.options) {
                if (std::none_of(all.begin(), all.end(), [&](const Option &known) {
                        return std::string_view(known.name) == o.name;
                    }))
                    all.push_back(o);
            }
        }
        return all;
    }();
    return options;
}

// With a null command only the global options count, so `critora-pages --force` is refused while
// `critora-pages --version` passes.
bool takesOption(const ToolCommand *command, std::string_view name)
{
    const auto named = [&](const Option &o) { return name == o.name; };
    return std::any_of(globalOptions().begin(), globalOptions().end(), named) ||
           (command && std::any_of(command->options.begin(), command->options.end(), named));
}

std::string toolHelp(const std::string &command)
{
    // A known command gets its own usage, description and options; anything else falls through to
    // the general text below.
    if (const ToolCommand *c = findCommand(command))
        return commandline::help({std::string("critora-pages ") + c->usage}, c->description,
                                 c->options);
    std::string description =
        "Rebuilds Critora's pages from its session files (Quake.DAT, Quake2.DAT,\n"
        "Inspection.DAT) and checks those files. The session files are read from the\n"
        "current directory, or from DIR.\n"
        "\n"
        "Commands:\n";
    // Goes through the table itself rather than findCommand, so commands run by another program
    // are listed too.
    for (const ToolCommand &c : toolCommands())
        description += commandline::listLine(c.name, c.summary, 11);
    description += "\n"
                   "Run 'critora-pages COMMAND --help' for the options of a command.";
    return commandline::help({"critora-pages [--dir DIR] COMMAND [OPTIONS]"}, description,
                             globalOptions());
}

// Arguments are in the locale's encoding; the core holds 8-bit text.
std::string fromArgument(const std::string &arg)
{
    return toAnsi(QString::fromLocal8Bit(arg.c_str()));
}

// Turns the value of --kind into the kinds to read. index passes false for both flags, so there
// `all` and `inspection` end in the same UsageError as a misspelt name; the other commands accept
// them.
std::vector<Kind> kindsNamed(const std::string &name, bool allowAll, bool allowInspection)
{
    if (name == "all" && allowAll)
        return {ReviewStore::Kinds.begin(), ReviewStore::Kinds.end()};
    for (const auto &info : reviewKinds()) {
        if (name == info.name && (allowInspection || info.kind != Kind::Inspection))
            return {info.kind};
    }
    throw UsageError{"unknown kind '" + name + "'"};
}

// Fills Options or throws UsageError. The words come first, because which options are allowed
// depends on the command; then the options, then what a command cannot do without, and last the
// folders, which must exist on disk.
Options parse(const std::vector<std::string> &args)
{
    // Reads against every command's options, so `--dir D render` and `render --dir D` can both be
    // understood. Whether an option suits the command is settled in the loop further down.
    const commandline::Reading reading = commandline::read(args, everyOption());

    Options o;
    // Without --kind a command works on all kinds. The list is thus never empty, which is why
    // index needs kindGiven to tell a choice from this default.
    o.kinds = {ReviewStore::Kinds.begin(), ReviewStore::Kinds.end()};
    const std::vector<std::string> &words = reading.words;
    const ToolCommand *command = nullptr;
    // No words at all is no error here: o.command stays empty, and runPagesTool answers with the
    // version or the help.
    if (!words.empty()) {
        command = findCommand(words.front());
        if (!command)
            throw UsageError{"unknown command '" + words.front() + "'"};
        o.command = command->name;
    }
    // find takes the words to look for, in as many arguments as given.
    if (o.command == "find") {
        // Joins the words with single spaces: `find author:vale "dark hall"` gives the query
        // `author:vale dark hall`. With no words the query stays empty and is passed on as such.
        for (size_t i = 1; i < words.size(); ++i)
            o.query += (o.query.empty() ? "" : " ") +
                       QString::fromLocal8Bit(words[i].c_str()).toUtf8().toStdString();
    } else if (words.size() > 1) {
        throw UsageError{"unexpected argument '" + words[1] + "'"};
    }

    const bool index = o.command == "index";
    bool kindGiven = false;
    for (const auto &[name, text] : reading.options) {
        // An option that belongs to another command is reported like one that does not exist:
        // `check --force` gives "unknown option '--force'".
        if (!takesOption(command, name))
            throw UsageError{"unknown option '--" + name + "'"};
        // For the site's address, title and language, which Options holds as UTF-8, unlike the
        // reviewer texts and paths that go through fromArgument.
        const auto utf8 = [&] {
            return QString::fromLocal8Bit(text.c_str()).toUtf8().toStdString();
        };
        if (name == "help") {
            o.help = true;
        } else if (name == "version") {
            o.version = true;
        } else if (name == "dir") {
            o.dir = text;
        } else if (name == "out") {
            o.out = text;
        } else if (name == "kind") {
            // Replaces the list rather than adding to it, so of two --kind options the one handled
            // last counts.
            o.kinds = kindsNamed(text, !index, !index);
            kindGiven = true;
        } else if (name == "style") {
            // Other words are refused first, so the last branch of the choice below can only mean
            // `modern`.
            if (text != "html" && text != "css" && text != "modern")
                throw UsageError{"unknown style '" + text + "'"};
            o.style = text == "html"  ? PageStyle::Html
                      : text == "css" ? PageStyle::Css
                                      : PageStyle::Modern;
        } else if (name == "your-review" || name == "no-your-review") {
            // Both flags write the same optional, so the one handled last wins. With neither it
            // stays unset, which is different from false: the command then uses its own default.
            o.yourReview = name == "your-review";
        } else if (name == "reviewer") {
            o.reviewer = fromArgument(text);
        } else if (name == "reviewer-ins") {
            o.reviewerIns = fromArgument(text);
        } else if (name == "force") {
            o.force = true;
        } else if (name == "from") {
            o.from = text;
        } else if (name == "fix") {
            o.fix = true;
        } else if (name == "settings") {
            o.settings = text;
        } else if (name == "url") {
            o.url = utf8();
        } else if (name == "title") {
            o.title = utf8();
        } else if (name == "lang") {
            o.lang = utf8();
        }
    }
    const bool import = o.command == "import";
    const bool site = o.command == "site";
    // Here and in the three checks below, a required option may be absent when help or the version
    // is asked for; otherwise `index --help` would end in a usage error.
    if (o.command == "index" && !kindGiven && !o.help && !o.version)
        throw UsageError{"index needs --kind quake or --kind quake2"};
    if (o.command == "kit" && o.out.empty() && !o.help && !o.version)
        throw UsageError{"kit needs --out DIR, the folder the pages are kept in"};
    if (import && o.from.empty() && !o.help && !o.version)
        throw UsageError{"import needs --from DIR, the folder of pages"};
    if (site && o.out.empty() && !o.help && !o.version)
        throw UsageError{"site needs --out DIR, the folder the site is written to"};
    // Converted after the loop, in one place, so that the folder checks below and the commands all
    // work with 8-bit paths. The checks turn them back with fromAnsi, because Qt takes Unicode.
    o.dir = fromArgument(o.dir);
    o.out = fromArgument(o.out);
    o.settings = fromArgument(o.settings);
    o.from = fromArgument(o.from);
    // An empty --from passes, since import without one has been refused above and the other
    // commands do not take it.
    if (!o.from.empty() && !QFileInfo(fromAnsi(o.from)).isDir())
        throw UsageError{"--from is not a folder: " + terminalText(o.from)};
    // A mistyped folder must not read as an empty session.
    if (!o.dir.empty() && !QFileInfo(fromAnsi(o.dir)).isDir())
        throw UsageError{"--dir is not a folder: " + terminalText(o.dir)};
    return o;
}

// True for a picture name that can be looked for below a review's folder. Refused are an empty
// name, a folder, an absolute path, a web address, a drive letter and a network path:
// `C:\pics\a.jpg` fails because its first colon is at index 1, while `pics/a.jpg` passes.
bool isLocalRelative(const std::string &name)
{
    // The test for an empty name must stay first, as back() and front() are undefined on an empty
    // string.
    return !name.empty() && name.back() != '/' && name.front() != '/' &&
           name.find("://") == std::string::npos && name.find(':') != 1 &&
           !name.starts_with("\\\\");
}

// Gathers the small and large picture of each review from the session files, then hands the whole
// list to `make`. Nothing is drawn until every file has been read.
int thumbs(const Options &o, const std::string &settingsPath, std::ostream &out, std::ostream &err,
           const ThumbsCommand &make)
{
    // A set, so a pair that several reviews name is made once, and the list comes out sorted
    // rather than in the order of the reviews.
    std::set<PicturePair> pairs;
    // One slot that every record is read into in turn; the callback therefore builds new strings
    // from it and keeps no pointers.
    TReview scratch;
    const bool sound = readSessions(o, o.kinds, err, [&](const SessionText &text, Kind kind) {
        return readSessionRecordsEach(text, kind, scratch, [&](TReview &r, int) {
            const std::pair<const std::string *, const std::string *> pictures[] = {
                {&r.SmallPic1, &r.LargePic1},
                {&r.SmallPic2, &r.LargePic2},
                {&r.SmallPic3, &r.LargePic3},
                {&r.SmallPic4, &r.LargePic4}};
            for (const auto &[small, large] : pictures) {
                // Both names must be local, and they must differ: with the same name for both, the
                // small picture would be written over the large one it is made from.
                if (isLocalRelative(*small) && isLocalRelative(*large) && *small != *large)
                    pairs.insert({r.SaveDir + *small, r.SaveDir + *large});
            }
        });
    });
    // One damaged file stops the command, even if the others gave good pairs. readSessions has
    // already said why.
    if (!sound)
        return 1;
    const int quality = loadThumbnailQuality(o.settings.empty() ? settingsPath : o.settings);
    return make({pairs.begin(), pairs.end()}, o.force, quality, out, err);
}

} // namespace

// The variable is set by the main program before it starts a helper, so that both use the same
// settings file. Without it the path is worked out from a program named `critora` in this
// program's own folder, which needs a QCoreApplication to exist already.
std::string toolSettingsPath()
{
    if (const char *handedOver = std::getenv(HandedOverSettingsVariable); handedOver && *handedOver)
        return handedOver;
    return settingsFilePath(toAnsi(QCoreApplication::applicationDirPath() + "/critora"));
}

// Finds the command word without parsing in full and without throwing, so main can choose the
// program to start before any usage error is reported. Returns an empty string when there is no
// such word.
std::string commandOf(const std::vector<std::string> &args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // After `--` the next argument is the command even if it begins with a dash.
        if (arg == "--")
            return i + 1 < args.size() ? args[i + 1] : std::string();
        // A lone `-` and an empty argument count as words, not options.
        if (arg.size() < 2 || arg[0] != '-')
            return arg;
        const auto &options = everyOption();
        const auto known = std::find_if(options.begin(), options.end(), [&](const Option &o) {
            return arg.starts_with("--") && arg.substr(2) == o.name;
        });
        // Steps over the value of an option that takes one: in `--dir kit render` the word `kit`
        // is skipped and `render` returned. In `--dir=kit render` the value is part of the same
        // argument, so nothing more is skipped.
        if (known != options.end() && known->value && arg.find('=') == std::string::npos)
            ++i;
    }
    return {};
}

// The way back from fromArgument: the core's 8-bit text in the locale's encoding, for paths and
// names in messages.
std::string terminalText(const std::string &text)
{
    return fromAnsi(text).toLocal8Bit().toStdString();
}

// Returns 0 for success, 2 for a command line it cannot use, and 1 when this program lacks the
// callback for a command or its session files cannot be read whole; otherwise the status is the
// command's own.
int runPagesTool(const std::vector<std::string> &args, const std::string &settingsPath,
                 std::ostream &out, std::ostream &err, const KitCommand &kit,
                 const ThumbsCommand &makeThumbs, const PublishCommand &publish,
                 const ProblemsCommand &listProblems)
{
    // Must come before parse, which would call `publish` an unknown command. The arguments after
    // the word are passed on unread.
    if (!args.empty() && args[0] == "publish") {
        if (!publish) {
            err << "critora-pages: this program does not publish\n";
            return 1;
        }
        return publish({args.begin() + 1, args.end()}, out, err);
    }
    Options o;
    try {
        o = parse(args);
    } catch (const UsageError &e) {
        err << "critora-pages: " << e.message << "\n";
        return 2;
    }
    // Comes before the help, so with both options only the version is shown.
    if (o.version) {
        out << "critora-pages " CRITORA_VERSION "\n";
        return 0;
    }
    // Help that was asked for is a result: standard output and 0. A missing command is a mistake:
    // the same text goes to the error stream, with 2.
    if (o.help || o.command.empty()) {
        const std::string help = toolHelp(o.command);
        (o.help ? out : err) << help;
        return o.help ? 0 : 2;
    }
    if (o.command == "render")
        return render(o, settingsPath, out, err);
    if (o.command == "site")
        return site(o, settingsPath, out, err);
    if (o.command == "index")
        return index(o, out, err);
    if (o.command == "kit") {
        if (!kit) {
            err << "critora-pages: this program writes no site kit\n";
            return 1;
        }
        // The values are matched to the request's fields by position, so their order here must
        // follow the struct's.
        return kit({o.out, o.kinds, o.force}, out, err);
    }
    if (o.command == "thumbs") {
        if (!makeThumbs) {
            err << "critora-pages: this program makes no pictures\n";
            return 1;
        }
        return thumbs(o, settingsPath, out, err, makeThumbs);
    }
    if (o.command == "find")
        return findReviews(o, out, err);
    if (o.command == "import")
        return importReviews(o, out, err);
    if (o.command == "problems") {
        if (!listProblems) {
            err << "critora-pages: this program runs no checks\n";
            return 1;
        }
        // Unlike thumbs, which looks at one record at a time, the checks get every review
        // together, so the records are read into a whole store, held on the heap.
        auto store = std::make_unique<ReviewStore>();
        if (!readSessions(o, o.kinds, err, [&](const SessionText &text, Kind kind) {
                return readSessionRecords(text, store->reviews(kind), kind);
            }))
            return 1;
        // A file given with --settings takes the place of the tool's own.
        return listProblems(*store,
                            {o.kinds, o.dir, o.settings.empty() ? settingsPath : o.settings, o.fix},
                            out, err);
    }
    // Only `check` is left: parse lets no unknown name through, and the other commands have
    // returned above. A command added to the table needs its own branch before this line, or it
    // would run the check.
    return check(o, out);
}
