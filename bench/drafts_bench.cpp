// Writing the drafts of all three review forms at their largest: every memo
// 151 lines of 200 characters. Runs on Qt's offscreen platform.
#include "forms/dialogs.h"
#include "forms/mainwindow.h"
#include "forms/reviewform.h"
#include "save/drafts.h"
#include "store/review.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// The store is declared before the window that refers to it, so it is destroyed after it; the
// temporary folder outlives both.
void BM_WriteDraftsOfThreeFullForms(benchmark::State &state)
{
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ReviewStore store;
    MainWindow main(store, (dir.path() + "/critora.ini").toStdString(), dir.path() + "/drafts");
    QStringList lines;
    for (int i = 0; i < MaxMemoLines; ++i)
        lines.append(QString(200, QChar(u'a' + i % 26)));
    const QString memo = lines.join(u'\n');
    size_t bytes = 0;
    for (const Kind kind : ReviewStore::Kinds) {
        // Reaches the memos as child widgets, so a memo added to a form is filled without a change
        // here.
        for (QPlainTextEdit *edit : main.form(kind)->findChildren<QPlainTextEdit *>())
            edit->setPlainText(memo);
    }
    // Filling the forms stays outside the timing; the flush is inside, so each pass includes it.
    for (auto _ : state) {
        main.writeDrafts();
        main.drafts().flush();
    }
    // The text doesn't change between passes, so the file's size after the last one stands for
    // each of them in the throughput.
    bytes = size_t(QFileInfo(main.drafts().path()).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["draft_KB"] = double(bytes) / 1024;
}
BENCHMARK(BM_WriteDraftsOfThreeFullForms)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initFormsResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
