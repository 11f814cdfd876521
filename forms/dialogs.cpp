/*
 * Routes message boxes, file choice and questions through replaceable handlers kept in
 * function-local statics. The handler is looked up at call time: if one is set it answers,
 * otherwise a modal Qt dialog opens. Page opening differs, as its slot holds the desktop opener
 * from the start. runAction turns exceptions into these messages, and the picture functions turn a
 * picked path into one a page can use.
 */
#include "forms/dialogs.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "settings/viewpage.h"
#include "store/refusal.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <exception>

namespace {

MessageHandler &messageHandler()
{
    static MessageHandler handler;
    return handler;
}

FilePicker &filePicker()
{
    static FilePicker picker;
    return picker;
}

QuestionHandler &questionHandler()
{
    static QuestionHandler handler;
    return handler;
}

PageOpener &opener()
{
    static PageOpener open = openWithDesktop;
    return open;
}

void show(QWidget *parent, MessageKind kind, const QString &text)
{
    if (messageHandler()) {
        messageHandler()(parent, kind, text);
        return;
    }
    QString shown = text;
    // A handler gets the text unchanged; line ends are converted just for the real boxes.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (kind == MessageKind::Error)
        QMessageBox::critical(parent, QStringLiteral("Critora"), shown);
    else
        QMessageBox::warning(parent, QStringLiteral("Warning"), shown);
}

} // namespace

void setMessageHandler(MessageHandler handler)
{
    messageHandler() = std::move(handler);
}

void setFilePicker(FilePicker picker)
{
    filePicker() = std::move(picker);
}

void setPageOpener(PageOpener open)
{
    // Falling back here means callers of pageOpener need no check for an empty function.
    opener() = open ? std::move(open) : PageOpener(openWithDesktop);
}

void showError(QWidget *parent, const QString &text)
{
    show(parent, MessageKind::Error, text);
}

void showWarning(QWidget *parent, const QString &text)
{
    show(parent, MessageKind::Warning, text);
}

void setQuestionHandler(QuestionHandler handler)
{
    questionHandler() = std::move(handler);
}

bool askQuestion(QWidget *parent, const QString &text, const QString &yes, const QString &no)
{
    if (questionHandler())
        return questionHandler()(parent, text, yes, no);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Critora"), text, QMessageBox::NoButton,
                    parent);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *noButton = box.addButton(no, QMessageBox::RejectRole);
    box.setDefaultButton(noButton);
    box.setEscapeButton(noButton);
    box.exec();
    // Escape or closing the box counts as a click on noButton, so both give false.
    return box.clickedButton() == yesButton;
}

QString pickFile(QWidget *parent)
{
    if (filePicker())
        return filePicker()(parent);
    return QFileDialog::getOpenFileName(parent);
}

QString pickFolder(QWidget *parent, const QString &title, const QString &start)
{
    // The picker takes neither title nor start, so both are dropped here.
    if (filePicker())
        return filePicker()(parent);
    return QFileDialog::getExistingDirectory(parent, title, start);
}

const PageOpener &pageOpener()
{
    return opener();
}

bool runAction(QWidget *parent, const std::function<void()> &action)
{
    // Refusal is tried first, so it becomes a warning even where it is also a std::exception.
    try {
        action();
        return true;
    } catch (const Refusal &refusal) {
        showWarning(parent, fromAnsi(refusal.what()));
    } catch (const std::exception &error) {
        showError(parent, fromAnsi(error.what()));
    }
    return false;
}

void initFormsResources()
{
    // The macro declares a function named after the resource, so it has to be used outside a
    // namespace.
    Q_INIT_RESOURCE(logos);
}

QString picturePathForPage(const QString &picked, const QString &pageFolder)
{
    // canonicalFilePath is empty for a path that does not exist; the absolute path then takes its
    // place.
    const QFileInfo file(picked);
    const QFileInfo folder(pageFolder.isEmpty() ? QStringLiteral(".") : pageFolder);
    // Through links, as the web server will see the files.
    const QString filePath =
        file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
    const QString folderPath = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath()
                                                                    : folder.canonicalFilePath();
    // The closing slash keeps a sibling folder out: with /site, /site2/a.png does not match, while
    // /site/img/a.png becomes img/a.png.
    const QString prefix =
        folderPath.endsWith(QLatin1Char('/')) ? folderPath : folderPath + QLatin1Char('/');
    if (filePath.startsWith(prefix))
        return filePath.mid(prefix.size());
    return picked;
}

void pickPictureInto(QWidget *parent, QLineEdit *box, const QString &pageFolder)
{
    const QString path = pickFile(parent);
    if (!path.isEmpty())
        box->setText(picturePathForPage(path, pageFolder));
}

QString menuText(QString text)
{
    // "Q&A" becomes "Q&&A", changed in the by-value copy, so the caller's string stays as it was.
    return text.replace(u'&', QStringLiteral("&&"));
}
