#pragma once

#include "io/ioerror.h"
#include "store/reviewkind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The ten values of section "Setup" of the settings file. The main window
// holds them while the program runs; texts are 8-bit as everywhere else.
struct Settings
{
    std::string SaveDirQuake;
    std::string SaveDirQuake2;
    std::string SaveExtQuake;
    std::string SaveExtQuake2;
    std::string SaveReviewer; // shared by the Quake and Quake 2 forms
    int SaveReviewType = 1;   // 2: CSS style; 3: modern style; anything else: HTML style
    int SaveYourReview = 1;   // 2: "Your Review" checked; anything else: not
    std::string SaveDirIns;
    std::string SaveExtIns;
    std::string SaveReviewerIns; // "white reviewer;grey reviewer"

    PageStyle pageStyle() const
    {
        return SaveReviewType == 2   ? PageStyle::Css
               : SaveReviewType == 3 ? PageStyle::Modern
                                     : PageStyle::Html;
    }
    bool yourReview() const { return SaveYourReview == 2; }

    // The text value stored under settings key `key` ("SaveDirQuake"...);
    // nullptr for a key that is no text value of ours.
    std::string *text(std::string_view key);

    bool operator==(const Settings &) const = default;
};

// Where pages go until the settings name a folder: "reviews" beside the index
// page, made by the first save that needs it.
inline constexpr const char *DefaultPageFolder = "reviews/";

// The values of a first run: DefaultPageFolder for pages, placeholder
// reviewer links on example.com.
Settings defaultSettings();

// The settings file for the program at `executablePath` (8-bit, as every path
// of the core): that path with the extension ".ini"; where the program's
// folder is not writable, or is a system folder (/usr/..., /opt/...: an
// installed program), the file of the same name in the user's configuration
// folder.
std::string settingsFilePath(const std::string &executablePath);

// Reads the settings. A missing or unreadable file or a missing key gives the
// default, a text longer than 2047 characters is cut there, an integer that
// is not a decimal (or "0x" hexadecimal) number gives the default. Of a key
// that is repeated, the first is read. Throws IoError naming the file when
// it is not a regular file (a FIFO, a device, a folder) or is over 1 MB:
// such a file is not read, and the writes refuse it too.
Settings loadSettings(const std::string &path);
// loadSettings for a program that runs on whatever the file holds: all
// defaults when the file is refused, with `refused` set to the reason to be
// said once.
Settings loadSettingsOrDefaults(const std::string &path, std::optional<IoError> &refused);
// The settings a settings file's bytes hold, read as loadSettings reads them.
Settings settingsFromText(std::string bytes);

// The settings file `bytes` with the ten keys set from `settings`, as
// saveSettings writes it.
std::string settingsText(std::string_view bytes, const Settings &settings);

// Writes the ten keys of section "Setup"; every other byte of the file stays
// as it was. The file is replaced whole, through a temporary file, and only
// when its bytes change, so a file kept under version control changes only
// with a setting. Throws IoError "Unable to write to <path>", leaving the
// file as it was.
void saveSettings(const std::string &path, const Settings &settings);

// Where a window of the program stood and whether it was open. The program
// keeps these in a state file of its own (stateFilePath), never in the
// settings file a user edits, each window in a section ("Preview" ...).
struct WindowPlace
{
    bool open = false;
    int x = -1, y = -1, width = 0, height = 0; // width 0: never placed

    bool operator==(const WindowPlace &) const = default;
};
// The place kept in `section` of the file at `path`; nothing when the file
// has no such section or cannot be read: a window's place is never worth a
// failure.
std::optional<WindowPlace> loadWindowPlace(const std::string &path, const char *section);
// The places of the windows, each in its section, in one replace of the file
// (made with its folder when missing), so a failure leaves all as they were.
// A window never placed (the default place) adds no section of its own. A
// file that would not change is not written. Throws IoError "Unable to write
// to <path>".
void saveWindowPlaces(const std::string &path,
                      const std::vector<std::pair<const char *, WindowPlace>> &places);
// The program's own state beside the drafts in `dataFolder`: the places of
// its windows.
std::string stateFilePath(const std::string &dataFolder);

// The site around the modern pages, section "Site" of the settings file.
struct SiteSettings
{
    std::string url;         // where the site is published, for the feed and sitemap
    std::string title;       // the index page's and the feed's title
    std::string lang = "en"; // the pages' language
};
SiteSettings loadSiteSettings(const std::string &path);

// The JPEG quality small pictures are made with: "[Checks] ThumbnailQuality"
// when it is a whole number from 1 to 100, else 85.
int loadThumbnailQuality(const std::string &path);

// What the checks are told, from the section "Checks":
//
//   [Checks]
//   Dictionary=en_GB          the spelling's language; empty: the system's
//   PictureLimitKB=500        a larger picture is a problem
//   PictureFolder=pictures    where pictures from elsewhere are copied
//   ThumbnailQuality=85       the JPEG quality of the small pictures made
inline constexpr std::int64_t DefaultPictureLimit = std::int64_t(500) * 1024;
struct ChecksSettings
{
    std::string dictionary; // empty: the system's language
    std::int64_t pictureLimit = DefaultPictureLimit;
    std::string pictureFolder; // without a trailing '/'
    int thumbnailQuality = 85;
};
ChecksSettings loadChecksSettings(const std::string &path);

// A text value of a section of our own beside "Setup"; nothing when missing.
std::optional<std::string> loadSectionText(const std::string &path, const char *section,
                                           const char *key);
// Every key of `section` with its value, in the file's order (the first of a
// repeated key).
std::vector<std::pair<std::string, std::string>> LoadSectionValues(const std::string &path,
                                                                   const char *section);
// Writes one text value into `section`, every other byte of the file as it
// was. Throws IoError "Unable to write to <path>".
void saveSectionText(const std::string &path, const char *section, const char *key,
                     const std::string &value);
