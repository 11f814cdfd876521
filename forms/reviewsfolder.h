#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

// Asks for the folder that keeps the reviews, proposing `proposed`; returns
// the folder chosen, or an empty string when the user declines.
using ReviewsFolderAsker = std::function<QString(const QString &proposed, bool wasMissing)>;
void setReviewsFolderAsker(ReviewsFolderAsker asker); // empty: the real question

// The folder a start from the desktop's menu works in: the one remembered in
// the settings file (section "Reviews"), or, at the first such start or when
// the remembered one is gone, the one the user picks (proposed: "Critora" in
// the documents folder). The folder becomes the current folder, so the
// session files are read from it. A folder is created only when the user
// picked it; a remembered one that is gone is never made again silently.
// Returns false when the user declined: the program then ends.
bool enterReviewsFolder(const std::string &settingsPath);
