/*
 * Shows one line of text with offer buttons at its right, shortening the text to the room they
 * leave. The full text is kept in m_text, and show, offer and withdraw each end in relayout, which
 * fits it anew; a button that goes away thus gives its room back to the text.
 */
#include "forms/statusline.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

StatusLine::StatusLine(QWidget *panel, QLabel *label, std::initializer_list<QPushButton *> offers)
    : m_panel(panel), m_label(label), m_offers(offers)
{
    for (QPushButton *button : m_offers)
        button->hide();
}

void StatusLine::show(const QString &text, const QString &path)
{
    // An offer belongs to the line that made it.
    for (QPushButton *button : m_offers)
        button->hide();
    // A line that adds to the one shown keeps its path.
    if (!path.isEmpty() || !text.startsWith(m_text) || m_text.isEmpty())
        m_path = path;
    // Set after the test above, which compares the new text with the old.
    m_text = text;
    m_label->setToolTip(text);
    relayout();
}

void StatusLine::offer(QPushButton *button)
{
    button->show();
    relayout();
}

void StatusLine::withdraw(QPushButton *button)
{
    button->hide();
    relayout();
}

void StatusLine::relayout()
{
    // The buttons shown sit at the right; the line takes the rest.
    int right = m_panel->width() - 6;
    // The first button in m_offers sits furthest right. In a panel 600 wide, buttons of 100 and 80
    // go to 494 and 410, and the label may reach 406.
    for (QPushButton *button : m_offers) {
        // isHidden tells whether the button itself was hidden, so the layout is also right while
        // the window is not yet shown.
        if (button->isHidden())
            continue;
        button->move(right - button->width(), button->y());
        right -= button->width() + 4;
    }
    // Resized before fitting, since the text is cut to the label's new width.
    m_label->resize(right - m_label->x(), m_label->height());
    m_label->setText(fitted(m_text, m_label->fontMetrics(), m_label->width(), m_path));
}

QString StatusLine::fitted(const QString &text, const QFontMetrics &metrics, int width,
                           const QString &path)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // A known path is looked for whole, because one with spaces would fall apart in the split into
    // words below. If the other text takes 180 of 300, the path gets 120.
    if (const qsizetype at = path.isEmpty() ? -1 : text.indexOf(path); at >= 0) {
        const QString head = text.left(at);
        const QString tail = text.mid(at + path.size());
        const int room = width - metrics.horizontalAdvance(head + tail);
        if (room > metrics.horizontalAdvance(QStringLiteral("/\u2026/")))
            return head + metrics.elidedText(path, Qt::ElideMiddle, room) + tail;
    }
    const QStringList words = text.split(QLatin1Char(' '));
    // Without a usable path, the longest word holding a slash is taken for one; of equal lengths
    // the first wins.
    qsizetype longest = -1;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i].contains(QLatin1Char('/')) &&
            (longest < 0 || words[i].size() > words[longest].size()))
            longest = i;
    }
    if (longest >= 0) {
        // The emptied word keeps the spaces around it, so they are counted in the measure.
        QStringList rest = words;
        rest[longest].clear();
        const int room = width - metrics.horizontalAdvance(rest.join(QLatin1Char(' ')));
        if (room > metrics.horizontalAdvance(QStringLiteral("/\u2026/"))) {
            rest[longest] = metrics.elidedText(words[longest], Qt::ElideMiddle, room);
            return rest.join(QLatin1Char(' '));
        }
        // The path down to its ellipsis, then the words before it give way.
        QStringList after = words.mid(longest + 1);
        after.prepend(QStringLiteral("\u2026"));
        const QString tail = after.join(QLatin1Char(' '));
        // For "Saved /a/b.html with notes" the tail is "… with notes", and "Saved" is cut to what
        // remains.
        const int headRoom = width - metrics.horizontalAdvance(QLatin1Char(' ') + tail);
        if (headRoom > metrics.horizontalAdvance(QStringLiteral("\u2026")))
            return metrics.elidedText(words.mid(0, longest).join(QLatin1Char(' ')), Qt::ElideRight,
                                      headRoom) +
                   QLatin1Char(' ') + tail;
    }
    // Whatever gives way, the end (the count, the offer) stays in sight.
    return metrics.elidedText(text, Qt::ElideLeft, width);
}
