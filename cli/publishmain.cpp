// critora-pages with publishing: the program `critora-pages publish` hands
// itself over to, so the other commands never load libcurl and OpenSSL.
#include "cli/pagestool.h"
#include "cli/publishtool.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::string settingsPath = toolSettingsPath();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runPagesTool(
        args, settingsPath, std::cout, std::cerr, {}, {},
        [&](const std::vector<std::string> &rest, std::ostream &out, std::ostream &err) {
            return runPublishTool(rest, settingsPath, out, err, terminalQuestions({}, err));
        });
}
