#pragma once

#include "forms/reviewform.h"

#include <memory>

namespace Ui {
class TfmQuake;
}

// The Quake review form: score as stars, review text, two pictures.
class TfmQuake : public TReviewForm
{
    Q_OBJECT

public:
    TfmQuake(ReviewFormHost &main, QWidget *parent);
    ~TfmQuake() override;

    // The line a double click adds to the review text.
    static QString routeFileReminder();

public slots:
    void bnIndexClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void ReviewMemoDblClick();

protected:
    void clearForNewReview() override;
    QString mainCaption() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TfmQuake> ui;
};
