#pragma once

#include "store/sessionlist.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TfmOldRvw;
}

class ReviewStore;
class TReviewForm;
class TfmProgress;

// "Reviews done this session": the stored reviews of one kind, to copy back
// into the form that opened the window or (Quake, Quake 2) to delete.
class TfmOldRvw : public QDialog
{
    Q_OBJECT

public:
    TfmOldRvw(ReviewStore &store, TfmProgress &progress, QWidget *parent);
    ~TfmOldRvw() override;

    // Shows the window modally for the reviews of `kind`, copying into `form`.
    void showFor(int kind, TReviewForm *form);
    // Nothing may be deleted, for `reason` (empty: deleting is allowed).
    void setReadOnly(const QString &reason);

    int ListKind = 0; // the kind listed; 0 while the window is not in use

public slots:
    void bnCopyClick();
    void ListBox1DblClick();
    void bnDeleteClick();
    void bnCloseClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void fillList();
    void showRows(SessionRows rows);
    void updateButtons();

    std::unique_ptr<Ui::TfmOldRvw> ui;
    ReviewStore &m_store;
    TfmProgress &m_progress;
    TReviewForm *m_form = nullptr;
    QString m_readOnlyReason;
    SessionRows m_rows;
};
