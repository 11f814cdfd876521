#pragma once

#include "publish/remotefolder.h"

// A folder of this machine as the target: a mounted share, or a working
// tree that another tool pushes.
class FolderRemote : public RemoteFolder
{
public:
    explicit FolderRemote(std::string root);
    RemoteListing list() override;
    void put(const std::string &osPath, const std::string &path, std::uint64_t size, bool listed,
             const std::function<void(std::uint64_t)> &sent) override;
    void remove(const std::string &path) override;
    std::optional<std::string> fetch(const std::string &path) override;
    std::optional<std::string> sha256Of(const std::string &path) override;

private:
    std::string m_root;
};
