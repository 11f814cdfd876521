/*
 * Tests a form's values for gaps that would show on the review's page and returns one notice for
 * each, leaving the form as it is. The tests are independent of one another, so a single review
 * can yield several notices, in the order name, choice, pictures.
 */
#include "checks/thinreview.h"

#include "store/review.h"
#include "store/reviewfields.h"

#include <QString>

namespace {

Problem notice(const char *field, const QString &text)
{
    Problem p;
    p.kind = Problem::Kind::Notice;
    p.field = field;
    p.text = text;
    return p;
}

} // namespace

std::vector<Problem> checkThinReview(Kind kind, const ReviewFormValues &v)
{
    std::vector<Problem> found;
    if (QString::fromLatin1(v.txtMapName).trimmed().isEmpty())
        found.push_back(notice("txtMapName", QStringLiteral("no map name: the page's title and "
                                                            "heading are empty")));
    // An index below 0 means nothing is chosen. Inspections use cbReview and the other kinds
    // ComboBox1, so a review gets at most one of these two notices.
    if (kind == Kind::Inspection && v.cbReview.index < 0)
        found.push_back(notice("cbReview", QStringLiteral("no game chosen")));
    if (kind != Kind::Inspection && v.ComboBox1.index < 0)
        found.push_back(notice("ComboBox1", kind == Kind::Quake
                                                ? QStringLiteral("no score chosen")
                                                : QStringLiteral("no grade chosen")));
    for (const TextField *picture : textFieldsWithRole(PictureRoles)) {
        // The whole trimmed text must equal the folder: "quake/ " is reported, while
        // "QUAKE/dm1.jpg" and an empty box are not.
        const QString text = QString::fromLatin1(v.*picture->form).trimmed();
        if (text.compare(QLatin1String("QUAKE/"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("QUAKE2/"), Qt::CaseInsensitive) == 0)
            found.push_back(notice(picture->control,
                                   QStringLiteral("still \"%1\", the folder it starts with: the "
                                                  "page shows a broken image there")
                                       .arg(text)));
    }
    return found;
}
