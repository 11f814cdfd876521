#include "save/storereview.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "pages/pagetext.h"
#include "pages/reviewpages.h"
#include "save/saverules.h"
#include "store/ownfiles.h"
#include "store/reviewfields.h"
#include "store/reviewkind.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

// A text with CR or LF in it would split its field over two lines of the
// session file and shift every field after it; a Ctrl+Z (byte 26) would end
// the file there when it is read again.
std::string oneLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\x1a'; },
        ' ');
    return text;
}

std::vector<std::string> oneLineEach(const std::vector<std::string> &lines)
{
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (const auto &line : lines)
        out.push_back(oneLine(line));
    return out;
}

bool isEmptySlot(const TReview &review)
{
    return review.ReviewKind == Kind::None;
}

// The slot a save of `kind` fills. A save without a reloaded review goes to
// CurrentIndex only when that slot is free or holds what this same form saved
// before; otherwise CurrentIndex moves up to the next free slot, so a fresh
// form never overwrites a review it did not write.
int targetSlot(ReviewStore &store, Kind kind)
{
    auto &st = store.state(kind);
    if (st.EditIndex != -1) {
        if (st.EditIndex < 0 || st.EditIndex > LastSlot)
            throw Refusal("The review being corrected lies outside the collection; "
                          "press \"New Review\" and save again.");
        return st.EditIndex;
    }
    const auto &reviews = store.reviews(kind);
    int slot = std::max(st.CurrentIndex, 0);
    while (slot <= LastSlot && !isEmptySlot(reviews[static_cast<size_t>(slot)]) &&
           slot != st.OwnSlot)
        ++slot;
    if (slot > LastSlot)
        throw Refusal("The collection is full: the session holds at most 151 reviews of this "
                      "kind.\nDelete a review, then save again.");
    st.CurrentIndex = slot;
    return slot;
}

void copyFields(TReview &r, Kind kind, const ReviewFormValues &v)
{
    r.ReviewKind = kind;
    for (const TextField &f : textFields()) {
        if (fieldOfKind(f.kinds, kind))
            r.*f.record = oneLine(v.*f.form);
    }
    if (v.txtFilename.empty())
        r.FileName = kindInfo(kind).defaultFileName;
    for (const ListField &f : listFields()) {
        if (fieldOfKind(f.kinds, kind)) {
            r.*f.index = (v.*f.form).index;
            r.*f.text = oneLine((v.*f.form).text);
        }
    }
}

QString longTimeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out.append(c);
    }
    out = out.trimmed();
    if (!out.contains(u's'))
        out = QStringLiteral("HH:mm:ss");
    return out;
}

} // namespace

SaveStamp formatSaveStamp(const QDateTime &now, const QLocale &locale)
{
    // A format with characters the session file cannot hold (the Japanese
    // time marks) would be stored as character references and shown as such.
    QString time = locale.toString(now.time(), longTimeFormatWithoutZone(locale));
    if (!fitsCodePage(time))
        time = now.time().toString(QStringLiteral("HH:mm:ss"));
    QString date = locale.toString(now.date(), QLocale::ShortFormat);
    if (!fitsCodePage(date))
        date = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    return {toAnsi(time), toAnsi(date)};
}

SaveStamp currentSaveStamp()
{
    return formatSaveStamp(QDateTime::currentDateTime(), QLocale::system());
}

void storeReview(ReviewStore &store, Kind kind, PageStyle style, const ReviewFormValues &values,
                 const SaveStamp &stamp, bool yourReview, const std::string &lang)
{
    if (!isReviewKind(kind))
        return;
    if (const auto refusals = saveRefusals(kind, values); !refusals.empty())
        throw Refusal(refusals.front().text);

    for (const Kind k : ReviewStore::Kinds) {
        auto &st = store.state(k);
        if (!st.CurrentIndexSet) {
            st.CurrentIndex = 0;
            st.CurrentIndexSet = true;
        }
    }

    TReview probe;
    copyFields(probe, kind, values);
    refuseOwnFileAsPage(pagePath(probe));

    const int slot = targetSlot(store, kind);
    auto &reviews = store.reviews(kind);
    TReview &review = reviews[static_cast<size_t>(slot)];
    copyFields(review, kind, values);
    for (const MemoField &memo : memoFields()) {
        if (fieldOfKind(memo.kinds, kind))
            setStoredLines(review, memo.array, memo.counter, oneLineEach(values.*memo.form));
    }
    review.SavedTime = stamp.time;
    review.SavedDate = stamp.date;
    store.state(kind).OwnSlot = slot;

    writeReviewPage(reviews, kind, slot, style, values.txtReviewer, yourReview, lang);
}

const TReviewCollection &previewCollection(Kind kind, const ReviewFormValues &values)
{
    // One scratch collection for the run: a preview is made at every pause
    // in typing, and a collection is large.
    static const auto scratch = std::make_unique<TReviewCollection>();
    TReview &review = (*scratch)[0];
    review = TReview();
    copyFields(review, kind, values);
    // A memo longer than the store holds is refused at the save; the preview
    // shows what fits.
    for (const MemoField &memo : memoFields()) {
        if (!fieldOfKind(memo.kinds, kind))
            continue;
        std::vector<std::string> lines = oneLineEach(values.*memo.form);
        if (lines.size() > size_t(MaxMemoLines))
            lines.resize(size_t(MaxMemoLines));
        setStoredLines(review, memo.array, memo.counter, lines);
    }
    return *scratch;
}

std::string previewPageBytes(Kind kind, PageStyle style, const ReviewFormValues &values,
                             bool yourReview, PageFrame frame)
{
    if (!isReviewKind(kind))
        return {};
    return reviewPageBytes(previewCollection(kind, values), kind, 0, style, values.txtReviewer,
                           yourReview, nullptr, frame);
}
