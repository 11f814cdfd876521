#pragma once

#include "forms/reviewform.h"

#include <memory>

namespace Ui {
class TfmQuake2;
}

// The Quake 2 review form: grade and sign as a badge, review text, two pictures.
class TfmQuake2 : public TReviewForm
{
    Q_OBJECT

public:
    TfmQuake2(ReviewFormHost &main, QWidget *parent);
    ~TfmQuake2() override;

public slots:
    void bnIndexClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();

protected:
    void clearForNewReview() override;
    QString mainCaption() const override;

private:
    std::unique_ptr<Ui::TfmQuake2> ui;
};
