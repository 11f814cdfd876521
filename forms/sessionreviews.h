#pragma once

#include "pages/reviewsearch.h"
#include "store/sessionlist.h"

#include <QDialog>

#include <memory>
#include <vector>

namespace Ui {
class SessionReviewsDialog;
}

class ReviewStore;
class ReviewForm;
class ProgressWindow;

// "Reviews done this session": the stored reviews of one kind, to copy back
// into the form that opened the window or (Quake, Quake 2) to delete.
class SessionReviewsDialog : public QDialog
{
    Q_OBJECT

public:
    SessionReviewsDialog(ReviewStore &store, ProgressWindow &progress, QWidget *parent);
    ~SessionReviewsDialog() override;

    // Shows the window modally for the reviews of `kind`, copying into `form`.
    void showFor(Kind kind, ReviewForm *form);
    // Nothing may be deleted, for `reason` (empty: deleting is allowed).
    void setReadOnly(const QString &reason);
    // Lists the session's reviews again, when open (the files changed).
    void refresh();

    Kind ListKind = Kind::None; // the kind listed; None while the window is not in use

public slots:
    void onCopyReview();
    void onReviewDoubleClicked();
    void onDeleteReview();
    void onClose();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fillList();
    void showRows(SessionRows rows);
    void updateButtons();
    void filterRows();
    void widenToRows();

    std::unique_ptr<Ui::SessionReviewsDialog> ui;
    QSize m_designedSize; // the narrowest the window gets
    ReviewStore &m_store;
    ProgressWindow &m_progress;
    ReviewForm *m_form = nullptr;
    QString m_readOnlyReason;
    SessionRows m_rows;
    // The listed reviews made ready for the filter, row by row.
    std::vector<SearchableReview> m_ready;
};
