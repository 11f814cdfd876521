/*
 * Connects the Quake 2 form's buttons to its slots and leaves the review work to the base class
 * and a shared picture helper.
 */
#include "forms/quake2form.h"

#include "forms/dialogs.h"
#include "ui_quake2form.h"

#include <QStyle>

Quake2Form::Quake2Form(ReviewFormHost &main, QWidget *parent)
    : ReviewForm(main, Kind::Quake2, parent), ui(std::make_unique<Ui::Quake2Form>())
{
    // Creates the widgets, so it must come before the connections below, which use their pointers.
    ui->setupUi(this);
    connectHandlers({ui->Panel1, nullptr});
    connect(ui->bnIndex, &QPushButton::clicked, this, &Quake2Form::onReviewIndex);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &Quake2Form::pickSmallPicture1);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &Quake2Form::pickLargePicture1);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &Quake2Form::pickLargePicture2);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &Quake2Form::pickSmallPicture2);
    ui->bnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
}

// Defaulted here, where the Ui class is complete, as unique_ptr needs it to delete the object.
Quake2Form::~Quake2Form() = default;

void Quake2Form::clearForNewReview()
{
    clearQuakeReview(QStringLiteral("Quake2/"));
}

QString Quake2Form::mainCaption() const
{
    return QStringLiteral("Main Menu : Create a Quake 2 review");
}

void Quake2Form::onReviewIndex()
{
    writeAndViewReviewIndex();
}

void Quake2Form::pickSmallPicture1()
{
    // Destination field and folder text are both taken at the click, so later edits to the folder
    // are respected.
    pickPictureInto(this, ui->txtSmall1, ui->txtDirTo->text());
}

void Quake2Form::pickLargePicture1()
{
    pickPictureInto(this, ui->txtLarge1, ui->txtDirTo->text());
}

void Quake2Form::pickLargePicture2()
{
    pickPictureInto(this, ui->txtLarge2, ui->txtDirTo->text());
}

void Quake2Form::pickSmallPicture2()
{
    pickPictureInto(this, ui->txtSmall2, ui->txtDirTo->text());
}
