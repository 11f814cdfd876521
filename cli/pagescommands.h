#pragma once

// The page tool's commands, each in a file of its own, and what they share.
// The tool itself (pagestool.cpp) reads the command line into Options and
// hands over to the command.

#include "settings/settings.h"
#include "store/review.h"
#include "store/reviewkind.h"
#include "store/sessionfiles.h"

#include <functional>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pagestool {

// What the command line asked for.
struct Options
{
    std::string command;
    bool help = false;
    std::string dir;
    std::string out;
    std::string settings;
    std::vector<Kind> kinds;
    std::optional<PageStyle> style;
    std::optional<bool> yourReview;
    std::optional<std::string> reviewer;
    std::optional<std::string> reviewerIns;
    bool force = false;
    bool fix = false;  // `problems`: apply the sure fixes that write only files
    std::string query; // `find`: the words, UTF-8
    std::string from;  // `import`: the folder of pages
    bool version = false;
    // `site`: the site's address, title and language, over the settings'.
    std::optional<std::string> url, title, lang;
};

// `name` in the folder `dir` (the current folder when empty).
std::string inFolder(const std::string &dir, const std::string &name);

// Reads the session files of `kinds` with `read`, one file's bytes at a
// time. Returns false, having said why, when one cannot be read whole.
bool readSessions(const Options &o, const std::vector<Kind> &kinds, std::ostream &err,
                  const std::function<SessionReadResult(const SessionText &, Kind)> &read,
                  size_t piece = FileBytes::Piece);

// The folder --out names, made when missing, and said so. False, having
// said why, when it cannot be.
bool prepareOutputFolder(const std::string &folder, std::ostream &out, std::ostream &err);

std::string firstLine(const std::string &text);

// The settings file a command reads its defaults from; all defaults, said
// once, when it cannot be used.
Settings toolSettings(const std::string &file, std::ostream &err);

// How `render` and `site` write the pages.
struct PageChoice
{
    PageStyle style;
    std::string reviewer;
    bool yourReview;
    std::string lang;
    std::string outDir; // every page into this folder; empty: where its review names
};

// What writing the pages came to.
struct PageRun
{
    bool sound = true;                // every session file was read whole
    std::vector<std::string> pages;   // written, in the order read
    std::set<std::string> notWritten; // of those, the ones the flush lost
    int upToDate = 0;
    int failed = 0;
};

// Writes the page of every stored review of `o.kinds`; `written` sees each
// review whose page was written or kept.
PageRun writePages(const Options &o, const PageChoice &choice, std::ostream &err,
                   const std::function<void(const TReview &)> &written = {});

// "wrote PATH" for each of `paths` but those the flush lost; their number.
int reportWritten(const std::vector<std::string> &paths, const std::set<std::string> &lost,
                  std::ostream &out);

// The commands; each returns the exit status.
int render(const Options &o, const std::string &settingsPath, std::ostream &out, std::ostream &err);
int site(const Options &o, const std::string &settingsPath, std::ostream &out, std::ostream &err);
int index(const Options &o, std::ostream &out, std::ostream &err);
int check(const Options &o, std::ostream &out);
int findReviews(const Options &o, std::ostream &out, std::ostream &err);
int importReviews(const Options &o, std::ostream &out, std::ostream &err);

} // namespace pagestool
