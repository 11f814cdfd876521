#include "forms/mainwindow.h"

#include "forms/findreviews.h"

#include "forms/aboutbox.h"
#include "forms/dialogs.h"
#include "forms/draftkeeper.h"
#include "forms/formchecks.h"
#include "forms/inspectionform.h"
#include "forms/jpeglogo.h"
#include "forms/pagerecovery.h"
#include "forms/previewwindow.h"
#include "forms/progresswindow.h"
#include "forms/publishpanel.h"
#include "forms/quake2form.h"
#include "forms/quakeform.h"
#include "forms/sessionloader.h"
#include "forms/sessionreviews.h"
#include "forms/siteoffers.h"
#include "forms/statusline.h"
#include "forms/windowplace.h"
#include "io/codepage.h"
#include "save/drafts.h"
#include "save/sitefolder.h"
#include "save/storereview.h"
#include "store/ownfiles.h"
#include "store/review.h"
#include "store/sessionfiles.h"
#include "ui_mainwindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QJsonObject>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

namespace {

constexpr const char *PreviewSection = "Preview";
constexpr const char *MainSection = "Main"; // Open=1: maximised
// The checks wait for a pause in the typing, a little longer than the preview.
constexpr int CheckPauseMs = 500;
// The session is read once the window is on the screen, or after this long.
constexpr int LoadAnywayMs = 300;
// A change to the session folder is followed once it has settled.
constexpr int SessionSettleMs = 200;

} // namespace

MainWindow::MainWindow(ReviewStore &store, std::string settingsPath, QString draftsFolder,
                       QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::MainWindow>()), m_store(store),
      m_settingsPath(std::move(settingsPath))
{
    ui->setupUi(this);
    // The Designer size is the least the window takes; larger, the form and
    // its memos grow, the side panel's lower buttons keep to the foot.
    m_designSize = size();
    m_logoAt = ui->Image1->pos();
    setMinimumSize(m_designSize);
    for (QObject *child : ui->SidePanel->children()) {
        if (auto *w = qobject_cast<QWidget *>(child); w && w->y() > ui->SidePanel->height() / 2)
            m_footOfSidePanel.push_back({w, w->pos()});
    }
    ui->Image1->setPixmap(QPixmap::fromImage(loadJpeg(QStringLiteral(":/logos/logo300.jpg"))));
    // The style's icons come from the icon theme, a lookup that would hold
    // back the window's first showing by a good part of its start.
    QTimer::singleShot(0, this, [this] {
        ui->bnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
        ui->bnAbout->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    });

    connect(ui->bnQuake, &QPushButton::clicked, this, &MainWindow::onQuakeReview);
    connect(ui->bnQuake2, &QPushButton::clicked, this, &MainWindow::onQuake2Review);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &MainWindow::onInspectionReviews);
    connect(ui->bnAbout, &QPushButton::clicked, this, &MainWindow::onAbout);
    connect(ui->bnClose, &QPushButton::clicked, this, &QWidget::close);
    m_status = std::make_unique<StatusLine>(
        ui->StatusPanel, ui->lblStatus,
        std::initializer_list<QPushButton *>{ui->bnDiscard, ui->bnUndoDiscard, ui->bnPublishOffer,
                                             ui->bnKit, ui->bnRecover});
    m_siteOffers = new SiteOffers(
        m_settingsPath, *m_status, [this](const QString &text) { showStatus(text); }, ui->bnKit,
        ui->bnPublishOffer, this);
    connect(ui->bnPublish, &QPushButton::clicked, m_siteOffers, &SiteOffers::openPublishDialog);
    m_statePath = stateFilePath(toAnsi(draftsFolder));
    protectFile(m_statePath);
    m_drafts =
        new DraftKeeper(std::move(draftsFolder),
                        {[this](Kind kind) { return form(kind); },
                         [this]() -> const std::map<Kind, ReviewForm *> & { return m_forms; },
                         [this](const QString &text) { showStatus(text); },
                         [this](Kind kind) { showReviewForm(kind); }},
                        *m_status, ui->bnDiscard, ui->bnUndoDiscard, this);

    connect(ui->bnPreview, &QPushButton::clicked, this, &MainWindow::onPreview);
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    f5->setContext(Qt::ApplicationShortcut);
    connect(f5, &QShortcut::activated, ui->bnPreview, &QPushButton::click);
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, &MainWindow::onFindReviews);
    m_recovery = new PageRecovery(
        m_store, *m_status, ui->bnRecover, [this](const QString &text) { showStatus(text); },
        [this] {
            for (const QPushButton *offer :
                 {ui->bnDiscard, ui->bnUndoDiscard, ui->bnPublishOffer, ui->bnKit})
                if (!offer->isHidden())
                    return false;
            return true;
        },
        this);
    auto *sessionMenu = new QMenu(ui->bnSession);
    // The window's own shortcut finds; the menu only names it.
    QAction *findAction = sessionMenu->addAction(
        QStringLiteral("Find Reviews\u2026\t") +
            QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText),
        this, &MainWindow::onFindReviews);
    m_recoverAction =
        sessionMenu->addAction(QStringLiteral("Recover Reviews from Pages\u2026"), this, [this] {
            m_recovery->recoverFromChosenFolder(fromAnsi(m_settings.SaveDirQuake));
        });
    ui->bnSession->setMenu(sessionMenu);
    connect(sessionMenu, &QMenu::aboutToShow, this, [this, findAction] {
        findAction->setEnabled(sessionLoaded());
        m_recoverAction->setEnabled(sessionLoaded() && m_readOnlyReason.isEmpty());
        m_recoverAction->setToolTip(m_readOnlyReason);
    });
    m_loader = new SessionLoader(this);
    connect(m_loader, &SessionLoader::loaded, this, &MainWindow::takeLoadedSession);
    m_checks = new FormChecks(m_settingsPath, this);
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(CheckPauseMs);
    connect(m_checkTimer, &QTimer::timeout, this, &MainWindow::runChecks);
    connect(m_checks, &FormChecks::notice, this, [this](const QString &text) { showStatus(text); });
    connect(m_checks, &FormChecks::wordsChanged, this, &MainWindow::runChecks);
    connect(m_checks, &FormChecks::fixApplied, this, [this](const QString &done) {
        runChecks();
        showStatus(done);
        // The line holds while the form is as the fix left it.
        if (const auto *shown = qobject_cast<ReviewForm *>(activeForm()))
            m_afterFix = {done, shown->draft()};
    });
    connect(m_checks, &FormChecks::fixFailed, this, [this](const QString &error) {
        runChecks();
        showError(this, error);
    });
    for (QAbstractButton *choice :
         {static_cast<QAbstractButton *>(ui->RBHTML), static_cast<QAbstractButton *>(ui->RBCSS),
          static_cast<QAbstractButton *>(ui->RBModern),
          static_cast<QAbstractButton *>(ui->CBYour)}) {
        connect(choice, &QAbstractButton::toggled, this, &MainWindow::schedulePreview);
        connect(choice, &QAbstractButton::toggled, m_checkTimer, qOverload<>(&QTimer::start));
    }
    applySettingsAtStart();
}

