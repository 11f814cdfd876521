#include "forms/dialogs.h"
#include "forms/mainU.h"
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

    // The session store of the whole run.
    static ReviewStore store;
    TfmMain fmMain(store, settingsFilePath(toAnsi(QApplication::applicationFilePath())),
                   QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    fmMain.move(fmMain.screen()->availableGeometry().center() - fmMain.rect().center());
    fmMain.show();
    return app.exec();
}
