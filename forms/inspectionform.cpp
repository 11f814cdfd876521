/*
 * Builds the inspection review form on top of ReviewForm and supplies what belongs to this kind:
 * its widgets, its blank state and its caption.
 */
#include "forms/inspectionform.h"

#include "ui_inspectionform.h"

#include <QStyle>

InspectionForm::InspectionForm(ReviewFormHost &main, QWidget *parent)
    : ReviewForm(main, Kind::Inspection, parent), ui(std::make_unique<Ui::InspectionForm>())
{
    ui->setupUi(this);
    connectHandlers({ui->v, ui->PageControl1});
    // This class picks the first page only here and in clearForNewReview(), so it leaves the page
    // alone when the form is merely hidden and shown.
    ui->PageControl1->setCurrentIndex(0);
    setMemoLines(ui->WalkMemo, {""});
    setMemoLines(ui->ConclusionMemo, {""});
    ui->txtReviewer->setStyleSheet(QStringLiteral("background-color: white;"));
    ui->bnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
}

// Placed here because the header only declares Ui::InspectionForm, which unique_ptr must know in
// full to delete.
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
