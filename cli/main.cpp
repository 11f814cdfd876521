#include "cli/pagestool.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <unistd.h>

namespace {

// `kit` and `thumbs` draw with Qt Gui, which would cost every other command the time to
// load it; a program of its own does the drawing. It is the whole tool, so
// an argument that only looks like the command ("--out kit") loses nothing.
[[noreturn]] void handOverToKitProgram(char *argv[])
{
    const QString program = QCoreApplication::applicationDirPath() + "/" + CRITORA_KIT_PROGRAM;
    const QByteArray path = QFile::encodeName(program);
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
    if (std::any_of(argv + 1, argv + argc, [](const char *a) {
            return std::string_view(a) == "kit" || std::string_view(a) == "thumbs";
        }))
        handOverToKitProgram(argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runPagesTool(args, toolSettingsPath(), std::cout, std::cerr);
}
