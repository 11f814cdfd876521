#pragma once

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
class TfmMain : public QWidget
{
    Q_OBJECT

public:
    // Reads the settings from `settingsPath` (the window's creation).
    TfmMain(ReviewStore &store, std::string settingsPath, QWidget *parent = nullptr);
    ~TfmMain() override;

    ReviewStore &store() { return m_store; }
    Settings &settings() { return m_settings; }
    TfmOldRvw &oldRvw() { return *m_oldRvw; }
    TAboutBox &aboutBox() { return *m_aboutBox; }
    QWidget *activeForm() const;

    // The settings fields a review form of `kind` takes and gives back.
    struct FormSettings
    {
        std::string *dir;
        std::string *ext;
        std::string *reviewer;
    };
    FormSettings settingsOf(int kind);

    PageStyle pageStyle() const;
    bool yourReview() const;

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
