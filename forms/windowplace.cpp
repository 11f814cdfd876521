#include "forms/windowplace.h"

#include <algorithm>

QRect fitInto(const QRect &rect, const QRect &available)
{
    const QSize size = rect.size().boundedTo(available.size());
    const int x = std::clamp(rect.x(), available.left(), available.right() - size.width() + 1);
    const int y = std::clamp(rect.y(), available.top(), available.bottom() - size.height() + 1);
    return QRect(QPoint(x, y), size);
}

BesidePlace placeBeside(const QRect &owner, const QSize &size, const QRect &available,
                        const QRect &remembered, int narrowest)
{
    QSize wanted = size;
    if (remembered.isValid()) {
        const QRect kept = fitInto(remembered, available);
        if (!kept.intersects(owner))
            return {kept, owner};
        wanted = remembered.size();
    }
    QSize fitted = wanted.boundedTo(available.size());
    const int gap = 8;
    const int roomRight = available.right() + 1 - (owner.right() + 1 + gap);
    const int roomLeft = owner.left() - gap - available.left();
    const auto at = [&](int x, int width, const QRect &ownerAt) {
        return BesidePlace{fitInto(QRect(x, ownerAt.top(), width, fitted.height()), available),
                           ownerAt};
    };
    if (roomRight >= fitted.width())
        return at(owner.right() + 1 + gap, fitted.width(), owner);
    if (roomLeft >= fitted.width())
        return at(owner.left() - gap - fitted.width(), fitted.width(), owner);
    // Where the screen holds both at full width, the owner moves to make
    // room (below); else the window is narrower beside the owner, where the
    // wider side still leaves a readable page.
    const int room = available.width() - owner.width() - gap;
    if (room < fitted.width() && std::max(roomRight, roomLeft) >= narrowest) {
        const int width = std::max(roomRight, roomLeft);
        return roomRight >= roomLeft ? at(owner.right() + 1 + gap, width, owner)
                                     : at(owner.left() - gap - width, width, owner);
    }
    // The owner moves to the edge it is nearer, making room on the other
    // side; on a screen too small for both, the window keeps its least width
    // against the far edge, over as little of the owner as it can.
    const int width = std::min(fitted.width(), std::max(room, narrowest));
    QRect moved = owner;
    if (roomLeft > roomRight) {
        moved.moveLeft(
            std::min(available.left() + width + gap, available.right() + 1 - owner.width()));
        return at(available.left(), width, moved);
    }
    moved.moveLeft(std::max(available.left(), available.right() + 1 - owner.width() - gap - width));
    return at(moved.right() + 1 + gap, width, moved);
}
