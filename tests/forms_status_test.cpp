// Copies that only look, the line at the foot, the site kit and publishing offers.

#include "formstest.h"

// Builds a window that is read-only from the start, checks what it still allows, then lets a
// second store save to the same folder and waits for the window to take the change in.
void FormsTest::aSecondCopyOnlyLooks()
{
    saveQuakeReviews({"castle"});
    const QString reason =
        QStringLiteral("Read-only: another copy of Critora is using this folder");
    // Set as the program sets it, before the window shows and the session
    // is read: the reason outlasts the loading line.
    m_main.reset();
    m_store = std::make_unique<ReviewStore>();
    m_main = std::make_unique<MainWindow>(*m_store, m_settingsPath, m_draftsFolder);
    // The place is read before setReadOnly, which moves the window 48 pixels right and down; read
    // afterwards, it would already include the shift.
    const QPoint firstCopysPlace = main().pos();
    main().setReadOnly(reason);
    m_main->show();
    // QTRY_VERIFY keeps the event loop turning while it waits, so the window can receive the end
    // of the load. A plain QVERIFY would test once and fail.
    QTRY_VERIFY(m_main->sessionLoaded());
    QCOMPARE(main().statusText(), reason);
    // Told apart from the first copy at a glance, and not over it.
    QCOMPARE(main().windowTitle(), QStringLiteral("Main menu (read-only)[*]"));
    QCOMPARE(main().pos(), firstCopysPlace + QPoint(48, 48));
    click("bnQuake2");
    QVERIFY(!child<QPushButton>("bnSave")->isEnabled());
    QVERIFY(!child<QPushButton>("bnIndex")->isEnabled());
    QCOMPARE(child<QPushButton>("bnSave")->toolTip(), reason);
    click("bnQuake");
    QVERIFY2(child<QPushButton>("bnView")->isEnabled(), "looking still works");
    withSessionReviews([this](QListWidget *list) {
        // A row is selected first, so that a disabled Delete button comes from the read-only state
        // and not from an empty selection.
        list->setCurrentRow(0);
        auto *remove = main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"));
        QVERIFY(!remove->isEnabled());
        QVERIFY(main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->isEnabled());
    });
    QCOMPARE(main().windowTitle(),
             QStringLiteral("Main Menu : Create a Quake review (read-only)[*]"));

    // What is typed here is never saved, so it makes no draft.
    type("txtMapName", "looked at");
    // Writing and flushing at once rules out a draft that is merely waiting for its turn: an empty
    // list then means that none is made.
    main().writeDrafts();
    main().drafts().flush();
    QVERIFY(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).isEmpty());

    // The copy that saves adds a review: the lists here follow.
    {
        // A second ReviewStore plays the other copy. It loads the files before it stores its
        // review, so castle is in it and is written back together with theirs.
        auto other = std::make_unique<ReviewStore>();
        loadSessionFiles(*other);
        ReviewFormValues v;
        v.txtFilename = "theirs";
        v.txtMapName = "theirs";
        v.txtDirTo = m_cwd->folder().path() + "pages/";
        v.txtExtTo = ".htm";
        prepareSessionSave(*other, Kind::Quake);
        storeReview(*other, Kind::Quake, PageStyle::Html, v, {"t", "d"}, false);
        saveSessionFiles(*other, Kind::Quake);
    }
    // Nothing is clicked here: the window has to notice the changed file by itself. The list then
    // holds two reviews, castle and theirs.
    QTRY_VERIFY2(main().statusText().startsWith(QStringLiteral("Quake.DAT changed in the copy")),
                 qPrintable(main().statusText()));
    withSessionReviews([](QListWidget *list) { QCOMPARE(list->count(), 2); });
}

