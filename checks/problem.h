#pragma once

#include <QString>

#include <string>
#include <vector>

// Something on the page a reader of the site would trip over, found while the
// review is written.
struct Problem
{
    // A refusal is what "Save Review" would refuse: listed first.
    enum class Kind { Refusal, Markup, Picture, Spelling, Notice };
    Kind kind = Kind::Notice;
    std::string field; // the control that holds the text, as ReviewFormValues names it
    int line = 0;      // from 1 in a memo; 0 in a one-line box or for no field
    int column = 0;    // from 1; 0 for the whole text
    QString text;      // in plain words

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
