/*
 * Reads the named publishing targets from the settings file, picks one and lays it under the
 * choices made for a single publish. A key ending in ".Url" makes a target, and its other values
 * are looked up under the same name. findTarget returns a pointer into the list it is given, so
 * that list must outlive it unchanged; its null result is one mergeTarget accepts.
 */
#include "settings/publishtargets.h"

#include "settings/settings.h"

#include <algorithm>

std::vector<NamedTarget> loadPublishTargets(const std::string &settingsPath)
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

TargetChoice mergeTarget(const NamedTarget *named, TargetChoice given)
{
    if (!named)
        return given;
    if (given.url.empty())
        given.url = named->url;
    if (given.site.empty())
        given.site = named->folder;
    if (given.identity.empty())
        given.identity = named->identity;
    // The target's patterns go in front of the given ones, and duplicates stay.
    given.leaveOut.insert(given.leaveOut.begin(), named->leaveOut.begin(), named->leaveOut.end());
    given.allowPlainFtp = given.allowPlainFtp || named->allowPlainFtp;
    given.sendLinkedFiles = given.sendLinkedFiles || named->sendLinkedFiles;
    return given;
}

const NamedTarget *findTarget(const std::vector<NamedTarget> &targets, const std::string &name,
                              const std::string &url)
{
    const auto it = std::find_if(targets.begin(), targets.end(), [&](const NamedTarget &t) {
        // A given name decides alone and url is ignored; with both empty nothing matches.
        return name.empty() ? !url.empty() && t.url == url : t.name == name;
    });
    return it == targets.end() ? nullptr : &*it;
}
