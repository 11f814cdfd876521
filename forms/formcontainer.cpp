/*
 * Shows one child form at a time over a black ground: ShowForm() swaps the form and resizeEvent()
 * keeps it as large as the container.
 */
#include "forms/formcontainer.h"

#include <QPainter>

FormContainer::FormContainer(QWidget *parent) : QWidget(parent)
{
    // Painted rather than set in the palette, which the hosted forms would
    // inherit.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FormContainer::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

void FormContainer::ShowForm(QWidget *form, bool freeOld)
{
    QWidget *old = m_active;
    if (old == form)
        return;
    // Set before the old form is hidden or deleted, so code that runs then already finds the new
    // one active.
    m_active = form;
    if (old) {
        old->hide();
        if (freeOld)
            delete old;
    }
    if (!form)
        return;
    form->setGeometry(rect());
    form->raise();
    form->show();
}

void FormContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_active)
        m_active->setGeometry(rect());
}
