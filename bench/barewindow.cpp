// The yardstick for the program's start-up and memory: an empty Qt window of
// the main window's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(740, 518);
    window.show();
    return app.exec();
}
