// The main window's preview and checks of the form shown: the preview
// window made and placed when first opened, the page it shows, the problems
// listed under it and their fixes.

#include "forms/mainwindow.h"

#include "forms/dialogs.h"
#include "forms/formchecks.h"
#include "forms/previewwindow.h"
#include "forms/reviewform.h"
#include "forms/statusline.h"
#include "forms/windowplace.h"
#include "save/storereview.h"
#include "ui_mainwindow.h"

#include <QScreen>

#include <QTimer>
#include <algorithm>
#include <utility>

PreviewWindow &MainWindow::preview()
{
    // Made when first needed: a start with the preview closed does not wait
    // for it.
    if (!m_preview) {
        // Placed when first shown: the checks fill its list while it is
        // closed, and making room for it then would move this window for
        // nothing.
        m_preview = new PreviewWindow(this);
        connect(m_preview, &PreviewWindow::closed, ui->bnPreview,
                [this] { ui->bnPreview->setChecked(false); });
        connect(m_preview, &PreviewWindow::problemActivated, this, [this](int index) {
            auto *shown = qobject_cast<ReviewForm *>(activeForm());
            if (!shown || index < 0 || size_t(index) >= m_checks->problems().size())
                return;
            activateWindow();
            raise();
            FormChecks::reveal(*shown, m_checks->problems()[size_t(index)]);
        });
        connect(m_preview, &PreviewWindow::fixRequested, this, &MainWindow::onFixProblem);
        connect(m_preview, &PreviewWindow::fixAllRequested, this, &MainWindow::onFixAllProblems);
        m_preview->setSource([this](PreviewWindow &window) { showPreviewPage(window); });
    }
    return *m_preview;
}

void MainWindow::placePreview(const QRect &remembered)
{
    // Beside the form being typed into, never over this window, on its
    // screen; a remembered place that no longer fits (another screen, a
    // larger scale) or lies over this window is placed anew. The window
    // manager's frame is taken to be this window's own.
    const QMargins frame(geometry().left() - frameGeometry().left(),
                         geometry().top() - frameGeometry().top(),
                         frameGeometry().right() - geometry().right(),
                         frameGeometry().bottom() - geometry().bottom());
    const int narrowest =
        std::max(400, m_preview->minimumSizeHint().width()) + frame.left() + frame.right();
    const BesidePlace place = placeBeside(
        frameGeometry(), m_preview->size().grownBy(frame), screen()->availableGeometry(),
        remembered.isValid() ? remembered.marginsAdded(frame) : QRect(), narrowest);
    if (place.owner != frameGeometry())
        move(place.owner.topLeft());
    m_preview->setGeometry(place.window.marginsRemoved(frame));
}

void MainWindow::onPreview()
{
    const bool open = ui->bnPreview->isChecked();
    if (open && !std::exchange(m_previewPlaced, true)) {
        const WindowPlace &place = m_previewPlace;
        preview();
        placePreview(place.width > 0 ? QRect(place.x, place.y, place.width, place.height)
                                     : QRect());
    } else if (open && m_preview && !m_preview->isVisible() &&
               m_preview->frameGeometry().intersects(frameGeometry())) {
        // Where this window was moved over it since, it opens beside it again.
        placePreview(m_preview->geometry());
    }
    preview().setVisible(open);
    if (open)
        preview().updateNow();
}

bool MainWindow::previewPending() const
{
    return m_preview && m_preview->updatePending();
}

void MainWindow::schedulePreview()
{
    if (m_preview)
        m_preview->scheduleUpdate();
}

void MainWindow::showPreviewPage(PreviewWindow &window)
{
    auto *shown = qobject_cast<ReviewForm *>(activeForm());
    if (!shown)
        return;
    const ReviewFormValues values = shown->values();
    const std::string page = previewPageBytes(shown->kind(), pageStyle(), values, yourReview());
    window.showPage(page, shown->pageFolder(), shown->reviewText(),
                    shown->kind() == Kind::Inspection
                        ? previewPageBytes(shown->kind(), pageStyle(), values, yourReview(),
                                           PageFrame::Unframed)
                        : std::string());
}

void MainWindow::runChecks()
{
    m_checkTimer->stop();
    const auto *shown = qobject_cast<ReviewForm *>(activeForm());
    if (!shown)
        return;
    preview().showProblems(m_checks->run(*shown, pageStyle(), yourReview()));
}

void MainWindow::onFixProblem(int index)
{
    auto *shown = qobject_cast<ReviewForm *>(activeForm());
    if (!shown || index < 0 || size_t(index) >= m_checks->problems().size())
        return;
    const Problem problem = m_checks->problems()[size_t(index)];
    QString done;
    runAction(this, [&] { done = m_checks->applyFix(*shown, problem); });
    runChecks();
    if (!done.isEmpty())
        showStatus(done);
}

void MainWindow::onFixAllProblems()
{
    auto *shown = qobject_cast<ReviewForm *>(activeForm());
    if (!shown)
        return;
    int applied = 0;
    runAction(this, [&] { applied = m_checks->fixAll(*shown, pageStyle(), yourReview()); });
    runChecks();
    const size_t left = m_checks->problems().size();
    showStatus(QStringLiteral("%1 %2 applied, %3 %4 left")
                   .arg(applied)
                   .arg(applied == 1 ? QStringLiteral("fix") : QStringLiteral("fixes"))
                   .arg(left)
                   .arg(left == 1 ? QStringLiteral("problem") : QStringLiteral("problems")));
}
