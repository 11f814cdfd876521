/*
 * Runs a window whose buttons swap review forms into a single container, while the window itself
 * acts as the host those forms ask for settings, page style and the store. Construction wires the
 * buttons, builds the dialogs and then loads the settings into the controls. The session files are
 * read into the shared store at the first showing. Closing gathers the shown form's values and the
 * controls' state into the settings and writes them, and the outcome decides whether the window
 * may close.
 */
#include "forms/mainU.h"

#include "forms/AboutU.h"
#include "forms/OldRvwU.h"
#include "forms/dialogs.h"
#include "forms/inspectionU.h"
#include "forms/jpeglogo.h"
#include "forms/progressU.h"
#include "forms/quake2U.h"
#include "forms/quakeU.h"
#include "io/codepage.h"
#include "store/review.h"
#include "store/sessionfiles.h"
#include "ui_mainU.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QStyle>
#include <QTimer>

TfmMain::TfmMain(ReviewStore &store, std::string settingsPath, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmMain>()), m_store(store),
      m_settingsPath(std::move(settingsPath))
{
    ui->setupUi(this);
    // Must follow setupUi, which gives the window the size that is frozen here.
    setFixedSize(size());
    ui->Image1->setPixmap(QPixmap::fromImage(loadJpeg(QStringLiteral(":/logos/logo300.jpg"))));
    ui->bnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    ui->bnAbout->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));

    connect(ui->bnQuake, &QPushButton::clicked, this, &TfmMain::bnQuakeClick);
    connect(ui->bnQuake2, &QPushButton::clicked, this, &TfmMain::bnQuake2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TfmMain::BitBtn1Click);
    connect(ui->bnAbout, &QPushButton::clicked, this, &TfmMain::bnAboutClick);
    connect(ui->bnClose, &QPushButton::clicked, this, &QWidget::close);

    m_aboutBox = new TAboutBox(this);
    m_progress = new TfmProgress(this);
    // Dereferences m_progress, so the progress window has to be created first.
    m_oldRvw = new TfmOldRvw(m_store, *m_progress, this);
    FormCreate();
}

// Members are destroyed before the QWidget base deletes its children, so a form left to that
// cleanup would outlive m_settings.
TfmMain::~TfmMain()
{
    // The hosted form hands its values back into the settings, which must
    // still be alive then.
    delete ui->FormContainer1->ActiveForm();
}

void TfmMain::FormCreate()
{
    m_settings = LoadSettings(m_settingsPath);
    ui->RBHTML->setChecked(m_settings.pageStyle() == PageStyle::Html);
    ui->RBCSS->setChecked(m_settings.pageStyle() == PageStyle::Css);
    ui->CBYour->setChecked(m_settings.yourReview());
    for (const int kind : ReviewStore::Kinds)
        m_store.state(kind).CurrentIndexSet = false;
}

void TfmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends show events again, for instance after a restore from minimised, and the flag keeps
    // the session from being read twice.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmMain::FormShow()
{
    QString trouble;
    try {
        LoadSessionFiles(m_store);
    } catch (const std::exception &error) {
        trouble = fromAnsi(error.what());
    }
    // Reported once the window stands, which opens whatever was read.
    if (!trouble.isEmpty())
        QTimer::singleShot(0, this, [this, trouble] { showError(this, trouble); });
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TfmMain::FormClose()
{
    // Comes before the save so the form's latest values are in what is written; with no form shown
    // the cast yields null and the step is skipped.
    if (auto *form = qobject_cast<TReviewForm *>(activeForm()))
        form->giveSettings();
    m_settings.SaveReviewType = static_cast<int>(pageStyle());
    // Stored as 2 for ticked and 1 for unticked, not as 1 and 0.
    m_settings.SaveYourReview = yourReview() ? 2 : 1;
    return runAction(this, [this] { SaveSettings(m_settingsPath, m_settings); });
}

QWidget *TfmMain::activeForm() const
{
    return ui->FormContainer1->ActiveForm();
}

TfmMain::FormSettings TfmMain::settingsOf(int kind)
{
    const ReviewKindInfo &info = kindInfo(kind);
    return {m_settings.text(info.dirKey), m_settings.text(info.extKey),
            m_settings.text(info.reviewerKey)};
}

void TfmMain::showSessionReviews(int kind, TReviewForm *form)
{
    m_oldRvw->showFor(kind, form);
}

void TfmMain::setFormCaption(const QString &caption)
{
    setWindowTitle(caption);
}

PageStyle TfmMain::pageStyle() const
{
    if (ui->RBHTML->isChecked())
        return PageStyle::Html;
    // With neither button checked the result falls back to Html.
    return ui->RBCSS->isChecked() ? PageStyle::Css : PageStyle::Html;
}

bool TfmMain::yourReview() const
{
    return ui->CBYour->isChecked();
}

// Defined in this source file, so only code here can instantiate it for a new form type.
template <typename Form> void TfmMain::showReviewForm()
{
    // Picking the kind already shown keeps the form and all typed into it.
    if (qobject_cast<Form *>(activeForm()))
        return;
    Form *form = ui->FormContainer1->CreateForm<Form>(*this);
    ui->FormContainer1->ShowForm(form, true);
}

void TfmMain::bnQuakeClick()
{
    showReviewForm<TfmQuake>();
}

void TfmMain::bnQuake2Click()
{
    showReviewForm<TfmQuake2>();
}

void TfmMain::BitBtn1Click()
{
    showReviewForm<TfmInspection>();
}

void TfmMain::bnAboutClick()
{
    m_aboutBox->exec();
}
