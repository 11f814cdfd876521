#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one sure mend of a problem: a picture file made first (never over a
// file that is there) and a change to the text of the problem's field, which
// the form's own undo takes back.
struct Fix
{
    QString label; // what the action says ("Write &amp;")
    // In the box (line 0) or memo line `line`, the `length` characters from
    // `column` (from 1), as the control shows them, which must still read
    // `expected`, become `replacement`. Nothing to change when both are equal.
    int line = 0;
    int column = 1;
    int length = 0;
    QString expected;
    QString replacement;
    enum class File { None, Thumbnail, Copy };
    File file = File::None;
    std::string source; // 8-bit paths, as the form holds them
    std::string target;

    bool operator==(const Fix &) const = default;
};

// A fix that changes the stored text `stored` of a box or memo line: its
// `length` bytes from `column` (from 1) become the stored text
// `replacement`. Positions are turned into the control's, which shows
// character references as the characters they stand for.
Fix textFix(QString label, std::string_view stored, int line, int column, int length,
            std::string_view replacement);

// Something on the page a reader of the site would trip over, found while the
// review is written.
struct Problem
{
    // A refusal is what "Save Review" would refuse: listed first.
    enum class Kind { Refusal, Markup, Picture, Spelling, Notice };
    Kind kind = Kind::Notice;
    std::string field;      // the control that holds the text, as ReviewFormValues names it
    int line = 0;           // from 1 in a memo; 0 in a one-line box or for no field
    int column = 0;         // from 1; 0 for the whole text
    QString text;           // in plain words
    std::optional<Fix> fix; // when there is one sure mend

    bool operator==(const Problem &) const = default;
};

// What Save refuses first, then markup, then pictures, then spelling; within each in the order of
// the forms' controls, then by line and column.
void sortProblems(std::vector<Problem> &problems);

// "Review, line 3: ..." for the problems list.
QString problemLine(const Problem &problem);
// The label of a form's control as the reviewer reads it ("Review",
// "Caption 1").
QString fieldLabel(const std::string &field);
