#include "cli/pagestool.h"
#include "cli/pagescommands.h"
#include "version.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "settings/settings.h"
#include "store/reviewkind.h"
#include "store/sessionfiles.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

using namespace pagestool;

namespace {

constexpr const char *TopHelp =
    "Usage: critora-pages [--dir DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Rebuilds Critora's pages from its session files (Quake.DAT, Quake2.DAT,\n"
    "Inspection.DAT) and checks those files. The session files are read from the\n"
    "current directory, or from DIR.\n"
    "\n"
    "Commands:\n"
    "  render   write the page of every stored review\n"
    "  index    write the review index page of the Quake or Quake 2 reviews\n"
    "  check    report the records of each session file and any damage\n"
    "  kit      write the pictures and style sheets the pages name\n"
    "  thumbs   make the missing small pictures from the large ones\n"
    "  problems list the problems of every stored review; fix the sure ones\n"
    "  find     list the stored reviews that hold every word of TEXT\n"
    "  import   take back into the session the reviews of pages it has lost\n"
    "  site     write the modern site: every page, index, feed, sitemap, search\n"
    "  publish  send the site to the web host, only what changed\n"
    "\n"
    "Run 'critora-pages COMMAND --help' for the options of a command, and\n"
    "'critora-pages --version' for the version.\n";

constexpr const char *RenderHelp =
    "Usage: critora-pages render [OPTIONS]\n"
    "\n"
    "Writes the page of every stored review of the chosen kinds, as \"Save Review\"\n"
    "does, to the path the review names (a relative one from the current directory).\n"
    "Style, \"Your Review\" and the reviewer default to the program's settings.\n"
    "\n"
    "Options:\n"
    "  --kind KIND          quake, quake2, inspection or all (default: all)\n"
    "  --style STYLE        html or css: the style of Quake and Quake 2 pages;\n"
    "                       modern: the modern page of every kind\n"
    "  --your-review        title and header image \"Your Reviews\"\n"
    "  --no-your-review     title and header image of each review's game\n"
    "  --reviewer TEXT      reviewer markup of Quake and Quake 2 pages\n"
    "  --reviewer-ins TEXT  reviewer markup of inspection pages, in place of the\n"
    "                       one stored with each review\n"
    "  --out DIR            write every page into DIR instead (made if missing)\n"
    "  --dir DIR            read the session files from DIR\n"
    "  --settings FILE      read the defaults from this settings file\n"
    "  --help               show this help\n";

constexpr const char *IndexHelp =
    "Usage: critora-pages index --kind quake|quake2 [OPTIONS]\n"
    "\n"
    "Writes the review index page of the Quake or Quake 2 reviews to review.htm in\n"
    "the current directory, as the \"Review Index\" button does.\n"
    "\n"
    "Options:\n"
    "  --kind KIND   quake or quake2 (required)\n"
    "  --out DIR     write DIR/review.htm instead (made if missing)\n"
    "  --dir DIR     read the session files from DIR\n"
    "  --help        show this help\n";

constexpr const char *CheckHelp =
    "Usage: critora-pages check [OPTIONS]\n"
    "\n"
    "Reads the three session files as the program does and prints, for each, the\n"
    "number of records read or where it is damaged. Changes no file. Exit status 1\n"
    "when a file is damaged or cannot be read.\n"
    "\n"
    "Options:\n"
    "  --dir DIR     read the session files from DIR\n"
    "  --help        show this help\n";

constexpr const char *KitHelp =
    "Usage: critora-pages kit --out DIR [OPTIONS]\n"
    "\n"
    "Writes Critora's own pictures and style sheets that the pages name, where a\n"
    "page kept in DIR looks for them: the review pages' beside it, the inspection\n"
    "page's in DIR/../images and DIR/../css. A file already there is left as it is.\n"
    "\n"
    "Options:\n"
    "  --out DIR     the folder the pages are kept in (required; made if missing)\n"
    "  --kind KIND   quake, quake2, inspection or all (default: all)\n"
    "  --force       replace files that are there\n"
    "  --help        show this help\n";

constexpr const char *ThumbsHelp =
    "Usage: critora-pages thumbs [OPTIONS]\n"
    "\n"
    "Makes every missing small picture that a stored review names, from its large\n"
    "picture, at the 200 x 150 the pages show it (filled and centred, upright, in\n"
    "the format its name gives). A small picture already there is kept; nothing\n"
    "else is written. Paths are taken from each review's Save Directory.\n"
    "\n"
    "Options:\n"
    "  --kind KIND   quake, quake2, inspection or all (default: all)\n"
    "  --force       make every small picture again, replacing those there\n"
    "  --dir DIR     read the session files from DIR\n"
    "  --settings FILE  read the thumbnail quality ([Checks] ThumbnailQuality, 85\n"
    "                when not set) from this settings file\n"
    "  --help        show this help\n";

constexpr const char *ProblemsHelp =
    "Usage: critora-pages problems [OPTIONS]\n"
    "\n"
    "Checks every stored review as the preview's list does (markup the page would\n"
    "carry, what a save refuses, pictures, a review too thin to publish, spelling)\n"
    "and prints a line for each problem: \"session file: review, field, line:\n"
    "problem\". Exits 1 when a problem is left, so a site's build script can stop.\n"
    "\n"
    "Options:\n"
    "  --kind KIND   quake, quake2, inspection or all (default: all)\n"
    "  --fix         apply the sure fixes that change no text: make a missing small\n"
    "                picture, copy a picture into the page folder\n"
    "  --dir DIR     read the session files from DIR\n"
    "  --settings FILE  read the checks' settings (section \"Checks\") from FILE\n"
    "  --help        show this help\n";

constexpr const char *FindHelp =
    "Usage: critora-pages find TEXT [OPTIONS]\n"
    "\n"
    "Lists every stored review that holds each word of TEXT, one review a line:\n"
    "kind, map, author, rating, when it was saved and its page. A word matches\n"
    "the start of any word the reader sees in the review (tags left out,\n"
    "references read, case and accents ignored); \"map:\", \"author:\" or\n"
    "\"rating:\" before a word looks in that field alone (\"author:vale\").\n"
    "Exits 1 when no review matches.\n"
    "\n"
    "Options:\n"
    "  --kind KIND   quake, quake2, inspection or all (default: all)\n"
    "  --dir DIR     read the session files from DIR\n"
    "  --help        show this help\n";

constexpr const char *ImportHelp =
    "Usage: critora-pages import --from DIR [OPTIONS]\n"
    "\n"
    "Reads the review pages Critora wrote into DIR (every style) and adds each\n"
    "review the session does not hold (by kind and Output Filename) to its session\n"
    "file, as a save does. A stored review is never replaced. Prints a line for\n"
    "each page: recovered, already stored or not a review page (and why), then\n"
    "the count. What a page does not show (the captions of inspection pictures,\n"
    "a picture the page leaves out) gets the form's default. Exits 1 when a\n"
    "review was left out (a full collection, a session file that cannot be saved).\n"
    "\n"
    "Options:\n"
    "  --from DIR    the folder of pages (required)\n"
    "  --kind KIND   quake, quake2, inspection or all (default: all)\n"
    "  --dir DIR     the session folder (default: the current directory)\n"
    "  --help        show this help\n";

constexpr const char *SiteHelp =
    "Usage: critora-pages site --out DIR [--url URL] [OPTIONS]\n"
    "\n"
    "Writes into DIR the modern page of every stored review of all kinds, and the\n"
    "site around them: index.html (every review, newest first, sortable and\n"
    "filtered in the page), feed.xml (Atom) and sitemap.xml with links under URL,\n"
    "search.html with its index in DIR/search, and the style sheet and scripts.\n"
    "A file whose bytes would not change is left alone. Address, title and\n"
    "language default to the settings' section \"Site\" (Url, Title, Lang).\n"
    "\n"
    "Options:\n"
    "  --out DIR            the site folder (required; made if missing)\n"
    "  --url URL            the site's address, for the feed and the sitemap\n"
    "  --title TEXT         the index page's and the feed's title\n"
    "  --lang CODE          the pages' language (default: en)\n"
    "  --your-review        name the site \"Your Reviews\" on every page\n"
    "  --no-your-review     name it by each review's game\n"
    "  --reviewer TEXT      reviewer markup of Quake and Quake 2 pages\n"
    "  --dir DIR            read the session files from DIR\n"
    "  --settings FILE      read the defaults from this settings file\n"
    "  --help               show this help\n";

struct UsageError
{
    std::string message;
};

// Arguments are in the locale's encoding; the core holds 8-bit text.
std::string fromArgument(const std::string &arg)
{
    return toAnsi(QString::fromLocal8Bit(arg.c_str()));
}

std::vector<int> kindsNamed(const std::string &name, bool allowAll, bool allowInspection)
{
    if (name == "all" && allowAll)
        return {ReviewStore::Kinds.begin(), ReviewStore::Kinds.end()};
    for (const auto &info : reviewKinds()) {
        if (name == info.name && (allowInspection || info.kind != KindInspection))
            return {info.kind};
    }
    throw UsageError{"unknown kind '" + name + "'"};
}

// The options of every command, each taking a value or not.
struct ToolOption
{
    const char *name;
    bool takesValue;
};
constexpr ToolOption ToolOptions[] = {
    {"dir", true},      {"out", true},          {"kind", true},
    {"style", true},    {"your-review", false}, {"no-your-review", false},
    {"reviewer", true}, {"reviewer-ins", true}, {"force", false},
    {"settings", true}, {"help", false},        {"version", false},
    {"url", true},      {"title", true},        {"lang", true},
    {"fix", false},     {"from", true},
};

const ToolOption *findToolOption(std::string_view name)
{
    for (const ToolOption &known : ToolOptions) {
        if (name == known.name)
            return &known;
    }
    return nullptr;
}

// What QCommandLineParser would only say in its own words, in ours: an
// unknown option, a value missing or one given to an option that takes none.
void refuseMalformedOptions(const std::vector<std::string> &args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--")
            return;
        if (arg == "-h" || arg.size() < 2 || arg[0] != '-')
            continue;
        const size_t eq = arg.find('=');
        const std::string option = arg.substr(0, eq);
        const ToolOption *known =
            option.starts_with("--") ? findToolOption(option.substr(2)) : nullptr;
        if (!known)
            throw UsageError{"unknown option '" + option + "'"};
        if (!known->takesValue && eq != std::string::npos)
            throw UsageError{"option '" + option + "' takes no value"};
        if (known->takesValue && eq == std::string::npos && ++i >= args.size())
            throw UsageError{"option '" + option + "' needs a value"};
    }
}

