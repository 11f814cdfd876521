#pragma once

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
class PublishDialog : public QDialog
{
    Q_OBJECT

public:
    // `settingsPath` names the targets and keeps the one used; `siteFolder`
    // is the folder of the index page.
    PublishDialog(std::string settingsPath, const QString &siteFolder, QWidget *parent = nullptr);
    ~PublishDialog() override;

    // Publishes to the first target at once (the status line's offer).
    void publishNow();
    bool isRunning() const { return m_running; }
    // Stops the publish under way after the file being sent.
    void stop() { onCancel(); }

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
    void done(const QString &summary, bool published);
    void rememberTarget();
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
