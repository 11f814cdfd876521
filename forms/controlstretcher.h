#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

// Lets the controls of one area grow with it from the size they were laid
// out for in Designer. At that size every control stands exactly where the
// form puts it. Wider, every control's left edge moves in proportion, and
// boxes, lists and memos widen with it, while buttons, labels and ticks keep
// their width. Taller, the memos share the extra height and what lies below
// a memo moves down with it; an area without a memo keeps its controls at
// the top. Follows the area's resizes from its making; owned by the area.
class ControlStretcher : public QObject
{
public:
    // Takes the geometry of the direct children of `area` now, as laid out
    // for the size `design` gives (asked at each resize, for an area whose
    // design size shows only once its owner is laid out). The children in
    // `fixed` are left to their owner.
    ControlStretcher(QWidget *area, std::function<QSize()> design,
                     std::vector<QWidget *> fixed = {});

    // Places the children for the area at `size`.
    void apply(QSize size) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Control
    {
        QWidget *widget;
        QRect design;
        bool widens; // a box, list or memo
        bool memo;
    };
    QWidget *m_area;
    std::function<QSize()> m_design;
    std::vector<Control> m_controls;
};
