// Session and settings files as found, texts outside the code page, progress.

#include "formstest.h"

void FormsTest::damagedSessionFileIsReportedAndTheWindowOpens()
{
    click("bnQuake");
    fillQuakeForm("kept");
    click("bnSave");
    click("bnClear");
    fillQuakeForm("lost");
    click("bnSave");
    std::string damaged = readBytes("Quake.DAT");
    damaged.replace(damaged.rfind("\r\n7\r\n") + 2, 1, "seven");
    writeBytes("Quake.DAT", damaged);

    restartMain();
    QTRY_COMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, MessageKind::Error);
    QVERIFY(
        m_messages[0].text.startsWith(QStringLiteral("Invalid numeric input\nQuake.DAT, line")));
    QVERIFY(m_messages[0].text.contains(QStringLiteral("Quake.DAT.damaged")));
    QVERIFY(main().isVisible());
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("kept"));
    QCOMPARE(m_store->state(Kind::Quake).CurrentIndex, 1);
    QCOMPARE(readBytes("Quake.DAT.damaged"), damaged);
}

void FormsTest::charactersOutsideTheCodePageReachThePage()
{
    click("bnQuake");
    fillQuakeForm("lodz");
    QLineEdit *map = child<QLineEdit>("txtMapName");
    map->clear();
    for (const QChar c : QStringLiteral("\u0141\u00f3d\u017a"))
        QTest::sendKeyEvent(QTest::Click, map, Qt::Key_unknown, QString(c), Qt::NoModifier);
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].MapName, std::string("&#321;\xf3"
                                                           "d&#378;"));
    QVERIFY(readBytes(m_cwd->folder().file("pages/lodz.htm"))
                .find("\r\n&#321;\xf3"
                      "d&#378;\r\n") != std::string::npos);

    // Reloaded for correction, the form shows what was typed, and a second
    // save writes the same bytes; a reference typed by hand stays as typed.
    type("txtAuthor", QStringLiteral("&#233;"));
    click("bnSave");
    const TReview saved = m_store->QuakeReviews[0];
    click("bnClear");
    withSessionReviews([this](QListWidget *list) {
        list->setCurrentRow(0);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->click();
    });
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("\u0141\u00f3d\u017a"));
    QCOMPARE(child<QLineEdit>("txtAuthor")->text(), QStringLiteral("&#233;"));
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].MapName, saved.MapName);
    QCOMPARE(m_store->QuakeReviews[0].Author, saved.Author);
}

