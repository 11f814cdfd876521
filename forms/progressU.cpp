/*
 * Centres a frameless tool window on the primary screen and paints its progress bar at once
 * through repaint, which does not wait for the event loop.
 */
#include "forms/progressU.h"

#include "io/codepage.h"
#include "ui_progressU.h"

#include <QGuiApplication>
#include <QScreen>

TfmProgress::TfmProgress(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), ui(std::make_unique<Ui::TfmProgress>())
{
    ui->setupUi(this);
    setFixedSize(size());
}

// Defaulted here because unique_ptr needs the complete Ui type to delete it.
TfmProgress::~TfmProgress() = default;

void TfmProgress::show(const std::string &title)
{
    setWindowTitle(fromAnsi(title));
    ui->ProgressBar1->setValue(0);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QWidget::show();
    repaint();
}

void TfmProgress::setPosition(int percent)
{
    ui->ProgressBar1->setValue(percent);
    ui->ProgressBar1->repaint();
}

void TfmProgress::hide()
{
    QWidget::hide();
}
