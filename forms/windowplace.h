#pragma once

#include <QRect>

// Where a window of `size` opens beside the window at `owner`: right of it
// where the screen's free area `available` has room, else left of it, else
// narrowed to the wider side when that leaves it 400 pixels, else against
// the side with more room; never outside `available`, and no larger than it. A `remembered` place
// (empty when none) is kept where it still fits, and otherwise moved and shrunk into the free area.
QRect placeBeside(const QRect &owner, const QSize &size, const QRect &available,
                  const QRect &remembered = {});

// `rect` moved (and shrunk where it must be) to lie inside `available`.
QRect fitInto(const QRect &rect, const QRect &available);
