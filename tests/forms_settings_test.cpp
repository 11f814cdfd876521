// What the forms share with the settings, saves that fail, pictures picked.

#include "formstest.h"

// Closes the window twice: once with a settings path that can be written, where the values are
// read back from disk, and once with a path that cannot, where the answer to the question decides
// whether close() goes through.
void FormsTest::closingWritesTheShownFormsSettings()
{
    QCOMPARE(main().windowTitle(), QStringLiteral("Main menu"));
    QVERIFY(child<QRadioButton>("RBHTML")->isChecked());
    QVERIFY(!child<QCheckBox>("CBYour")->isChecked());
    click("bnQuake2");
    type("txtDirTo", "q2 pages/");
    child<QCheckBox>("CBYour")->click();
    child<QRadioButton>("RBCSS")->click();
    QVERIFY(main().close());
    const Settings s = loadSettings(m_settingsPath);
    QCOMPARE(s.SaveDirQuake2, std::string("q2 pages/"));
    QCOMPARE(s.SaveYourReview, 2);
    QCOMPARE(s.SaveReviewType, 2);

    // A settings file that cannot be written keeps the window open.
    restartMain();
    QFile::remove(QString::fromStdString(m_settingsPath));
    // A directory in the file's place makes the write fail whatever rights the test runs with; a
    // write-protected file would not stop root. The window was started before the swap, so only
    // the closing meets it.
    QDir().mkdir(QString::fromStdString(m_settingsPath));
    // Its message offers to close without the settings or to stay open.
    m_answer = false;
    QVERIFY(!main().close());
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(
        m_questions[0].startsWith(QString::fromStdString("Unable to write to " + m_settingsPath)));
    QVERIFY(main().isVisible());
    m_answer = true;
    QVERIFY(main().close());
    QDir().rmdir(QString::fromStdString(m_settingsPath));
}

void FormsTest::failedSaveIsReportedWithItsFile()
{
    click("bnQuake");
    fillQuakeForm("lost");
    type("txtDirTo", "no such folder/");
    // The program's own error, with the offer to make the folder.
    m_answer = false;
    click("bnSave");
    QCOMPARE(m_questions, QStringList(QStringLiteral("The folder no such folder does not exist, "
                                                     "so the page no such folder/lost.htm cannot "
                                                     "be saved there yet.")));
    QVERIFY(m_messages.isEmpty());
    // A refused offer takes no slot in the store and writes no session file, so the next click
    // starts from the same state.
    QCOMPARE(m_store->QuakeReviews[0].ReviewKind, Kind::None);
    QVERIFY(!fileExists("Quake.DAT"));
    m_answer = true;
    click("bnSave");
    QVERIFY(fileExists("no such folder/lost.htm"));
    QVERIFY(fileExists("Quake.DAT"));
    QVERIFY2(main().statusText().startsWith(QStringLiteral("Made the folder ")),
             qPrintable(main().statusText()));

    // A page that still cannot be written is reported with its file.
    type("txtDirTo", "/proc/no/");
    // Folders cannot be made under /proc, not even by root, so m_answer, still true, cannot rescue
    // this save. The count of 1 also shows that the saves before it raised no message.
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, MessageKind::Error);
    QVERIFY2(m_messages[0].text.contains(QStringLiteral("/proc/no")),
             qPrintable(m_messages[0].text));
}

// A new reviewer's first save makes the folder the index links into.
void FormsTest::theFirstSaveMakesTheFolderTheIndexLinksTo()
{
    // init names an existing pages/ folder in the settings. Plain defaults written over them take
    // it away, so the page goes to reviews/, which is not there yet.
    Settings s = defaultSettings();
    saveSettings(m_settingsPath, s);
    restartMain();
    saveQuakeReviews({"castle"});
    QVERIFY(fileExists("reviews/castle.htm"));
    QVERIFY2(main().statusText().contains(QStringLiteral("Made the folder ")),
             qPrintable(main().statusText()));
    click("bnIndex");
    // The quotes in the search string pin the whole link: it must be relative, with nothing before
    // reviews/.
    QVERIFY(readBytes("review.htm").find("\"reviews/castle.htm\"") != std::string::npos);
    QVERIFY(m_messages.isEmpty());
    QVERIFY2(!main().statusText().contains(QStringLiteral("nowhere")),
             qPrintable(main().statusText()));
}

