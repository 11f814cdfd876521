#include "settings/settings.h"

#include "settings/iniupdate.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "store/ownfiles.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char *Section = "Setup";
constexpr size_t MaxTextLength = 2047;

struct TextKey
{
    const char *key;
    std::string Settings::*field;
};

// The text keys, in the order they are read and written.
constexpr TextKey TextKeys[] = {
    {"SaveDirQuake", &Settings::SaveDirQuake}, {"SaveDirQuake2", &Settings::SaveDirQuake2},
    {"SaveExtQuake", &Settings::SaveExtQuake}, {"SaveExtQuake2", &Settings::SaveExtQuake2},
    {"SaveReviewer", &Settings::SaveReviewer}, {"SaveDirIns", &Settings::SaveDirIns},
    {"SaveExtIns", &Settings::SaveExtIns},     {"SaveReviewerIns", &Settings::SaveReviewerIns},
};

// Beside the index page, where its links ("reviews/" + page) look for the
// pages, so a new reviewer's pages and index work together from the start.
std::string defaultFolder()
{
    return DefaultPageFolder;
}

std::string mailLink(const char *address, const char *name)
{
    return std::string("<a href=\"mailto:") + address + "\">" + name + "</a>";
}

std::string readText(const CSimpleIniA &ini, const char *key, const std::string &fallback)
{
    const char *value = ini.GetValue(Section, key, nullptr);
    if (!value)
        return fallback;
    std::string text(value);
    if (text.size() > MaxTextLength)
        text.resize(MaxTextLength);
    return text;
}

// Decimal, or hexadecimal after "0x"; anything else is no number.
bool parseInteger(std::string_view text, int &value)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return false;
    long long parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    if (negative)
        parsed = -parsed;
    if (parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(parsed);
    return true;
}

int readInteger(const CSimpleIniA &ini, const char *key, int fallback)
{
    const char *value = ini.GetValue(Section, key, nullptr);
    int parsed = fallback;
    if (value && parseInteger(value, parsed))
        return parsed;
    return fallback;
}

