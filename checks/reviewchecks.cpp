/*
 * Gathers the findings of the separate checks into one sorted list, and carries out the file half
 * of a fix. The checks append in their own order and the sort at the end settles the final one.
 * Applying a fix here never touches the form's text, which stays with the caller.
 */
#include "checks/reviewchecks.h"

#include "checks/markupcheck.h"
#include "checks/pictureaudit.h"
#include "checks/spelling.h"
#include "checks/thinreview.h"
#include "io/codepage.h"
#include "io/filebytes.h"
#include "io/paths.h"
#include "io/safefile.h"
#include "kit/thumbnail.h"
#include "save/saverules.h"

std::vector<Problem> checkReview(Kind kind, PageStyle style, const ReviewFormValues &values,
                                 bool yourReview, const ChecksSettings &settings,
                                 const SpellChecker *speller)
{
    std::vector<Problem> problems = checkMarkup(kind, style, values, yourReview);
    for (const SaveRefusal &refusal : saveRefusals(kind, values)) {
        Problem p;
        p.kind = Problem::Kind::Refusal;
        p.field = refusal.field;
        p.line = refusal.line;
        // One line in the list, in the words of the refusal.
        p.text = fromAnsiForEditing(refusal.text)
                     .replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                     .replace(u'\n', u' ');
        problems.push_back(std::move(p));
    }
    for (Problem &p : auditPictures(kind, values, settings.pictureLimit, settings.pictureFolder))
        problems.push_back(std::move(p));
    for (Problem &p : checkThinReview(kind, values))
        problems.push_back(std::move(p));
    if (speller) {
        for (Problem &p : checkSpelling(*speller, kind, values))
            problems.push_back(std::move(p));
        // The spelling check finds nothing when the dictionary could not be loaded, so without
        // this notice a damaged one would look like a page with no mistakes. It names no field, so
        // its text is shown alone.
        if (speller->isDamaged()) {
            Problem p;
            p.kind = Problem::Kind::Notice;
            p.text = speller->offReason();
            problems.push_back(std::move(p));
        }
    }
    sortProblems(problems);
    return problems;
}

bool isSureFileFix(const Fix &fix)
{
    // Equal texts mean the box already holds the right name. A copy that swaps a full path for a
    // relative name fails this test, as the box must change too.
    return fix.file != Fix::File::None && fix.replacement == fix.expected;
}

std::string applyFileFix(const Fix &fix, int thumbnailQuality)
{
    if (fix.file == Fix::File::None)
        return {};
    // The target may lie in a subfolder that does not exist yet.
    makeFolders(folderOfPath(fix.target));
    if (fix.file == Fix::File::Thumbnail)
        return makeThumbnail(fix.source, fix.target, thumbnailQuality)
                   ? "Made " + fix.target + " from " + fix.source
                   : fix.target + " is there already";
    SafeFile copy(fix.target);
    copy.write(readWholeFile(fix.source));
    return copy.commitNew() ? "Copied " + fix.source + " to " + fix.target
                            : fix.target + " is there already";
}
