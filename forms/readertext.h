#pragma once

#include <QString>

// What the reader of a page sees of `markup`: tags gone, entities and
// character references turned into their characters, runs of white space
// made one. For showing stored text in the windows; what is stored and
// written stays as typed.
QString readerText(const QString &markup);
