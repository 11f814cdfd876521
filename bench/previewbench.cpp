// Preview updates of the largest reviews: the time from a keystroke to the
// preview rebuilt and painted, median and 95th percentile over 60 keystrokes
// (one letter into lines of one letter, and a sentence typed into prose),
// and the resident memory the open preview adds. Run under an X server
// (bench/preview.sh starts Xvfb).
#include "forms/dialogs.h"
#include "forms/mainwindow.h"
#include "forms/previewwindow.h"
#include "forms/reviewform.h"
#include "store/review.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// A line of 200 characters: one letter over and over, or prose (words,
// spaces, punctuation and a few tags), which costs the page's layout and
// the spelling more.
QString lineOf(int i, bool prose)
{
    if (!prose)
        return QString(200, QChar(u'a' + i % 26));
    static const QString words = QStringLiteral(
        "The hall <b>opens</b> onto a lift, and the red armour waits below; try it on hard, "
        "then come back for the <i>secret</i> room & the rocket launcher. ");
    QString line;
    while (line.size() < 200)
        line += words.mid((i * 7 + int(line.size())) % 40);
    return line.left(200);
}

void measure(MainWindow &main, Kind kind, const char *name, bool prose)
{
    QStringList lines;
    for (int i = 0; i < MaxMemoLines; ++i)
        lines.append(lineOf(i, prose));
    ReviewForm *form = main.form(kind);
    const QList<QPlainTextEdit *> memos = form->findChildren<QPlainTextEdit *>();
    for (QPlainTextEdit *memo : memos)
        memo->setPlainText(lines.join(u'\n'));
    QPushButton *button = main.findChild<QPushButton *>(
        kind == Kind::Inspection ? QStringLiteral("BitBtn1") : QStringLiteral("bnQuake"));
    button->click();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    std::vector<double> ms;
    // A memo in the middle of the page: its paragraph starts with its
    // section's heading and picture, as most of an inspection page's do.
    auto *typed = form->findChild<QPlainTextEdit *>(
        kind == Kind::Inspection ? QStringLiteral("ArchMemo") : QStringLiteral("ReviewMemo"));
    const QString sentence = QStringLiteral("Then the map turns, and a lift takes you up. ");
    for (int key = 0; key < 60; ++key) {
        const std::string before = main.preview().page();
        QElapsedTimer clock;
        clock.start();
        typed->moveCursor(QTextCursor::End);
        typed->insertPlainText(prose ? QString(sentence[key % sentence.size()])
                                     : QStringLiteral("x"));
        while (main.preview().page() == before)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        main.preview().repaint();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %6.1f ms   95th percentile %6.1f ms   page %zu KB\n", name,
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], main.preview().page().size() / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    initFormsResources();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ReviewStore store;
    MainWindow main(store, (dir.path() + "/critora.ini").toStdString(), dir.path() + "/drafts");
    main.show();
    while (!main.sessionLoaded())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    main.form(Kind::Inspection);
    main.form(Kind::Quake);
    const long closedKb = residentKb();
    main.findChild<QPushButton *>(QStringLiteral("bnPreview"))->click();
    measure(main, Kind::Quake, "Quake review, 151 lines", false);
    measure(main, Kind::Inspection, "inspection review, 7 x 151 lines", false);
    measure(main, Kind::Quake, "Quake review, prose", true);
    measure(main, Kind::Inspection, "inspection review, prose", true);
    const long openKb = residentKb();
    std::printf("resident memory: %.1f MiB without the preview, %.1f MiB with the largest "
                "inspection page shown (+%.1f MiB)\n",
                closedKb / 1024.0, openKb / 1024.0, (openKb - closedKb) / 1024.0);
    return 0;
}
