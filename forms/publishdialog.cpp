/*
 * Runs one site check or publish at a time on a worker thread, while the widgets stay on the
 * window's own thread. The start method gathers the fields into options, clears what the last run
 * left and hands the worker a set of callbacks. Plans, progress and log lines come back as queued
 * calls; questions about keys and secrets hold the worker until they are answered. The last queued
 * call, done, joins the thread, unlocks the fields and reports the outcome. An atomic flag carries
 * a stop request the other way, and a completed publish is written back to the settings.
 */
#include "forms/publishdialog.h"
#include "ui_publishdialog.h"

#include "publish/protocols.h"
#include "publish/publisher.h"
#include "publish/target.h"
#include "settings/publishtargets.h"
#include "settings/settings.h"

#include <qt6keychain/keychain.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QThread>

namespace {

// Uses the singular for exactly 1, so 0 gives "0 files" and 3 gives "3 files".
QString filesText(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(n);
}

QString bytesText(quint64 n)
{
    return QLocale().formattedDataSize(static_cast<qint64>(n));
}

// Runs a keyring job to its end; the job answers through the event loop.
void runJob(QKeychain::Job &job)
{
    // A local loop turns the asynchronous job into a plain call: finished ends the loop, and the
    // window's other events are still handled meanwhile.
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    // The callers keep the job on their stack and read its error or data after this returns, so it
    // must not delete itself.
    job.setAutoDelete(false);
    job.start();
    loop.exec();
}

// Reading, writing and deleting a secret must use the same service name; under a changed name,
// entries stored earlier are no longer found.
constexpr const char *KeyringService = "Critora";

} // namespace

PublishDialog::PublishDialog(std::string settingsPath, const QString &siteFolder, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::PublishDialog>()),
      m_settingsPath(std::move(settingsPath))
{
    ui->setupUi(this);
    ui->edSite->setText(siteFolder);
    // Each entry shows the target's address and carries its settings name as item data, which the
    // handler below uses to find it again.
    for (const NamedTarget &t : loadPublishTargets(m_settingsPath)) {
        ui->cbTarget->addItem(QString::fromStdString(t.url), QString::fromStdString(t.name));
        // The count is 1 just after the first target was added, so that target alone fills the
        // other fields. A stored folder replaces the one handed in; an empty one leaves it.
        if (ui->cbTarget->count() == 1) {
            if (!t.folder.empty())
                ui->edSite->setText(QString::fromStdString(t.folder));
            ui->edIdentity->setText(QString::fromStdString(t.identity));
        }
    }
    const QString forms = QString::fromStdString(targetForms());
    // The text before the first comma serves as the placeholder; the tool tip holds the whole
    // list.
    ui->cbTarget->lineEdit()->setPlaceholderText(forms.section(u',', 0, 0));
    ui->cbTarget->setToolTip(forms);
    // This signal comes from the user's choice, not from index changes made in code. The settings
    // are read again each time, so values that rememberTarget kept since the window opened are
    // found. An empty folder leaves the site field alone, but the key field is replaced even by an
    // empty value.
    connect(ui->cbTarget, &QComboBox::activated, this, [this](int index) {
        const std::string name = ui->cbTarget->itemData(index).toString().toStdString();
        for (const NamedTarget &t : loadPublishTargets(m_settingsPath)) {
            if (t.name != name)
                continue;
            if (!t.folder.empty())
                ui->edSite->setText(QString::fromStdString(t.folder));
            ui->edIdentity->setText(QString::fromStdString(t.identity));
        }
    });
    connect(ui->bnBrowseSite, &QToolButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            this, QStringLiteral("Site folder"), ui->edSite->text());
        if (!folder.isEmpty())
            ui->edSite->setText(folder);
    });
    connect(ui->bnBrowseKey, &QToolButton::clicked, this, [this] {
        const QString key = QFileDialog::getOpenFileName(this, QStringLiteral("SFTP key file"),
                                                         QDir::homePath() + "/.ssh");
        if (!key.isEmpty())
            ui->edIdentity->setText(key);
    });
    connect(ui->bnCheck, &QPushButton::clicked, this, &PublishDialog::onCheck);
    connect(ui->bnPublish, &QPushButton::clicked, this, &PublishDialog::onPublish);
    connect(ui->bnCancel, &QPushButton::clicked, this, &PublishDialog::onCancel);
    connect(ui->bnClose, &QPushButton::clicked, this, &PublishDialog::close);
}

