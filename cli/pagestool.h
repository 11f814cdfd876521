#pragma once

#include "store/reviewkind.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

// What `kit` was asked to write.
struct KitRequest
{
    std::string out;         // the folder the pages are kept in
    std::vector<Kind> kinds; // the kinds whose assets are written
    bool force = false;      // replace files that are there
};

class ReviewStore;

// Writes the site kit and reports it; returns the exit status. The kit draws
// its pictures with Qt Gui, which the other commands do without, so only a
// program that offers `kit` passes one.
using KitCommand =
    std::function<int(const KitRequest &request, std::ostream &out, std::ostream &err)>;

// A small picture a stored review names and the large one it is made from,
// as paths from the current folder.
struct PicturePair
{
    std::string small;
    std::string large;
    bool operator<(const PicturePair &o) const
    {
        return small != o.small ? small < o.small : large < o.large;
    }
};

// Makes the small pictures of `pairs` that are missing (all with `force`)
// and reports each; returns the exit status. Drawing needs Qt Gui, so only
// the program that offers `thumbs` passes one.
// `quality` is the JPEG quality of the settings' "[Checks] ThumbnailQuality".
using ThumbsCommand = std::function<int(const std::vector<PicturePair> &pairs, bool force,
                                        int quality, std::ostream &out, std::ostream &err)>;

// Lists the problems of every stored review of `kinds` in `store` (read
// from the folder `dir`), applying with `fix` the fixes that only write a
// file; returns the exit status: 1 when a problem is left. The checks read
// pictures and spelling, so only the program that offers `problems` passes
// one.
struct ProblemsRequest
{
    std::vector<Kind> kinds;
    std::string dir;
    std::string settingsFile;
    bool fix = false;
};
using ProblemsCommand = std::function<int(ReviewStore &store, const ProblemsRequest &request,
                                          std::ostream &out, std::ostream &err)>;

// `publish` with the arguments after it; returns the exit status. Publishing
// loads libcurl and OpenSSL, which the other commands do without, so only a
// program that offers `publish` passes one.
using PublishCommand =
    std::function<int(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)>;

// The program's settings file: the critora executable's own, which sits in
// the same folder as the tool; in a helper program the tool handed over to,
// the file the tool named in HandedOverSettingsVariable. Needs the tool's
// QCoreApplication.
std::string toolSettingsPath();
inline constexpr const char *HandedOverSettingsVariable = "CRITORA_PAGES_SETTINGS";

// The command word of the tool's arguments: the first that is neither an
// option nor an option's value; empty when there is none.
std::string commandOf(const std::vector<std::string> &args);

// An 8-bit text (a path, say) as the terminal shows it.
std::string terminalText(const std::string &text);

// critora-pages: rebuilds pages from the session files and checks them.
// `args` are the command-line arguments after the program name. Returns the
// exit status: 0 done, 1 a page or a session file failed, 2 a usage error.
int runPagesTool(const std::vector<std::string> &args, const std::string &settingsPath,
                 std::ostream &out, std::ostream &err, const KitCommand &kit = {},
                 const ThumbsCommand &thumbs = {}, const PublishCommand &publish = {},
                 const ProblemsCommand &problems = {});
