#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

// Name, version, logo and credits of the program.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent);
    ~TAboutBox() override;

public slots:
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TAboutBox> ui;
};
