#include "forms/draftkeeper.h"

#include "forms/dialogs.h"
#include "forms/reviewform.h"
#include "forms/statusline.h"
#include "save/drafts.h"
#include "store/reviewkind.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <set>

namespace {

constexpr int PauseMs = 2000;
constexpr int LongestMs = 30000;

// "Unsaved Quake review "Castle" restored": what became of a draft.
QString draftLine(Kind kind, const QString &title, const char *what)
{
    return QStringLiteral("Unsaved %1 \"%2\" %3")
        .arg(QLatin1String(kindInfo(kind).title), title, QLatin1String(what));
}

} // namespace

DraftKeeper::DraftKeeper(QString folder, Host host, StatusLine &status, QPushButton *discard,
                         QPushButton *undoDiscard, QWidget *parent)
    : QObject(parent), m_file(std::make_unique<DraftFile>(std::move(folder), QDir::currentPath())),
      m_host(std::move(host)), m_status(status), m_discard(discard), m_undoDiscard(undoDiscard)
{
    connect(m_discard, &QPushButton::clicked, this, &DraftKeeper::onDiscard);
    connect(m_undoDiscard, &QPushButton::clicked, this, &DraftKeeper::onUndoDiscard);
    m_pauseTimer = new QTimer(this);
    m_pauseTimer->setSingleShot(true);
    m_pauseTimer->setInterval(PauseMs);
    m_longestTimer = new QTimer(this);
    m_longestTimer->setSingleShot(true);
    m_longestTimer->setInterval(LongestMs);
    connect(m_pauseTimer, &QTimer::timeout, this, &DraftKeeper::write);
    connect(m_longestTimer, &QTimer::timeout, this, &DraftKeeper::write);
    connect(m_file.get(), &DraftFile::writeFailed, this, [this](const QString &reason) {
        // Once a run: typing goes on, and the line says where work is not kept.
        if (std::exchange(m_troubleShown, true))
            return;
        m_host.showStatus(QStringLiteral("Unsaved work cannot be kept as a draft: %1").arg(reason));
    });
}

DraftKeeper::~DraftKeeper() = default;

void DraftKeeper::setIntervals(int pauseMs, int longestMs)
{
    m_pauseTimer->setInterval(pauseMs);
    m_longestTimer->setInterval(longestMs);
}

void DraftKeeper::write()
{
    m_pauseTimer->stop();
    m_longestTimer->stop();
    if (m_off)
        return;
    std::vector<QJsonObject> drafts;
    for (const auto &[kind, form] : m_host.forms()) {
        if (form->isDirty())
            drafts.push_back(form->draft());
    }
    m_file->write(drafts);
}

void DraftKeeper::formChanged()
{
    // Restored work that was saved or cleared has nothing left to discard.
    for (const auto &[kind, f] : m_host.forms()) {
        if (!f->isDirty())
            dropOffer(kind);
    }
    m_pauseTimer->start();
    if (!m_longestTimer->isActive())
        m_longestTimer->start();
}

void DraftKeeper::formEdited(Kind kind)
{
    dropOffer(kind);
}

void DraftKeeper::formShown(Kind kind)
{
    if (std::any_of(m_offers.begin(), m_offers.end(),
                    [kind](const Offer &o) { return o.kind == kind; }))
        showOffer({}, kind);
    else
        offerUndo(kind);
    write();
}

void DraftKeeper::statusShown()
{
    m_offeredKind = Kind::None;
    m_undoKind = Kind::None;
}

// The work that a copy of the program which no longer runs (closed, killed,
// or gone with the machine) did not save comes back into its forms.
void DraftKeeper::restore()
{
    // A copy that keeps no drafts must not take over another's: their files
    // go once adopted.
    if (m_off)
        return;
    QStringList setAside;
    const auto orphans = m_file->orphans(setAside);
    QStringList lines;
    for (const QString &aside : setAside)
        lines.append(QStringLiteral("A drafts file that could not be read was set aside as %1")
                         .arg(QDir::toNativeSeparators(aside)));
    std::vector<const DraftFile::Orphan *> restored;
    std::set<Kind> filled;
    for (const auto &orphan : orphans) {
        // One form a kind: a second draft of a kind waits in its file for a
        // later start, once this one's work is saved; so does a draft whose
        // form was opened and typed into while the session was read.
        const bool fits = std::all_of(orphan.drafts.begin(), orphan.drafts.end(), [&](auto &d) {
            const Kind kind = kindFromNumber(d.value(QStringLiteral("kind")).toInt());
            if (!isReviewKind(kind))
                return true;
            const auto open = m_host.forms().find(kind);
            return !filled.count(kind) &&
                   (open == m_host.forms().end() || !open->second->isDirty());
        });
        if (!fits)
            continue;
        restored.push_back(&orphan);
        for (const QJsonObject &draft : orphan.drafts) {
            const Kind kind = kindFromNumber(draft.value(QStringLiteral("kind")).toInt());
            if (!isReviewKind(kind))
                continue;
            filled.insert(kind);
            ReviewForm *restored = m_host.form(kind);
            const bool same = restored->restoreDraft(draft);
            QString text = draftLine(kind, restored->workTitle(), "restored");
            if (!same)
                text += QStringLiteral("; the review it corrected has changed, so it will be "
                                       "saved as a new review");
            m_offers.push_back({kind, text});
        }
    }
    if (!restored.empty()) {
        // The work is in this copy's own drafts before the old files go.
        write();
        m_file->flush();
        for (const auto *orphan : restored)
            m_file->adopt(*orphan);
    }
    const QString before = lines.join(QStringLiteral(". "));
    if (!m_offers.empty())
        showOffer(before);
    else if (!before.isEmpty())
        m_host.showStatus(before);
}

