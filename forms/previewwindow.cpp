#include "forms/previewwindow.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QStyle>
#include <QTimer>

#include "forms/changedblocks.h"
#include "forms/dialogs.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "ui_previewwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <csignal>

namespace {

// A page shown quickly follows every keystroke; one that takes long to lay
// out (the inspection page's tables) waits after each update as long as the
// update took, and never longer than a pause in the typing.
constexpr int SlowUpdateMs = 40;
constexpr int UpdatePauseMs = 400;

constexpr int WordsPerMinute = 200;

} // namespace

namespace {

const QString PreviewFolderPrefix = QStringLiteral("critora-preview-");

// The folder "Open in Browser" writes into, named by this process, so that
// a later start can tell the folders whose owner is gone.
QString previewFolderTemplate()
{
    removeAbandonedPreviewFolders(QDir::tempPath());
    return QDir::tempPath() + QLatin1Char('/') + PreviewFolderPrefix +
           QString::number(QCoreApplication::applicationPid()) + QStringLiteral("-XXXXXX");
}

} // namespace

void removeAbandonedPreviewFolders(const QString &tempFolder)
{
    const QDir temp(tempFolder);
    for (const QString &name : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(PreviewFolderPrefix))
            continue;
        bool ok = false;
        const qint64 pid = name.mid(PreviewFolderPrefix.size()).section(u'-', 0, 0).toLongLong(&ok);
        // Still running (or not ours to judge): kept.
        if (!ok || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        QDir folder(temp.filePath(name));
        // Only the page this program put there goes, then the folder if
        // that leaves it empty.
        folder.remove(QStringLiteral("preview.html"));
        temp.rmdir(name);
    }
}

PreviewWindow::PreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::PreviewWindow>()),
      m_temporary(previewFolderTemplate())
{
    ui->setupUi(this);
    // The page is rewritten in place as the review is typed; nothing of
    // that is to be taken back.
    ui->Browser->document()->setUndoRedoEnabled(false);
    // A page rewritten in place keeps the pictures it was laid out with. A
    // picture edited in another program is read again when the reviewer
    // comes back to this one.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state != Qt::ApplicationActive || !m_shownOnce)
                    return;
                m_rereadPictures = true;
                scheduleUpdate();
            });
    m_updateTimer = new QTimer(this);
    m_updateTimer->setSingleShot(true);
    connect(m_updateTimer, &QTimer::timeout, this, &PreviewWindow::updateNow);
    connect(ui->bnBrowser, &QPushButton::clicked, this, &PreviewWindow::onOpenInBrowser);
    connect(ui->lstProblems, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (item->data(Qt::UserRole).isValid())
            emit problemActivated(item->data(Qt::UserRole).toInt());
    });
    const auto chosenFix = [this]() -> int {
        const QListWidgetItem *item = ui->lstProblems->currentItem();
        if (!item || !item->data(Qt::UserRole).isValid())
            return -1;
        const int index = item->data(Qt::UserRole).toInt();
        return size_t(index) < m_fixable.size() && m_fixable[size_t(index)] ? index : -1;
    };
    connect(ui->lstProblems, &QListWidget::currentRowChanged, this,
            [this, chosenFix] { ui->bnFix->setEnabled(chosenFix() >= 0); });
    connect(ui->bnFix, &QPushButton::clicked, this, [this, chosenFix] {
        if (const int index = chosenFix(); index >= 0)
            emit fixRequested(index);
    });
    connect(ui->bnFixAll, &QPushButton::clicked, this, &PreviewWindow::fixAllRequested);
    ui->lstProblems->setIconSize(QSize(16, 16));
    ui->lstProblems->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->lstProblems, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QListWidgetItem *item = ui->lstProblems->itemAt(at);
        const int index =
            item && item->data(Qt::UserRole).isValid() ? item->data(Qt::UserRole).toInt() : -1;
        if (index < 0 || size_t(index) >= m_fixable.size() || !m_fixable[size_t(index)])
            return;
        QMenu menu;
        menu.addAction(item->data(Qt::UserRole + 1).toString(), this,
                       [this, index] { emit fixRequested(index); });
        menu.exec(ui->lstProblems->viewport()->mapToGlobal(at));
    });
    // The page takes the room; the list shows a few lines.
    ui->splitter->setStretchFactor(0, 1);
    ui->splitter->setSizes({height() - 140, 110});
    showProblems({});
}

