#include "cli/pagestool.h"
#include "io/codepage.h"
#include "settings/settings.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program's settings file: the critora executable's own, which sits
    // in the same folder as this tool.
    const std::string settings =
        settingsFilePath(toAnsi(QCoreApplication::applicationDirPath() + "/critora"));
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runPagesTool(args, settings, std::cout, std::cerr);
}
