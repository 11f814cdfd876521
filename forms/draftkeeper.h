#pragma once

#include "store/reviewkind.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class DraftFile;
class QPushButton;
class QTimer;
class ReviewForm;
class StatusLine;

// Keeps the forms' unsaved work as drafts: written two seconds after typing
// pauses and at the latest thirty seconds after the first change; brought
// back at the start, each offered in the status line with Discard, and a
// discard with Undo until the program closes.
class DraftKeeper : public QObject
{
    Q_OBJECT

public:
    // What the main window lends the keeper.
    struct Host
    {
        std::function<ReviewForm *(Kind kind)> form; // made on first use
        std::function<const std::map<Kind, ReviewForm *> &()> forms;
        std::function<void(const QString &text)> showStatus;
        std::function<void(Kind kind)> showForm;
    };

    DraftKeeper(QString folder, Host host, StatusLine &status, QPushButton *discard,
                QPushButton *undoDiscard, QWidget *parent);
    ~DraftKeeper() override;

    DraftFile &file() { return *m_file; }
    // How long typing must pause before the drafts are written, and how long
    // after the first unsaved change they are written at the latest, however
    // the typing goes on (2 and 30 seconds unless a test sets them).
    void setIntervals(int pauseMs, int longestMs);
    // Off: nothing is written (a copy that only looks keeps no drafts).
    void setOff(bool off) { m_off = off; }
    // Brings back the work that a copy of the program which no longer runs
    // did not save.
    void restore();
    // Writes the drafts of every form with unsaved work now (in the background).
    void write();
    // A form changed: the drafts are due, and a restored draft that was
    // saved or cleared has nothing left to discard.
    void formChanged();
    // The reviewer typed into the form of `kind`: a restored draft there is
    // the reviewer's work now, with nothing left to discard.
    void formEdited(Kind kind);
    // The form of `kind` is in front of the reviewer now: its restored
    // draft, if any, is offered.
    void formShown(Kind kind);
    // A new status line took the place of the offers.
    void statusShown();

private:
    void onDiscard();
    void onUndoDiscard();
    // Offers the restored draft of `kind` (0: the first one) with Discard,
    // naming the other restored drafts still on offer.
    void showOffer(const QString &before = {}, Kind kind = Kind::None);
    void dropOffer(Kind kind);
    void showUndo(Kind kind);
    void offerUndo(Kind kind);

    std::unique_ptr<DraftFile> m_file;
    bool m_off = false;
    Host m_host;
    StatusLine &m_status;
    QPushButton *m_discard;
    QPushButton *m_undoDiscard;
    QTimer *m_pauseTimer;   // after typing pauses
    QTimer *m_longestTimer; // at the latest after the first unsaved change
    // Restored drafts not yet typed into, saved or discarded; each is
    // offered when its form is shown, the first at the start.
    struct Offer
    {
        Kind kind;
        QString text;
    };
    std::vector<Offer> m_offers;
    Kind m_offeredKind = Kind::None; // the kind whose draft Discard throws away
    // Discarded drafts by kind, to be brought back until the program closes.
    struct Discarded
    {
        QJsonObject draft;
        QString title; // as the line named it
    };
    std::map<Kind, Discarded> m_discarded;
    Kind m_undoKind = Kind::None; // the kind whose discard Undo takes back
    bool m_troubleShown = false;
};
