#pragma once

#include "forms/reviewform.h"

#include <memory>

namespace Ui {
class TfmInspection;
}

// The inspection review form: particulars and four pictures, six sections
// and an introduction on four pages.
class TfmInspection : public TReviewForm
{
    Q_OBJECT

public:
    TfmInspection(ReviewFormHost &main, QWidget *parent);
    ~TfmInspection() override;

protected:
    void clearForNewReview() override;
    QString mainCaption() const override;

private:
    std::unique_ptr<Ui::TfmInspection> ui;
};
