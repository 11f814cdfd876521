#pragma once

#include "forms/reviewformhost.h"
#include "settings/settings.h"

#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Ui {
class MainWindow;
}

class ReviewStore;
class AboutBox;
class SiteOffers;
class PageRecovery;
class DraftKeeper;
class QFileSystemWatcher;
class StatusLine;
class SessionLoader;
class PublishPanel;
class SessionReviewsDialog;
class ProgressWindow;
class QuakeForm;
class Quake2Form;
class InspectionForm;
class ReviewForm;
class DraftFile;
class QTimer;
class PreviewWindow;
class FormChecks;

// The main window: the side panel that picks a review form, the page-style
// and "Your Review" choices, and the container that hosts one form. It holds
// the settings for the whole run.
class MainWindow : public QWidget, public ReviewFormHost
{
    Q_OBJECT

public:
    // Reads the settings from `settingsPath` (the window's creation). Unsaved
    // work is kept in `draftsFolder`, for the session in the current folder.
    MainWindow(ReviewStore &store, std::string settingsPath, QString draftsFolder,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    ReviewStore &store() override { return m_store; }
    Settings &settings() { return m_settings; }
    // Made when first needed: each asks the icon theme for its buttons'
    // icons, which would hold back the window's first showing.
    SessionReviewsDialog &oldRvw();
    AboutBox &aboutBox();
    PublishPanel &publishDialog();
    ProgressWindow &progress();
    QWidget *activeForm() const;

    FormSettings settingsOf(Kind kind) override;
    PageStyle pageStyle() const override;
    bool yourReview() const override;
    void showSessionReviews(Kind kind, ReviewForm *form) override;
    void setFormCaption(const QString &caption) override;
    void showStatus(const QString &text, const QString &path = {}) override;
    void pageSaved(Kind kind, const std::string &pagePath) override;
    QString readOnlyReason() const override { return m_readOnlyReason; }
    std::string pageLanguage() const override { return loadSiteSettings(m_settingsPath).lang; }
    // Opens the session read-only for `reason`: the forms, the preview and
    // the checks work, and Save, Delete and Review Index are off.
    // A copy that only looks: `reason` at the foot and in the tooltips of
    // what is off, no drafts, and the lists follow the session files.
    void setReadOnly(const QString &reason);
    void setWindowTitle(const QString &title);

    // The form of `kind`, made (and started) on first use; kept until the
    // program ends, so switching never loses what was typed.
    ReviewForm *form(Kind kind);
    QString statusText() const;
    // False while the session files are still being read after the start;
    // the forms open once they are in.
    bool sessionLoaded() const override { return m_shown && !m_loading; }
    PageRecovery &recovery() { return *m_recovery; }
    // For tests: runs on the loading thread before the session is read.
    static std::function<void()> &sessionLoadHook();

    // Writes the drafts of every form with unsaved work now (in the background).
    void writeDrafts();
    DraftFile &drafts();
    DraftKeeper &draftKeeper() { return *m_drafts; }
    PreviewWindow &preview();
    // Places the preview beside this window (moving this one where the
    // screen has no room), at `remembered` where that is clear of it.
    void placePreview(const QRect &remembered = {});
    // True while a change waits to reach the preview.
    bool previewPending() const;
    FormChecks &checks() { return *m_checks; }
    // Checks the form shown now and lists its problems in the preview.
    void runChecks();

public slots:
    void onQuakeReview();
    void onQuake2Review();
    void onInspectionReviews();
    void onAbout();
    void onPreview();
    void onFixProblem(int index);
    void onFixAllProblems();
    // Ctrl+F: finds reviews of every kind by their words.
    void onFindReviews();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Reads again the session files another copy changed, and relists them.
    void followSessionFiles();
    void applySettingsAtStart();
    void beginLoadingSession();
    bool keepWorkOnClose();
    void showReviewForm(Kind kind);
    // Opens the stored review of `kind` in `slot` in its form, as a reload.
    void openStoredReview(Kind kind, int slot);
    void formChanged();
    void showPreviewPage(PreviewWindow &window);
    void schedulePreview();
    void setSessionLoading(bool loading);
    void takeLoadedSession(const std::shared_ptr<ReviewStore> &loaded, const QString &trouble);

    std::unique_ptr<Ui::MainWindow> ui;
    ReviewStore &m_store;
    std::string m_settingsPath;
    Settings m_settings;
    bool m_settingsRefused = false;                 // the file was not read, so it is not written
    std::pair<QString, QJsonObject> m_afterFix;     // the line of the last fix, the form after it
    std::string m_statePath;                        // window places, apart from the settings
    QFileSystemWatcher *m_sessionWatcher = nullptr; // a read-only copy's
    SessionReviewsDialog *m_oldRvw = nullptr;
    class FindReviewsDialog *m_find = nullptr;
    ProgressWindow *m_progress = nullptr;
    AboutBox *m_aboutBox = nullptr;
    SiteOffers *m_siteOffers;
    class PageRecovery *m_recovery;
    class QAction *m_recoverAction;
    bool m_shown = false;
    bool m_loading = false;
    SessionLoader *m_loader; // reads the session files after the start
    std::map<Kind, ReviewForm *> m_forms;
    DraftKeeper *m_drafts;
    PreviewWindow *m_preview = nullptr; // made when first needed
    bool m_previewPlaced = false;       // placed beside this window, when first shown
    WindowPlace m_previewPlace;         // as the state file had it
    FormChecks *m_checks;
    QTimer *m_checkTimer; // after typing pauses
    std::unique_ptr<StatusLine> m_status;
    QString m_readOnlyReason;
    QSize m_designSize;

public:
    // True when the window took its kept place and size.
    bool placeRemembered() const { return m_placeRemembered; }
    // The window place kept for `section`; nothing if none was.
    std::optional<WindowPlace> windowPlace(const char *section) const;

private:
    QPoint m_logoAt;
    bool m_placeRemembered = false;                              // its kept place was taken
    std::vector<std::pair<QWidget *, QPoint>> m_footOfSidePanel; // where each stands at design size
};
