#include "forms/progresswindow.h"

#include "io/codepage.h"
#include "ui_progresswindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

ProgressWindow::ProgressWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      ui(std::make_unique<Ui::ProgressWindow>())
{
    ui->setupUi(this);
    setFixedSize(size());
    // While a backup runs, clicks elsewhere must not start another action.
    setWindowModality(Qt::ApplicationModal);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::show(const std::string &title)
{
    setWindowTitle(fromAnsi(title));
    ui->ProgressBar1->setValue(0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QWidget::show();
    // The window system maps a new window a moment later; wait for that
    // (briefly) so the first step is already seen.
    QElapsedTimer waited;
    waited.start();
    while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 200)
        paintNow();
    paintNow();
}

void ProgressWindow::setPosition(int percent)
{
    if (percent == ui->ProgressBar1->value())
        return;
    ui->ProgressBar1->setValue(percent);
    paintNow();
}

// The copy runs on this thread, so the window is mapped and painted only when
// events are handled. The window is modal: input meant for the other windows
// is dropped, not queued for after the copy.
void ProgressWindow::paintNow()
{
    QCoreApplication::processEvents();
}

void ProgressWindow::hide()
{
    QWidget::hide();
}