void DraftKeeper::showOffer(const QString &before, Kind kind)
{
    if (m_offers.empty())
        return;
    const auto found = std::find_if(m_offers.begin(), m_offers.end(),
                                    [kind](const Offer &o) { return o.kind == kind; });
    const Offer &offer = found != m_offers.end() ? *found : m_offers.front();
    QString text = offer.text;
    QStringList others;
    for (const Offer &other : m_offers) {
        if (other.kind != offer.kind)
            others << QStringLiteral("the %1").arg(QLatin1String(kindInfo(other.kind).title));
    }
    if (!others.isEmpty())
        text += QStringLiteral(" (restored too: %1)").arg(others.join(QStringLiteral(", ")));
    m_host.showStatus(before.isEmpty() ? text : before + QStringLiteral(". ") + text);
    m_offeredKind = offer.kind;
    m_discard->setToolTip(QStringLiteral("Throw away the restored %1")
                              .arg(QLatin1String(kindInfo(offer.kind).title)));
    m_status.offer(m_discard);
}

// The draft of `kind` was typed into, saved or discarded: its offer goes.
void DraftKeeper::dropOffer(Kind kind)
{
    std::erase_if(m_offers, [kind](const Offer &o) { return o.kind == kind; });
    if (m_offeredKind == kind) {
        // The line said the draft was there to discard; it is not any more.
        m_offeredKind = Kind::None;
        m_status.withdraw(m_discard);
        m_host.showStatus(QString());
    }
}

void DraftKeeper::onDiscard()
{
    const Kind kind = std::exchange(m_offeredKind, Kind::None);
    const auto found = m_host.forms().find(kind);
    if (found == m_host.forms().end())
        return;
    // The form stays: everything that watches it (the checks, the spelling,
    // the container) keeps a form that is there. Only its work goes, and
    // comes back on Undo.
    ReviewForm *discarded = found->second;
    m_discarded[kind] = {discarded->draft(), discarded->workTitle()};
    discarded->discardWork();
    dropOffer(kind);
    write();
    const QString text = draftLine(kind, m_discarded[kind].title, "discarded");
    // Undo sits left of Discard, as the two messages read.
    if (!m_offers.empty())
        showOffer(text);
    else
        m_host.showStatus(text);
    showUndo(kind);
}

void DraftKeeper::showUndo(Kind kind)
{
    m_undoKind = kind;
    m_status.offer(m_undoDiscard);
}

// Shown again whenever the form of a discarded draft is opened with nothing
// typed since, so the discard can be taken back until the program closes.
void DraftKeeper::offerUndo(Kind kind)
{
    const auto found = m_discarded.find(kind);
    if (found == m_discarded.end() || m_host.form(kind)->isDirty())
        return;
    m_host.showStatus(draftLine(kind, found->second.title, "discarded"));
    showUndo(kind);
}

void DraftKeeper::onUndoDiscard()
{
    const Kind kind = std::exchange(m_undoKind, Kind::None);
    const auto found = m_discarded.find(kind);
    m_status.withdraw(m_undoDiscard);
    if (found == m_discarded.end())
        return;
    ReviewForm *back = m_host.form(kind);
    if (back->isDirty() &&
        !askQuestion(m_discard->window(),
                     QStringLiteral("Bring back the discarded %1 in place of what the form holds "
                                    "now?")
                         .arg(QLatin1String(kindInfo(kind).title)),
                     QStringLiteral("Bring Back"), QStringLiteral("Keep")))
        return;
    const QJsonObject draft = found->second.draft;
    m_discarded.erase(found);
    back->restoreDraft(draft);
    m_host.showForm(kind);
    m_host.showStatus(draftLine(kind, back->workTitle(), "brought back"));
}
