#pragma once

class QTextDocument;

// Brings `shown` to what `next` holds by rewriting only the blocks whose
// text or character formats differ, so that only those are laid out again:
// a keystroke in one paragraph of a long page costs the layout of that
// paragraph, not of the page.
//
// Returns false, having changed nothing, when the two differ in more than
// that (the number of blocks, a block's format, frames or tables); the
// caller then sets the whole page.
bool rewriteChangedBlocks(QTextDocument &shown, const QTextDocument &next);
