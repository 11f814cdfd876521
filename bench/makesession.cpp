// Writes full session files (151 large reviews of each kind) into the current
// directory, for timing the program's start with a full session.
#include "benchdata.h"

#include "store/sessionfiles.h"

#include <QDir>

#include <memory>
#include <string_view>

// With "--prose", the memos hold prose (see fillMemosWithProse).
int main(int argc, char *argv[])
{
    auto store = std::make_unique<ReviewStore>();
    fillStore(*store, QDir::tempPath().toStdString() + "/");
    if (argc > 1 && std::string_view(argv[1]) == "--prose")
        fillMemosWithProse(*store);
    for (const int kind : ReviewStore::Kinds)
        SaveSessionFiles(*store, kind);
    return 0;
}
