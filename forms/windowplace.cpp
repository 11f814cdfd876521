#include "forms/windowplace.h"

#include <algorithm>

QRect fitInto(const QRect &rect, const QRect &available)
{
    const QSize size = rect.size().boundedTo(available.size());
    const int x = std::clamp(rect.x(), available.left(), available.right() - size.width() + 1);
    const int y = std::clamp(rect.y(), available.top(), available.bottom() - size.height() + 1);
    return QRect(QPoint(x, y), size);
}

namespace {

// The least width a window is made narrower to, to stand beside its owner.
constexpr int NarrowestBeside = 400;

} // namespace

QRect placeBeside(const QRect &owner, const QSize &size, const QRect &available,
                  const QRect &remembered)
{
    if (remembered.isValid())
        return fitInto(remembered, available);
    QSize fitted = size.boundedTo(available.size());
    const int gap = 8;
    const int roomRight = available.right() + 1 - (owner.right() + 1 + gap);
    const int roomLeft = owner.left() - gap - available.left();
    // Too wide for either side: narrower beside the owner, where the wider
    // side still leaves a readable page, rather than over it.
    if (roomRight < fitted.width() && roomLeft < fitted.width() &&
        std::max(roomRight, roomLeft) >= NarrowestBeside)
        fitted.setWidth(std::max(roomRight, roomLeft));
    int x = 0;
    if (roomRight >= fitted.width())
        x = owner.right() + 1 + gap;
    else if (roomLeft >= fitted.width())
        x = owner.left() - gap - fitted.width();
    else
        x = roomRight >= roomLeft ? available.right() + 1 - fitted.width() : available.left();
    return fitInto(QRect(QPoint(x, owner.top()), fitted), available);
}
