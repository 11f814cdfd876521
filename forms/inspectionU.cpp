/*
 * Builds the widgets of the inspection review form, then connects them and gives some memos their
 * starting text, which needs the widgets to exist; clearForNewReview() brings the form back to a
 * blank review.
 */
#include "forms/inspectionU.h"

#include "ui_inspectionU.h"

#include <QStyle>

TfmInspection::TfmInspection(TfmMain &main, QWidget *parent)
    : TReviewForm(main, KindInspection, parent), ui(std::make_unique<Ui::TfmInspection>())
{
    ui->setupUi(this);
    connectHandlers();
    setMemoLines(ui->WalkMemo, {""});
    setMemoLines(ui->ConclusionMemo, {""});
    ui->txtReviewer->setStyleSheet(QStringLiteral("background-color: white;"));
    ui->bnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
}

TfmInspection::~TfmInspection() = default;

void TfmInspection::showEvent(QShowEvent *event)
{
    TReviewForm::showEvent(event);
    // The form opens on its first page whenever it is shown, whichever page was left open.
    ui->PageControl1->setCurrentIndex(0);
}

void TfmInspection::clearForNewReview()
{
    // txtReviewer is not in this list, so the reviewer is not cleared with the rest.
    clearBoxes({"txtFilename",  "txtMapName",  "txtDownload", "txtAuthor",   "txtAuthorEmail",
                "txtAuthorWeb", "txtFileSize", "txtCaption1", "txtCaption2", "txtCaption3",
                "txtCaption4",  "txtPlayers",  "txtSmall1",   "txtSmall2",   "txtSmall3",
                "txtSmall4",    "txtLarge1",   "txtLarge2",   "txtLarge3",   "txtLarge4"});
    for (QPlainTextEdit *memo : {ui->AuthorMemo, ui->ArchMemo, ui->TexMemo, ui->WalkMemo,
                                 ui->GameplayMemo, ui->ConclusionMemo})
        memo->clear();
    // This memo is not left empty: its middle line is blank and already stands between the bold
    // tags.
    setMemoLines(ui->QuorvaneMemo, {"<br><b>", "", "</b>"});
    ui->PageControl1->setCurrentIndex(0);
}

QString TfmInspection::mainCaption() const
{
    return QStringLiteral("Main Menu : Create an Inspection review");
}
