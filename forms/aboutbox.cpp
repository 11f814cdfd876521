/*
 * Builds a dialog locked to its designed size, loads the logo once, and sets the version text
 * whenever it is shown.
 */
#include "forms/aboutbox.h"
#include "version.h"

#include "forms/jpeglogo.h"
#include "ui_aboutbox.h"

AboutBox::AboutBox(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::AboutBox>())
{
    ui->setupUi(this);
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->Image1->setPixmap(QPixmap::fromImage(loadJpeg(QStringLiteral(":/logos/logo200.jpg"))));
    connect(ui->OKButton, &QPushButton::clicked, this, &AboutBox::OKButtonClick);
}

// Must stay in this file: the header only declares the Ui type, which unique_ptr cannot delete.
AboutBox::~AboutBox() = default;

void AboutBox::showEvent(QShowEvent *event)
{
    ui->ProductName->setText(QStringLiteral("Critora v" CRITORA_VERSION));
    QDialog::showEvent(event);
}

void AboutBox::OKButtonClick()
{
    accept();
}
