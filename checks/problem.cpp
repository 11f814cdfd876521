#include "checks/problem.h"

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
