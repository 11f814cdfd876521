/*
 * Searches the stored reviews as the user types and hands the chosen one on to be opened.
 * refresh() turns the store's reviews into the searchable list m_ready; it has to run before
 * search() can find anything, and again after the store changes. search() goes over m_ready at
 * each change of the text and puts the kind, the slot and a rich-text copy of the row into every
 * list item. The delegate paints that rich text, and openCurrent() reads kind and slot back and
 * emits them in openReview().
 */
#include "forms/findreviews.h"

#include "pages/reviewsearch.h"
#include "store/review.h"
#include "store/reviewkind.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr int KindRole = Qt::UserRole;
constexpr int SlotRole = Qt::UserRole + 1;
constexpr int MarkedRole = Qt::UserRole + 2; // the row as rich text, its found words bold

// Draws a row with the words the search found in bold.
class MarkedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const QString marked = index.data(MarkedRole).toString();
        // The style first draws the row without its text, for the background and the selection.
        // Left in, the plain text would show underneath the bold version.
        row.text.clear();
        QStyle *style = row.widget ? row.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, row.widget);
        QTextDocument text;
        text.setDocumentMargin(0);
        text.setDefaultFont(row.font);
        text.setHtml(marked);
        const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &row, row.widget);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = row.palette;
        // A text document takes its colour from this palette, not from the painter's pen, so a
        // selected row must be given its highlighted colour here.
        context.palette.setColor(QPalette::Text,
                                 row.palette.color(row.state & QStyle::State_Selected
                                                       ? QPalette::HighlightedText
                                                       : QPalette::Text));
        painter->save();
        // The text is centred by height and kept 2 pixels from the left: in an area 20 high, a
        // text 14 high starts 3 down. The clip is 2 narrower to match, so a long row still ends at
        // the area's right edge.
        painter->translate(area.left() + 2,
                           area.top() + (area.height() - int(text.size().height())) / 2);
        painter->setClipRect(QRect(0, 0, area.width() - 2, area.height()));
        text.documentLayout()->draw(painter, context);
        painter->restore();
    }
};

QString markedRow(const QString &row, const ReviewQuery &query)
{
    // Each piece is escaped by itself, so an angle bracket or ampersand in a review shows as typed
    // and only the tags added here act as markup. The marks have to come in ascending order
    // without overlap, as done only moves forward: for "Quake: castle" with a mark at 7 of length
    // 6, "Quake: " is copied, "castle" goes in bold and done becomes 13.
    QString html;
    qsizetype done = 0;
    for (const auto &[at, length] : query.marks(row)) {
        html += row.mid(done, at - done).toHtmlEscaped();
        html +=
            QStringLiteral("<b>") + row.mid(at, length).toHtmlEscaped() + QStringLiteral("</b>");
        done = at + length;
    }
    html += row.mid(done).toHtmlEscaped();
    return QStringLiteral("<span style=\"white-space: pre\">") + html + QStringLiteral("</span>");
}

QString kindLabel(Kind kind)
{
    return kind == Kind::Quake    ? QStringLiteral("Quake")
           : kind == Kind::Quake2 ? QStringLiteral("Quake 2")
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
    m_found->setItemDelegate(new MarkedRowDelegate(m_found));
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
    // The slot kept is the place in the store's collection, not in m_ready: if slots 0 and 2 match
    // the kind and slot 1 does not, 0 and 2 are kept. openReview() passes that number on.
    m_ready.clear();
    for (const Kind kind : ReviewStore::Kinds) {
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
        const Kind kind = review.row.kind;
        const QString row = kindLabel(kind) + QStringLiteral(": ") + review.row.line();
        auto *item = new QListWidgetItem(row, m_found);
        item->setData(MarkedRole, markedRow(row, query));
        item->setData(KindRole, kindNumber(kind));
        item->setData(SlotRole, slot);
    }
    m_count->setText(m_found->count() == 1 ? QStringLiteral("1 review")
                                           : QStringLiteral("%1 reviews").arg(m_found->count()));
    // The first row becomes current so that Enter in the search box has something to open at once.
    if (m_found->count() > 0)
        m_found->setCurrentRow(0);
}

void FindReviewsDialog::openCurrent()
{
    const QListWidgetItem *item = m_found->currentItem();
    if (!item)
        return;
    // Both values are taken out before the signal, since a receiver that calls refresh() clears
    // the list and so deletes the item.
    const Kind kind = kindFromNumber(item->data(KindRole).toInt());
    const int slot = item->data(SlotRole).toInt();
    accept();
    emit openReview(kind, slot);
}
