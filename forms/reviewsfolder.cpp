/*
 * Settles which folder the program works in and makes it the current folder. A remembered folder
 * that still exists is entered without a question; otherwise the user is asked, by an installed
 * asker or else a message box. The answer is created if needed, entered, and then written to the
 * settings file.
 */
#include "forms/reviewsfolder.h"

#include "forms/dialogs.h"
#include "io/codepage.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace {

constexpr const char *Section = "Reviews";
constexpr const char *Key = "Folder";

// A local static is built at first use, and handing out a reference lets setReviewsFolderAsker
// replace it in place.
ReviewsFolderAsker &asker()
{
    static ReviewsFolderAsker ask;
    return ask;
}

QString askForFolder(const QString &proposed, bool wasMissing)
{
    if (asker())
        return asker()(proposed, wasMissing);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Critora"),
                    (wasMissing ? QStringLiteral("The folder that kept your reviews is gone.\n\n")
                                : QString()) +
                        QStringLiteral("Critora keeps your reviews and their session files in a "
                                       "folder of their own:\n%1")
                            .arg(QDir::toNativeSeparators(proposed)));
    QPushButton *use = box.addButton(QStringLiteral("Use this folder"), QMessageBox::AcceptRole);
    QPushButton *choose =
        box.addButton(QStringLiteral("Choose another..."), QMessageBox::ActionRole);
    QPushButton *quit = box.addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
    box.setDefaultButton(use);
    // Escape or closing the box counts as Quit, so it ends in the empty answer below.
    box.setEscapeButton(quit);
    box.exec();
    if (box.clickedButton() == use)
        return proposed;
    // A cancelled folder dialog gives an empty string, which the caller takes the same way as
    // Quit.
    if (box.clickedButton() == choose)
        return QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Folder for your reviews"),
                                                 QDir::homePath());
    return {};
}

} // namespace

void setReviewsFolderAsker(ReviewsFolderAsker ask)
{
    asker() = std::move(ask);
}

bool enterReviewsFolder(const std::string &settingsPath)
{
    const auto remembered = loadSectionText(settingsPath, Section, Key);
    if (remembered && !remembered->empty() && QDir(fromAnsi(*remembered)).exists())
        return QDir::setCurrent(fromAnsi(*remembered));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(documents.isEmpty() ? QDir::homePath() : documents)
                                 .filePath(QStringLiteral("Critora"));
    const QString chosen = askForFolder(proposed, remembered.has_value());
    // The folder must exist before it can be entered; mkpath also succeeds on one that is already
    // there. Nothing is remembered unless both steps worked.
    if (chosen.isEmpty() || !QDir().mkpath(chosen) || !QDir::setCurrent(chosen))
        return false;
    // A settings file that cannot be written is reported; the folder is used
    // all the same and asked for again at the next start.
    runAction(nullptr, [&] {
        saveSectionText(settingsPath, Section, Key, toAnsi(QDir(chosen).absolutePath()));
    });
    return true;
}
