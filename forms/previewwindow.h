#pragma once

#include "checks/problem.h"

#include <functional>

#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>

class QTimer;

namespace Ui {
class PreviewWindow;
}

// The page that "Save Review" would write now, shown while the review is
// typed. It shows bytes it is given; the main window decides when.
class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget *parent);
    ~PreviewWindow() override;

    // Shows `page` (Windows-1252 bytes) with its relative paths taken from
    // `folder`, the folder the page is saved to; keeps the reader's scroll
    // position. `reviewText` is the review's own text, for the word count.
    // `display` is what is laid out, when it differs from the page (an
    // inspection page without its frame); "Open in browser" shows `page`.
    void showPage(const std::string &page, const QString &folder, const QString &reviewText,
                  const std::string &display = {});
    const std::string &page() const { return m_page; }

    // The problems the checks found, one a line; "No problems found" for
    // none.
    void showProblems(const std::vector<Problem> &problems);
    int problemCount() const { return m_problemCount; }

    // What brings the page up to date: called with this window when an
    // update is due and the window is shown.
    void setSource(std::function<void(PreviewWindow &)> update);
    // The form changed: the page follows, at once when updates are quick; an
    // update that took long puts the next off by as long (at most a pause in
    // typing), so the typing keeps at least half the time.
    void scheduleUpdate();
    // Brings the page up to date now, when the window is shown.
    void updateNow();
    // True while a change waits to reach the page.
    bool updatePending() const;

    // Words of `text` once markup and entities are left out.
    static int wordCount(const QString &text);

signals:
    // The window was closed by its own close button.
    void closed();
    // The reviewer asked to go to the problem at `index` of the list shown.
    void problemActivated(int index);
    // The reviewer asked for the fix of the problem at `index`, or of all.
    void fixRequested(int index);
    void fixAllRequested();

public slots:
    // The exact page in the desktop's browser, from a temporary file that
    // finds the page's pictures and style sheets.
    void onOpenInBrowser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::PreviewWindow> ui;
    std::string m_page;
    QString m_folder;
    QTemporaryDir m_temporary;
    int m_problemCount = 0;
    bool m_shownOnce = false;      // a page has been laid out, and can be rewritten in place
    bool m_rereadPictures = false; // the next update lays the page out whole
    std::function<void(PreviewWindow &)> m_update;
    QTimer *m_updateTimer;     // gathers the changes of a burst of typing
    qint64 m_updateCostMs = 0; // what the last update took
    std::vector<bool> m_fixable;
};

// Removes what "Open in Browser" left in `tempFolder` for copies of the
// program that no longer run.
void removeAbandonedPreviewFolders(const QString &tempFolder);
