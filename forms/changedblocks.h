#pragma once

class QTextDocument;

// Brings `shown` to what `next` holds by rewriting, in each block whose
// text or character formats differ, only the characters between what the
// two share at its start and at its end. Only those blocks are laid out
// again: a keystroke in one paragraph of a long page costs the layout of
// that paragraph, not of the page.
//
// Returns false, having changed nothing, when the two differ in more than
// that (the number of blocks, a block's format, frames or tables, or a
// changed stretch holding a picture); the caller then sets the whole page.
bool rewriteChangedBlocks(QTextDocument &shown, const QTextDocument &next);
