#include "forms/dialogs.h"
#include "forms/mainwindow.h"
#include "forms/reviewsfolder.h"
#include "io/codepage.h"
#include "settings/settings.h"
#include "store/review.h"
#include "store/sessionlock.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>

#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// The command line, read before the windowing system is asked for, so that
// help and the version are answered where there is no display. Qt's own
// options (-platform, -style) are the application's to take afterwards.
// Returns the exit status when the program has answered and is done.
std::optional<int> readCommandLine(int argc, char *argv[], bool &reviewsFolder)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes reviews of game maps and their web pages. Started from a terminal,\n"
        "it works in the current folder; with --reviews-folder (the menu entry), in\n"
        "the reviews folder kept in its settings, asked for at the first start."));
    const QCommandLineOption folder(QStringLiteral("reviews-folder"),
                                    QStringLiteral("Work in the remembered reviews folder."));
    parser.addOption(folder);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.parse(arguments); // what it does not know is Qt's or ignored, as ever
    if (parser.isSet(version)) {
        std::printf("critora " CRITORA_VERSION "\n");
        return 0;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // With no application yet, the parser does not know the program's name.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("critora"));
        std::printf("%s", text.toLocal8Bit().constData());
        return 0;
    }
    reviewsFolder = parser.isSet(folder);
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    bool reviewsFolder = false;
    if (const std::optional<int> done = readCommandLine(argc, argv, reviewsFolder))
        return *done;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Critora"));
    initFormsResources();

    const std::string settings = settingsFilePath(toAnsi(QApplication::applicationFilePath()));
    // Started from the desktop's menu, the program works in the reviews
    // folder; from a terminal, in the current folder.
    if (reviewsFolder && !enterReviewsFolder(settings))
        return 0;

    // A second copy in the same folder would save over the first one's
    // reviews: it may only look.
    const SessionLock lock(".");
    QString readOnly;
    if (lock.state() == SessionLock::State::InUse) {
        const QString folder = QDir::currentPath();
        if (!askQuestion(nullptr,
                         QStringLiteral("The session folder %1 is in use by another running copy "
                                        "of Critora.\nOpen it read-only (the forms, the preview "
                                        "and the checks work; nothing is saved), or quit?")
                             .arg(folder),
                         QStringLiteral("Open Read-Only"), QStringLiteral("Quit")))
            return 0;
        readOnly = QStringLiteral("Read-only: another copy of Critora is using %1; Save, Delete, "
                                  "Review Index and drafts are off.")
                       .arg(folder);
    }

    // The session store of the whole run.
    static ReviewStore store;
    MainWindow fmMain(store, settings,
                      QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!fmMain.placeRemembered())
        fmMain.move(fmMain.screen()->availableGeometry().center() - fmMain.rect().center());
    if (!readOnly.isEmpty())
        fmMain.setReadOnly(readOnly);
    fmMain.show();
    return app.exec();
}
