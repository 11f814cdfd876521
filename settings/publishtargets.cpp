#include "settings/publishtargets.h"

#include "settings/settings.h"

#include <algorithm>

std::vector<NamedTarget> LoadPublishTargets(const std::string &settingsPath)
{
    const auto values = LoadSectionValues(settingsPath, PublishSection);
    std::vector<NamedTarget> targets;
    const auto valueOf = [&](const std::string &key) {
        const auto it = std::find_if(values.begin(), values.end(),
                                     [&](const auto &v) { return v.first == key; });
        return it == values.end() ? std::string() : it->second;
    };
    for (const auto &[key, value] : values) {
        if (!key.ends_with(".Url") || key.size() == 4)
            continue;
        NamedTarget t;
        t.name = key.substr(0, key.size() - 4);
        t.url = value;
        t.identity = valueOf(t.name + ".Identity");
        t.folder = valueOf(t.name + ".Folder");
        t.allowPlainFtp = valueOf(t.name + ".AllowPlainFtp") == "1";
        t.sendLinkedFiles = valueOf(t.name + ".SendLinks") == "1";
        const std::string patterns = valueOf(t.name + ".LeaveOut");
        for (size_t start = 0; start <= patterns.size();) {
            const size_t end = std::min(patterns.find(';', start), patterns.size());
            if (end > start)
                t.leaveOut.push_back(patterns.substr(start, end - start));
            start = end + 1;
        }
        targets.push_back(std::move(t));
    }
    return targets;
}