PublishDialog::~PublishDialog()
{
    // The worker's callbacks use this object, so the thread has to end before the members go.
    // After done has run, the pointer is null and there is nothing to wait for.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

void PublishDialog::publishNow()
{
    onPublish();
}

void PublishDialog::onCheck()
{
    start(true);
}

void PublishDialog::onPublish()
{
    start(false);
}

void PublishDialog::onCancel()
{
    // Only sets a flag, which the worker reads through the cancelled callback. The run counts as
    // over when done arrives, so m_running stays true until then.
    m_cancel = true;
    ui->bnCancel->setEnabled(false);
    log(QStringLiteral("Stopping after the file being sent…"));
}

void PublishDialog::setRunning(bool running)
{
    m_running = running;
    for (QWidget *w :
         {static_cast<QWidget *>(ui->bnCheck), static_cast<QWidget *>(ui->bnPublish),
          static_cast<QWidget *>(ui->cbTarget), static_cast<QWidget *>(ui->edSite),
          static_cast<QWidget *>(ui->edIdentity), static_cast<QWidget *>(ui->bnBrowseKey),
          static_cast<QWidget *>(ui->bnBrowseSite), static_cast<QWidget *>(ui->chkDelete),
          static_cast<QWidget *>(ui->chkForce), static_cast<QWidget *>(ui->bnClose)})
        w->setEnabled(!running);
    // Reads m_dryRun, so start must set that before it calls this. Cancel is offered for a real
    // publish and stays disabled during a check.
    ui->bnCancel->setEnabled(running && !m_dryRun);
}

void PublishDialog::start(bool dryRun)
{
    // One run at a time: a second start would overwrite m_thread while the first worker is still
    // using this object.
    if (m_running)
        return;
    const QString url = ui->cbTarget->currentText().trimmed();
    if (url.isEmpty()) {
        QMessageBox::warning(
            this, windowTitle(),
            QStringLiteral("Name the target: %1.").arg(QString::fromStdString(targetForms())));
        return;
    }
    PublishOptions o;
    // Paths go out in the encoding the file system uses, while the address below is converted to
    // UTF-8.
    o.site = QFile::encodeName(ui->edSite->text()).toStdString();
    o.url = url.toStdString();
    o.connect.identity = QFile::encodeName(ui->edIdentity->text()).toStdString();
    o.connect.trust = defaultTrustFiles();
    o.dryRun = dryRun;
    o.deleteExtra = ui->chkDelete->isChecked();
    o.force = ui->chkForce->isChecked();
    // The typed values are merged with the stored target of the same address. Just the three
    // settings that have no field in this window are taken from the result; site, address and key
    // file stay as typed.
    const auto targets = loadPublishTargets(m_settingsPath);
    TargetChoice given;
    given.url = o.url;
    given.site = o.site;
    given.identity = o.connect.identity;
    const TargetChoice chosen = mergeTarget(findTarget(targets, {}, o.url), given);
    o.leaveOut = chosen.leaveOut;
    o.connect.allowPlainFtp = chosen.allowPlainFtp;
    o.sendLinkedFiles = chosen.sendLinkedFiles;
    // State of the last run is reset before the worker exists. A cancel flag left true would stop
    // the new run, and old entries in m_asked would make a refused login delete secrets this run
    // did not ask for.
    m_dryRun = dryRun;
    m_cancel = false;
    m_asked.clear();
    ui->memoLog->clear();
    ui->pbBytes->setValue(0);
    ui->lblCurrent->clear();
    log(dryRun ? QStringLiteral("Checking %1…").arg(url)
               : QStringLiteral("Publishing to %1…").arg(url));
    if (url.startsWith(QStringLiteral("ftp://")) && o.connect.allowPlainFtp)
        log(QStringLiteral("Warning: plain FTP sends the password and the pages unencrypted."));
    setRunning(true);

    // These callbacks are called from the worker, which must not touch widgets. Each report copies
    // its values into a queued call, because the references it was given may not outlive the
    // callback.
    PublishEvents events;
    events.planned = [this](const PublishPlan &plan) {
        QMetaObject::invokeMethod(
            this, [this, plan] { showPlan(plan); }, Qt::QueuedConnection);
    };
    events.done = [this](const std::string &action, const std::string &path, std::uint64_t) {
        if (action == "kept")
            return; // counted in the summary; a line each would bury the rest
        const QString line = QString::fromStdString(action + " " + path);
        QMetaObject::invokeMethod(
            this, [this, line] { log(line); }, Qt::QueuedConnection);
    };
    events.progress = [this](std::uint64_t sent, std::uint64_t total, const std::string &file) {
        const QString name = QString::fromStdString(file);
        QMetaObject::invokeMethod(
            this, [this, sent, total, name] { showProgress(sent, total, name); },
            Qt::QueuedConnection);
    };
    // Read directly on the worker without a queued call, which is why the flag is atomic.
    events.cancelled = [this] { return m_cancel.load(); };
    events.notice = [this](const std::string &text) {
        const QString line = QStringLiteral("Note: ") + QString::fromLocal8Bit(text);
        QMetaObject::invokeMethod(
            this, [this, line] { log(line); }, Qt::QueuedConnection);
    };
    // The worker blocks until the window's thread has run the inner function, so capturing the
    // locals by reference works here, unlike in the queued calls above. This connection type
    // requires two different threads; from the window's own thread it would deadlock.
    events.questions.trustNew = [this](const std::string &host, const std::string &what,
                                       const std::string &fingerprint) {
        bool yes = false;
        QMetaObject::invokeMethod(
            this,
            [&] {
                yes = askTrust(QString::fromStdString(host), QString::fromStdString(what),
                               QString::fromStdString(fingerprint));
            },
            Qt::BlockingQueuedConnection);
        return yes;
    };
    // An empty optional means the user dismissed the prompt, which differs from an empty secret
    // that was confirmed.
    events.questions.secret = [this](const std::string &prompt) {
        std::optional<std::string> secret;
        QMetaObject::invokeMethod(
            this, [&] { secret = askSecret(QString::fromStdString(prompt)); },
            Qt::BlockingQueuedConnection);
        return secret;
    };

    // Options and callbacks are captured by copy because start returns while the thread is still
    // working.
    m_thread = QThread::create([this, o, events] {
        QString summary;
        bool published = false;
        bool loginRefused = false;
        try {
            const PublishReport r = publishSite(o, events);
            const PublishPlan &p = r.plan;
            // Refused deletes are looked at first, so their text is the summary even for a check.
            // Here published stays false, and after a real publish done shows the text in a
            // warning box.
            if (!r.refusedDeletes.empty()) {
                summary = QString::fromStdString(r.refusedDeletes);
            } else if (o.dryRun) {
                summary = QStringLiteral("Nothing was sent.");
            } else {
                // The first arg call fills %1 and %2 together; each later one fills the lowest
                // number left, so the order of kept and deleted matters.
                summary = QStringLiteral("Sent %1 (%2), kept %3, deleted %4.")
                              .arg(filesText(r.sent), bytesText(r.bytesSent))
                              .arg(p.kept.size())
                              .arg(r.deleted);
                if (!p.leftOut.empty())
                    summary += QStringLiteral(" Left out: %1.").arg(filesText(p.leftOut.size()));
                for (const LeftOutFile &f : r.refused)
                    summary +=
                        QStringLiteral("\nThe server did not take %1: %2")
                            .arg(QString::fromStdString(f.path), QString::fromLocal8Bit(f.why));
                // The summary must begin with "Stopped": done looks for that word and then leaves
                // out the warning box.
                if (r.cancelled)
                    summary = QStringLiteral("Stopped. ") + summary +
                              QStringLiteral(" The rest is sent at the next publish.");
                published = r.complete();
            }
        } catch (const LoginRefused &e) {
            // This handler stands before the general one so that a refused login can be told apart
            // and the stored secrets dropped.
            summary = QString::fromLocal8Bit(e.what());
            loginRefused = true;
        } catch (const std::exception &e) {
            summary = QString::fromLocal8Bit(e.what());
        }
        // Posted last, after the reports of the plan and progress. Queued calls to one object run
        // in the order posted, so done sees the log already filled.
        QMetaObject::invokeMethod(
            this,
            [this, summary, published, loginRefused] { done(summary, published, loginRefused); },
            Qt::QueuedConnection);
    });
    m_thread->start();
}

void PublishDialog::showPlan(const PublishPlan &plan)
{
    QString text = QStringLiteral("To send: %1 (%2) · unchanged: %3 (%4) · ")
                       .arg(filesText(plan.send.size()), bytesText(plan.sendBytes),
                            filesText(plan.kept.size()), bytesText(plan.keptBytes));
    // The box cannot be changed by the user during a run, because setRunning disabled it, so it
    // still says what the worker was told to do with these files.
    text += ui->chkDelete->isChecked()
                ? QStringLiteral("to delete: %1").arg(filesText(plan.extra.size()))
                : QStringLiteral("on the server only (kept): %1").arg(filesText(plan.extra.size()));
    if (!plan.leftOut.empty())
        text += QStringLiteral(" · left out: %1").arg(filesText(plan.leftOut.size()));
    ui->lblChanges->setText(text);
    for (const LeftOutFile &f : plan.leftOut)
        log(QStringLiteral("left out %1 (%2)")
                .arg(QString::fromStdString(f.path), QString::fromStdString(f.why)));
    if (m_dryRun) {
        for (const PlannedSend &s : plan.send)
            log(QStringLiteral("would send %1 (%2)")
                    .arg(QString::fromStdString(s.path),
                         QString::fromLatin1(sendReasonText(s.reason))));
        for (const std::string &path : plan.extra)
            log((ui->chkDelete->isChecked() ? QStringLiteral("would delete ")
                                            : QStringLiteral("on the server only ")) +
                QString::fromStdString(path));
    }
    // With nothing to send, a publish is shown as full at once, since no progress by bytes may
    // follow. A check leaves the bar at 0.
    ui->pbBytes->setValue(plan.send.empty() && !m_dryRun ? 100 : 0);
}

void PublishDialog::showProgress(quint64 sent, quint64 total, const QString &file)
{
    // Whole percent, rounded down: 50 of 200 bytes gives 25. A total of 0 counts as finished,
    // which also avoids dividing by zero.
    ui->pbBytes->setValue(total ? static_cast<int>(sent * 100 / total) : 100);
    ui->lblCurrent->setText(
        ui->lblCurrent->fontMetrics().elidedText(file, Qt::ElideMiddle, ui->lblCurrent->width()));
}

void PublishDialog::log(const QString &line)
{
    ui->memoLog->appendPlainText(line);
}

void PublishDialog::done(const QString &summary, bool published, bool loginRefused)
{
    // Posting this call was the worker's last step, so the wait is short. The thread must have
    // ended before it is deleted, and the null pointer tells the destructor that none is left.
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    setRunning(false);
    ui->lblCurrent->clear();
    log(summary);
    // A target is remembered only after a complete publish. A check, or a publish the user
    // stopped, ends with its log line alone; other failures also open a message box.
    if (published) {
        ui->pbBytes->setValue(100);
        rememberTarget();
    } else if (!m_dryRun && !summary.startsWith(QStringLiteral("Stopped"))) {
        // A refused login must not keep a wrong password for the next try.
        if (loginRefused)
            for (const QString &prompt : std::as_const(m_asked))
                forgetSecret(prompt);
        showProblem(summary);
    }
    emit finished(published);
}

// A message's indented lines (the fingerprints of a changed key) stand one
// above the other in a fixed-width font, as on a terminal.
void PublishDialog::showProblem(const QString &summary)
{
    QString html;
    bool inBlock = false;
    // A tag is written only where indentation starts or ends. The lines "Changed", "  old", "
    // new", "Stop" become "Changed<br><pre>  old\n  new\n</pre>Stop<br>". Each line is escaped, so
    // markup inside a message is shown as text.
    for (const QString &line : summary.split(QLatin1Char('\n'))) {
        const bool indented = line.startsWith(QStringLiteral("  "));
        if (indented != inBlock)
            html += indented ? QStringLiteral("<pre>") : QStringLiteral("</pre>");
        inBlock = indented;
        html += line.toHtmlEscaped() + (indented ? QStringLiteral("\n") : QStringLiteral("<br>"));
    }
    // Closes the block when the message ends on an indented line.
    if (inBlock)
        html += QStringLiteral("</pre>");
    QMessageBox box(QMessageBox::Warning, windowTitle(), html, QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.setObjectName(QStringLiteral("publishProblem"));
    box.exec();
}

void PublishDialog::rememberTarget()
{
    const std::string url = ui->cbTarget->currentText().trimmed().toStdString();
    std::string name;
    // An address already in the settings keeps its name, and its folder and key file are updated
    // under it.
    for (const NamedTarget &t : loadPublishTargets(m_settingsPath))
        if (t.url == url)
            name = t.name;
    try {
        if (name.empty()) {
            // A new address is named after its host, or "folder" when it has none. Host "web1"
            // gives the entries web1.Url, web1.Folder and web1.Identity.
            const PublishTarget target = parseTarget(url);
            name = target.host.empty() ? "folder" : target.host;
            ui->cbTarget->insertItem(0, QString::fromStdString(url), QString::fromStdString(name));
            saveSectionText(m_settingsPath, PublishSection, (name + ".Url").c_str(), url);
        }
        saveSectionText(m_settingsPath, PublishSection, (name + ".Folder").c_str(),
                        QFile::encodeName(ui->edSite->text()).toStdString());
        saveSectionText(m_settingsPath, PublishSection, (name + ".Identity").c_str(),
                        QFile::encodeName(ui->edIdentity->text()).toStdString());
    } catch (const std::exception &e) {
        // The pages are already sent by now, so a failure to parse or save is logged and the
        // publish still counts as done.
        log(QStringLiteral("The target was not kept in the settings: ") +
            QString::fromLocal8Bit(e.what()));
    }
}

bool PublishDialog::askTrust(const QString &host, const QString &what, const QString &fingerprint)
{
    // No is the default: Enter, pressed out of habit, must not trust a key.
    QMessageBox box(
        QMessageBox::Question, windowTitle(),
        QStringLiteral("<p>The %1 of %2 is not known yet:</p><pre>%3</pre><p>Compare it "
                       "with the one your host shows you. Trust it from now on?</p>")
            .arg(what.toHtmlEscaped(), host.toHtmlEscaped(), fingerprint.toHtmlEscaped()),
        QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::RichText);
    box.setDefaultButton(QMessageBox::No);
    // Any result other than Yes counts as a refusal.
    const bool yes = box.exec() == QMessageBox::Yes;
    log(QStringLiteral("%1 of %2 %3: %4")
            .arg(what, host, yes ? "trusted" : "not trusted", fingerprint));
    return yes;
}

QString PublishDialog::secretKey(const QString &prompt) const
{
    // The key joins the target with the kind of secret, so a passphrase and a password for one
    // target do not overwrite each other. The kind depends on the prompt starting with
    // "Passphrase"; other wording is filed as a password.
    return QStringLiteral("publish %1 %2")
        .arg(ui->cbTarget->currentText().trimmed(), prompt.startsWith(QStringLiteral("Passphrase"))
                                                        ? QStringLiteral("passphrase")
                                                        : QStringLiteral("password"));
}

std::optional<std::string> PublishDialog::askSecret(const QString &prompt)
{
    // Noted before the keyring is read, so a stored secret that the server refuses is also
    // forgotten in done.
    m_asked << prompt;
    QKeychain::ReadPasswordJob read(QString::fromLatin1(KeyringService));
    read.setKey(secretKey(prompt));
    runJob(read);
    // A stored secret is returned without asking the user; any keyring error, including a missing
    // entry, leads to the prompt.
    if (read.error() == QKeychain::NoError)
        return read.textData().toStdString();
    bool ok = false;
    const QString secret = QInputDialog::getText(this, windowTitle(), prompt + QStringLiteral(":"),
                                                 QLineEdit::Password, {}, &ok);
    if (!ok)
        return std::nullopt;
    // Stored before the login has been tried; done removes it again if a publish ends with the
    // login refused. A failed write is only logged, and the typed secret is still used for this
    // run.
    QKeychain::WritePasswordJob write(QString::fromLatin1(KeyringService));
    write.setKey(secretKey(prompt));
    write.setTextData(secret);
    runJob(write);
    if (write.error() != QKeychain::NoError)
        log(QStringLiteral("No keyring answered (%1); it will be asked for again next time.")
                .arg(write.errorString()));
    return secret.toStdString();
}

void PublishDialog::forgetSecret(const QString &prompt)
{
    QKeychain::DeletePasswordJob forget(QString::fromLatin1(KeyringService));
    // Must be given the same prompt, with the same target in the field, as when the secret was
    // stored, or the key differs.
    forget.setKey(secretKey(prompt));
    runJob(forget);
}

void PublishDialog::closeEvent(QCloseEvent *event)
{
    // While a run is under way, closing asks it to stop and keeps the window open; the user can
    // close it once done has arrived.
    if (m_running) {
        onCancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void PublishDialog::reject()
{
    // Escape reaches the dialog here without a close event, so the same guard is needed in both
    // places.
    if (m_running) {
        onCancel();
        return;
    }
    QDialog::reject();
}

// C linkage keeps the exported name unmangled, so it can be looked up by the text in
// CreatePublishPanelName; the two must stay equal. The result points to the PublishPanel base, so
// a caller gets the QDialog through dialog(), not by a cast. A non-null parent owns the object.
extern "C" Q_DECL_EXPORT PublishPanel *critoraCreatePublishPanel(const std::string &settingsPath,
                                                                 const QString &siteFolder,
                                                                 QWidget *parent)
{
    return new PublishDialog(settingsPath, siteFolder, parent);
}
