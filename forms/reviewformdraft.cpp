// A form's unsaved work as a draft and back: every box, memo and list by
// its control's name, and the stored review it corrects, if any.

#include "forms/reviewform.h"

#include "forms/reviewformhost.h"
#include "io/codepage.h"
#include "save/storereview.h"
#include "store/review.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

const QString KindKey = QStringLiteral("kind");
const QString BoxesKey = QStringLiteral("boxes");
const QString MemosKey = QStringLiteral("memos");
const QString ListsKey = QStringLiteral("lists");
const QString PageKey = QStringLiteral("page");
const QString CorrectingKey = QStringLiteral("correcting");

// What identifies a stored review: the slot and what the user sees of it.
QJsonObject identity(const TReview &review, int slot)
{
    return {{QStringLiteral("slot"), slot},
            {QStringLiteral("FileName"), fromAnsi(review.FileName)},
            {QStringLiteral("MapName"), fromAnsi(review.MapName)},
            {QStringLiteral("SavedTime"), fromAnsi(review.SavedTime)}};
}

} // namespace

QJsonObject ReviewForm::draft() const
{
    QJsonObject boxes, memos, lists;
    for (const auto &b : m_boxes)
        boxes[b.control->objectName()] = b.control->text();
    for (const auto &m : m_memos)
        memos[m.control->objectName()] = memoText(m.control);
    for (const auto &l : m_lists)
        lists[l.control->objectName()] = l.control->currentIndex();
    QJsonObject d{
        {KindKey, kindNumber(m_kind)}, {BoxesKey, boxes}, {MemosKey, memos}, {ListsKey, lists}};
    if (const auto *pages = qobject_cast<const QTabWidget *>(m_frame.pages))
        d[PageKey] = pages->currentIndex();
    // The slot the next save fills when it is not a new one: the review
    // being corrected, or the one this form saved before.
    const auto &st = m_main.store().state(m_kind);
    const int slot = st.EditIndex >= 0 ? st.EditIndex : st.OwnSlot;
    if (slot >= 0 && slot <= LastSlot)
        d[CorrectingKey] = identity(m_main.store().reviews(m_kind)[size_t(slot)], slot);
    return d;
}

void ReviewForm::applyDraft(const QJsonObject &d)
{
    const QJsonObject boxes = d[BoxesKey].toObject();
    for (const auto &b : m_boxes) {
        QLineEdit *edit = b.control;
        if (boxes.contains(edit->objectName())) {
            edit->setText(boxes[edit->objectName()].toString());
            edit->setCursorPosition(0);
        }
    }
    const QJsonObject memos = d[MemosKey].toObject();
    for (const auto &m : m_memos) {
        QPlainTextEdit *edit = m.control;
        if (memos.contains(edit->objectName()))
            edit->setPlainText(memos[edit->objectName()].toString());
    }
    const QJsonObject lists = d[ListsKey].toObject();
    for (const auto &l : m_lists) {
        QComboBox *combo = l.control;
        if (lists.contains(combo->objectName())) {
            const int index = lists[combo->objectName()].toInt(-1);
            combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        }
    }
    if (auto *pages = qobject_cast<QTabWidget *>(m_frame.pages))
        pages->setCurrentIndex(d[PageKey].toInt(0));
}

void ReviewForm::discardWork()
{
    start();
    fill([this] {
        applyDraft(m_fresh);
        takeSettings();
    });
    m_takeSettingsOnShow = false;
    formShownAnew(m_main.store(), m_kind);
    m_clear->setEnabled(false);
    setDirty(false);
}

bool ReviewForm::restoreDraft(const QJsonObject &d)
{
    start();
    // The draft holds the folder, extension and reviewer as they were typed.
    m_takeSettingsOnShow = false;
    fill([&] { applyDraft(d); });
    bool sameReview = true;
    if (d.contains(CorrectingKey)) {
        const QJsonObject was = d[CorrectingKey].toObject();
        const int slot = was[QStringLiteral("slot")].toInt(-1);
        auto &st = m_main.store().state(m_kind);
        sameReview = slot >= 0 && slot <= LastSlot &&
                     identity(m_main.store().reviews(m_kind)[size_t(slot)], slot) == was;
        // Only the review it was made from may be corrected again; otherwise
        // the work is saved as a new review.
        st.EditIndex = sameReview ? slot : -1;
        st.OwnSlot = -1;
        enableNewReview();
    }
    setDirty(true);
    return sameReview;
}
