#pragma once

#include <QRect>

// Where a window opens beside its owner, and where the owner stands then.
struct BesidePlace
{
    QRect window;
    QRect owner; // the owner's place, moved where the screen had no room beside it
    bool operator==(const BesidePlace &) const = default;
};

// Where a window of `size` opens beside the window at `owner`, both as frames
// (title bar and borders included), within the screen's free area
// `available`: right of the owner where there is room, else left of it,
// else beside the owner moved towards the screen's edge where the screen
// holds both, else narrowed to the wider side while that leaves it
// `narrowest` wide, else beside the owner moved as narrow as that. Only a
// screen too small for both side by side at that width leaves them
// overlapping. A
// `remembered` place (empty when none) is kept where it lies on the screen
// clear of the owner; otherwise its size is the size wanted.
BesidePlace placeBeside(const QRect &owner, const QSize &size, const QRect &available,
                        const QRect &remembered = {}, int narrowest = 400);

// `rect` moved (and shrunk where it must be) to lie inside `available`.
QRect fitInto(const QRect &rect, const QRect &available);
