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

// `kit` and `thumbs` draw with Qt Gui, and `publish` needs libcurl and
// OpenSSL, which would cost every other command the time to load them;
// programs of their own do that work. Each is the whole tool, so an
// argument that only looks like the command ("--out kit") loses nothing.
[[noreturn]] void handOver(const char *relativePath, char *argv[])
{
    const QString program = QCoreApplication::applicationDirPath() + "/" + relativePath;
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
    const auto named = [&](std::initializer_list<std::string_view> commands) {
        return std::any_of(argv + 1, argv + argc, [&](const char *a) {
            return std::find(commands.begin(), commands.end(), a) != commands.end();
        });
    };
    if (named({"kit", "thumbs"}))
        handOver(CRITORA_KIT_PROGRAM, argv);
    if (named({"publish"}))
        handOver(CRITORA_PUBLISH_PROGRAM, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return runPagesTool(args, toolSettingsPath(), std::cout, std::cerr);
}
