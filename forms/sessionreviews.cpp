/*
 * Lists the stored reviews of one kind in a modal window, narrows them by the words typed, and
 * copies or deletes the chosen one. List rows, m_rows.shownSlots and m_ready run in parallel: row
 * 2 of the list is the store's slot shownSlots[2], and its filter text is m_ready[2]. showRows
 * rebuilds them together, then applies the filter, the buttons and the width again. Copy and
 * delete go by row number, so rows must not be removed or sorted on their own.
 */
#include "forms/sessionreviews.h"

#include "forms/readertext.h"

#include "forms/dialogs.h"
#include "forms/progresswindow.h"
#include "forms/reviewform.h"
#include "forms/windowplace.h"
#include "io/codepage.h"
#include "store/reviewkind.h"
#include "ui_sessionreviews.h"

#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <utility>

SessionReviewsDialog::SessionReviewsDialog(ReviewStore &store, ProgressWindow &progress,
                                           QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::SessionReviewsDialog>()), m_store(store),
      m_progress(progress)
{
    ui->setupUi(this);
    // Kept from before any widening: widenToRows measures from it, so the window can also shrink
    // back when the long rows are gone.
    m_designedSize = size();
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->bnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(ui->bnCopy, &QPushButton::clicked, this, &SessionReviewsDialog::onCopyReview);
    connect(ui->bnDelete, &QPushButton::clicked, this, &SessionReviewsDialog::onDeleteReview);
    connect(ui->bnClose, &QPushButton::clicked, this, &SessionReviewsDialog::onClose);
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this,
            &SessionReviewsDialog::onReviewDoubleClicked);
    connect(ui->ListBox1, &QListWidget::itemSelectionChanged, this,
            &SessionReviewsDialog::updateButtons);
    connect(ui->edFilter, &QLineEdit::textChanged, this, &SessionReviewsDialog::filterRows);
}

SessionReviewsDialog::~SessionReviewsDialog() = default;

// The kind and form must be set before exec, because showing the window fills the list from
// ListKind. exec returns when the window closes; the form pointer is then cleared, so it is not
// kept beyond its use.
void SessionReviewsDialog::showFor(Kind kind, ReviewForm *form)
{
    ListKind = kind;
    m_form = form;
    ui->edFilter->clear();
    ui->edFilter->setFocus(Qt::OtherFocusReason);
    exec();
    ListKind = Kind::None;
    m_form = nullptr;
}

void SessionReviewsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fillList();
}

void SessionReviewsDialog::fillList()
{
    showRows(listSessionReviews(m_store, ListKind));
}

void SessionReviewsDialog::showRows(SessionRows rows)
{
    ui->ListBox1->clear();
    m_rows = std::move(rows);
    for (const auto &row : m_rows.rows)
        ui->ListBox1->addItem(readerText(fromAnsi(row)));
    // No row is current after a refill, so the user has to pick again before copying or deleting.
    ui->ListBox1->setCurrentRow(-1);
    // Prepared once per fill, so that typing in the filter does not prepare the reviews again at
    // each key.
    m_ready.clear();
    for (const int slot : m_rows.shownSlots)
        m_ready.push_back(searchableReview(m_store.reviews(ListKind)[size_t(slot)]));
    // The filter text outlives a refill and has to be applied to the new rows. It needs m_ready
    // complete: with words typed, a row without an entry there is hidden.
    filterRows();
    updateButtons();
    widenToRows();
}

// The window widens, as far as the screen allows, to show the longest row
// whole: a map's name and author cut by the list's edge, with a scroll bar
// to read the rest, make rows hard to tell apart.
void SessionReviewsDialog::widenToRows()
{
    QListWidget *list = ui->ListBox1;
    // What the window holds beside the list keeps its width. With a design of 400, a window now
    // 460 and a list of 440, that is 20, so the list's designed width is 380.
    const int designedList = m_designedSize.width() - (width() - list->width());
    // Room for the row, both frame edges, a vertical scroll bar and a small margin. A row of 450
    // with a frame of 1 and a bar of 16 wants 472, so the list above grows by 92.
    const int wanted = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                       style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    int grow = std::max(0, wanted - designedList);
    const QScreen *shown = screen();
    if (shown) {
        const int decoration = frameGeometry().width() - width();
        grow = std::min(grow,
                        shown->availableGeometry().width() - decoration - m_designedSize.width());
    }
    // On a screen narrower than the design the limit above is negative; the window still keeps its
    // designed width.
    grow = std::max(0, grow);
    // Measured from the present width, not the designed one: 400 + 92 - 460 widens by 32. It is
    // negative when the new rows are shorter.
    const int change = m_designedSize.width() + grow - width();
    if (change == 0)
        return;
    setFixedSize(m_designedSize.width() + grow, m_designedSize.height());
    // These controls are sized by hand, so they take the same change as the window, and the Close
    // button moves by it to keep its distance from the right edge.
    for (QWidget *stretched : {static_cast<QWidget *>(ui->edFilter), static_cast<QWidget *>(list),
                               static_cast<QWidget *>(ui->Panel1)})
        stretched->resize(stretched->width() + change, stretched->height());
    ui->bnClose->move(ui->bnClose->x() + change, ui->bnClose->y());
    // Shown already, centred on its owner: it stays centred.
    if (shown && isVisible())
        move(fitInto(frameGeometry().translated(-change / 2, 0), shown->availableGeometry())
                 .topLeft());
}

