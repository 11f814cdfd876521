#pragma once

#include "forms/reviewform.h"

#include <memory>

namespace Ui {
class InspectionForm;
}

// The inspection review form: particulars and four pictures, six sections
// and an introduction on four pages.
class InspectionForm : public ReviewForm
{
    Q_OBJECT

public:
    InspectionForm(ReviewFormHost &main, QWidget *parent);
    ~InspectionForm() override;

protected:
    void clearForNewReview() override;
    QString mainCaption() const override;

private:
    std::unique_ptr<Ui::InspectionForm> ui;
};