Options parse(const std::vector<std::string> &args)
{
    refuseMalformedOptions(args);
    QCommandLineParser parser;
    for (const ToolOption &known : ToolOptions) {
        QStringList names{QString::fromLatin1(known.name)};
        if (std::string_view(known.name) == "help")
            names.prepend(QStringLiteral("h"));
        parser.addOption(
            QCommandLineOption(names, {}, known.takesValue ? QStringLiteral("value") : QString()));
    }
    QStringList arguments{QStringLiteral("critora-pages")};
    for (const std::string &arg : args)
        arguments << QString::fromLocal8Bit(arg.c_str());
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText().toStdString()};

    Options o;
    o.kinds = {ReviewStore::Kinds.begin(), ReviewStore::Kinds.end()};
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty()) {
        const std::string command = positional.front().toLocal8Bit().toStdString();
        if (command != "render" && command != "index" && command != "check" && command != "kit" &&
            command != "thumbs" && command != "site" && command != "problems" &&
            command != "find" && command != "import")
            throw UsageError{"unknown command '" + command + "'"};
        o.command = command;
    }
    // find takes the words to look for, in as many arguments as given.
    if (o.command == "find") {
        for (qsizetype i = 1; i < positional.size(); ++i)
            o.query += (o.query.empty() ? "" : " ") + positional[i].toUtf8().toStdString();
    } else if (positional.size() > 1) {
        throw UsageError{"unexpected argument '" + positional[1].toLocal8Bit().toStdString() + "'"};
    }

    const bool render = o.command == "render";
    const bool index = o.command == "index";
    const bool kit = o.command == "kit";
    const bool thumbs = o.command == "thumbs";
    const bool site = o.command == "site";
    const bool problems = o.command == "problems";
    const bool find = o.command == "find";
    const bool import = o.command == "import";
    bool kindGiven = false;
    // In the order given, so the last of two that disagree holds.
    std::map<QString, qsizetype> seen;
    for (const QString &name : parser.optionNames()) {
        const QString value = parser.values(name).value(seen[name]++);
        const std::string text = value.toLocal8Bit().toStdString();
        const std::string option = "--" + name.toStdString();
        const auto allowed = [&](bool yes) {
            if (!yes)
                throw UsageError{"unknown option '" + option + "'"};
        };
        if (name == QLatin1String("h") || name == QLatin1String("help")) {
            o.help = true;
        } else if (name == QLatin1String("version")) {
            o.version = true;
        } else if (name == QLatin1String("dir")) {
            o.dir = text;
        } else if (name == QLatin1String("out")) {
            allowed(render || index || kit || site);
            o.out = text;
        } else if (name == QLatin1String("kind")) {
            allowed(render || index || kit || thumbs || problems || find || import);
            o.kinds = kindsNamed(text, !index, !index);
            kindGiven = true;
        } else if (name == QLatin1String("style")) {
            allowed(render);
            if (text != "html" && text != "css" && text != "modern")
                throw UsageError{"unknown style '" + text + "'"};
            o.style = text == "html"  ? PageStyle::Html
                      : text == "css" ? PageStyle::Css
                                      : PageStyle::Modern;
        } else if (name == QLatin1String("your-review") ||
                   name == QLatin1String("no-your-review")) {
            allowed(render || site);
            o.yourReview = name == QLatin1String("your-review");
        } else if (name == QLatin1String("reviewer")) {
            allowed(render || site);
            o.reviewer = fromArgument(text);
        } else if (name == QLatin1String("reviewer-ins")) {
            allowed(render);
            o.reviewerIns = fromArgument(text);
        } else if (name == QLatin1String("force")) {
            allowed(kit || thumbs);
            o.force = true;
        } else if (name == QLatin1String("from")) {
            allowed(import);
            o.from = text;
        } else if (name == QLatin1String("fix")) {
            allowed(problems);
            o.fix = true;
        } else if (name == QLatin1String("settings")) {
            allowed(render || thumbs || site || problems);
            o.settings = text;
        } else if (name == QLatin1String("url") || name == QLatin1String("title") ||
                   name == QLatin1String("lang")) {
            allowed(site);
            (name == QLatin1String("url")     ? o.url
             : name == QLatin1String("title") ? o.title
                                              : o.lang) = value.toUtf8().toStdString();
        }
    }
    if (o.command == "index" && !kindGiven && !o.help && !o.version)
        throw UsageError{"index needs --kind quake or --kind quake2"};
    if (o.command == "kit" && o.out.empty() && !o.help && !o.version)
        throw UsageError{"kit needs --out DIR, the folder the pages are kept in"};
    if (import && o.from.empty() && !o.help && !o.version)
        throw UsageError{"import needs --from DIR, the folder of pages"};
    if (site && o.out.empty() && !o.help && !o.version)
        throw UsageError{"site needs --out DIR, the folder the site is written to"};
    o.dir = fromArgument(o.dir);
    o.out = fromArgument(o.out);
    o.settings = fromArgument(o.settings);
    o.from = fromArgument(o.from);
    if (!o.from.empty() && !QFileInfo(fromAnsi(o.from)).isDir())
        throw UsageError{"--from is not a folder: " + terminalText(o.from)};
    // A mistyped folder must not read as an empty session.
    if (!o.dir.empty() && !QFileInfo(fromAnsi(o.dir)).isDir())
        throw UsageError{"--dir is not a folder: " + terminalText(o.dir)};
    return o;
}