SessionReviewsDialog &MainWindow::oldRvw()
{
    if (!m_oldRvw) {
        m_oldRvw = new SessionReviewsDialog(m_store, progress(), this);
        m_oldRvw->setReadOnly(m_readOnlyReason);
    }
    return *m_oldRvw;
}

ProgressWindow &MainWindow::progress()
{
    if (!m_progress)
        m_progress = new ProgressWindow(this);
    return *m_progress;
}

AboutBox &MainWindow::aboutBox()
{
    if (!m_aboutBox)
        m_aboutBox = new AboutBox(this);
    return *m_aboutBox;
}

MainWindow::~MainWindow()
{
    delete m_loader; // waits for a reading still under way
    // The forms hand their values back into the settings, which must still be
    // alive then.
    for (auto &[kind, form] : m_forms)
        delete form;
    m_drafts->file().flush();
}

void MainWindow::applySettingsAtStart()
{
    std::optional<IoError> refused;
    m_settings = loadSettingsOrDefaults(m_settingsPath, refused);
    if (refused) {
        // The program runs on the defaults; the file stays as it is, and
        // the close leaves it alone too, so this is said only once.
        m_settingsRefused = true;
        showWarning(this, fromAnsi(refused->what()) +
                              QStringLiteral("\nThe program runs on the default settings."));
    }
    ui->RBHTML->setChecked(m_settings.pageStyle() == PageStyle::Html);
    ui->RBCSS->setChecked(m_settings.pageStyle() == PageStyle::Css);
    ui->RBModern->setChecked(m_settings.pageStyle() == PageStyle::Modern);
    ui->CBYour->setChecked(m_settings.yourReview());
    m_previewPlace = windowPlace(PreviewSection).value_or(WindowPlace());
    // Where the window was, within the screen it opens on now.
    if (const WindowPlace main = windowPlace(MainSection).value_or(WindowPlace()); main.width > 0) {
        const QRect free = screen()->availableGeometry();
        setGeometry(fitInto(QRect(main.x, main.y, std::max(main.width, m_designSize.width()),
                                  std::max(main.height, m_designSize.height())),
                            free));
        m_placeRemembered = true;
        if (main.open)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    if (m_previewPlace.open)
        QTimer::singleShot(0, ui->bnPreview, &QPushButton::click);
    for (const Kind kind : ReviewStore::Kinds)
        m_store.state(kind).CurrentIndexSet = false;
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int statusHeight = ui->StatusPanel->height();
    const int side = ui->SidePanel->width();
    const int below = height() - m_designSize.height();
    ui->SidePanel->resize(side, height() - statusHeight);
    for (const auto &[widget, at] : m_footOfSidePanel)
        widget->move(at.x(), at.y() + below);
    ui->FormContainer1->setGeometry(side, 0, width() - side, height() - statusHeight);
    ui->Image1->move(m_logoAt + QPoint(width() - m_designSize.width(), below) / 2);
    ui->StatusPanel->setGeometry(0, height() - statusHeight, width(), statusHeight);
    m_status->relayout();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        beginLoadingSession();
    }
}