void PreviewWindow::showProblems(const std::vector<Problem> &problems)
{
    m_problemCount = static_cast<int>(problems.size());
    m_fixable.assign(problems.size(), false);
    ui->lstProblems->clear();
    ui->bnFix->setEnabled(false);
    ui->bnFixAll->setEnabled(false);
    if (problems.empty()) {
        ui->lstProblems->addItem(QStringLiteral("No problems found"));
        return;
    }
    // Every line has room for the mark, so the texts stay in one column.
    const QIcon fixable = style()->standardIcon(QStyle::SP_DialogApplyButton);
    QPixmap none(ui->lstProblems->iconSize());
    none.fill(Qt::transparent);
    for (size_t i = 0; i < problems.size(); ++i) {
        auto *item = new QListWidgetItem(problemLine(problems[i]), ui->lstProblems);
        item->setIcon(QIcon(none));
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(item->text());
        if (const auto &fix = problems[i].fix) {
            m_fixable[i] = true;
            item->setIcon(fixable);
            item->setData(Qt::UserRole + 1, menuText(QStringLiteral("Fix: %1").arg(fix->label)));
            item->setToolTip(item->text() + QStringLiteral("\nFix: %1").arg(fix->label));
            ui->bnFixAll->setEnabled(true);
        }
    }
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::setSource(std::function<void(PreviewWindow &)> update)
{
    m_update = std::move(update);
}

void PreviewWindow::scheduleUpdate()
{
    if (isVisible())
        m_updateTimer->start(
            m_updateCostMs > SlowUpdateMs ? std::min<int>(int(m_updateCostMs), UpdatePauseMs) : 0);
}

void PreviewWindow::updateNow()
{
    m_updateTimer->stop();
    if (!isVisible() || !m_update)
        return;
    QElapsedTimer took;
    took.start();
    m_update(*this);
    m_updateCostMs = took.elapsed();
}

bool PreviewWindow::updatePending() const
{
    return m_updateTimer->isActive();
}

int PreviewWindow::wordCount(const QString &text)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&#?\\w+;"));
    static const QRegularExpression word(QStringLiteral("[\\w'-]+"));
    QString plain = text;
    plain.replace(markup, QStringLiteral(" "));
    int words = 0;
    for (auto it = word.globalMatch(plain); it.hasNext(); it.next())
        ++words;
    return words;
}

void PreviewWindow::showPage(const std::string &page, const QString &folder,
                             const QString &reviewText, const std::string &display)
{
    const int words = wordCount(reviewText);
    const int minutes = std::max(1, int(std::lround(double(words) / WordsPerMinute)));
    // Nothing to read takes no time to read.
    ui->lblWords->setText(
        words == 0 ? QStringLiteral("0 words")
                   : QStringLiteral("%1 %2, about %3 min to read")
                         .arg(words)
                         .arg(words == 1 ? QStringLiteral("word") : QStringLiteral("words"))
                         .arg(minutes));
    if (page == m_page && folder == m_folder && !m_rereadPictures)
        return;
    m_page = page;
    m_folder = folder;
    // The reader's place stays where it was, whatever changed below it.
    QScrollBar *bar = ui->Browser->verticalScrollBar();
    const int position = bar->value();
    QTextDocument *shown = ui->Browser->document();
    const QUrl base = QUrl::fromLocalFile(
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath() + QLatin1Char('/'));
    // A modern page is UTF-8; the others are in the code page.
    const std::string &shownPage = display.empty() ? page : display;
    const QString html = shownPage.starts_with("<!DOCTYPE html>") ? QString::fromUtf8(shownPage)
                                                                  : fromAnsi(shownPage);
    // Typing changes a paragraph or two of a long page: only those are
    // rewritten, and laid out again. The page read into a document of its
    // own costs a third of laying out the whole.
    if (m_shownOnce && !m_rereadPictures && shown->baseUrl() == base) {
        QTextDocument next(shown); // its parent finds the pictures and style sheets
        next.setBaseUrl(base);
        next.setDefaultFont(shown->defaultFont());
        next.setDefaultStyleSheet(shown->defaultStyleSheet());
        next.setDocumentMargin(shown->documentMargin());
        next.setHtml(html);
        if (rewriteChangedBlocks(*shown, next))
            return;
    }
    shown->setBaseUrl(base);
    ui->Browser->setHtml(html); // reads the pictures again
    m_shownOnce = true;
    m_rereadPictures = false;
    bar->setValue(position);
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void PreviewWindow::onOpenInBrowser()
{
    if (!m_temporary.isValid())
        return;
    // The page goes beside no reviewer's files; a <base> makes its relative
    // paths find the page's folder.
    const QString folder = QDir(m_folder.isEmpty() ? QStringLiteral(".") : m_folder).absolutePath();
    std::string page = m_page;
    const std::string base = "<base href=\"" +
                             toAnsi(QUrl::fromLocalFile(folder + QLatin1Char('/')).toString()) +
                             "\">\r\n";
    const size_t head = page.find("<head>");
    page.insert(head == std::string::npos ? 0 : head + 6,
                head == std::string::npos ? base : "\r\n" + base);
    const QString path = m_temporary.filePath(QStringLiteral("preview.html"));
    runAction(this, [&] {
        replaceFile(toAnsi(path), page);
        pageOpener()(toAnsi(path));
    });
}