// Lets the folder's session file change between two saves of one form. The second save must keep
// the foreign review, store its own correction and report the change in a single message.
void FormsTest::aSaveOverAnotherCopysChangeKeepsItAndSaysSo()
{
    saveQuakeReviews({"castle"});
    // Another copy, started on the same folder, adds its own review.
    {
        // This store is filled from disk, so its save adds to castle. The window's own store knows
        // nothing of theirs until the next click on bnSave.
        auto other = std::make_unique<ReviewStore>();
        loadSessionFiles(*other);
        ReviewFormValues v;
        v.txtFilename = "theirs";
        v.txtDirTo = m_cwd->folder().path() + "pages/";
        v.txtExtTo = ".htm";
        prepareSessionSave(*other, Kind::Quake);
        storeReview(*other, Kind::Quake, PageStyle::Html, v, {"t", "d"}, false);
        saveSessionFiles(*other, Kind::Quake);
    }
    type("txtMapName", "castle corrected");
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(
        m_messages[0].text.contains(QStringLiteral("Quake.DAT was changed by another program")),
        qPrintable(m_messages[0].text));
    const std::string session = readBytes("Quake.DAT");
    // The line ends on both sides make the search match a whole line of the file, not a part of a
    // longer name or path.
    QVERIFY(session.find("\r\ntheirs\r\n") != std::string::npos);
    QVERIFY(session.find("\r\ncastle corrected\r\n") != std::string::npos);
    // The window's store must take in the other review too, in slot 1 behind castle; otherwise
    // store and file would disagree after the save.
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("theirs"));
}

void FormsTest::storedTextIsShownAsTheReaderSeesIt()
{
    click("bnQuake");
    type("txtFilename", "lodz");
    // In the session file U+0141 and U+017A become &#321; and &#378; (0x141 is 321, 0x17a is 378),
    // while U+00F3 stays the single byte 0xf3. The expected literal is split after \xf3 because a
    // hex escape would take in the following d as one more digit.
    type("txtMapName", QStringLiteral("Castle of <b>Doom</b> in \u0141\u00f3d\u017a & more"));
    click("bnSave");
    QVERIFY2(main().statusText().startsWith(
                 QStringLiteral("Saved \"Castle of Doom in \u0141\u00f3d\u017a & more\" to ")),
             qPrintable(main().statusText()));
    // The list gets the same treatment as the status line: tags are dropped, while the ampersand
    // and the accented letters stay.
    withSessionReviews([](QListWidget *list) {
        QVERIFY2(list->item(0)->text().endsWith(
                     QStringLiteral(" : Castle of Doom in \u0141\u00f3d\u017a & more")),
                 qPrintable(list->item(0)->text()));
    });
    // Only what is shown changes: the session file keeps the text as typed.
    QVERIFY(readBytes("Quake.DAT")
                .find("Castle of <b>Doom</b> in &#321;\xf3"
                      "d&#378; & more") != std::string::npos);
}

void FormsTest::statusLineSaysWhatWasDone()
{
    // Forms that were only looked at hold no work to keep.
    for (const char *form : {"BitBtn1", "bnQuake2", "bnQuake"}) {
        click(form);
        QVERIFY(!main().isWindowModified());
    }
    // An unchanged window must close without being held back, and the next start must have nothing
    // to tell.
    QVERIFY(main().close());
    restartMain();
    QCOMPARE(main().statusText(), QString());

    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
    // The time changes from run to run, so only its shape is matched, and the tails about problems
    // and the site kit may be absent. The path is escaped so that its dots match only dots; the
    // anchors leave no room for other text.
    const QRegularExpression saved(
        QStringLiteral(
            "^Saved \"castle map\" to %1 \\(\\d\\d:\\d\\d:\\d\\d\\)( \u2013 4 problems)?(; "
            "site kit missing \\(\\d+ files the page names\\))?$")
            .arg(QRegularExpression::escape(
                QString::fromStdString(m_cwd->folder().path() + "pages/castle.htm"))));
    QVERIFY2(saved.match(main().statusText()).hasMatch(), qPrintable(main().statusText()));
    QVERIFY(!main().isWindowModified());
    click("bnIndex");
    QVERIFY2(
        main().statusText().startsWith(
            QStringLiteral("Index written to %1;").arg(QDir::current().filePath("review.htm"))),
        qPrintable(main().statusText()));
}