void MainWindow::beginLoadingSession()
{
    // The session is read on a thread of its own while the window comes up;
    // until it is in, nothing can be saved into a slot the session is about
    // to fill.
    setSessionLoading(true);
    // Begun once the window is painted, so the reading does not compete
    // with its showing.
    // A window the desktop keeps from sight (started minimised) must not
    // wait for ever: after a moment the reading begins all the same.
    QTimer::singleShot(LoadAnywayMs, m_loader, &SessionLoader::start);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The window is on the screen: the session may be read now without
    // holding back its showing.
    if (m_loading && !m_loader->started())
        QTimer::singleShot(0, m_loader, &SessionLoader::start);
}

void MainWindow::takeLoadedSession(const std::shared_ptr<ReviewStore> &loaded,
                                   const QString &trouble)
{
    m_store = std::move(*loaded);
    setSessionLoading(false);
    m_drafts->restore();
    if (m_readOnlyReason.isEmpty())
        m_recovery->lookAfterLoad({{Kind::Quake, m_settings.SaveDirQuake},
                                   {Kind::Quake2, m_settings.SaveDirQuake2},
                                   {Kind::Inspection, m_settings.SaveDirIns}});
    // Reported once the window stands, which opens whatever was read.
    if (!trouble.isEmpty())
        showError(this, trouble);
}

void MainWindow::setSessionLoading(bool loading)
{
    m_loading = loading;
    // A form opens at once and takes typing; what in it reads the session
    // or fills one of its slots waits until the session is in.
    for (const auto &[kind, form] : m_forms)
        form->sessionStateChanged();
    if (loading)
        showStatus(loadingSessionText());
    else if (statusText() == loadingSessionText())
        showStatus(m_readOnlyReason); // empty unless another copy has the folder
}

std::function<void()> &MainWindow::sessionLoadHook()
{
    return SessionLoader::hook();
}

ReviewForm *MainWindow::form(Kind kind)
{
    if (const auto found = m_forms.find(kind); found != m_forms.end())
        return found->second;
    ReviewForm *made = nullptr;
    switch (kind) {
    case Kind::Quake:
        made = ui->FormContainer1->CreateForm<QuakeForm>(*this);
        break;
    case Kind::Quake2:
        made = ui->FormContainer1->CreateForm<Quake2Form>(*this);
        break;
    default:
        made = ui->FormContainer1->CreateForm<InspectionForm>(*this);
        break;
    }
    m_forms[kind] = made;
    made->start();
    connect(made, &ReviewForm::changed, this, &MainWindow::formChanged);
    connect(made, &ReviewForm::edited, m_drafts, [this, kind] { m_drafts->formEdited(kind); });
    m_checks->watch(*made);
    return made;
}

void MainWindow::formChanged()
{
    schedulePreview();
    m_checkTimer->start();
    const auto *shown = qobject_cast<ReviewForm *>(activeForm());
    setWindowModified(shown && shown->isDirty());
    m_drafts->formChanged();
    // A fix taken back (or changed past) is no longer what the line says.
    if (!m_afterFix.first.isEmpty() && statusText() == m_afterFix.first &&
        (!shown || shown->draft() != m_afterFix.second)) {
        m_afterFix = {};
        showStatus(QString());
    }
}

void MainWindow::writeDrafts()
{
    m_drafts->write();
}

DraftFile &MainWindow::drafts()
{
    return m_drafts->file();
}