void FormsTest::aboutBoxShowsTheVersion()
{
    for (int i = 0; i < 2; ++i) {
        QString shown;
        // The timer is armed before the click because click() returns only once the box has
        // closed. The lambda therefore runs in the box's own event loop, where it reads the label
        // and presses Return to end it. The second pass shows that the box opens again after that.
        QTimer::singleShot(0, this, [&] {
            AboutBox &about = main().aboutBox();
            shown = about.findChild<QLabel *>(QStringLiteral("ProductName"))->text();
            QTest::keyClick(&about, Qt::Key_Return);
        });
        click("bnAbout");
        QCOMPARE(shown, QStringLiteral("Critora v0.602"));
        QVERIFY(!main().aboutBox().isVisible());
    }
}

void FormsTest::routeReminderAndPicturePicker()
{
    click("bnQuake");
    // A QPlainTextEdit receives its mouse events through its viewport, so the double clicks are
    // sent there and not to the memo itself.
    QWidget *viewport = child<QPlainTextEdit>("ReviewMemo")->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton);
    QTest::mouseDClick(viewport, Qt::LeftButton);
    const auto lines = memoLines(child<QPlainTextEdit>("ReviewMemo"));
    QCOMPARE(lines.size(), size_t(2));
    QVERIFY(lines[0].rfind("Don't forgot the <a href=\"http://example.com/", 0) == 0);

    QTest::mouseClick(child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("txtSmall1")->text(), QStringLiteral("/pictures/shot one.jpg"));
    // A null string stands for a picker that was cancelled: the box must keep the text it had.
    setFilePicker([](QWidget *) { return QString(); });
    QTest::mouseClick(child<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("txtLarge2")->text(), QStringLiteral("QUAKE/"));
}

void FormsTest::pickedPicturesInThePageFolderAreRelative()
{
    const QString pages = QString::fromStdString(m_cwd->folder().path() + "pages");
    QDir().mkpath(pages + QStringLiteral("/shots"));
    QFile::link(pages, QString::fromStdString(m_cwd->folder().file("linked")));
    // A trailing slash, a symbolic link to the folder and a name relative to the current folder
    // must all count as the page folder. A shared beginning is not enough: pages2/x.jpg starts
    // with the same letters as pages but lies outside it, so its path stays whole.
    const struct
    {
        QString picked, folder, expected;
    } cases[] = {
        {pages + "/a.jpg", pages, "a.jpg"},
        {pages + "/shots/b c.jpg", pages + "/", "shots/b c.jpg"},
        {pages + "/shots/b.jpg", QString::fromStdString(m_cwd->folder().file("linked")),
         "shots/b.jpg"},
        {pages + "/shots/b.jpg", "pages", "shots/b.jpg"},
        {pages + "2/x.jpg", pages, pages + "2/x.jpg"},
        {"/pictures/shot one.jpg", pages, "/pictures/shot one.jpg"},
    };
    for (const auto &c : cases)
        QCOMPARE(picturePathForPage(c.picked, c.folder), c.expected);

    click("bnQuake");
    type("txtDirTo", pages + "/");
    // pages is captured by value because the picker stays set until cleanup, when this function's
    // locals are gone.
    setFilePicker([pages](QWidget *) { return pages + QStringLiteral("/shots/s1.jpg"); });
    QTest::mouseClick(child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("txtSmall1")->text(), QStringLiteral("shots/s1.jpg"));
}
