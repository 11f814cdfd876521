#include "forms/findreviews.h"

#include "pages/reviewsearch.h"
#include "store/review.h"
#include "store/reviewkind.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int KindRole = Qt::UserRole;
constexpr int SlotRole = Qt::UserRole + 1;

QString kindLabel(int kind)
{
    return kind == KindQuake    ? QStringLiteral("Quake")
           : kind == KindQuake2 ? QStringLiteral("Quake 2")
                                : QStringLiteral("Inspection");
}

} // namespace

FindReviewsDialog::FindReviewsDialog(const ReviewStore &store, QWidget *parent)
    : QDialog(parent), m_store(store)
{
    setWindowTitle(QStringLiteral("Find Reviews"));
    setObjectName(QStringLiteral("FindReviewsDialog"));
    auto *layout = new QVBoxLayout(this);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("edFind"));
    m_query->setPlaceholderText(QStringLiteral("Words of any review: map, author, text "
                                               "(author:vale, map:castle, rating:4)"));
    m_query->setClearButtonEnabled(true);
    m_found = new QListWidget(this);
    m_found->setObjectName(QStringLiteral("lstFound"));
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblFound"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Open)->setObjectName(QStringLiteral("bnOpenFound"));
    buttons->button(QDialogButtonBox::Open)->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setAutoDefault(false);
    layout->addWidget(m_query);
    layout->addWidget(m_found, 1);
    layout->addWidget(m_count);
    layout->addWidget(buttons);
    resize(620, 420);
    connect(m_query, &QLineEdit::textChanged, this, &FindReviewsDialog::search);
    connect(m_query, &QLineEdit::returnPressed, this, &FindReviewsDialog::openCurrent);
    connect(m_found, &QListWidget::itemActivated, this, &FindReviewsDialog::openCurrent);
    connect(buttons, &QDialogButtonBox::accepted, this, &FindReviewsDialog::openCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    search();
}

void FindReviewsDialog::refresh()
{
    m_ready.clear();
    for (const int kind : ReviewStore::Kinds) {
        const TReviewCollection &reviews = m_store.reviews(kind);
        for (size_t slot = 0; slot < reviews.size(); ++slot) {
            if (reviews[slot].ReviewKind == kind)
                m_ready.emplace_back(int(slot), searchableReview(reviews[slot]));
        }
    }
    search();
    m_query->setFocus(Qt::OtherFocusReason);
    m_query->selectAll();
}

void FindReviewsDialog::search()
{
    m_found->clear();
    const ReviewQuery query(m_query->text());
    if (query.empty()) {
        m_count->setText(QStringLiteral("Type words to find the reviews that hold them all."));
        return;
    }
    for (const auto &[slot, review] : m_ready) {
        if (!query.matches(review))
            continue;
        const int kind = review.row.kind;
        auto *item = new QListWidgetItem(kindLabel(kind) + QStringLiteral(": ") + review.row.line(),
                                         m_found);
        item->setData(KindRole, kind);
        item->setData(SlotRole, slot);
    }
    m_count->setText(m_found->count() == 1 ? QStringLiteral("1 review")
                                           : QStringLiteral("%1 reviews").arg(m_found->count()));
    if (m_found->count() > 0)
        m_found->setCurrentRow(0);
}

void FindReviewsDialog::openCurrent()
{
    const QListWidgetItem *item = m_found->currentItem();
    if (!item)
        return;
    const int kind = item->data(KindRole).toInt(), slot = item->data(SlotRole).toInt();
    accept();
    emit openReview(kind, slot);
}
