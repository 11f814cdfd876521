#include "forms/readertext.h"

#include <QTextDocumentFragment>

QString readerText(const QString &markup)
{
    // Plain text needs no parsing, and a lone "<" or "&" is shown as typed.
    if (!markup.contains(u'<') && !markup.contains(u'&'))
        return markup;
    return QTextDocumentFragment::fromHtml(markup).toPlainText().simplified();
}
