// The forms made from the table of fields, finding reviews and recovering them from their pages.

#include "formstest.h"

#include <QScrollBar>

void FormsTest::everyFormHasTheControlsTheTableGivesItsKind()
{
    for (const Kind kind : ReviewStore::Kinds) {
        const std::vector<std::string> missing = missingControls(*main().form(kind), kind);
        QVERIFY2(missing.empty(), missing.empty() ? "" : missing.front().c_str());
    }
    // A form without them is told, each by name.
    const QWidget bare;
    const std::vector<std::string> missing = missingControls(bare, Kind::Quake2);
    for (const char *name : {"txtAuthorWeb", "txtReviewer", "ReviewMemo", "ComboBox2", "bnSave"})
        QVERIFY2(std::find(missing.begin(), missing.end(), name) != missing.end(), name);
    QVERIFY(std::find(missing.begin(), missing.end(), "txtCaption3") == missing.end());
}

void FormsTest::aLostSessionFileIsRecoveredFromItsPages()
{
    saveQuakeReviews({"dm3", "e1m1"});
    QVERIFY(QFile::remove(QStringLiteral("Quake.DAT")));
    restartMain();
    auto *offer = child<QPushButton>("bnRecover");
    QTRY_VERIFY(offer->isVisible());
    QCOMPARE(offer->text(), QStringLiteral("Recover 2 reviews from the pages"));
    QVERIFY2(main().statusText().startsWith(QStringLiteral("The session lacks 2 reviews")),
             qPrintable(main().statusText()));
    // Nothing of the offer hides under the line or runs off the window.
    QVERIFY(offer->geometry().right() < offer->parentWidget()->width());
    QVERIFY(child<QLabel>("lblStatus")->geometry().right() < offer->x());
    click("bnRecover");
    QVERIFY(!offer->isVisible());
    QVERIFY2(main().statusText().startsWith(QStringLiteral("Recovered 2 reviews")),
             qPrintable(main().statusText()));
    QCOMPARE(main().store().QuakeReviews[0].FileName, std::string("dm3"));
    QCOMPARE(main().store().QuakeReviews[1].FileName, std::string("e1m1"));
    // The file is written again with what the pages show, and the reviews
    // open in their form as any stored review does.
    QVERIFY(fileExists("Quake.DAT"));
    click("bnQuake");
    QVERIFY2(loadRow(1).contains(QStringLiteral("e1m1")), "row 1 is not e1m1");
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("e1m1 map"));

    // From the side panel, any folder: what the session holds stays as it is.
    setFilePicker(
        [this](QWidget *) { return QString::fromStdString(m_cwd->folder().path() + "pages"); });
    main().recovery().recoverFromChosenFolder({});
    QVERIFY2(main().statusText().contains(QStringLiteral("0 reviews")) &&
                 main().statusText().contains(QStringLiteral("2 stored already")),
             qPrintable(main().statusText()));
    QVERIFY(m_messages.isEmpty());
}

void FormsTest::findReviewsOpensAMatchInItsForm()
{
    saveQuakeReviews({"dm3", "e1m1", "start"});
    click("bnClear");
    // The dialog is modal: what it shows is taken while it is open, and its
    // Enter closes it; anything else closes it too, so a failure cannot hang.
    std::vector<int> counts;
    QString firstRow;
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = main().findChild<QDialog *>(QStringLiteral("FindReviewsDialog"));
        if (!dialog)
            return;
        shown = dialog->isVisible();
        auto *query = dialog->findChild<QLineEdit *>(QStringLiteral("edFind"));
        auto *found = dialog->findChild<QListWidget *>(QStringLiteral("lstFound"));
        const auto typed = [&](const char *text) {
            query->clear();
            QTest::keyClicks(query, text);
            counts.push_back(found->count());
        };
        typed("bob");
        typed("E1M1 flow");
        firstRow = found->count() ? found->item(0)->text() : QString();
        typed("E1M1 flow nowhere");
        typed("author:bob map:start");
        QTest::keyClick(query, Qt::Key_Return);
        if (dialog->isVisible())
            dialog->reject();
    });
    main().onFindReviews();
    QVERIFY(shown);
    QCOMPARE(counts, (std::vector<int>{3, 1, 0, 1}));
    QVERIFY2(firstRow.startsWith(QStringLiteral("Quake: e1m1 map, by Bob (")),
             qPrintable(firstRow));
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("start"));
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("start map"));

    // Reviews Done filters its rows the same way; a row hidden is never
    // the one copied.
    withSessionReviews([this](QListWidget *list) {
        auto *filter = list->window()->findChild<QLineEdit *>(QStringLiteral("edFilter"));
        QVERIFY(filter);
        const auto shown = [list] {
            int n = 0;
            for (int i = 0; i < list->count(); ++i)
                n += !list->item(i)->isHidden();
            return n;
        };
        QCOMPARE(shown(), 3);
        QTest::keyClicks(filter, "e1m1");
        QCOMPARE(shown(), 1);
        for (int i = 0; i < list->count(); ++i)
            if (!list->item(i)->isHidden())
                list->setCurrentRow(i);
        auto *copy = list->window()->findChild<QPushButton *>(QStringLiteral("bnCopy"));
        QVERIFY(copy->isEnabled());
        copy->click();
        filter->clear();
        QCOMPARE(shown(), 3);
    });
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("e1m1"));
}

// Reviews Done widens to show a long map name and author whole, and never
// past the screen: a name wider than the screen scrolls instead.
void FormsTest::reviewsDoneShowsLongRowsWholeWithinTheScreen()
{
    const QString wide = QStringLiteral("The Very Long Name Of A Map In Several Parts");
    click("bnQuake");
    type("txtFilename", "wide");
    type("txtMapName", wide);
    type("txtAuthor", "Somebody With A Long Name");
    typeMemo("ReviewMemo", "Great flow.");
    choose("ComboBox1", 7);
    click("bnSave");
    int narrowWidth = 0;
    withSessionReviews([&](QListWidget *list) {
        QWidget *window = list->window();
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        QCoreApplication::processEvents();
        QVERIFY(list->sizeHintForColumn(0) <= list->viewport()->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        auto *close = window->findChild<QPushButton *>(QStringLiteral("bnClose"));
        QCOMPARE(close->x() + close->width() + 10, window->width()); // kept at the right edge
        narrowWidth = window->width();
    });
    QVERIFY(narrowWidth > 499);

    click("bnClear");
    type("txtFilename", "wider");
    type("txtAuthor", "Bob");
    typeMemo("ReviewMemo", "Great flow.");
    choose("ComboBox1", 7);
    type("txtMapName", wide.repeated(12));
    click("bnSave");
    withSessionReviews([&](QListWidget *list) {
        QWidget *window = list->window();
        QVERIFY(window->screen()->availableGeometry().contains(window->frameGeometry()));
        QVERIFY(window->width() > narrowWidth);
        QTRY_VERIFY(list->horizontalScrollBar()->isVisible());
    });
}

// The first key pressed as a form appears goes into its first box; back on
// a form, typing goes on where it was.
void FormsTest::aFormOpensReadyForTheFirstKey()
{
    main().activateWindow();
    for (const char *button : {"bnQuake", "bnQuake2", "BitBtn1"}) {
        click(button);
        QCOMPARE(main().focusWidget(), child<QLineEdit>("txtFilename"));
    }
    QTest::keyClicks(main().focusWidget(), "inspected");
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("inspected"));
    child<QLineEdit>("txtMapName")->setFocus();
    click("bnQuake");
    click("BitBtn1");
    QCOMPARE(main().focusWidget(), child<QLineEdit>("txtMapName"));
}