// Stops the load halfway by means of a promise, checks what the window allows meanwhile, then
// releases it and checks that the typed review joins the loaded ones instead of replacing one.
void FormsTest::nothingIsSavedUntilTheSessionIsIn()
{
    saveQuakeReviews({"first", "second"});
    QVERIFY(main().close());

    // Hold the loading thread until the window has been tried.
    std::promise<void> release;
    // A shared_future can be copied into the lambda; a plain future can only be moved. If a check
    // below fails and returns early, the destroyed promise makes the future ready as well, so the
    // loading thread does not wait for ever.
    std::shared_future<void> released = release.get_future().share();
    MainWindow::sessionLoadHook() = [released] { released.wait(); };
    // The hook has to be in place before the window starts. Passing false skips the wait for the
    // session, which could not end while the hook holds the load.
    restartMain(false);
    QVERIFY(!main().sessionLoaded());
    QCOMPARE(main().statusText(), QStringLiteral("Loading the session\u2026"));
    // The form opens at once and takes typing, in its first box; saving,
    // the list of reviews and the index wait for the session.
    click("bnQuake");
    QVERIFY(main().activeForm());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("txtFilename"));
    fillQuakeForm("third");
    for (const char *waits : {"bnSave", "bnIndex", "bnDone"})
        QVERIFY2(!child<QPushButton>(waits)->isEnabled(), waits);
    QCOMPARE(child<QPushButton>("bnSave")->toolTip(), QStringLiteral("Loading the session\u2026"));

    release.set_value();
    QTRY_VERIFY(main().sessionLoaded());
    // The hook is reached through the class, not through this window, so it would otherwise still
    // be set for the windows of later tests.
    MainWindow::sessionLoadHook() = nullptr;
    QCOMPARE(main().statusText(), QString());
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("second"));
    for (const char *ready : {"bnSave", "bnIndex", "bnDone"})
        QVERIFY2(child<QPushButton>(ready)->isEnabled(), ready);
    QCOMPARE(child<QPushButton>("bnSave")->toolTip(), QString());
    // The end of the load must not reset the open form: what was typed during it is still there
    // and can now be saved.
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("third"));
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("first"));
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("second"));
    // The save took the first slot after the loaded reviews. Had the empty store's numbering been
    // kept, third would have landed in slot 0 over first.
    QCOMPARE(m_store->QuakeReviews[2].FileName, std::string("third"));
}

// The full text stays available from statusText() and the tool tip, while the label shows a
// shortened one. The cut must fall inside the path, so that the title before it and the time and
// problems after it stay readable.
void FormsTest::aLongStatusGivesWayInItsPath()
{
    const QString path = QStringLiteral("/home/ann/") + QString(20, u'x') +
                         QStringLiteral("/a/rather/deep/folder/of/pages/for/the/site/castle.htm");
    const QString text = QStringLiteral("Saved \"Castle\" to ") + path +
                         QStringLiteral(" (12:00:00) \u2013 3 problems; site kit missing (4 files "
                                        "the page names)");
    main().showStatus(text);
    QCOMPARE(main().statusText(), text);
    auto *label = main().findChild<QLabel *>(QStringLiteral("lblStatus"));
    QCOMPARE(label->toolTip(), text);
    QVERIFY(label->text().size() < text.size());
    QVERIFY2(label->text().startsWith(QStringLiteral("Saved \"Castle\" to /home/")),
             qPrintable(label->text()));
    QVERIFY2(label->text().endsWith(QStringLiteral(".htm (12:00:00) \u2013 3 problems; site kit "
                                                   "missing (4 files the page names)")),
             qPrintable(label->text()));
    // The width is measured in pixels with the label's own font, since a count of characters would
    // not show whether the text fits.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
}

