/*
 * Follows a saved page with offers on the status line: writing the site kit files the page names
 * but its folder lacks, and publishing the site. pageSaved makes the offers; the folder and kind
 * of the kit offer are remembered until its button is clicked. The publishing dialog comes from a
 * library loaded at first use and is kept for later calls.
 */
#include "forms/siteoffers.h"

#include "forms/dialogs.h"
#include "forms/publishpanel.h"
#include "forms/statusline.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "kit/sitekit.h"
#include "settings/publishtargets.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLibrary>

#include <QFileInfo>
#include <QPushButton>
#include <stdexcept>

SiteOffers::SiteOffers(std::string settingsPath, StatusLine &status,
                       std::function<void(const QString &)> showStatus, QPushButton *writeKit,
                       QPushButton *publish, QWidget *window)
    : QObject(window), m_settingsPath(std::move(settingsPath)), m_status(status),
      m_showStatus(std::move(showStatus)), m_writeKit(writeKit), m_publish(publish),
      m_window(window)
{
    connect(m_writeKit, &QPushButton::clicked, this, &SiteOffers::onWriteSiteKit);
    connect(m_publish, &QPushButton::clicked, this, &SiteOffers::onPublishOffer);
}

void SiteOffers::pageSaved(Kind kind, const std::string &pagePath)
{
    // The kit offer comes first because it shows a new line, and StatusLine::show hides the
    // buttons already offered.
    offerSiteKit(kind, pagePath);
    // Once a target is named, the saved page is one click from the web.
    if (!loadPublishTargets(m_settingsPath).empty())
        m_status.offer(m_publish);
}

PublishPanel &SiteOffers::publishDialog()
{
    if (!m_publishDialog) {
        // The QLibrary object going out of scope does not unload the module, so the dialog's code
        // stays in place after this block.
        QLibrary module(QCoreApplication::applicationDirPath() + "/" + CRITORA_PUBLISH_MODULE);
        const auto create =
            reinterpret_cast<CreatePublishPanel>(module.resolve(CreatePublishPanelName));
        // resolve gives null when the module cannot be loaded or lacks the function.
        // m_publishDialog is still null then, so the next call tries again.
        if (!create)
            throw std::runtime_error("Publishing cannot be started: " +
                                     module.errorString().toStdString());
        // The current folder is read once, here; a later change of it is not passed on to the
        // dialog by this class.
        m_publishDialog = create(m_settingsPath, QDir::currentPath(), m_window);
    }
    return *m_publishDialog;
}

void SiteOffers::openPublishDialog()
{
    runAction(m_window, [this] {
        QDialog *dialog = publishDialog().dialog();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
}

bool SiteOffers::isPublishing() const
{
    return m_publishDialog && m_publishDialog->isRunning();
}

void SiteOffers::onPublishOffer()
{
    m_status.withdraw(m_publish);
    openPublishDialog();
    // Opening may have failed, which leaves no dialog to publish with.
    if (m_publishDialog)
        m_publishDialog->publishNow();
}

void SiteOffers::offerSiteKit(Kind kind, const std::string &pagePath)
{
    // Made absolute so that a relative and a full path to one folder count as the same entry in
    // m_kitOffered.
    const QString folder = QFileInfo(fromAnsi(pagePath)).absolutePath();
    if (m_kitOffered.count(folder))
        return;
    std::vector<std::string> missing;
    try {
        missing = missingSiteKitAssets(toAnsi(folder), readWholeFile(pagePath));
    } catch (const IoError &) {
        return; // the page was just written; if it cannot be read, there is nothing to offer
    }
    if (missing.empty())
        return;
    // Entered when an offer is really made: a folder that lacked nothing, or whose page could not
    // be read, is looked at again after the next save.
    m_kitOffered.insert(folder);
    m_kitFolder = folder;
    m_kitKind = kind;
    // Short, so the line keeps it in sight beside a long path.
    const QString text =
        m_status.text() +
        QStringLiteral("; site kit missing (%1 %2 the page names)")
            .arg(missing.size())
            .arg(missing.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    // The text goes before the button, as a new line hides the offers. It begins with the line
    // already shown, which lets StatusLine keep that line's path for shortening.
    m_showStatus(text);
    m_status.offer(m_writeKit);
}

void SiteOffers::onWriteSiteKit()
{
    m_status.withdraw(m_writeKit);
    SiteKitResult result;
    const bool done = runAction(
        m_window, [&] { result = writeSiteKit(toAnsi(m_kitFolder), {m_kitKind}, false); });
    if (!done)
        return;
    // With 5 files written and 2 kept, the line ends "5 files, 2 of yours kept".
    QString text =
        QStringLiteral("Site kit written for %1: %2 %3")
            .arg(m_kitFolder)
            .arg(result.written.size())
            .arg(result.written.size() == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    if (!result.kept.empty())
        text += QStringLiteral(", %1 of yours kept").arg(result.kept.size());
    if (!result.links.empty())
        text += QStringLiteral(", %1 kept: a link").arg(result.links.size());
    // The line counts all the failures, while the error box explains the first.
    if (!result.failed.empty()) {
        text += QStringLiteral(", %1 failed").arg(result.failed.size());
        showError(m_window, fromAnsi(result.failed.front().what()));
    }
    m_showStatus(text);
}
