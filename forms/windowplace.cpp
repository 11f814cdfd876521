#include "forms/windowplace.h"

#include <algorithm>

QRect fitInto(const QRect &rect, const QRect &available)
{
    const QSize size = rect.size().boundedTo(available.size());
    const int x = std::clamp(rect.x(), available.left(), available.right() - size.width() + 1);
    const int y = std::clamp(rect.y(), available.top(), available.bottom() - size.height() + 1);
    return QRect(QPoint(x, y), size);
}

QRect placeBeside(const QRect &owner, const QSize &size, const QRect &available,
                  const QRect &remembered)
{
    if (remembered.isValid())
        return fitInto(remembered, available);
    const QSize fitted = size.boundedTo(available.size());
    const int gap = 8;
    const int roomRight = available.right() + 1 - (owner.right() + 1 + gap);
    const int roomLeft = owner.left() - gap - available.left();
    int x = 0;
    if (roomRight >= fitted.width())
        x = owner.right() + 1 + gap;
    else if (roomLeft >= fitted.width())
        x = owner.left() - gap - fitted.width();
    else
        x = roomRight >= roomLeft ? available.right() + 1 - fitted.width() : available.left();
    return fitInto(QRect(QPoint(x, owner.top()), fitted), available);
}
