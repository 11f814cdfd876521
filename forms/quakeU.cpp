/*
 * Runs the entry form for a Quake review on top of a shared base class. The constructor builds the
 * controls, hands the common ones to connectHandlers and wires the index and picture buttons
 * itself. Double clicks in the review text arrive through eventFilter, which turns them into an
 * added reminder line.
 */
#include "forms/quakeU.h"

#include "forms/dialogs.h"
#include "io/codepage.h"
#include "pages/reviewindex.h"
#include "settings/viewpage.h"
#include "ui_quakeU.h"

#include <QEvent>
#include <QStyle>

TfmQuake::TfmQuake(ReviewFormHost &main, QWidget *parent)
    : TReviewForm(main, KindQuake, parent), ui(std::make_unique<Ui::TfmQuake>())
{
    ui->setupUi(this);
    // setupUi has to run first, since it creates the controls these pointers refer to.
    ReviewControls controls = sharedReviewControls(*ui);
    controls.ReviewMemo = ui->ReviewMemo;
    controls.ComboBox1 = ui->ComboBox1;
    controls.buttonPanel = ui->Panel1;
    controls.bnIndex = ui->bnIndex;
    connectHandlers(controls);
    connect(ui->bnIndex, &QPushButton::clicked, this, &TfmQuake::bnIndexClick);
    // Button and box numbers differ: 1 fills txtLarge2 and 2 fills txtLarge1, while 3 and 4 fill
    // txtSmall1 and txtSmall2.
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfmQuake::SpeedButton1Click);
    connect(ui->SpeedButton2, &QToolButton::clicked, this, &TfmQuake::SpeedButton2Click);
    connect(ui->SpeedButton3, &QToolButton::clicked, this, &TfmQuake::SpeedButton3Click);
    connect(ui->SpeedButton4, &QToolButton::clicked, this, &TfmQuake::SpeedButton4Click);
    ui->ReviewMemo->viewport()->installEventFilter(this);
    ui->bnSave->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
}

// Defined here because unique_ptr needs the complete Ui::TfmQuake to delete it, and the header
// only declares that class.
TfmQuake::~TfmQuake() = default;

QString TfmQuake::routeFileReminder()
{
    return QStringLiteral("Don't forgot the <a href=\"http://example.com/omicron/routes.zip\">"
                          "Omcrion route file,</a> provided by <a "
                          "href=\"http://example.com/omicron/\">Omicron Bots</a>");
}

void TfmQuake::clearForNewReview()
{
    clearQuakeReview(QStringLiteral("Quake/"));
}

QString TfmQuake::mainCaption() const
{
    return QStringLiteral("Main Menu : Create a Quake review");
}

bool TfmQuake::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ReviewMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ReviewMemoDblClick();
        // Returning true ends the event here, so the memo does not also select the word under the
        // mouse.
        return true;
    }
    return TReviewForm::eventFilter(watched, event);
}

void TfmQuake::ReviewMemoDblClick()
{
    // The whole text is read, extended and set again, so the line lands at the end wherever the
    // click was, and a second double click adds it twice.
    setMemoLines(ui->ReviewMemo, [&] {
        auto lines = memoLines(ui->ReviewMemo);
        lines.push_back(toAnsi(routeFileReminder()));
        return lines;
    }());
}

void TfmQuake::bnIndexClick()
{
    writeAndViewReviewIndex();
}

void TfmQuake::SpeedButton1Click()
{
    pickPictureInto(this, ui->txtLarge2, ui->txtDirTo->text());
}

void TfmQuake::SpeedButton2Click()
{
    pickPictureInto(this, ui->txtLarge1, ui->txtDirTo->text());
}

void TfmQuake::SpeedButton3Click()
{
    pickPictureInto(this, ui->txtSmall1, ui->txtDirTo->text());
}

void TfmQuake::SpeedButton4Click()
{
    pickPictureInto(this, ui->txtSmall2, ui->txtDirTo->text());
}