void FormsTest::siteKitIsOfferedOnceForAFolderThatLacksIt()
{
    auto *kit = main().findChild<QPushButton *>(QStringLiteral("bnKit"));
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
    QVERIFY2(
        main().statusText().endsWith(QStringLiteral("; site kit missing (4 files the page names)")),
        qPrintable(main().statusText()));
    QVERIFY(kit->isVisible());
    const QString pages = QString::fromStdString(m_cwd->folder().path() + "pages/");
    // The file is placed before the kit is written and has a name from the kit, so the writer
    // meets it and must leave its bytes alone. The status counts it as the 1 that was kept.
    writeBytes(toAnsi(pages + QStringLiteral("yr.gif")), "the reviewer's own");
    kit->click();
    QCOMPARE(
        main().statusText(),
        QStringLiteral("Site kit written for %1: 9 files, 1 of yours kept").arg(pages.chopped(1)));
    QVERIFY(!kit->isVisible());
    QCOMPARE(readBytes(toAnsi(pages + QStringLiteral("yr.gif"))),
             std::string("the reviewer's own"));
    // Reading the size makes Qt decode the picture, so this checks more than that a file of that
    // name exists.
    QVERIFY(QImage(pages + QStringLiteral("fullstarleft.gif")).size() == QSize(35, 45));

    // Said once a folder: a second save there with the kit removed offers nothing.
    QFile::remove(pages + QStringLiteral("q1.gif"));
    // The folder lacks a kit file again, yet the offer was already made for it, so neither the
    // button nor the status line may bring it up.
    click("bnSave");
    QVERIFY(!kit->isVisible());
    QVERIFY2(!main().statusText().contains(QStringLiteral("site kit")),
             qPrintable(main().statusText()));
}

void FormsTest::publishingSendsTheSiteAndIsOfferedAfterASave()
{
    auto *offer = main().findChild<QPushButton *>(QStringLiteral("bnPublishOffer"));
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
    QVERIFY(!offer->isVisible()); // no target named yet

    click("bnPublish");
    PublishPanel &panel = main().publishDialog();
    QDialog &dialog = *panel.dialog();
    QVERIFY(dialog.isVisible());
    // Looks a control up by name as a plain QWidget, and the callers cast it to its real type. The
    // name has to exist in the dialog: a missing one gives a null pointer that is then used.
    const auto in = [&](const char *name) {
        return dialog.findChild<QWidget *>(QLatin1String(name));
    };
    // The remote folder lies beside the temporary folder, not in it, and borrows its name to stay
    // distinct: for /tmp/abc/ the cleaned path is /tmp/remote-abc.
    const QString remote =
        QString::fromStdString(m_cwd->folder().path()) + QStringLiteral("../remote-") +
        QFileInfo(QString::fromStdString(m_cwd->folder().path())).dir().dirName();
    const QString target = QStringLiteral("file://") + QDir::cleanPath(remote);
    static_cast<QComboBox *>(in("cbTarget"))->setEditText(target);
    static_cast<QPushButton *>(in("bnCheck"))->click();
    QTRY_VERIFY(!panel.isRunning());
    const QString changes = static_cast<QLabel *>(in("lblChanges"))->text();
    QVERIFY2(changes.startsWith(QStringLiteral("To send: ")), qPrintable(changes));
    // The check may only work out what would be sent; it must not even create the target folder.
    QVERIFY(!QFileInfo::exists(remote));

    static_cast<QPushButton *>(in("bnPublish"))->click();
    QTRY_VERIFY(!panel.isRunning());
    const QString log = static_cast<QPlainTextEdit *>(in("memoLog"))->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("sent pages/castle.htm\n")), qPrintable(log));
    QCOMPARE(static_cast<QProgressBar *>(in("pbBytes"))->value(), 100);
    QVERIFY(QFileInfo::exists(remote + QStringLiteral("/pages/castle.htm")));
    QVERIFY(!QFileInfo::exists(remote + QStringLiteral("/Quake.DAT"))); // the session stays home
    dialog.close();

    // Now a target is named: a save offers to publish, and the offer sends
    // only the page that changed.
    type("txtMapName", "Castle, revised");
    click("bnSave");
    QVERIFY(offer->isVisible());
    offer->click();
    QTRY_VERIFY(!panel.isRunning());
    const QString again = static_cast<QPlainTextEdit *>(in("memoLog"))->toPlainText();
    QVERIFY2(again.contains(QStringLiteral("Sent 1 file")), qPrintable(again));
    // The folder lies outside the temporary one and does not go away with it, so it is removed
    // here.
    QDir(remote).removeRecursively();
}
