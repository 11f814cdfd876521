#pragma once

#include "forms/publishpanel.h"

#include <QDialog>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace Ui {
class PublishDialog;
}
struct PublishPlan;
struct PublishReport;

// "Publish Site": the target, what would change, a publish with its progress
// by bytes, and Cancel, which stops after the file being sent. The publish
// runs on a thread of its own; its questions (a new host key, a password)
// come here and wait for the answer.
class PublishDialog : public QDialog, public PublishPanel
{
    Q_OBJECT

public:
    // `settingsPath` names the targets and keeps the one used; `siteFolder`
    // is the folder of the index page.
    PublishDialog(std::string settingsPath, const QString &siteFolder, QWidget *parent = nullptr);
    ~PublishDialog() override;

    QDialog *dialog() override { return this; }
    void publishNow() override;
    bool isRunning() const override { return m_running; }
    void stop() override { onCancel(); }

signals:
    void finished(bool published);

private:
    void onCheck();
    void onPublish();
    void onCancel();
    void start(bool dryRun);
    void showPlan(const PublishPlan &plan);
    void showProgress(quint64 sent, quint64 total, const QString &file);
    void log(const QString &line);
    void done(const QString &summary, bool published, bool loginRefused);
    void rememberTarget();
    void showProblem(const QString &summary);
    void setRunning(bool running);
    bool askTrust(const QString &host, const QString &what, const QString &fingerprint);
    std::optional<std::string> askSecret(const QString &prompt);
    void forgetSecret(const QString &prompt);
    QString secretKey(const QString &prompt) const;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    std::unique_ptr<Ui::PublishDialog> ui;
    std::string m_settingsPath;
    bool m_running = false;
    bool m_dryRun = false;
    std::atomic<bool> m_cancel{false};
    QThread *m_thread = nullptr;
    QStringList m_asked; // secrets asked for in this publish
};