bool folderWritable(const QString &folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

Settings defaultSettings()
{
    Settings s;
    s.SaveDirQuake = s.SaveDirQuake2 = s.SaveDirIns = defaultFolder();
    s.SaveExtQuake = s.SaveExtQuake2 = ".htm";
    s.SaveExtIns = ".html";
    s.SaveReviewer = mailLink("yourname@example.com", "yourname");
    s.SaveReviewerIns = mailLink("yourname1@example.com", "yourname1") + ";" +
                        mailLink("yourname2@example.com", "yourname2");
    return s;
}

std::string settingsFilePath(const std::string &executablePath)
{
    const QFileInfo exe(fromAnsi(executablePath));
    QString name = exe.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    name += QStringLiteral(".ini");
    // An installed program lives in a system folder, shared by every user
    // (and writable by the super-user): its settings are each user's own.
    const QString folder = exe.absolutePath();
    const bool systemFolder = folder.startsWith(QStringLiteral("/usr/")) ||
                              folder.startsWith(QStringLiteral("/opt/")) ||
                              folder == QStringLiteral("/bin");
    if (!systemFolder && folderWritable(folder))
        return toAnsi(exe.absoluteDir().filePath(name));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    return toAnsi(QDir(config).filePath(name));
}

std::string *Settings::text(std::string_view key)
{
    for (const auto &t : TextKeys) {
        if (key == t.key)
            return &(this->*t.field);
    }
    return nullptr;
}

namespace {

// A settings file is a few kilobytes; anything past this bound is not one.
constexpr long long MaxSettingsBytes = 1 << 20;

// The settings file's bytes; nothing when there is none, or when it cannot
// be read and `unreadableIsEmpty` (the readers take the defaults; a writer
// must not replace what it could not read). IoError naming the file when
// something other than a regular file stands there (a FIFO would hold the
// start, /dev/zero would never end) or when it is larger than a settings
// file can be.
std::string settingsBytes(const std::string &path, bool unreadableIsEmpty = true)
{
    if (const std::string what = nonFileAt(osPath(path)); !what.empty())
        throw notAFile(path, what);
    const QFileInfo info(fromAnsi(path));
    const auto tooLarge = [&] {
        return IoError(0, "The settings file is larger than 1 MB", path,
                       "It is not read, and not written over.");
    };
    if (info.exists() && info.size() > MaxSettingsBytes)
        throw tooLarge();
    if (!pathExists(path))
        return {};
    std::string bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const IoError &) {
        if (!unreadableIsEmpty)
            throw;
        return {};
    }
    if (static_cast<long long>(bytes.size()) > MaxSettingsBytes)
        throw tooLarge();
    return bytes;
}

// The file's bytes, or nothing when there is no file or it cannot be read
// for any reason: a window's place is never worth a failure.
std::string bytesIfReadable(const std::string &path)
{
    try {
        return settingsBytes(path);
    } catch (const IoError &) {
        return {};
    }
}

// The reader over a settings file's bytes. Multi-key mode keeps every line of
// a repeated key, so the first is read; the reader stops at a NUL byte, and
// the keys after one are still ours to read (the writer keeps the byte).
std::unique_ptr<CSimpleIniA> iniOf(std::string bytes)
{
    auto ini = std::make_unique<CSimpleIniA>(false, true);
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    ini->LoadData(bytes.data(), bytes.size());
    return ini;
}

// Replaces the settings file with `update` applied to its bytes. Every byte
// that is not ours must survive, so a file that cannot be read is not
// overwritten. Throws IoError "Unable to write to <path>" with the reason.
void updateSettingsFile(const std::string &path,
                        const std::function<std::string(std::string_view)> &update)
{
    try {
        const std::string before = settingsBytes(path, false);
        const std::string after = update(before);
        if (after != before)
            replaceFile(path, after);
    } catch (const IoError &e) {
        throw IoError(0, "Unable to write to " + path, "", e.reason());
    }
}

} // namespace

Settings settingsFromText(std::string bytes)
{
    Settings s = defaultSettings();
    const auto ini = iniOf(std::move(bytes));
    for (const auto &t : TextKeys)
        s.*t.field = readText(*ini, t.key, s.*t.field);
    s.SaveReviewType = readInteger(*ini, "SaveReviewType", s.SaveReviewType);
    s.SaveYourReview = readInteger(*ini, "SaveYourReview", s.SaveYourReview);
    return s;
}

std::string settingsText(std::string_view bytes, const Settings &s)
{
    std::vector<std::pair<std::string, std::string>> keys;
    for (const auto &t : TextKeys)
        keys.emplace_back(t.key, s.*t.field);
    // Written in the order of a first run's file: the two integers after the
    // reviewer of the Quake forms.
    keys.insert(keys.begin() + 5,
                {{"SaveReviewType", std::to_string(static_cast<int>(s.pageStyle()))},
                 {"SaveYourReview", s.yourReview() ? "2" : "1"}});
    return updateIniSection(bytes, Section, keys);
}

Settings loadSettings(const std::string &path)
{
    protectFile(path);
    // No file, or one that cannot be read: every key takes its default.
    return settingsFromText(settingsBytes(path));
}

Settings loadSettingsOrDefaults(const std::string &path, std::optional<IoError> &refused)
{
    refused.reset();
    try {
        return loadSettings(path);
    } catch (const IoError &e) {
        refused = e;
        return defaultSettings();
    }
}

void saveSettings(const std::string &path, const Settings &s)
{
    updateSettingsFile(path, [&](std::string_view bytes) { return settingsText(bytes, s); });
}

namespace {

std::string withWindowPlace(std::string_view bytes, const char *section, const WindowPlace &place)
{
    return updateIniSection(bytes, section,
                            {{"Open", place.open ? "1" : "0"},
                             {"Left", std::to_string(place.x)},
                             {"Top", std::to_string(place.y)},
                             {"Width", std::to_string(place.width)},
                             {"Height", std::to_string(place.height)}});
}

} // namespace

