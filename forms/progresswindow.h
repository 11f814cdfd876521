#pragma once

#include "store/sessionlist.h"

#include <QWidget>

#include <memory>

namespace Ui {
class ProgressWindow;
}

// The small borderless window shown while a session file is backed up.
class ProgressWindow : public QWidget, public BackupProgress
{
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget *parent);
    ~ProgressWindow() override;

    void show(const std::string &title) override;
    void setPosition(int percent) override;
    void hide() override;

private:
    void paintNow();

    std::unique_ptr<Ui::ProgressWindow> ui;
};
