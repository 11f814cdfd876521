#include "cli/pagestool.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <unistd.h>

namespace {

// `kit`, `thumbs` and `problems` draw or read pictures with Qt Gui, and
// `publish` needs libcurl and OpenSSL, which would cost every other command
// the time to load them;
// programs of their own do that work. Each is the whole tool; the settings
// file is this program's, which the helper, living elsewhere, is told of.
[[noreturn]] void handOver(const char *relativePath, char *argv[])
{
    const QString program = QCoreApplication::applicationDirPath() + "/" + relativePath;
    const QByteArray path = QFile::encodeName(program);
    ::setenv(HandedOverSettingsVariable, toolSettingsPath().c_str(), 1);
    argv[0] = const_cast<char *>(path.constData());
    ::execv(path.constData(), argv);
    std::cerr << "critora-pages: cannot start " << program.toLocal8Bit().constData() << ": "
              << std::strerror(errno) << "\n";
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Only the command word decides, not an option's value that looks like one.
    const std::string command = commandOf(args);
    if (command == "kit" || command == "thumbs" || command == "problems")
        handOver(CRITORA_KIT_PROGRAM, argv);
    if (command == "publish")
        handOver(CRITORA_PUBLISH_PROGRAM, argv);
    return runPagesTool(args, toolSettingsPath(), std::cout, std::cerr);
}
