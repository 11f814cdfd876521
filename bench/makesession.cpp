// Writes full session files (151 large reviews of each kind) into the current
// directory, for timing the program's start with a full session.
#include "benchdata.h"

#include "store/sessionfiles.h"

#include <QDir>

#include <memory>
#include <string>
#include <string_view>

// With "--prose", the memos hold prose (see fillMemosWithProse). With
// "--pictures N", the first N Quake reviews each name a picture of their own
// ("pictures/large-<i>.jpg", its small one "pictures/small-<i>.jpg") and no
// review names any other.
int main(int argc, char *argv[])
{
    auto store = std::make_unique<ReviewStore>();
    fillStore(*store, QDir::tempPath().toStdString() + "/");
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--prose")
            fillMemosWithProse(*store);
        if (arg == "--pictures" && i + 1 < argc) {
            const int pictures = std::stoi(argv[++i]);
            for (const Kind kind : ReviewStore::Kinds) {
                auto &reviews = store->reviews(kind);
                for (size_t n = 0; n < reviews.size(); ++n) {
                    TReview &r = reviews[n];
                    const bool own = kind == Kind::Quake && int(n) < pictures;
                    const std::string number = std::to_string(n);
                    r.SmallPic1 = own ? "pictures/small-" + number + ".jpg" : "";
                    r.LargePic1 = own ? "pictures/large-" + number + ".jpg" : "";
                    r.SmallPic2 = r.SmallPic3 = r.SmallPic4 = "";
                    r.LargePic2 = r.LargePic3 = r.LargePic4 = "";
                }
            }
        }
    }
    for (const Kind kind : ReviewStore::Kinds)
        saveSessionFiles(*store, kind);
    return 0;
}
