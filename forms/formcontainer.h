#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>

// Hosts one borderless form at a time, filling the container's area.
class FormContainer : public QWidget
{
    Q_OBJECT

public:
    explicit FormContainer(QWidget *parent = nullptr);

    // The form shown now; nullptr until the first one.
    QWidget *ActiveForm() const { return m_active; }

    // A new, hidden form of class T as a child of the container.
    template <typename T, typename... Args> T *CreateForm(Args &&...args)
    {
        auto *form = new T(std::forward<Args>(args)..., this);
        form->setWindowFlags(Qt::Widget);
        form->setAutoFillBackground(true);
        form->hide();
        return form;
    }

    // Makes `form` (nullptr: none) the active form. The old one is hidden
    // and, with `freeOld`, destroyed at once; either way it hands its values
    // back before the new form is shown and takes its own.
    void ShowForm(QWidget *form, bool freeOld);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_active;
};
