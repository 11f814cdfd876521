#pragma once

#include <QDialog>

#include <memory>

class QLineEdit;
class QListWidget;
class QLabel;
class ReviewStore;

// "Find Reviews" (Ctrl+F): every stored review of every kind that holds the
// words typed, found as they are typed; Enter or a double click opens the
// one chosen in its form, as "Reviews Done" reloads a review.
class FindReviewsDialog : public QDialog
{
    Q_OBJECT

public:
    FindReviewsDialog(const ReviewStore &store, QWidget *parent);

    // Searches again (the store changed, or the dialog opens anew).
    void refresh();

signals:
    // The review in `slot` of `kind` is to be opened.
    void openReview(int kind, int slot);

private:
    void search();
    void openCurrent();

    const ReviewStore &m_store;
    QLineEdit *m_query;
    QListWidget *m_found;
    QLabel *m_count;
};