// Every byte but CR, LF and the end-of-file mark, typed (pasted) into every
// text box and memo, saved, read back at a restart and saved again without
// an edit: the session file keeps every byte, texts of any length included.
void FormsTest::everyByteComesBackThroughEveryBoxAndMemo()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        if (b != '\r' && b != '\n' && b != 0x1a)
            bytes += static_cast<char>(b);
    }
    const QString all = fromAnsi(bytes);
    const QString longText(70000, u'w');
    for (const char *button : {"bnQuake", "BitBtn1"}) {
        click(button);
        int boxes = 0;
        for (QLineEdit *box : form()->findChildren<QLineEdit *>()) {
            const QString name = box->objectName();
            if (!name.startsWith(QLatin1String("txt")) || name == QLatin1String("txtDirTo") ||
                name == QLatin1String("txtExtTo") || name == QLatin1String("txtFilename") ||
                name == QLatin1String("txtReviewer"))
                continue;
            box->clear();
            // A caption holds at most 31 characters.
            const bool caption = name.startsWith(QLatin1String("txtCaption"));
            box->insert(caption ? all.left(31) : all);
            boxes += caption ? 0 : 1;
        }
        child<QLineEdit>("txtAuthor")->setText(longText);
        // A no-break space typed as a key, in a box and in a memo.
        QLineEdit *map = child<QLineEdit>("txtMapName");
        map->end(false);
        QTest::sendKeyEvent(QTest::Click, map, Qt::Key_unknown, QStringLiteral("c\u00a0d"),
                            Qt::NoModifier);
        int memos = 0;
        for (QPlainTextEdit *memo : form()->findChildren<QPlainTextEdit *>()) {
            memo->clear();
            memo->insertPlainText(all + u'\n' + all);
            QTest::sendKeyEvent(QTest::Click, memo, Qt::Key_unknown, QStringLiteral("c\u00a0d"),
                                Qt::NoModifier);
            memos += 2;
        }
        QVERIFY(boxes >= 9 && memos >= 2);
        click("bnSave");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        const std::string file = kindInfo(form()->kind()).sessionFile;
        const std::string saved = readBytes(file);
        const auto count = [&](const std::string &what) {
            int n = 0;
            for (size_t at = saved.find(what); at != std::string::npos;
                 at = saved.find(what, at + 1))
                ++n;
            return n;
        };
        // The author's long text and the map name's typed end aside.
        QCOMPARE(count("\r\n" + bytes + "\r\n"), boxes - 2 + memos / 2);
        QCOMPARE(count("\r\n" + bytes +
                       "c\xa0"
                       "d\r\n"),
                 1 + memos / 2);
        QVERIFY(saved.find("\r\n" + std::string(70000, 'w') + "\r\n") != std::string::npos);

        // Read back at a start and saved with no edit: the same bytes but
        // the moment of the save.
        const Kind kind = form()->kind();
        const auto unstamped = [&](std::string text) {
            const TReview &r = m_store->reviews(kind)[0];
            for (const std::string *stamp : {&r.SavedTime, &r.SavedDate}) {
                const size_t at = text.rfind("\r\n" + *stamp + "\r\n");
                if (at != std::string::npos)
                    text.replace(at + 2, stamp->size(), "STAMP");
            }
            return text;
        };
        const std::string first = unstamped(saved);
        restartMain();
        click(button);
        loadRow(0);
        QCOMPARE(form()->kind(), kind);
        QCOMPARE(child<QLineEdit>("txtAuthor")->text().size(), longText.size());
        click("bnSave");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
        QVERIFY(unstamped(readBytes(file)) == first);
    }

    // The end-of-file mark cannot be kept: the save says so, naming the box.
    click("bnQuake");
    click("bnClear");
    type("txtFilename", "mark");
    child<QLineEdit>("txtMapName")->insert(QStringLiteral("a\u001ab"));
    m_messages.clear();
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].text.startsWith(QStringLiteral("The box \"Map Name\" holds a Ctrl+Z")),
             qPrintable(m_messages[0].text));
}

// A settings file that is refused leaves every value at its default: the
// forms, the save and the close run as on a first start, and it is said once.
void FormsTest::aRefusedSettingsFileLeavesTheProgramOnItsDefaults()
{
    QVERIFY(main().close());
    const std::string huge = "[Setup]\r\n" + std::string(2 << 20, ';');
    writeBytes(m_settingsPath, huge);
    m_messages.clear();
    restartMain();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].text.contains(QString::fromStdString(m_settingsPath)) &&
                 m_messages[0].text.contains(QStringLiteral("default settings")),
             qPrintable(m_messages[0].text));
    const Settings defaults = defaultSettings();
    click("bnQuake");
    QCOMPARE(child<QLineEdit>("txtDirTo")->text(), fromAnsi(defaults.SaveDirQuake));
    QCOMPARE(child<QLineEdit>("txtExtTo")->text(), QStringLiteral(".htm"));
    QCOMPARE(child<QLineEdit>("txtReviewer")->text(), fromAnsi(defaults.SaveReviewer));
    fillQuakeForm("first");
    click("bnSave");
    QVERIFY(fileExists("reviews/first.htm"));
    QVERIFY(readBytes("reviews/first.htm").find(defaults.SaveReviewer) != std::string::npos);
    click("BitBtn1");
    QCOMPARE(child<QLineEdit>("txtExtTo")->text(), QStringLiteral(".html"));
    QVERIFY(main().close());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_questions.isEmpty());
    QCOMPARE(readBytes(m_settingsPath), huge);
}

