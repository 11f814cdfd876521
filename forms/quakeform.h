#pragma once

#include "forms/reviewform.h"

#include <memory>

namespace Ui {
class QuakeForm;
}

// The Quake review form: score as stars, review text, two pictures.
class QuakeForm : public ReviewForm
{
    Q_OBJECT

public:
    QuakeForm(ReviewFormHost &main, QWidget *parent);
    ~QuakeForm() override;

    // The line a double click adds to the review text.
    static QString routeFileReminder();

public slots:
    void onReviewIndex();
    void pickLargePicture2();
    void pickLargePicture1();
    void pickSmallPicture1();
    void pickSmallPicture2();
    void onReviewMemoDoubleClicked();

protected:
    void clearForNewReview() override;
    QString mainCaption() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::QuakeForm> ui;
};
