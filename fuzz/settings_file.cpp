// Settings reader and writer: any file is read without a crash; writing the
// ten values into it gives a file that reads them back, whose other sections
// read as before, and that does not change when written again.
#include "settings/settings.h"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <strings.h>

namespace {

// Every value of every section but "Setup", as the reader reads them.
std::multimap<std::string, std::string> otherSections(std::string bytes)
{
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    CSimpleIniA ini(false, true);
    ini.LoadData(bytes.data(), bytes.size());
    std::multimap<std::string, std::string> values;
    CSimpleIniA::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto &section : sections) {
        if (strcasecmp(section.pItem, "Setup") == 0)
            continue;
        CSimpleIniA::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const auto &key : keys) {
            CSimpleIniA::TNamesDepend all;
            ini.GetAllValues(section.pItem, key.pItem, all);
            for (const auto &value : all)
                values.emplace(std::string(section.pItem) + "\n" + key.pItem, value.pItem);
        }
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    Settings s = settingsFromText(bytes);
    s.SaveDirQuake = "/reviews/quake/";
    s.SaveExtIns = ".html";
    s.SaveReviewType = 2;
    s.SaveYourReview = 2;

    const std::string written = settingsText(bytes, s);
    const Settings back = settingsFromText(written);
    if (!(back == s))
        std::abort();
    if (otherSections(written) != otherSections(bytes))
        std::abort();
    if (settingsText(written, s) != written)
        std::abort();
    return 0;
}