// The window places go to a state file of the program's own: the settings
// file changes only when a setting does, and a user's own section of any
// name keeps its values. Places an earlier version kept in the settings are
// read once.
void FormsTest::windowPlacesAreKeptApartFromTheSettings()
{
    QVERIFY(main().close());
    std::string settings = readBytes(m_settingsPath);
    settings += "[Main]\r\nLeft=my own value\r\n[Preview]\r\nOpen=0\r\nLeft=70\r\nTop=80\r\n"
                "Width=510\r\nHeight=410\r\n";
    writeBytes(m_settingsPath, settings);
    const auto stamp = QFileInfo(QString::fromStdString(m_settingsPath)).lastModified();
    restartMain();
    click("bnQuake");
    click("bnPreview");
    QCOMPARE(main().preview().geometry().size(), QSize(510, 410));
    main().preview().setGeometry(60, 70, 500, 400);
    QTest::qWait(20);
    for (int close = 0; close < 2; ++close) {
        QVERIFY(main().close());
        QCOMPARE(readBytes(m_settingsPath), settings);
        QCOMPARE(QFileInfo(QString::fromStdString(m_settingsPath)).lastModified(), stamp);
        restartMain();
    }
    const std::string state = stateFilePath(m_draftsFolder.toStdString());
    QCOMPARE(loadWindowPlace(state, "Preview")->width, 500);
    QVERIFY(loadWindowPlace(state, "Main").has_value());
    QTRY_VERIFY(main().preview().isVisible());
    QCOMPARE(main().preview().geometry().size(), QSize(500, 400));

    // A changed setting is written, and only "Setup" changes.
    child<QRadioButton>("RBCSS")->click();
    QVERIFY(main().close());
    const std::string after = readBytes(m_settingsPath);
    QCOMPARE(loadSettings(m_settingsPath).SaveReviewType, 2);
    QVERIFY(after.find("[Main]\r\nLeft=my own value\r\n[Preview]\r\nOpen=0\r\nLeft=70\r\n") !=
            std::string::npos);
    QCOMPARE(after.size(), settings.size());
}

void FormsTest::pathsOutsideTheCodePageAreRefused()
{
    click("bnQuake");
    fillQuakeForm("page");
    const QString folder =
        QString::fromStdString(m_cwd->folder().path()) + QStringLiteral("\u0142\u00f3d\u017a/");
    QDir().mkpath(folder);
    type("txtDirTo", folder);
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, MessageKind::Warning);
    QCOMPARE(m_messages[0].text,
             QStringLiteral("The box \"Save Directory\" holds the character \"\u0142\", which a "
                            "page's path cannot hold here.\r\nPlease use a name without it."));
    QCOMPARE(m_store->QuakeReviews[0].ReviewKind, Kind::None);
    QVERIFY(!fileExists("Quake.DAT"));
    QVERIFY(QDir(folder).isEmpty());
}

void FormsTest::backupProgressIsPaintedAtEveryStep()
{
    click("bnQuake");
    for (const char *name : {"a", "b", "c"}) {
        fillQuakeForm(name);
        child<QPlainTextEdit>("ReviewMemo")->setPlainText(QString(3000, u'x'));
        click("bnSave");
        click("bnClear");
    }
    // The bar's value each time the bar is painted while the copy runs.
    struct PaintLog : QObject
    {
        QList<int> values;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                values.append(static_cast<QProgressBar *>(watched)->value());
            return false;
        }
    } log;
    ProgressWindow *progress = &main().progress();
    progress->findChild<QProgressBar *>()->installEventFilter(&log);
    withSessionReviews([this](QListWidget *list) {
        list->setCurrentRow(0);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"))->click();
    });
    QVERIFY2(log.values.size() >= 5, qPrintable(QString::number(log.values.size())));
    QCOMPARE(log.values.constFirst(), 0);
    QVERIFY(std::is_sorted(log.values.begin(), log.values.end()));
    QVERIFY(log.values.constLast() > 50);
}
