#include "checks/problem.h"

#include <map>

QString fieldLabel(const std::string &field)
{
    static const std::map<std::string, const char *> labels = {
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
        {"txtDirTo", "Save Directory"},
        {"ReviewMemo", "Review"},
        {"AuthorMemo", "Author Info"},
        {"ArchMemo", "Architecture"},
        {"TexMemo", "Texture and Lighting"},
        {"WalkMemo", "Walk Through"},
        {"GameplayMemo", "Gameplay"},
        {"ConclusionMemo", "Conclusion"},
        {"QuorvaneMemo", "Introduction"},
    };
    const auto it = labels.find(field);
    return it == labels.end() ? QString::fromStdString(field) : QString::fromLatin1(it->second);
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
