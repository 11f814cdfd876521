/*
 * Fills a fixed-size dialog with the logo when it is built and the version at each showing; OK
 * closes it as accepted.
 */
#include "forms/AboutU.h"

#include "forms/jpeglogo.h"
#include "ui_AboutU.h"

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setFixedSize(size());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->Image1->setPixmap(QPixmap::fromImage(loadJpeg(QStringLiteral(":/logos/logo200.jpg"))));
    connect(ui->OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent *event)
{
    ui->ProductName->setText(QStringLiteral("Critora v" CRITORA_VERSION));
    QDialog::showEvent(event);
}

void TAboutBox::OKButtonClick()
{
    accept();
}
