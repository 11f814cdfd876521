#pragma once

#include "store/reviewkind.h"

#include <QObject>
#include <QString>

#include <functional>
#include <set>
#include <string>

class PublishPanel;
class QPushButton;
class QWidget;
class StatusLine;

// What the status line offers for the site after a save: the site kit for a
// page folder that lacks it (once a folder), and publishing once a target is
// named; and the Publish Site dialog itself.
class SiteOffers : public QObject
{
    Q_OBJECT

public:
    SiteOffers(std::string settingsPath, StatusLine &status,
               std::function<void(const QString &)> showStatus, QPushButton *writeKit,
               QPushButton *publish, QWidget *window);

    // The page of `kind` was written to `pagePath`.
    void pageSaved(Kind kind, const std::string &pagePath);
    // Made when first opened, from the publishing module; publishes the site
    // in the current folder. Throws std::runtime_error naming the module
    // when it cannot be loaded.
    PublishPanel &publishDialog();
    void openPublishDialog();
    bool isPublishing() const;

private:
    void offerSiteKit(Kind kind, const std::string &pagePath);
    void onWriteSiteKit();
    void onPublishOffer();

    std::string m_settingsPath;
    StatusLine &m_status;
    std::function<void(const QString &)> m_showStatus;
    QPushButton *m_writeKit;
    QPushButton *m_publish;
    QWidget *m_window;
    PublishPanel *m_publishDialog = nullptr;
    std::set<QString> m_kitOffered; // each folder once
    QString m_kitFolder;
    Kind m_kitKind = Kind::None;
};