void MainWindow::setReadOnly(const QString &reason)
{
    m_readOnlyReason = reason;
    if (m_oldRvw)
        m_oldRvw->setReadOnly(reason);
    // What is typed here is never saved, so it is no draft either: a draft
    // would come back into the forms of the next copy that saves.
    m_drafts->setOff(!reason.isEmpty());
    setWindowTitle(windowTitle());
    showStatus(reason);
    if (reason.isEmpty() || m_sessionWatcher)
        return;
    // It stands off the first copy's window, which is where it would open.
    move(fitInto(frameGeometry().translated(48, 48), screen()->availableGeometry()).topLeft());
    // The copy that saves replaces the session files; the lists here follow.
    m_sessionWatcher = new QFileSystemWatcher({QDir::currentPath()}, this);
    auto *settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(SessionSettleMs);
    connect(m_sessionWatcher, &QFileSystemWatcher::directoryChanged, settle,
            qOverload<>(&QTimer::start));
    connect(settle, &QTimer::timeout, this, &MainWindow::followSessionFiles);
}

void MainWindow::followSessionFiles()
{
    if (!sessionLoaded())
        return;
    QStringList changed;
    for (const Kind kind : ReviewStore::Kinds) {
        try {
            if (!readSessionAgainIfChanged(m_store, kind).empty())
                changed << QString::fromLatin1(kindInfo(kind).sessionFile);
        } catch (const Refusal &refusal) {
            showStatus(fromAnsi(refusal.what()).section(u'\n', 0, 0));
            return;
        }
    }
    if (changed.isEmpty())
        return;
    if (m_oldRvw)
        m_oldRvw->refresh();
    if (m_find && m_find->isVisible())
        m_find->refresh();
    showStatus(QStringLiteral("%1 changed in the copy that saves; the lists show it as it is now. "
                              "%2")
                   .arg(changed.join(QStringLiteral(", ")), m_readOnlyReason));
}

void MainWindow::showStatus(const QString &text, const QString &path)
{
    m_drafts->statusShown();
    m_status->show(text, path);
}

void MainWindow::pageSaved(Kind kind, const std::string &pagePath)
{
    // The page is written; what the checks find now is what went out.
    runChecks();
    if (const size_t found = m_checks->problems().size(); found > 0)
        showStatus(statusText() +
                   QStringLiteral(" \u2013 %1 %2")
                       .arg(found)
                       .arg(found == 1 ? QStringLiteral("problem") : QStringLiteral("problems")));
    // A modern page brings the site around it up to date: the index, the
    // feed, the sitemap and the search of its folder.
    if (pageStyle() == PageStyle::Modern) {
        const TReview &saved =
            m_store.reviews(kind)[size_t(std::max(0, m_store.state(kind).OwnSlot))];
        runAction(this, [&] {
            const SiteSettings site = loadSiteSettings(m_settingsPath);
            const auto written =
                updateSiteFolder(m_store, saved.SaveDir, {site.url, site.title, site.lang});
            showStatus(statusText() + QStringLiteral("; site updated (%1 %2%3)")
                                          .arg(written.size())
                                          .arg(written.size() == 1 ? QStringLiteral("file")
                                                                   : QStringLiteral("files"))
                                          .arg(site.url.empty()
                                                   ? QStringLiteral(", no feed: the settings "
                                                                    "name no site address")
                                                   : QString()));
        });
    }
    m_siteOffers->pageSaved(kind, pagePath);
}

PublishPanel &MainWindow::publishDialog()
{
    return m_siteOffers->publishDialog();
}

QString MainWindow::statusText() const
{
    return m_status->text();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A publish under way stops after the file being sent, so the server is
    // left consistent; the window closes once it has.
    if (m_siteOffers->isPublishing()) {
        m_siteOffers->publishDialog().stop();
        showStatus(QStringLiteral("Stopping the publish after the file being sent; close again "
                                  "once it has stopped"));
        event->ignore();
        return;
    }
    if (keepWorkOnClose())
        event->accept();
    else
        event->ignore();
}