bool isLocalRelative(const std::string &name)
{
    return !name.empty() && name.back() != '/' && name.front() != '/' &&
           name.find("://") == std::string::npos && name.find(':') != 1 &&
           !name.starts_with("\\\\");
}

int thumbs(const Options &o, const std::string &settingsPath, std::ostream &out, std::ostream &err,
           const ThumbsCommand &make)
{
    std::set<PicturePair> pairs;
    TReview scratch;
    const bool sound = readSessions(o, o.kinds, err, [&](const SessionText &text, int kind) {
        return readSessionRecordsEach(text, kind, scratch, [&](TReview &r, int) {
            const std::pair<const std::string *, const std::string *> pictures[] = {
                {&r.SmallPic1, &r.LargePic1},
                {&r.SmallPic2, &r.LargePic2},
                {&r.SmallPic3, &r.LargePic3},
                {&r.SmallPic4, &r.LargePic4}};
            for (const auto &[small, large] : pictures) {
                if (isLocalRelative(*small) && isLocalRelative(*large) && *small != *large)
                    pairs.insert({r.SaveDir + *small, r.SaveDir + *large});
            }
        });
    });
    if (!sound)
        return 1;
    const int quality = loadThumbnailQuality(o.settings.empty() ? settingsPath : o.settings);
    return make({pairs.begin(), pairs.end()}, o.force, quality, out, err);
}

} // namespace

