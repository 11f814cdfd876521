// critora-pages with the site kit: the program `critora-pages kit` hands
// itself over to, so the other commands never load Qt Gui.
#include "cli/kittool.h"

#include <QGuiApplication>

#include <iostream>

int main(int argc, char *argv[])
{
    // The kit draws its pictures, which takes the fonts of a GUI
    // application; it shows no window, so it needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runPagesTool(args, toolSettingsPath(), std::cout, std::cerr, writeKitCommand,
                        makeThumbnailsCommand, {}, listProblemsCommand);
}
