#include "forms/inspectionform.h"

#include "ui_inspectionform.h"

#include <QStyle>

InspectionForm::InspectionForm(ReviewFormHost &main, QWidget *parent)
    : ReviewForm(main, KindInspection, parent), ui(std::make_unique<Ui::InspectionForm>())
{
    ui->setupUi(this);
    ReviewControls controls = sharedReviewControls(*ui);
    controls.txtCaption3 = ui->txtCaption3;
    controls.txtCaption4 = ui->txtCaption4;
    controls.txtSmall3 = ui->txtSmall3;
    controls.txtLarge3 = ui->txtLarge3;
    controls.txtSmall4 = ui->txtSmall4;
    controls.txtLarge4 = ui->txtLarge4;
    controls.AuthorMemo = ui->AuthorMemo;
    controls.ArchMemo = ui->ArchMemo;
    controls.TexMemo = ui->TexMemo;
    controls.WalkMemo = ui->WalkMemo;
    controls.GameplayMemo = ui->GameplayMemo;
    controls.ConclusionMemo = ui->ConclusionMemo;
    controls.QuorvaneMemo = ui->QuorvaneMemo;
    controls.cbReview = ui->cbReview;
    controls.buttonPanel = ui->v;
    controls.pages = ui->PageControl1;
    connectHandlers(controls);
    ui->PageControl1->setCurrentIndex(0);
    setMemoLines(ui->WalkMemo, {""});
    setMemoLines(ui->ConclusionMemo, {""});
    ui->txtReviewer->setStyleSheet(QStringLiteral("background-color: white;"));
    ui->bnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
}

InspectionForm::~InspectionForm() = default;

void InspectionForm::clearForNewReview()
{
    clearReviewBoxes({});
    for (QPlainTextEdit *memo : {ui->AuthorMemo, ui->ArchMemo, ui->TexMemo, ui->WalkMemo,
                                 ui->GameplayMemo, ui->ConclusionMemo})
        memo->clear();
    setMemoLines(ui->QuorvaneMemo, {"<br><b>", "", "</b>"});
    ui->PageControl1->setCurrentIndex(0);
}

QString InspectionForm::mainCaption() const
{
    return QStringLiteral("Main Menu : Create an Inspection review");
}
