#include "forms/dialogs.h"
#include "forms/mainwindow.h"
#include "forms/reviewsfolder.h"
#include "io/codepage.h"
#include "settings/settings.h"
#include "store/review.h"
#include "store/sessionlock.h"
#include "version.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>

#include <cstdio>
#include <string_view>

int main(int argc, char *argv[])
{
    // Answered before the windowing system is asked for, so they work
    // where there is no display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--version") {
            std::printf("critora " CRITORA_VERSION "\n");
            return 0;
        }
        if (arg == "--help" || arg == "-h") {
            std::printf("Usage: critora [--reviews-folder]\n"
                        "\n"
                        "Writes reviews of game maps and their web pages. Started from a "
                        "terminal, it\n"
                        "works in the current folder; with --reviews-folder (the menu entry), "
                        "in the\n"
                        "reviews folder kept in its settings, asked for at the first start.\n"
                        "\n"
                        "  --reviews-folder  work in the remembered reviews folder\n"
                        "  --version         show the version\n"
                        "  --help            show this help\n");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Critora"));
    initFormsResources();

    const std::string settings = settingsFilePath(toAnsi(QApplication::applicationFilePath()));
    // Started from the desktop's menu, the program works in the reviews
    // folder; from a terminal, in the current folder.
    if (QApplication::arguments().contains(QStringLiteral("--reviews-folder")) &&
        !enterReviewsFolder(settings))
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
