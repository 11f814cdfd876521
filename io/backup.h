#pragma once

#include <string>

// What copyToBackup reports while it copies; the progress window implements it.
class BackupProgress
{
public:
    virtual ~BackupProgress() = default;
    virtual void show(const std::string &title) = 0;
    virtual void setPosition(int percent) = 0; // 0 to 100, shown at once
    virtual void hide() = 0;
};

// Copies `source` to `backup` byte for byte, reporting progress per block of
// 500 bytes. The backup is replaced like every other file: the previous
// backup stays until the new one is whole, and on failure no partial copy is
// left. Throws IoError naming the file that failed.
void copyToBackup(const std::string &source, const std::string &backup, BackupProgress &progress);
