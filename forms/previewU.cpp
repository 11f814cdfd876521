/*
 * Shows a review's page in a window with its reading time and the problems found in it, and can
 * hand the page to the browser. The caller pushes content in through showPage() and
 * showProblems(); the window answers with signals. The page and folder last shown are kept, both
 * to skip needless reloads and to build the browser's copy.
 */
#include "forms/previewU.h"

#include "forms/dialogs.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "ui_previewU.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollBar>
#include <QUrl>

#include <cmath>

namespace {

constexpr int WordsPerMinute = 200;

} // namespace

TfmPreview::TfmPreview(QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TfmPreview>())
{
    ui->setupUi(this);
    connect(ui->bnBrowser, &QPushButton::clicked, this, &TfmPreview::bnBrowserClick);
    connect(ui->lstProblems, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        if (item->data(Qt::UserRole).isValid())
            emit problemActivated(item->data(Qt::UserRole).toInt());
    });
    // The page takes the room; the list shows a few lines.
    ui->splitter->setStretchFactor(0, 1);
    // Sizes are in pixels: a window 600 high gives the page 460 and the list 110.
    ui->splitter->setSizes({height() - 140, 110});
    showProblems({});
}

void TfmPreview::showProblems(const std::vector<Problem> &problems)
{
    m_problemCount = static_cast<int>(problems.size());
    ui->lstProblems->clear();
    if (problems.empty()) {
        // This row carries no index, so activating it emits nothing.
        ui->lstProblems->addItem(QStringLiteral("No problems found"));
        return;
    }
    for (size_t i = 0; i < problems.size(); ++i) {
        auto *item = new QListWidgetItem(problemLine(problems[i]), ui->lstProblems);
        // The row's index in `problems` is what problemActivated() sends, so it is valid only
        // until the next list is shown.
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(item->text());
    }
}

// Defaulted here, where the Ui class is complete, as unique_ptr needs to delete it.
TfmPreview::~TfmPreview() = default;

int TfmPreview::wordCount(const QString &text)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>|&#?\\w+;"));
    static const QRegularExpression word(QStringLiteral("[\\w'-]+"));
    QString plain = text;
    // A space rather than nothing, so "one<br>two" counts as 2 words.
    plain.replace(markup, QStringLiteral(" "));
    int words = 0;
    for (auto it = word.globalMatch(plain); it.hasNext(); it.next())
        ++words;
    return words;
}

void TfmPreview::showPage(const std::string &page, const QString &folder, const QString &reviewText,
                          const std::string &display)
{
    const int words = wordCount(reviewText);
    // 500 words are 2.5 minutes, rounded to 3; 90 words round to 0 and are raised to 1.
    const int minutes = std::max(1, int(std::lround(double(words) / WordsPerMinute)));
    ui->lblWords->setText(QStringLiteral("%1 words, about %2 min to read").arg(words).arg(minutes));
    // `display` is not compared: a change in it alone does not reload the view.
    if (page == m_page && folder == m_folder)
        return;
    m_page = page;
    m_folder = folder;
    // The reader's place stays where it was, whatever changed below it.
    QScrollBar *bar = ui->Browser->verticalScrollBar();
    const int position = bar->value();
    // The closing slash makes relative paths resolve inside the folder instead of beside it. An
    // empty folder means the current directory.
    ui->Browser->document()->setBaseUrl(QUrl::fromLocalFile(
        QDir(folder.isEmpty() ? QStringLiteral(".") : folder).absolutePath() + QLatin1Char('/')));
    ui->Browser->setHtml(fromAnsi(display.empty() ? page : display));
    bar->setValue(position);
}

void TfmPreview::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void TfmPreview::bnBrowserClick()
{
    if (!m_temporary.isValid())
        return;
    // The page goes beside no reviewer's files; a <base> makes its relative
    // paths find the page's folder.
    const QString folder = QDir(m_folder.isEmpty() ? QStringLiteral(".") : m_folder).absolutePath();
    // A copy, since showPage() compares the next page with m_page.
    std::string page = m_page;
    const std::string base = "<base href=\"" +
                             toAnsi(QUrl::fromLocalFile(folder + QLatin1Char('/')).toString()) +
                             "\">\r\n";
    const size_t head = page.find("<head>");
    // The 6 is the length of "<head>", putting the base ahead of the links it governs; without
    // that tag it goes at the very start.
    page.insert(head == std::string::npos ? 0 : head + 6,
                head == std::string::npos ? base : "\r\n" + base);
    const QString path = m_temporary.filePath(QStringLiteral("preview.html"));
    runAction(this, [&] {
        replaceFile(toAnsi(path), page);
        pageOpener()(toAnsi(path));
    });
}
