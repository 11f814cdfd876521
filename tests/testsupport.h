#pragma once

#include "store/review.h"

#include <QTemporaryDir>

#include <string>

// A fresh folder per test; its path ends with a separator, ready to be a SaveDir.
class TempFolder
{
public:
    TempFolder();
    std::string path() const; // with a final "/"
    std::string file(const std::string &name) const;

private:
    QTemporaryDir m_dir;
};

// Makes a temporary folder the current directory for the life of the object,
// where the session files, backups and index page go.
class InTempFolder
{
public:
    InTempFolder();
    ~InTempFolder();
    const TempFolder &folder() const { return m_folder; }

private:
    TempFolder m_folder;
    QString m_previous;
};

std::string readBytes(const std::string &path);
void writeBytes(const std::string &path, const std::string &bytes);
std::string testData(const std::string &name);

// Turns "a\nb\n" into "a\r\nb\r\n", so expected texts can be written plainly.
std::string crlf(const std::string &text);

// Reviews used by several tests; each names its page in `folder`.
TReview quakeReview(const std::string &folder);
TReview quake2Review(const std::string &folder);
TReview inspectionReview(const std::string &folder);

// A review of `kind` whose every field holds its own value, `tag` in each, so
// that two reviews and any two fields differ.
TReview distinctReview(Kind kind, const std::string &tag);
