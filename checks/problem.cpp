/*
 * Orders problems and words them for the list, and builds text fixes. The controlLabel function
 * gives both a field's label and its rank, so the list follows the forms. A fix starts as byte
 * positions in the stored text and comes out in the characters the control shows.
 */
#include "checks/problem.h"

#include "io/codepage.h"

#include "store/reviewfields.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace {

// Problems are ordered as the forms show their controls.
size_t fieldOrder(const std::string &field)
{
    size_t order = 0;
    controlLabel(field, &order);
    return order;
}

} // namespace

QString fieldLabel(const std::string &field)
{
    const char *label = controlLabel(field);
    return label ? QString::fromLatin1(label) : QString::fromStdString(field);
}

void sortProblems(std::vector<Problem> &problems)
{
    std::stable_sort(problems.begin(), problems.end(), [](const Problem &a, const Problem &b) {
        return std::tuple(a.kind, fieldOrder(a.field), a.line, a.column) <
               std::tuple(b.kind, fieldOrder(b.field), b.line, b.column);
    });
}

QString problemLine(const Problem &problem)
{
    if (problem.field.empty())
        return problem.text;
    QString where = fieldLabel(problem.field);
    if (problem.line > 0)
        where += QStringLiteral(", line %1").arg(problem.line);
    return where + QStringLiteral(": ") + problem.text;
}

Fix textFix(QString label, std::string_view stored, int line, int column, int length,
            std::string_view replacement)
{
    // Positions outside the text are cut back to it: with 5 stored bytes, column 4 and length 9
    // give start 3 and count 2.
    const size_t start = std::min(stored.size(), size_t(std::max(column, 1) - 1));
    const size_t count = std::min(stored.size() - start, size_t(std::max(length, 0)));
    Fix fix;
    fix.label = std::move(label);
    fix.line = line;
    // Converting the text before the fix recounts the column: after a 7-byte reference shown as
    // one character, byte column 8 becomes 2.
    fix.column = int(fromAnsiForEditing(stored.substr(0, start)).size()) + 1;
    fix.expected = fromAnsiForEditing(stored.substr(start, count));
    fix.length = int(fix.expected.size());
    fix.replacement = fromAnsiForEditing(replacement);
    return fix;
}
