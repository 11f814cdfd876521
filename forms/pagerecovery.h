#pragma once

#include "store/reviewkind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

class QPushButton;
class QWidget;
class ReviewStore;
class StatusLine;

// Takes reviews back into the session from the pages the program wrote:
// offered at the foot when a session file was lost or kept as damaged and
// its Save Directory holds pages of reviews the session lacks, and from any
// folder the user picks.
class PageRecovery : public QObject
{
    Q_OBJECT

public:
    // `footFree` tells whether the foot may take a new line: not while it
    // offers something else, which that line would withdraw.
    PageRecovery(ReviewStore &store, StatusLine &status, QPushButton *offer,
                 std::function<void(const QString &)> showStatus, std::function<bool()> footFree,
                 QWidget *window);
    ~PageRecovery() override;

    // Once the session is read: for each kind whose session file is missing
    // or was kept as damaged, looks in `saveDirs[kind]` for pages of reviews
    // the session lacks, off the window's thread, and offers them.
    void lookAfterLoad(const std::map<Kind, std::string> &saveDirs);
    // The user picks a folder (starting in `start`) and the reviews of its
    // pages the session lacks come back.
    void recoverFromChosenFolder(const QString &start);
    // The number of reviews the foot offers; 0 when none.
    int offered() const;

signals:
    // The store holds reviews it did not hold before.
    void recovered();

private:
    struct Offer
    {
        std::string folder;
        std::vector<Kind> kinds;
        int count = 0;
    };
    void showOffers(std::vector<Offer> offers);
    void recover(const std::vector<Offer> &from);

    ReviewStore &m_store;
    StatusLine &m_status;
    QPushButton *m_offer;
    std::function<void(const QString &)> m_showStatus;
    std::function<bool()> m_footFree;
    QWidget *m_window;
    std::vector<Offer> m_offers;
    std::thread m_look;
};
