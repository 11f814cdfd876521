/*
 * Brings reviews back into the store from page files on disk. After a load, a worker thread counts
 * what each folder could give back and posts the result to this object's thread, which puts it on
 * a button. Pressing that button, or picking a folder by hand, ends in the same import routine.
 * The worker never touches the store: it compares against names gathered before it starts.
 */
#include "forms/pagerecovery.h"

#include "forms/dialogs.h"
#include "forms/statusline.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "save/importpages.h"
#include "store/reviewkind.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>

#include <numeric>

namespace {

QString reviewsText(int count)
{
    return count == 1 ? QStringLiteral("1 review") : QStringLiteral("%1 reviews").arg(count);
}

} // namespace

PageRecovery::PageRecovery(ReviewStore &store, StatusLine &status, QPushButton *offer,
                           std::function<void(const QString &)> showStatus,
                           std::function<bool()> footFree, QWidget *window)
    : QObject(window), m_store(store), m_status(status), m_offer(offer),
      m_showStatus(std::move(showStatus)), m_footFree(std::move(footFree)), m_window(window)
{
    connect(m_offer, &QPushButton::clicked, this, [this] {
        // Taken out before the import, so offered() is already 0 while it runs and the same offers
        // cannot be imported twice.
        const std::vector<Offer> offers = std::exchange(m_offers, {});
        m_status.withdraw(m_offer);
        recover(offers);
    });
}

PageRecovery::~PageRecovery()
{
    // Destroying a std::thread that is still joinable ends the program. The wait also keeps this
    // object alive until the worker has posted its result; a call still queued then is dropped
    // with the object.
    if (m_look.joinable())
        m_look.join();
}

void PageRecovery::lookAfterLoad(const std::map<Kind, std::string> &saveDirs)
{
    // Which folders to look in, each once, with the kinds that lost their file.
    std::map<std::string, std::vector<Kind>> folders;
    for (const auto &[kind, dir] : saveDirs) {
        const std::string file = kindInfo(kind).sessionFile;
        // A ".damaged" copy counts as a loss even when a session file exists again under the usual
        // name.
        const bool lost = !pathExists(file) || pathExists(file + ".damaged");
        if (lost && !dir.empty())
            folders[dir].push_back(kind);
    }
    // Assigning to a joinable thread would end the program too, so a second look is ignored until
    // showOffers() has joined the first.
    if (folders.empty() || m_look.joinable())
        return;
    StoredNames stored = storedNames(m_store);
    m_look = std::thread([this, folders = std::move(folders), stored = std::move(stored)] {
        std::vector<Offer> offers;
        for (const auto &[folder, kinds] : folders) {
            try {
                const int count = recoverableCount(readPagesIn(folder), stored, kinds);
                if (count > 0)
                    offers.push_back({folder, kinds, count});
            } catch (const std::exception &) {
                // No folder there (the settings' default on a new computer):
                // nothing to offer.
            }
        }
        // Posted even when nothing was found, because the join in showOffers() is what allows
        // another look.
        QMetaObject::invokeMethod(
            this, [this, offers] { showOffers(offers); }, Qt::QueuedConnection);
    });
}

void PageRecovery::showOffers(std::vector<Offer> offers)
{
    // Posting was the worker's last step, so this hardly waits.
    m_look.join();
    if (offers.empty() || !m_footFree())
        return;
    // Stored before offered() is called, which sums over this member: folders with 3 and 2 reviews
    // give 5.
    m_offers = std::move(offers);
    const int count = offered();
    const QString folder = fromAnsi(m_offers.front().folder);
    // The message goes first, since a new line at the foot would withdraw the button offered
    // below.
    m_showStatus(QStringLiteral("The session lacks %1 whose pages are in %2")
                     .arg(reviewsText(count), folder));
    m_offer->setText(QStringLiteral("Recover %1 from the pages").arg(reviewsText(count)));
    m_offer->resize(m_offer->sizeHint().width(), m_offer->height());
    m_status.offer(m_offer);
}

int PageRecovery::offered() const
{
    return std::accumulate(m_offers.begin(), m_offers.end(), 0,
                           [](int sum, const Offer &o) { return sum + o.count; });
}

void PageRecovery::recoverFromChosenFolder(const QString &start)
{
    const QString folder =
        pickFolder(m_window, QStringLiteral("Recover Reviews from Pages"), start);
    if (folder.isEmpty())
        return;
    // The count stays 0 because recover() reads only the folder and the kinds.
    recover({{toAnsi(folder), {ReviewStore::Kinds.begin(), ReviewStore::Kinds.end()}, 0}});
}

void PageRecovery::recover(const std::vector<Offer> &from)
{
    int count = 0, stored = 0;
    QStringList leftOut, notices;
    runAction(m_window, [&] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Its destructor puts the cursor back however the import ends, also when it throws.
        struct RestoreCursor
        {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restore;
        for (const Offer &offer : from) {
            const ImportReport report =
                importPages(m_store, readPagesIn(offer.folder), offer.kinds);
            count += report.recovered;
            for (const std::string &notice : report.notices)
                notices << fromAnsi(notice);
            for (const PageImport &file : report.files) {
                // The comparison adds 1 or 0. Pages already stored are only counted, not listed as
                // left out.
                stored += file.outcome == PageImport::Outcome::AlreadyStored;
                if (file.outcome == PageImport::Outcome::NoRoom)
                    leftOut
                        << fromAnsi(file.name) +
                               QStringLiteral(": the session holds %1 of its kind").arg(SlotCount);
                else if (file.outcome == PageImport::Outcome::NotSaved)
                    leftOut << fromAnsi(file.name) + QStringLiteral(": ") + fromAnsi(file.why);
            }
        }
    });
    if (count > 0)
        emit recovered();
    const QString folder = from.empty() ? QString() : fromAnsi(from.front().folder);
    // One arg() call fills all three places, so a folder name containing "%3" is not taken for a
    // placeholder.
    m_showStatus(QStringLiteral("Recovered %1 from the pages in %2%3")
                     .arg(reviewsText(count), folder,
                          stored ? QStringLiteral("; %1 stored already").arg(stored) : QString()));
    if (!leftOut.isEmpty() || !notices.isEmpty()) {
        QStringList text = notices;
        if (!leftOut.isEmpty())
            text << QStringLiteral("These pages were left out:\n") + leftOut.join(u'\n');
        showError(m_window, text.join(QStringLiteral("\n\n")));
    }
}
