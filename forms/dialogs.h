#pragma once

#include <QString>

#include <functional>
#include <string>

class QLineEdit;
class QWidget;

// Every message box, file dialog and page opening of the windows goes through
// these, so tests can answer them without a modal window.

enum class MessageKind { Error, Warning };
using MessageHandler = std::function<void(QWidget *parent, MessageKind kind, const QString &text)>;
using FilePicker = std::function<QString(QWidget *parent)>;
using PageOpener = std::function<bool(const std::string &path)>;
// A question with two answers: true for `yes`. `no` is the default answer.
using QuestionHandler = std::function<bool(QWidget *parent, const QString &text, const QString &yes,
                                           const QString &no)>;

void setMessageHandler(MessageHandler handler);   // empty: the real message boxes
void setFilePicker(FilePicker picker);            // empty: the real file dialog
void setPageOpener(PageOpener opener);            // empty: the desktop's opener
void setQuestionHandler(QuestionHandler handler); // empty: the real question box

// An error box titled "Critora" with an error icon and one OK button.
void showError(QWidget *parent, const QString &text);
// A warning box titled "Warning" with a warning icon and one OK button.
void showWarning(QWidget *parent, const QString &text);
// Asks `text` in a box titled "Critora" with a question icon and the two
// buttons; Escape and the default button give `no`. True for `yes`.
bool askQuestion(QWidget *parent, const QString &text, const QString &yes, const QString &no);
// The path of the file the user picked, or an empty string after Cancel.
QString pickFile(QWidget *parent);
// The folder the user picked, starting in `start`; empty after Cancel. Tests
// answer it through the file picker.
QString pickFolder(QWidget *parent, const QString &title, const QString &start);
const PageOpener &pageOpener();
// A "..." button: the picked file's path goes into `box`, as
// picturePathForPage gives it; Cancel changes nothing.
void pickPictureInto(QWidget *parent, QLineEdit *box, const QString &pageFolder);
// The path a page in `pageFolder` names the picture `picked` by: relative,
// with "/", when it lies in that folder or below it, as a web site needs;
// otherwise the full path, which the picture audit then flags.
QString picturePathForPage(const QString &picked, const QString &pageFolder);

// Runs an action the user started and reports what it throws: a refusal as a
// warning, every other failure as an error. Nothing escapes into Qt's event
// loop. Returns whether the action ran through.
bool runAction(QWidget *parent, const std::function<void()> &action);

// `text` (the reviewer's, say) as a menu or button shows it: each "&" stays
// an "&" instead of marking the next letter as the shortcut.
QString menuText(QString text);

// Registers the windows' pictures; call once before the first window.
void initFormsResources();