void saveWindowPlaces(const std::string &path,
                      const std::vector<std::pair<const char *, WindowPlace>> &places)
{
    try {
        makeFolders(folderOfPath(path));
    } catch (const IoError &e) {
        throw IoError(0, "Unable to write to " + path, "", e.reason());
    }
    updateSettingsFile(path, [&](std::string_view bytes) {
        std::string text(bytes);
        for (const auto &[section, place] : places) {
            // A window never placed has nothing to remember.
            if (place == WindowPlace() && !iniOf(text)->GetSection(section))
                continue;
            text = withWindowPlace(text, section, place);
        }
        return text;
    });
}

std::optional<WindowPlace> loadWindowPlace(const std::string &path, const char *section)
{
    const auto ini = iniOf(bytesIfReadable(path));
    if (!ini->GetSection(section))
        return std::nullopt;
    auto integer = [&](const char *key, int fallback) {
        int value = fallback;
        const char *text = ini->GetValue(section, key, nullptr);
        return text && parseInteger(text, value) ? value : fallback;
    };
    WindowPlace place;
    place.open = integer("Open", 0) == 1;
    place.x = integer("Left", -1);
    place.y = integer("Top", -1);
    place.width = std::max(0, integer("Width", 0));
    place.height = std::max(0, integer("Height", 0));
    return place;
}

std::string stateFilePath(const std::string &dataFolder)
{
    if (dataFolder.empty())
        return "window-state.ini";
    return dataFolder.back() == '/' ? dataFolder + "window-state.ini"
                                    : dataFolder + "/window-state.ini";
}

std::optional<std::string> loadSectionText(const std::string &path, const char *section,
                                           const char *key)
{
    const auto ini = iniOf(bytesIfReadable(path));
    const char *value = ini->GetValue(section, key, nullptr);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::vector<std::pair<std::string, std::string>> LoadSectionValues(const std::string &path,
                                                                   const char *section)
{
    const auto ini = iniOf(bytesIfReadable(path));
    CSimpleIniA::TNamesDepend keys;
    ini->GetAllKeys(section, keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto &key : keys) {
        if (std::none_of(values.begin(), values.end(),
                         [&](const auto &v) { return v.first == key.pItem; }))
            values.emplace_back(key.pItem, ini->GetValue(section, key.pItem, ""));
    }
    return values;
}

void saveSectionText(const std::string &path, const char *section, const char *key,
                     const std::string &value)
{
    updateSettingsFile(path, [&](std::string_view bytes) {
        return updateIniSection(bytes, section, {{key, value}});
    });
}

int loadThumbnailQuality(const std::string &path)
{
    int quality = 0;
    const auto text = loadSectionText(path, "Checks", "ThumbnailQuality");
    return text && parseInteger(*text, quality) && quality >= 1 && quality <= 100 ? quality : 85;
}

ChecksSettings loadChecksSettings(const std::string &path)
{
    ChecksSettings checks;
    checks.dictionary = loadSectionText(path, "Checks", "Dictionary").value_or("");
    int kb = 0;
    if (const auto limit = loadSectionText(path, "Checks", "PictureLimitKB");
        limit && parseInteger(*limit, kb) && kb > 0)
        checks.pictureLimit = std::int64_t(kb) * 1024;
    checks.pictureFolder = loadSectionText(path, "Checks", "PictureFolder").value_or("");
    while (!checks.pictureFolder.empty() && checks.pictureFolder.back() == '/')
        checks.pictureFolder.pop_back();
    checks.thumbnailQuality = loadThumbnailQuality(path);
    return checks;
}

SiteSettings loadSiteSettings(const std::string &path)
{
    SiteSettings site;
    site.url = loadSectionText(path, "Site", "Url").value_or("");
    site.title = loadSectionText(path, "Site", "Title").value_or("");
    if (const auto lang = loadSectionText(path, "Site", "Lang"); lang && !lang->empty())
        site.lang = *lang;
    return site;
}
