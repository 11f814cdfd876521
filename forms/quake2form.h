#pragma once

#include "forms/reviewform.h"

#include <memory>

namespace Ui {
class Quake2Form;
}

// The Quake 2 review form: grade and sign as a badge, review text, two pictures.
class Quake2Form : public ReviewForm
{
    Q_OBJECT

public:
    Quake2Form(ReviewFormHost &main, QWidget *parent);
    ~Quake2Form() override;

public slots:
    void onReviewIndex();
    void pickSmallPicture1();
    void pickLargePicture1();
    void pickLargePicture2();
    void pickSmallPicture2();

protected:
    void clearForNewReview() override;
    QString mainCaption() const override;

private:
    std::unique_ptr<Ui::Quake2Form> ui;
};