bool MainWindow::keepWorkOnClose()
{
    // Unsaved work is kept as a draft without asking.
    writeDrafts();
    m_drafts->file().flush();
    if (auto *shown = qobject_cast<ReviewForm *>(activeForm()))
        shown->giveSettings();
    m_settings.SaveReviewType = static_cast<int>(pageStyle());
    m_settings.SaveYourReview = yourReview() ? 2 : 1;
    WindowPlace place = m_previewPlace;
    place.open = false;
    if (m_preview && m_previewPlaced) {
        const QRect shown = m_preview->geometry();
        place = {m_preview->isVisible(), shown.x(), shown.y(), shown.width(), shown.height()};
    }
    const QRect normal = normalGeometry();
    try {
        saveWindowPlaces(m_statePath, {{PreviewSection, place},
                                       {MainSection,
                                        {isMaximized(), normal.x(), normal.y(), normal.width(),
                                         normal.height()}}});
    } catch (const IoError &error) {
        // A window's place is not worth a word at every close, nor a close
        // kept from happening.
        qWarning("%s", error.what());
    }
    if (m_settingsRefused)
        return true;
    try {
        saveSettings(m_settingsPath, m_settings);
        return true;
    } catch (const std::exception &error) {
        // The settings must not keep the program from closing.
        return askQuestion(this, fromAnsi(error.what()),
                           QStringLiteral("Close without saving the settings"),
                           QStringLiteral("Stay open"));
    }
}

std::optional<WindowPlace> MainWindow::windowPlace(const char *section) const
{
    if (auto kept = loadWindowPlace(m_statePath, section))
        return kept;
    // Where earlier versions kept it, read until the first close keeps it in
    // the state file.
    return loadWindowPlace(m_settingsPath, section);
}

QWidget *MainWindow::activeForm() const
{
    return ui->FormContainer1->ActiveForm();
}

MainWindow::FormSettings MainWindow::settingsOf(Kind kind)
{
    const ReviewKindInfo &info = kindInfo(kind);
    return {m_settings.text(info.dirKey), m_settings.text(info.extKey),
            m_settings.text(info.reviewerKey)};
}

void MainWindow::showSessionReviews(Kind kind, ReviewForm *form)
{
    oldRvw().showFor(kind, form);
}

void MainWindow::setWindowTitle(const QString &title)
{
    // A copy that only looks says so in its title, beside the one that saves.
    const QString mark = QStringLiteral(" (read-only)");
    QString shown = title;
    shown.remove(mark);
    if (!m_readOnlyReason.isEmpty())
        shown.replace(QStringLiteral("[*]"), QString()).append(mark + QStringLiteral("[*]"));
    QWidget::setWindowTitle(shown);
}

void MainWindow::setFormCaption(const QString &caption)
{
    // "[*]" marks unsaved work in the title, the Qt way.
    setWindowTitle(caption + QStringLiteral("[*]"));
    const auto *shown = qobject_cast<ReviewForm *>(activeForm());
    setWindowModified(shown && shown->isDirty());
}

PageStyle MainWindow::pageStyle() const
{
    if (ui->RBHTML->isChecked())
        return PageStyle::Html;
    if (ui->RBModern->isChecked())
        return PageStyle::Modern;
    return ui->RBCSS->isChecked() ? PageStyle::Css : PageStyle::Html;
}

bool MainWindow::yourReview() const
{
    return ui->CBYour->isChecked();
}

void MainWindow::showReviewForm(Kind kind)
{
    ReviewForm *next = form(kind);
    if (activeForm() == next)
        return;
    // The form going away hands its settings back before the next one takes
    // its own; everything typed into it stays for its return.
    ui->FormContainer1->ShowForm(next, false);
    next->focusForTyping();
    m_drafts->formShown(kind);
    schedulePreview();
    m_checkTimer->start();
}

void MainWindow::onQuakeReview()
{
    showReviewForm(Kind::Quake);
}

void MainWindow::onQuake2Review()
{
    showReviewForm(Kind::Quake2);
}

void MainWindow::onInspectionReviews()
{
    showReviewForm(Kind::Inspection);
}

void MainWindow::onFindReviews()
{
    if (!sessionLoaded())
        return;
    if (!m_find) {
        m_find = new FindReviewsDialog(m_store, this);
        connect(m_find, &FindReviewsDialog::openReview, this, &MainWindow::openStoredReview);
    }
    // Modal, so no save changes the reviews it made ready while it is open.
    m_find->refresh();
    m_find->exec();
}

void MainWindow::openStoredReview(Kind kind, int slot)
{
    showReviewForm(kind);
    ReviewForm *shown = form(kind);
    const SessionRows rows = listSessionReviews(m_store, kind);
    const auto at = std::find(rows.shownSlots.begin(), rows.shownSlots.end(), slot);
    if (at == rows.shownSlots.end())
        return;
    runAction(this, [&] { shown->reloadStored(rows, int(at - rows.shownSlots.begin())); });
}

void MainWindow::onAbout()
{
    aboutBox().exec();
}
