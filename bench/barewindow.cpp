// The yardstick for the program's start-up and memory: an empty Qt window of
// the main window's size. With the argument "text" it shows one label and
// one button, which measures what showing any text at all costs.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(740, 518);
    if (QApplication::arguments().contains(QStringLiteral("text"))) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Reviews of game maps")));
        layout->addWidget(new QPushButton(QStringLiteral("Quake review")));
    }
    window.show();
    return app.exec();
}
