#pragma once

#include "forms/reviewformhost.h"
#include "settings/settings.h"

#include <QWidget>

#include <memory>
#include <string>

namespace Ui {
class TfmMain;
}

class ReviewStore;
class TAboutBox;
class TfmOldRvw;
class TfmProgress;
class TfmQuake;
class TfmQuake2;
class TfmInspection;

// The main window: the side panel that picks a review form, the page-style
// and "Your Review" choices, and the container that hosts one form. It holds
// the settings for the whole run.
class TfmMain : public QWidget, public ReviewFormHost
{
    Q_OBJECT

public:
    // Reads the settings from `settingsPath` (the window's creation).
    TfmMain(ReviewStore &store, std::string settingsPath, QWidget *parent = nullptr);
    ~TfmMain() override;

    ReviewStore &store() override { return m_store; }
    Settings &settings() { return m_settings; }
    TfmOldRvw &oldRvw() { return *m_oldRvw; }
    TAboutBox &aboutBox() { return *m_aboutBox; }
    QWidget *activeForm() const;

    FormSettings settingsOf(int kind) override;
    PageStyle pageStyle() const override;
    bool yourReview() const override;
    void showSessionReviews(int kind, TReviewForm *form) override;
    void setFormCaption(const QString &caption) override;

public slots:
    void bnQuakeClick();
    void bnQuake2Click();
    void BitBtn1Click();
    void bnAboutClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormClose();
    template <typename Form> void showReviewForm();

    std::unique_ptr<Ui::TfmMain> ui;
    ReviewStore &m_store;
    std::string m_settingsPath;
    Settings m_settings;
    TfmOldRvw *m_oldRvw;
    TfmProgress *m_progress;
    TAboutBox *m_aboutBox;
    bool m_shown = false;
};
