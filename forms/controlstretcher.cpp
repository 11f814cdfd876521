/*
 * Records the geometry of an area's child widgets once, at construction, and works out later
 * places from those records, so rounding does not build up from one resize to the next. The event
 * filter sees the area's resize and hands the new size to apply. That scales horizontally and
 * shares spare height among the rows of memos.
 */
#include "forms/controlstretcher.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>

ControlStretcher::ControlStretcher(QWidget *area, std::function<QSize()> design,
                                   std::vector<QWidget *> fixed)
    : QObject(area), m_area(area), m_design(std::move(design))
{
    for (QObject *child : area->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        if (!widget || widget->isWindow() ||
            std::find(fixed.begin(), fixed.end(), widget) != fixed.end())
            continue;
        const bool memo = qobject_cast<QPlainTextEdit *>(widget) != nullptr;
        const bool widens = qobject_cast<QLineEdit *>(widget) ||
                            qobject_cast<QComboBox *>(widget) ||
                            qobject_cast<QAbstractScrollArea *>(widget);
        m_controls.push_back({widget, widget->geometry(), widens, memo});
    }
    area->installEventFilter(this);
}

bool ControlStretcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize)
        apply(m_area->size());
    return false;
}

void ControlStretcher::apply(QSize size) const
{
    const QSize design = m_design();
    // An empty design size would mean dividing by zero below.
    if (design.isEmpty())
        return;
    const double across = double(std::max(size.width(), design.width())) / design.width();
    const auto scaled = [across](int x) { return int(std::lround(x * across)); };

    // The memos share the extra height, a row of memos side by side one share.
    std::vector<int> rows;
    for (const Control &c : m_controls) {
        if (c.memo && std::find(rows.begin(), rows.end(), c.design.top()) == rows.end())
            rows.push_back(c.design.top());
    }
    const int extra = std::max(0, size.height() - design.height());
    // Whole pixels: 100 spare over 3 rows gives 33 each, and 1 stays unused at the bottom.
    const int share = rows.empty() ? 0 : extra / int(rows.size());
    // A control moves down by the share of every row of memos above it (a
    // label may overlap the memo above it by a pixel in the design).
    const auto shiftAt = [&](int top) {
        int above = 0;
        for (const int row : rows) {
            // Comparing with the memo's middle keeps a memo from shifting itself, yet allows the
            // overlap: a memo at 40, 100 high, has its middle at 89, so a label at 139 still
            // moves.
            above += std::any_of(m_controls.begin(), m_controls.end(), [&](const Control &c) {
                return c.memo && c.design.top() == row && c.design.center().y() < top;
            });
        }
        return above * share;
    };

    for (const Control &c : m_controls) {
        const QRect &d = c.design;
        const int left = scaled(d.left());
        // Scaling both edges keeps touching controls touching: at 1.5, left 5 and width 5 give 8
        // to 15, where scaling the width alone would end at 16.
        const int width = c.widens ? scaled(d.left() + d.width()) - left : d.width();
        c.widget->setGeometry(left, d.top() + shiftAt(d.top()), width,
                              d.height() + (c.memo ? share : 0));
    }
}
