#include "settings/settings.h"

#include "store/codepage.h"
#include "store/fileio.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <charconv>
#include <limits>
#include <unistd.h>

namespace {

constexpr const char *Section = "Setup";
constexpr size_t MaxTextLength = 2047;

std::string defaultFolder()
{
#ifdef _WIN32
    return "c:\\temp\\";
#else
    return toAnsi(QDir::toNativeSeparators(QDir::tempPath())) + "/";
#endif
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
    if (folderWritable(exe.absolutePath()))
        return toAnsi(exe.absoluteDir().filePath(name));
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    return toAnsi(QDir(config).filePath(name));
}

Settings LoadSettings(const std::string &path)
{
    const Settings d = defaultSettings();
    CSimpleIniA ini;
    try {
        const std::string bytes = readWholeFile(path);
        ini.LoadData(bytes.data(), bytes.size());
    } catch (const IoError &) {
        // No file, or one that cannot be read: every key takes its default.
    }
    Settings s;
    s.SaveDirQuake = readText(ini, "SaveDirQuake", d.SaveDirQuake);
    s.SaveDirQuake2 = readText(ini, "SaveDirQuake2", d.SaveDirQuake2);
    s.SaveExtQuake = readText(ini, "SaveExtQuake", d.SaveExtQuake);
    s.SaveExtQuake2 = readText(ini, "SaveExtQuake2", d.SaveExtQuake2);
    s.SaveReviewer = readText(ini, "SaveReviewer", d.SaveReviewer);
    s.SaveReviewType = readInteger(ini, "SaveReviewType", d.SaveReviewType);
    s.SaveYourReview = readInteger(ini, "SaveYourReview", d.SaveYourReview);
    s.SaveDirIns = readText(ini, "SaveDirIns", d.SaveDirIns);
    s.SaveExtIns = readText(ini, "SaveExtIns", d.SaveExtIns);
    s.SaveReviewerIns = readText(ini, "SaveReviewerIns", d.SaveReviewerIns);
    return s;
}

void SaveSettings(const std::string &path, const Settings &s)
{
    const IoError unableToWrite(0, "Unable to write to " + path, "");
    CSimpleIniA ini;
    ini.SetSpaces(false);
    if (pathExists(path)) {
        // Other sections and keys must survive, so a file that cannot be read
        // is not overwritten.
        std::string bytes;
        try {
            bytes = readWholeFile(path);
        } catch (const IoError &) {
            throw unableToWrite;
        }
        if (ini.LoadData(bytes.data(), bytes.size()) < 0)
            throw unableToWrite;
    }
    ini.SetValue(Section, "SaveDirQuake", s.SaveDirQuake.c_str());
    ini.SetValue(Section, "SaveDirQuake2", s.SaveDirQuake2.c_str());
    ini.SetValue(Section, "SaveExtQuake", s.SaveExtQuake.c_str());
    ini.SetValue(Section, "SaveExtQuake2", s.SaveExtQuake2.c_str());
    ini.SetValue(Section, "SaveReviewer", s.SaveReviewer.c_str());
    ini.SetValue(Section, "SaveReviewType", std::to_string(s.pageStyle()).c_str());
    ini.SetValue(Section, "SaveYourReview", s.yourReview() ? "2" : "1");
    ini.SetValue(Section, "SaveDirIns", s.SaveDirIns.c_str());
    ini.SetValue(Section, "SaveExtIns", s.SaveExtIns.c_str());
    ini.SetValue(Section, "SaveReviewerIns", s.SaveReviewerIns.c_str());

    std::string bytes;
    if (ini.Save(bytes) < 0)
        throw unableToWrite;
    try {
        replaceFile(path, bytes);
    } catch (const IoError &) {
        throw unableToWrite;
    }
}
