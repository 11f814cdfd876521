// Writes full session files (151 large reviews of each kind) into the current
// directory, for timing the program's start with a full session.
#include "benchdata.h"

#include "store/sessionfiles.h"

#include <QDir>

#include <memory>

int main()
{
    auto store = std::make_unique<ReviewStore>();
    fillStore(*store, QDir::tempPath().toStdString() + "/");
    for (const int kind : ReviewStore::Kinds)
        SaveSessionFiles(*store, kind);
    return 0;
}
