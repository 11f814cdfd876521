#include <QGuiApplication>
#include <gtest/gtest.h>

// The kit draws with fonts and the checks read pictures, which take a GUI
// application; no window is shown.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