// Rows that do not hold every word typed are hidden, not removed: a row's
// number stays the slot's place for copy and delete.
void SessionReviewsDialog::filterRows()
{
    const ReviewQuery query(ui->edFilter->text());
    for (int row = 0; row < ui->ListBox1->count(); ++row) {
        const bool shown =
            query.empty() || (size_t(row) < m_ready.size() && query.matches(m_ready[size_t(row)]));
        ui->ListBox1->item(row)->setHidden(!shown);
        // Copy and delete act on the current row, so a row that goes out of sight must stop being
        // current.
        if (!shown && ui->ListBox1->currentRow() == row)
            ui->ListBox1->setCurrentRow(-1);
    }
    updateButtons();
}

// A selected row that is hidden counts as no selection. A read-only reason blocks deleting alone;
// copying changes nothing in the store's files and stays possible.
void SessionReviewsDialog::updateButtons()
{
    const QList<QListWidgetItem *> chosen = ui->ListBox1->selectedItems();
    const bool selected = !chosen.isEmpty() && !chosen.front()->isHidden();
    ui->bnCopy->setEnabled(selected);
    ui->bnDelete->setEnabled(selected && m_readOnlyReason.isEmpty());
}

void SessionReviewsDialog::refresh()
{
    // A closed window needs no refill, as showEvent lists the store afresh when it opens.
    if (isVisible())
        fillList();
}

void SessionReviewsDialog::setReadOnly(const QString &reason)
{
    m_readOnlyReason = reason;
    ui->bnDelete->setToolTip(reason);
    updateButtons();
}

void SessionReviewsDialog::onCopyReview()
{
    // A double click gets here without passing through the Copy button, so the button's state is
    // not enough of a check.
    if (!m_form || ui->ListBox1->selectedItems().isEmpty())
        return;
    runAction(this, [this] { m_form->reloadStored(m_rows, ui->ListBox1->currentRow()); });
}

void SessionReviewsDialog::onReviewDoubleClicked()
{
    onCopyReview();
}

void SessionReviewsDialog::onDeleteReview()
{
    if (ui->ListBox1->selectedItems().isEmpty())
        return;
    const int row = ui->ListBox1->currentRow();
    if (row >= 0 && size_t(row) < m_rows.shownSlots.size()) {
        const TReview &review = m_store.reviews(ListKind)[size_t(m_rows.shownSlots[size_t(row)])];
        const ReviewKindInfo &info = kindInfo(ListKind);
        // The texts go in by one call to arg, so a map name that itself holds "%2" is not filled
        // in. An empty author drops the " by " part.
        const QString question =
            QStringLiteral("Delete the review \"%1\"%2? %3 is backed up to %4 first.")
                .arg(readerText(fromAnsi(review.MapName)),
                     review.Author.empty()
                         ? QString()
                         : QStringLiteral(" by ") + readerText(fromAnsi(review.Author)),
                     QString::fromLatin1(info.sessionFile), QString::fromLatin1(info.backupFile));
        if (!askQuestion(this, question, QStringLiteral("Yes"), QStringLiteral("No")))
            return;
    }
    runAction(this, [this] {
        deleteReviewAction(m_store, ListKind, m_rows, ui->ListBox1->currentRow(), m_progress);
    });
    // The session file can fail to be rewritten after the review has left the
    // store. The rows must still show the store then, or the next copy or
    // delete would act on the review that moved into the deleted one's place.
    // A backup that failed changed nothing, and the selection stays.
    SessionRows now = listSessionReviews(m_store, ListKind);
    // showRows loses the selection, so it runs just when the listing differs.
    if (now != m_rows)
        showRows(std::move(now));
}

void SessionReviewsDialog::onClose()
{
    accept();
}
