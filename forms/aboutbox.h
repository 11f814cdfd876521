#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutBox;
}

// Name, version, logo and credits of the program.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit AboutBox(QWidget *parent);
    ~AboutBox() override;

public slots:
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::AboutBox> ui;
};
