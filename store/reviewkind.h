#pragma once

#include <iosfwd>
#include <span>
#include <string>

// Review kinds. The numbers are those the session files, the records, drafts
// and the settings hand-off carry; None marks a slot that holds no review.
enum class Kind : int {
    None = 0,
    Quake = 1,
    Quake2 = 2,
    Inspection = 5,
};

// The number a file carries for `kind`.
constexpr int kindNumber(Kind kind)
{
    return static_cast<int>(kind);
}

// The bit of `kind` in a set of kinds held as bits; none for a number read
// from a record that names no kind.
constexpr unsigned kindBit(Kind kind)
{
    const int number = kindNumber(kind);
    return number >= 0 && number < 32 ? 1u << number : 0u;
}

// The kind a stored number names, or None for a number that names none.
constexpr Kind kindFromNumber(int number)
{
    switch (number) {
    case 1:
        return Kind::Quake;
    case 2:
        return Kind::Quake2;
    case 5:
        return Kind::Inspection;
    }
    return Kind::None;
}

// True for the three kinds; a record may carry any number as read.
constexpr bool isReviewKind(Kind kind)
{
    return kind == Kind::Quake || kind == Kind::Quake2 || kind == Kind::Inspection;
}

// For messages: "kind 5".
std::string kindNumberText(Kind kind);
std::ostream &operator<<(std::ostream &out, Kind kind);

// The facts of each review kind that the session files, the list operations,
// the settings hand-off and the page tool share. Looked up by the kind number
// that the record and the session files carry.
struct ReviewKindInfo
{
    Kind kind;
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
const ReviewKindInfo &kindInfo(Kind kind);

// How Quake and Quake 2 review pages are written; the settings file stores
// the number.
enum class PageStyle : int {
    Html = 1,   // plain HTML attributes
    Css = 2,    // classes of the linked "review.css"
    Modern = 3, // HTML5 in UTF-8 with the site's "critora.css", for every kind
};
