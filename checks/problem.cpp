#include "checks/problem.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace {

// The controls in the order the forms show them, with their labels.
constexpr std::array<std::pair<const char *, const char *>, 34> Labels = {{
    {"txtFilename", "Output Filename"},
    {"txtDirTo", "Save Directory"},
    {"txtExtTo", "File Extension"},
    {"txtMapName", "Map Name"},
    {"txtAuthor", "Map Author"},
    {"txtFileSize", "File Size"},
    {"txtPlayers", "Players"},
    {"txtCaption1", "Picture 1 Caption"},
    {"txtCaption2", "Picture 2 Caption"},
    {"txtCaption3", "Picture 3 Caption"},
    {"txtCaption4", "Picture 4 Caption"},
    {"txtSmall1", "Small Picture 1"},
    {"txtLarge1", "Large Picture 1"},
    {"txtSmall2", "Small Picture 2"},
    {"txtLarge2", "Large Picture 2"},
    {"txtSmall3", "Small Picture 3"},
    {"txtLarge3", "Large Picture 3"},
    {"txtSmall4", "Small Picture 4"},
    {"txtLarge4", "Large Picture 4"},
    {"txtAuthorEmail", "Map Author Email"},
    {"txtAuthorWeb", "Map Author Website"},
    {"txtDownload", "Download Link"},
    {"txtReviewer", "Reviewer"},
    {"ComboBox1", "Score"},
    {"ComboBox2", "Sign"},
    {"cbReview", "Game"},
    {"ReviewMemo", "Review"},
    {"QuorvaneMemo", "Introduction"},
    {"AuthorMemo", "Author Info"},
    {"ArchMemo", "Architecture"},
    {"TexMemo", "Texture and Lighting"},
    {"WalkMemo", "Walk Through"},
    {"GameplayMemo", "Gameplay"},
    {"ConclusionMemo", "Conclusion"},
}};

size_t fieldOrder(const std::string &field)
{
    const auto it =
        std::find_if(Labels.begin(), Labels.end(), [&](const auto &l) { return field == l.first; });
    return static_cast<size_t>(it - Labels.begin());
}

} // namespace

QString fieldLabel(const std::string &field)
{
    const size_t at = fieldOrder(field);
    return at < Labels.size() ? QString::fromLatin1(Labels[at].second)
                              : QString::fromStdString(field);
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
