#pragma once

#include "pages/reviewsearch.h"

#include <QDialog>

#include <memory>
#include <utility>
#include <vector>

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

    // Reads the stored reviews again and searches them (the store changed,
    // or the dialog opens anew).
    void refresh();

signals:
    // The review in `slot` of `kind` is to be opened.
    void openReview(Kind kind, int slot);

private:
    void search();
    void openCurrent();

    const ReviewStore &m_store;
    // The reviews made ready for searching when the dialog opened: each
    // keystroke then costs a few lookups a review, not a reading of it.
    std::vector<std::pair<int, SearchableReview>> m_ready; // slot, review
    QLineEdit *m_query;
    QListWidget *m_found;
    QLabel *m_count;
};
