/*
 * Supplies what is particular to Quake reviews, while ReviewForm does the saving, loading and
 * tracking of changes. ReviewForm calls back into clearForNewReview and mainCaption; the slots
 * here serve the index button, the four picture buttons and a double click in the review text.
 */
#include "forms/quakeform.h"

#include "forms/dialogs.h"
#include "io/codepage.h"
#include "pages/reviewindex.h"
#include "settings/viewpage.h"
#include "ui_quakeform.h"

#include <QEvent>
#include <QStyle>

QuakeForm::QuakeForm(ReviewFormHost &main, QWidget *parent)
    : ReviewForm(main, Kind::Quake, parent), ui(std::make_unique<Ui::QuakeForm>())
{
    ui->setupUi(this);
    // Needs setupUi done, as it finds the controls by object name and takes the form's current
    // size as the design size. The null means there is no page control to stretch above the button
    // panel.
    connectHandlers({ui->Panel1, nullptr});
    connect(ui->bnIndex, &QPushButton::clicked, this, &QuakeForm::onReviewIndex);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &QuakeForm::pickLargePicture2);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &QuakeForm::pickLargePicture1);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &QuakeForm::pickSmallPicture1);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &QuakeForm::pickSmallPicture2);
    // A text edit gets its mouse events on its viewport, so a filter on ReviewMemo itself would
    // miss the double click.
    ui->ReviewMemo->viewport()->installEventFilter(this);
    ui->bnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
}

QuakeForm::~QuakeForm() = default;

QString QuakeForm::routeFileReminder()
{
    return QStringLiteral("Don't forgot the <a href=\"http://example.com/omicron/routes.zip\">"
                          "Omcrion route file,</a> provided by <a "
                          "href=\"http://example.com/omicron/\">Omicron Bots</a>");
}

void QuakeForm::clearForNewReview()
{
    // Runs inside fill(), so emptying the boxes does not count as typing; the folder, extension
    // and reviewer boxes are left alone.
    clearQuakeReview(QStringLiteral("Quake/"));
}

QString QuakeForm::mainCaption() const
{
    return QStringLiteral("Main Menu : Create a Quake review");
}

bool QuakeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ReviewMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        onReviewMemoDoubleClicked();
        return true;
    }
    return ReviewForm::eventFilter(watched, event);
}

void QuakeForm::onReviewMemoDoubleClicked()
{
    // One final line break is dropped on reading: "A\n" gives the single line "A", and the
    // reminder follows directly below it. Unlike a fill, this marks the form as changed.
    setMemoLines(ui->ReviewMemo, [&] {
        auto lines = memoLines(ui->ReviewMemo);
        lines.push_back(toAnsi(routeFileReminder()));
        return lines;
    }());
}

void QuakeForm::onReviewIndex()
{
    writeAndViewReviewIndex();
}

void QuakeForm::pickLargePicture2()
{
    // The folder is read at each click, so an edit to txtDirTo counts at once.
    pickPictureInto(this, ui->txtLarge2, ui->txtDirTo->text());
}

void QuakeForm::pickLargePicture1()
{
    pickPictureInto(this, ui->txtLarge1, ui->txtDirTo->text());
}

void QuakeForm::pickSmallPicture1()
{
    pickPictureInto(this, ui->txtSmall1, ui->txtDirTo->text());
}

void QuakeForm::pickSmallPicture2()
{
    pickPictureInto(this, ui->txtSmall2, ui->txtDirTo->text());
}
