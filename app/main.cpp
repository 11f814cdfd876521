#include "forms/dialogs.h"
#include "forms/mainU.h"
#include "forms/reviewsfolder.h"
#include "io/codepage.h"
#include "settings/settings.h"
#include "store/review.h"

#include <QApplication>
#include <QScreen>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Critora"));
    initFormsResources();

    const std::string settings = settingsFilePath(toAnsi(QApplication::applicationFilePath()));
    // Started from the desktop's menu, the program works in the reviews
    // folder; from a terminal, in the current folder.
    if (QApplication::arguments().contains(QStringLiteral("--reviews-folder")) &&
        !enterReviewsFolder(settings))
        return 0;

    // The session store of the whole run.
    static ReviewStore store;
    TfmMain fmMain(store, settings,
                   QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    fmMain.move(fmMain.screen()->availableGeometry().center() - fmMain.rect().center());
    fmMain.show();
    return app.exec();
}
