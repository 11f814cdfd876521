#pragma once

#include <QString>

#include <initializer_list>
#include <vector>

class QFontMetrics;
class QLabel;
class QPushButton;
class QWidget;

// The line at the foot of the main window: what was last done, shortened to
// fit (whole in its tooltip), with the offers that belong to that line as
// buttons at its right. A new line withdraws every offer.
class StatusLine
{
public:
    // `offers` are the buttons the line may show, in their order from the
    // right; all start hidden.
    StatusLine(QWidget *panel, QLabel *label, std::initializer_list<QPushButton *> offers);

    // `path`, a part of `text` (empty when none), gives way in its middle
    // first, spaces and all.
    void show(const QString &text, const QString &path = {});
    const QString &text() const { return m_text; }
    // Shows `button` beside the line shown now.
    void offer(QPushButton *button);
    void withdraw(QPushButton *button);
    // Lays the line and its buttons out again, after the panel changed size.
    void relayout();

    // `text` shortened to `width`: a path gives way first, so what follows
    // it (a count, an offer) stays in sight.
    // Without a `path`, the longest word with a "/" is taken for one.
    static QString fitted(const QString &text, const QFontMetrics &metrics, int width,
                          const QString &path = {});

private:
    QWidget *m_panel;
    QLabel *m_label;
    std::vector<QPushButton *> m_offers;
    QString m_text;
    QString m_path;
};