std::string toolSettingsPath()
{
    if (const char *handedOver = std::getenv(HandedOverSettingsVariable); handedOver && *handedOver)
        return handedOver;
    return settingsFilePath(toAnsi(QCoreApplication::applicationDirPath() + "/critora"));
}

std::string commandOf(const std::vector<std::string> &args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "--")
            return i + 1 < args.size() ? args[i + 1] : std::string();
        if (arg.size() < 2 || arg[0] != '-')
            return arg;
        const ToolOption *known = arg.starts_with("--") ? findToolOption(arg.substr(2)) : nullptr;
        if (known && known->takesValue && arg.find('=') == std::string::npos)
            ++i;
    }
    return {};
}

std::string terminalText(const std::string &text)
{
    return fromAnsi(text).toLocal8Bit().toStdString();
}

int runPagesTool(const std::vector<std::string> &args, const std::string &settingsPath,
                 std::ostream &out, std::ostream &err, const KitCommand &kit,
                 const ThumbsCommand &makeThumbs, const PublishCommand &publish,
                 const ProblemsCommand &listProblems)
{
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
    if (o.version) {
        out << "critora-pages " CRITORA_VERSION "\n";
        return 0;
    }
    if (o.help || o.command.empty()) {
        const char *help = o.command == "render"     ? RenderHelp
                           : o.command == "index"    ? IndexHelp
                           : o.command == "check"    ? CheckHelp
                           : o.command == "kit"      ? KitHelp
                           : o.command == "thumbs"   ? ThumbsHelp
                           : o.command == "site"     ? SiteHelp
                           : o.command == "problems" ? ProblemsHelp
                           : o.command == "find"     ? FindHelp
                           : o.command == "import"   ? ImportHelp
                                                     : TopHelp;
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
        auto store = std::make_unique<ReviewStore>();
        if (!readSessions(o, o.kinds, err, [&](const SessionText &text, int kind) {
                return readSessionRecords(text, store->reviews(kind), kind);
            }))
            return 1;
        return listProblems(*store,
                            {o.kinds, o.dir, o.settings.empty() ? settingsPath : o.settings, o.fix},
                            out, err);
    }
    return check(o, out);
}
