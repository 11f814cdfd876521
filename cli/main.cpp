#include "cli/pagestool.h"
#include "io/codepage.h"
#include "settings/settings.h"

#include <QGuiApplication>

#include <algorithm>
#include <iostream>
#include <memory>
#include <string_view>

int main(int argc, char *argv[])
{
    // The kit draws its pictures, which takes the fonts of a GUI application;
    // it shows no window, so it needs no display. The other commands start as
    // fast as a console program.
    const bool draws = std::any_of(argv + 1, argv + argc,
                                   [](const char *a) { return std::string_view(a) == "kit"; });
    if (draws)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QCoreApplication> app =
        draws ? std::make_unique<QGuiApplication>(argc, argv)
              : std::make_unique<QCoreApplication>(argc, argv);
    // The program's settings file: the critora executable's own, which sits
    // in the same folder as this tool.
    const std::string settings =
        settingsFilePath(toAnsi(QCoreApplication::applicationDirPath() + "/critora"));
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runPagesTool(args, settings, std::cout, std::cerr);
}
