#pragma once

#include <span>

// The facts of each review kind that the session files, the list operations,
// the settings hand-off and the page tool share. Looked up by the kind number
// that the record and the session files carry.
struct ReviewKindInfo
{
    int kind;                    // 1 Quake, 2 Quake 2, 5 Inspection
    const char *sessionFile;     // in the current directory
    const char *backupFile;      // where a delete backs the session file up first
    const char *defaultFileName; // the page name when "Output Filename" is empty
    const char *name;            // as the page tool's --kind takes it
    const char *title;           // in sentences: "Unsaved Quake review ..."
    // The settings keys whose values the kind's form takes when it is shown
    // and gives back when it goes.
    const char *dirKey;
    const char *extKey;
    const char *reviewerKey;
};

// The known kinds, in the order their session files are read.
std::span<const ReviewKindInfo> reviewKinds();

// The facts of `kind`; std::invalid_argument for a number that is no kind.
const ReviewKindInfo &kindInfo(int kind);

// How Quake and Quake 2 review pages are written; the settings file stores
// the number.
enum class PageStyle : int {
    Html = 1,   // plain HTML attributes
    Css = 2,    // classes of the linked "review.css"
    Modern = 3, // HTML5 in UTF-8 with the site's "critora.css", for every kind
};
