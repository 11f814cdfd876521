/*
 * Binds the widgets of the Quake 2 form to the shared review code in its base class. The
 * constructor hands over the controls and connects the buttons, and the slots pass the matching
 * field to a common helper.
 */
#include "forms/quake2U.h"

#include "forms/dialogs.h"
#include "ui_quake2U.h"

#include <QStyle>

TfmQuake2::TfmQuake2(ReviewFormHost &main, QWidget *parent)
    : TReviewForm(main, KindQuake2, parent), ui(std::make_unique<Ui::TfmQuake2>())
{
    ui->setupUi(this);
    // The shared controls are collected first, then this form's own are added; the set has to be
    // filled before connectHandlers receives it.
    ReviewControls controls = sharedReviewControls(*ui);
    controls.ReviewMemo = ui->ReviewMemo;
    controls.ComboBox1 = ui->ComboBox1;
    controls.ComboBox2 = ui->ComboBox2;
    controls.buttonPanel = ui->Panel1;
    controls.bnIndex = ui->bnIndex;
    connectHandlers(controls);
    connect(ui->bnIndex, &QPushButton::clicked, this, &TfmQuake2::bnIndexClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfmQuake2::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TfmQuake2::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TfmQuake2::SpeedButton3Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &TfmQuake2::SpeedButton4Click);
    ui->bnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
}

TfmQuake2::~TfmQuake2() = default;

void TfmQuake2::clearForNewReview()
{
    clearQuakeReview(QStringLiteral("Quake2/"));
}

QString TfmQuake2::mainCaption() const
{
    return QStringLiteral("Main Menu : Create a Quake 2 review");
}

void TfmQuake2::bnIndexClick()
{
    writeAndViewReviewIndex();
}

void TfmQuake2::SpeedButton1Click()
{
    // The folder field is read at the click, so an edit made since the form opened counts.
    pickPictureInto(this, ui->txtSmall1, ui->txtDirTo->text());
}

void TfmQuake2::SpeedButton2Click()
{
    pickPictureInto(this, ui->txtLarge1, ui->txtDirTo->text());
}

// The second pair runs large then small, the reverse of the first.
void TfmQuake2::SpeedButton3Click()
{
    pickPictureInto(this, ui->txtLarge2, ui->txtDirTo->text());
}

void TfmQuake2::SpeedButton4Click()
{
    pickPictureInto(this, ui->txtSmall2, ui->txtDirTo->text());
}
