#include "checks/thinreview.h"

#include "store/review.h"

#include <QString>

namespace {

constexpr std::string ReviewFormValues::*Pictures[] = {
    &ReviewFormValues::txtSmall1, &ReviewFormValues::txtLarge1, &ReviewFormValues::txtSmall2,
    &ReviewFormValues::txtLarge2, &ReviewFormValues::txtSmall3, &ReviewFormValues::txtLarge3,
    &ReviewFormValues::txtSmall4, &ReviewFormValues::txtLarge4,
};
constexpr const char *PictureFields[] = {"txtSmall1", "txtLarge1", "txtSmall2", "txtLarge2",
                                         "txtSmall3", "txtLarge3", "txtSmall4", "txtLarge4"};

Problem notice(const char *field, const QString &text)
{
    Problem p;
    p.kind = Problem::Kind::Notice;
    p.field = field;
    p.text = text;
    return p;
}

} // namespace

std::vector<Problem> checkThinReview(int kind, const ReviewFormValues &v)
{
    std::vector<Problem> found;
    if (QString::fromLatin1(v.txtMapName).trimmed().isEmpty())
        found.push_back(notice("txtMapName", QStringLiteral("no map name: the page's title and "
                                                            "heading are empty")));
    if (kind == KindInspection && v.cbReview.index < 0)
        found.push_back(notice("cbReview", QStringLiteral("no game chosen")));
    if (kind != KindInspection && v.ComboBox1.index < 0)
        found.push_back(notice("ComboBox1", kind == KindQuake ? QStringLiteral("no score chosen")
                                                              : QStringLiteral("no grade chosen")));
    for (size_t i = 0; i < std::size(Pictures); ++i) {
        const QString text = QString::fromLatin1(v.*Pictures[i]).trimmed();
        if (text.compare(QLatin1String("QUAKE/"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("QUAKE2/"), Qt::CaseInsensitive) == 0)
            found.push_back(notice(PictureFields[i],
                                   QStringLiteral("still \"%1\", the folder it starts with: the "
                                                  "page shows a broken image there")
                                       .arg(text)));
    }
    return found;
}
