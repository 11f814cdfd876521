// Typed work kept, restored and discarded.

#include "formstest.h"

// Follows typed work through switches between forms, closing, restarting and killing the program.
// Open forms hold their own text; unsaved work is also written to a "drafts-*.json" file in the
// drafts folder, which the next start reads and offers to discard. writeDrafts() collects what the
// forms hold and flush() finishes the writing, so tests call them in that order when they cannot
// wait for the timers. restartMain() puts a new window in place of the old, so controls must be
// looked up again after it.
void FormsTest::switchingKeepsEverythingTyped()
{
    click("BitBtn1");
    type("txtMapName", "Keep");
    choose("cbReview", 2);
    auto *pages = child<QTabWidget>("PageControl1");
    // A page other than the first, so that a form reset to its start would be noticed.
    pages->setCurrentIndex(1);
    auto *arch = child<QPlainTextEdit>("ArchMemo");
    typeMemo("ArchMemo", "Stone halls.\nLong stairs.");
    QTextCursor cursor = arch->textCursor();
    // Position 5 lies inside "Stone halls." and is neither the start nor the end, where a cursor
    // might land by itself.
    cursor.setPosition(5);
    arch->setTextCursor(cursor);
    QVERIFY(main().isWindowModified());

    // Works in one other form and opens the third before coming back, so that the inspection has
    // to survive more than one switch.
    click("bnQuake");
    fillQuakeForm("other");
    click("bnQuake2");
    click("BitBtn1");
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("Keep"));
    QCOMPARE(child<QComboBox>("cbReview")->currentIndex(), 2);
    QCOMPARE(pages->currentIndex(), 1);
    QCOMPARE(arch->toPlainText(), QStringLiteral("Stone halls.\nLong stairs."));
    QCOMPARE(arch->textCursor().position(), 5);
    click("bnQuake");
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("other map"));
    QCOMPARE(child<QPlainTextEdit>("ReviewMemo")->toPlainText(),
             QStringLiteral("Great flow.\n\nTry it."));
}

// A loaded review is tied to its place in the session. Visiting another form in between must
// neither lose that tie nor hand it to the other form.
void FormsTest::aCorrectionSurvivesASwitch()
{
    click("bnQuake");
    // Fills slots 0 and 1 of the session; clearing in between makes the second a new review and
    // not a change to the first.
    for (const char *name : {"a", "b"}) {
        fillQuakeForm(name);
        click("bnSave");
        click("bnClear");
    }
    click("BitBtn1");
    type("txtMapName", "inspection work");
    click("bnQuake");
    loadRow(0);
    // Loading fills the boxes but counts as no change by the reviewer.
    QVERIFY(!main().isWindowModified());
    // A copy taken before the correction, to show afterwards that the neighbour did not change.
    const TReview second = m_store->QuakeReviews[1];
    click("BitBtn1");
    // Loading a Quake review changes no other form.
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("inspection work"));
    // -1 means that no review is being corrected in the inspection form.
    QCOMPARE(m_store->state(Kind::Inspection).EditIndex, -1);
    click("bnQuake");
    type("txtMapName", "a corrected");
    click("bnSave");
    // The correction goes back to slot 0 and the next two checks show that slot 1 is unchanged and
    // slot 2 still empty, so nothing was added.
    QCOMPARE(m_store->QuakeReviews[0].MapName, std::string("a corrected"));
    QCOMPARE(m_store->QuakeReviews[1], second);
    QCOMPARE(m_store->QuakeReviews[2].ReviewKind, Kind::None);
}

// Leaves unsaved work in all three forms and closes. After the restart the drafts are settled in
// three ways, by typing, by saving and by discarding, and a second restart shows which one is
// left.
void FormsTest::closeKeepsWorkAndTheNextStartRestoresIt()
{
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnQuake2");
    type("txtMapName", "Second");
    click("BitBtn1");
    type("txtMapName", "Inspected");
    // True means that the window agreed to close although work was unsaved.
    QVERIFY(main().close());
    restartMain();
    // Looked up after the restart, since the old window's button went with it.
    auto *discard = main().findChild<QPushButton *>(QStringLiteral("bnDiscard"));
    // Every restored draft keeps its offer until it is saved, discarded or
    // typed into: each form shown offers its own, naming the others.
    QCOMPARE(main().statusText(),
             QStringLiteral("Unsaved Quake review \"castle map\" restored (restored too: the "
                            "Quake 2 review, the inspection review)"));
    QVERIFY(discard->isVisible());
    // The line names the shown form's own work first and the two others in brackets, so each
    // button has its own expected text.
    for (const auto &[button, line] :
         {std::pair{"BitBtn1", "Unsaved inspection review \"Inspected\" restored (restored too: "
                               "the Quake review, the Quake 2 review)"},
          std::pair{"bnQuake2", "Unsaved Quake 2 review \"Second\" restored (restored too: the "
                                "Quake review, the inspection review)"},
          std::pair{"bnQuake", "Unsaved Quake review \"castle map\" restored (restored too: the "
                               "Quake 2 review, the inspection review)"}}) {
        click(button);
        QCOMPARE(main().statusText(), QString::fromUtf8(line));
        QVERIFY(discard->isVisible());
    }
    // The author, the choice and the memo were set by fillQuakeForm() before the close, so more
    // than the map name came back.
    QCOMPARE(child<QLineEdit>("txtAuthor")->text(), QStringLiteral("Bob"));
    QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), 7);
    QCOMPARE(child<QPlainTextEdit>("ReviewMemo")->toPlainText(),
             QStringLiteral("Great flow.\n\nTry it."));
    // Restored work still counts as unsaved.
    QVERIFY(main().isWindowModified());
    // The drafts moved to this copy's own file; the old one is gone.
    QCOMPARE(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).size(), 1);

    // Typed into, a draft is the reviewer's work: its offer and the line
    // that made it go.
    click("bnQuake2");
    type("txtAuthor", "Ann");
    QVERIFY(!discard->isVisible());
    QCOMPARE(main().statusText(), QString());
    // Saved work drops its draft; discarded work is gone for good.
    click("bnQuake");
    click("bnSave");
    QVERIFY2(!discard->isVisible(), "no offer beside the save's message");
    // The inspection is the one draft not yet settled, so its offer shows again.
    click("BitBtn1");
    QVERIFY(discard->isVisible());
    click("bnDiscard");
    // Only the work typed into the Quake 2 form is left to come back.
    QVERIFY(main().close());
    restartMain();
    // There are no brackets this time, because the other two drafts are gone.
    QCOMPARE(main().statusText(), QStringLiteral("Unsaved Quake 2 review \"Second\" restored"));
}

// A draft of a correction remembers which review it belongs to. When that slot holds something
// else at the next start, saving must not overwrite it, so the correction becomes a review of its
// own.
void FormsTest::restoredCorrectionOfAChangedSlotSavesAsNew()
{
    saveQuakeReviews({"first", "second"});
    loadRow(0);
    type("txtMapName", "first corrected");
    QVERIFY(main().close());
    // Meanwhile slot 0 came to hold another review.
    ReviewStore other;
    // A separate store reads, changes and writes the same files, as another program would between
    // the two runs.
    loadSessionFiles(other);
    other.QuakeReviews[0].MapName = "someone else's";
    saveSessionFiles(other, Kind::Quake);
    restartMain();
    QVERIFY(main().statusText().contains(QStringLiteral("saved as a new review")));
    click("bnQuake");
    click("bnSave");
    // Slots 0 and 1 stay as found and the correction lands in slot 2, the first free one.
    QCOMPARE(m_store->QuakeReviews[0].MapName, std::string("someone else's"));
    QCOMPARE(m_store->QuakeReviews[1].MapName, std::string("second map"));
    QCOMPARE(m_store->QuakeReviews[2].MapName, std::string("first corrected"));
}

// Run by killedProgramsWorkIsRestored in a process of its own, which it kills.
void FormsTest::childTypesAndIsKilled()
{
    // The parent passes the folder in this variable. In an ordinary run it is not set and the test
    // skips itself, or it would sit waiting to be killed.
    const QString folder = qEnvironmentVariable("CRITORA_DRAFT_CHILD");
    if (folder.isEmpty())
        QSKIP("runs only as the child of killedProgramsWorkIsRestored");
    // The window made for this test is dropped before the folder changes, so that a single one
    // runs, in the parent's folder.
    m_main.reset();
    QDir::setCurrent(folder);
    m_main = std::make_unique<MainWindow>(*m_store, m_settingsPath,
                                          QDir(folder).filePath(QStringLiteral("drafts")));
    m_main->show();
    QTRY_VERIFY(m_main->sessionLoaded());
    click("bnQuake");
    fillQuakeForm("killed");
    // Ready once the draft holds all that was typed.
    const auto draftDone = [&] {
        const QDir drafts(folder + QStringLiteral("/drafts"));
        for (const QString &name : drafts.entryList({QStringLiteral("drafts-*.json")})) {
            // The combo box's value is searched for because a draft written earlier in the filling
            // could lack it.
            if (readBytes(drafts.filePath(name).toStdString()).find("\"ComboBox1\": 7") !=
                std::string::npos)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(draftDone(), 10000);
    std::puts("ready");
    // Output to a pipe is buffered, so without the flush the parent might never see the word.
    std::fflush(stdout);
    // Keeps the process alive for the parent to kill, with an end after a minute should the parent
    // be gone.
    QTest::qWait(60000);
}

// Starts this same program as a child that types and reports when its draft is written. It kills
// the child and then opens a window on the drafts left behind, so nothing done at closing can have
// helped.
void FormsTest::killedProgramsWorkIsRestored()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child works in this test's folder, so its drafts can be found afterwards.
    env.insert(QStringLiteral("CRITORA_DRAFT_CHILD"), QDir::currentPath());
    process.setProcessEnvironment(env);
    // The argument makes the test program run that one function.
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("childTypesAndIsKilled")});
    QVERIFY(process.waitForStarted());
    QByteArray said;
    // Each read empties the pipe, so the pieces are added up. The wait also ends when the child
    // stops early, which the next check tells apart.
    QTRY_VERIFY_WITH_TIMEOUT((said += process.readAllStandardOutput()).contains("ready") ||
                                 process.state() == QProcess::NotRunning,
                             20000);
    // A child that is no longer running has failed or skipped; its own output is the explanation.
    QVERIFY2(process.state() == QProcess::Running,
             (said + process.readAllStandardError()).constData());
    process.kill(); // SIGKILL: nothing of the child runs after this
    QVERIFY(process.waitForFinished());
    // The child kept its drafts in this folder, so the new window has to be pointed at it.
    m_draftsFolder = QDir::current().filePath(QStringLiteral("drafts"));
    restartMain();
    QCOMPARE(main().statusText(), QStringLiteral("Unsaved Quake review \"killed map\" restored"));
    click("bnQuake");
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("killed"));
}

// Typing that never pauses long enough still reaches the drafts once the
// longest wait since the first unsaved change is over: the wait is not
// started again by every keystroke.
void FormsTest::draftsAreWrittenAtTheLatestAfterTheCapWhileTypingGoesOn()
{
    // In milliseconds: a draft is written after a pause of 400, or at the latest 1200 after the
    // first change.
    main().draftKeeper().setIntervals(400, 1200);
    click("bnQuake");
    QLineEdit *map = child<QLineEdit>("txtMapName");
    const auto drafted = [&] {
        const QDir drafts(m_draftsFolder);
        for (const QString &name : drafts.entryList({QStringLiteral("drafts-*.json")})) {
            if (readBytes(drafts.filePath(name).toStdString()).find("txtMapName") !=
                std::string::npos)
                return true;
        }
        return false;
    };
    QElapsedTimer typing;
    typing.start();
    bool written = false;
    // Three seconds leave room well beyond the cap of 1200 ms, so a slow machine does not fail the
    // test.
    while (!written && typing.elapsed() < 3000) {
        QTest::keyClicks(map, QStringLiteral("x"));
        // 100 ms between keys is shorter than the pause of 400, so it should be the cap that
        // causes the write.
        QTest::qWait(100);
        written = drafted();
    }
    QVERIFY2(written, "no draft after three seconds of typing");
}

// A draft that belongs to a running window must be left alone by another one started in the same
// folder, and offered once that window is gone.
void FormsTest::twoCopiesKeepTheirOwnDrafts()
{
    click("bnQuake");
    fillQuakeForm("mine");
    // Puts the first copy's work on disk now, so that the second has a file to find when it
    // starts.
    main().writeDrafts();
    main().drafts().flush();
    {
        // A second copy in the same folder while the first runs.
        ReviewStore store;
        // It has a store of its own but the same settings file and drafts folder.
        MainWindow second(store, m_settingsPath, m_draftsFolder);
        second.show();
        QTRY_VERIFY(second.sessionLoaded());
        // An empty line means that nothing was restored: the file was seen as still in use.
        QCOMPARE(second.statusText(), QString());
        // Still the first copy's single file; the second has nothing typed and leaves none.
        QCOMPARE(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).size(), 1);
    }
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("mine"));
    // Once the first copy is gone, its work comes back at the next start.
    QVERIFY(main().close());
    restartMain();
    QCOMPARE(main().statusText(), QStringLiteral("Unsaved Quake review \"mine map\" restored"));
}

// Two files that cannot be used, one broken and one in an unknown format, are renamed and named in
// the line. The start goes on, and the program still saves reviews.
void FormsTest::damagedDraftsFileIsSetAside()
{
    QVERIFY(main().close());
    // The old window is gone before the files are planted, so they are first met by the new one.
    m_main.reset();
    QDir().mkpath(m_draftsFolder);
    writeBytes(QDir(m_draftsFolder).filePath(QStringLiteral("drafts-old.json")).toStdString(),
               "{ not json");
    // Good JSON, but its format number is 99 where the drafts written by hand in the tests below
    // have 1.
    writeBytes(QDir(m_draftsFolder).filePath(QStringLiteral("drafts-new.json")).toStdString(),
               "{\"format\": 99, \"drafts\": []}");
    restartMain();
    QVERIFY(main().statusText().contains(QStringLiteral("drafts-old.json.damaged")));
    QVERIFY(main().statusText().contains(QStringLiteral("drafts-new.json.damaged")));
    QVERIFY(QFile::exists(m_draftsFolder + QStringLiteral("/drafts-old.json.damaged")));
    // The news stays in the line at the foot; no message box holds up the start.
    QVERIFY(m_messages.isEmpty());
    click("bnQuake");
    fillQuakeForm("works");
    click("bnSave");
    QVERIFY(m_messages.isEmpty());
}

// When drafts cannot be written the reviewer is told once and can go on typing; the failure may
// neither repeat itself nor touch the text.
void FormsTest::unwritableDraftsFolderIsReportedOnce()
{
    QVERIFY(main().close());
    m_main.reset();
    // A file where the drafts folder should be.
    m_draftsFolder = QString::fromStdString(m_cwd->folder().file("not-a-folder"));
    // A plain file in the folder's place makes the writing fail for any user, while taking away
    // permissions would not stop an administrator.
    writeBytes(m_draftsFolder.toStdString(), "x");
    restartMain();
    click("bnQuake");
    fillQuakeForm("typed");
    main().writeDrafts();
    main().drafts().flush();
    // The failure is reported back through the event loop, so the test waits for the line.
    QTRY_VERIFY(main().statusText().startsWith(QStringLiteral("Unsaved work cannot be kept")));
    // Clears the line, so that a second report would show.
    main().showStatus(QString());
    // A new change gives the second write something to do.
    type("txtAuthor", "more");
    main().writeDrafts();
    main().drafts().flush();
    // Gives a second report time to arrive before its absence is checked.
    QTest::qWait(20);
    QCOMPARE(main().statusText(), QString()); // once a run
    QCOMPARE(child<QLineEdit>("txtAuthor")->text(), QStringLiteral("more"));
    QVERIFY(m_messages.isEmpty());
}

// A form can show one draft at a time. With two waiting for the same form, one is restored and the
// other must last until a later start.
void FormsTest::twoDraftsOfOneKindComeBackOneAfterTheOther()
{
    QVERIFY(main().close());
    m_main.reset();
    QDir().mkpath(m_draftsFolder);
    // Both files carry this folder as their session and kind 1, the Quake form, so they compete
    // for the same place.
    for (const char *name : {"first", "second"}) {
        const QString draft =
            QStringLiteral("{\"format\": 1, \"session\": \"%1\", \"drafts\": [{\"kind\": 1, "
                           "\"boxes\": {\"txtMapName\": \"%2\"}}]}")
                .arg(QDir::currentPath(), QLatin1String(name));
        writeBytes(
            QDir(m_draftsFolder).filePath(QStringLiteral("drafts-%1.json").arg(name)).toStdString(),
            draft.toStdString());
    }
    restartMain();
    QVERIFY(main().statusText().endsWith(QStringLiteral("\" restored")));
    // The other waits in its file.
    QCOMPARE(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).size(), 2);
    click("bnQuake");
    // Which of the two comes first is not laid down, so the shown name is kept and the second
    // start must bring the other.
    const QString shown = child<QLineEdit>("txtMapName")->text();
    // The save settles the first draft; otherwise it would come back again.
    click("bnSave");
    QVERIFY(main().close());
    restartMain();
    click("bnQuake");
    QVERIFY(!child<QLineEdit>("txtMapName")->text().isEmpty());
    QVERIFY(child<QLineEdit>("txtMapName")->text() != shown);
}

// The reading of the session is held up on purpose, so that forms can be used before their drafts
// arrive. Typing done meanwhile must win over a draft.
void FormsTest::aFormOpenedWhileTheSessionIsReadKeepsWhatIsTypedInIt()
{
    QVERIFY(main().close());
    m_main.reset();
    QDir().mkpath(m_draftsFolder);
    // One draft for the Quake form, kind 1, and one for the Quake 2 form, kind 2.
    for (const auto &[kind, name] : {std::pair{1, "quake"}, std::pair{2, "quake2"}}) {
        const QString draft =
            QStringLiteral("{\"format\": 1, \"session\": \"%1\", \"drafts\": [{\"kind\": %2, "
                           "\"boxes\": {\"txtMapName\": \"drafted %3\"}}]}")
                .arg(QDir::currentPath())
                .arg(kind)
                .arg(QLatin1String(name));
        writeBytes(
            QDir(m_draftsFolder).filePath(QStringLiteral("drafts-%1.json").arg(name)).toStdString(),
            draft.toStdString());
    }
    std::promise<void> release;
    // A shared future can be copied, which the hook needs because it holds it by value.
    std::shared_future<void> released = release.get_future().share();
    MainWindow::sessionLoadHook() = [released] { released.wait(); };
    // With false the call has to return before the session is read, since the reading waits for
    // the release further down.
    restartMain(false);
    click("bnQuake2");
    type("txtMapName", "typed");
    // Opened without typing, so that its draft may still take the form.
    click("bnQuake");
    // From here on the session can be read and the drafts handed to the forms.
    release.set_value();
    QTRY_VERIFY(main().sessionLoaded());
    // The hook belongs to the class and not to this window, so it would affect later windows if it
    // stayed set.
    MainWindow::sessionLoadHook() = nullptr;
    // The form only opened takes its draft; the one typed into keeps the
    // typing, and its draft waits in its file for a later start.
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("drafted quake"));
    click("bnQuake2");
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("typed"));
    // The unused draft keeps its file, while the one taken over by the form has lost the file it
    // came from.
    QVERIFY(QFile::exists(QDir(m_draftsFolder).filePath(QStringLiteral("drafts-quake2.json"))));
    QVERIFY(!QFile::exists(QDir(m_draftsFolder).filePath(QStringLiteral("drafts-quake.json"))));
}

// Goes through the starts in order: declined, chosen, remembered, and remembered but gone. The
// length of the asked list shows at each stage whether the reviewer was asked.
void FormsTest::menuStartWorksInTheReviewsFolder()
{
    // Entering a folder changes the current one for the whole process, so the start is kept to
    // return to.
    const QString start = QDir::currentPath();
    QStringList asked;
    QString answer;
    // The asker records each question and returns the answer as it stands at that moment; an empty
    // one declines. It refers to variables of this function and so has to be removed before the
    // end.
    setReviewsFolderAsker([&](const QString &proposed, bool wasMissing) {
        asked.append(proposed + (wasMissing ? " (gone)" : ""));
        return answer;
    });
    const QString chosen = QString::fromStdString(m_cwd->folder().file("my reviews"));

    // First start from the menu: asked once, with the documents folder's
    // "Critora" proposed; declining ends the program and changes nothing.
    QVERIFY(!enterReviewsFolder(m_settingsPath));
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].endsWith(QStringLiteral("/Critora")));
    QCOMPARE(QDir::currentPath(), start);
    // Nothing was stored, so a declined question will be asked again at the next start.
    QVERIFY(!loadSectionText(m_settingsPath, "Reviews", "Folder"));

    answer = chosen;
    QVERIFY(enterReviewsFolder(m_settingsPath));
    QCOMPARE(QDir::currentPath(), chosen);
    QCOMPARE(loadSectionText(m_settingsPath, "Reviews", "Folder"), chosen.toStdString());
    QCOMPARE(loadSettings(m_settingsPath).SaveExtQuake, std::string(".htm")); // Setup untouched

    // Later starts use the remembered folder without asking.
    QDir::setCurrent(start);
    QVERIFY(enterReviewsFolder(m_settingsPath));
    QCOMPARE(QDir::currentPath(), chosen);
    // Still two questions, the declined one and the accepted one; the start just made added none.
    QCOMPARE(asked.size(), 2);

    // A remembered folder that is gone is asked for again, never made anew.
    QDir::setCurrent(start);
    QVERIFY(QDir(chosen).removeRecursively());
    // Declines again, so that the check for the missing folder is not met by one the reviewer
    // chose.
    answer.clear();
    QVERIFY(!enterReviewsFolder(m_settingsPath));
    QCOMPARE(asked.size(), 3);
    QVERIFY(asked[2].endsWith(QStringLiteral(" (gone)")));
    QVERIFY(!QDir(chosen).exists());
    QDir::setCurrent(start);
    // Takes the asker out before the variables it refers to go out of scope.
    setReviewsFolderAsker({});
}

// With the answer No, the review must stay in the list, in the store and in the file, and not even
// the backup may be made.
void FormsTest::deleteAsksFirst()
{
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
    const std::string before = readBytes("Quake.DAT");
    // The answer given to the question that the button brings up.
    m_answer = false;
    withSessionReviews([this](QListWidget *list) {
        list->setCurrentRow(0);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"))->click();
        QCOMPARE(list->count(), 1);
    });
    // The question is compared word for word, since it tells the reviewer which review goes and
    // where the backup will be.
    QCOMPARE(m_questions, QStringList(QStringLiteral(
                              "Delete the review \"castle map\" by Bob? Quake.DAT is backed up to "
                              "Quake.BAK first.")));
    QCOMPARE(readBytes("Quake.DAT"), before);
    QVERIFY(!QFile::exists(QStringLiteral("Quake.BAK")));
    QCOMPARE(m_store->QuakeReviews[0].MapName, std::string("castle map"));
}

// A fault at any step of a drafts write leaves the last drafts whole: the
// write goes through the safe replace, which a plain rewrite would not.
void FormsTest::draftsAreReplacedWholeOrNotAtAll()
{
    DraftFile drafts(QString::fromStdString(m_cwd->folder().file("sweep")),
                     QStringLiteral("/session"));
    const std::string path = drafts.path().toStdString();
    const QJsonObject first{{QStringLiteral("txtMapName"), QStringLiteral("first")}};
    const QJsonObject second{{QStringLiteral("txtMapName"), QStringLiteral("second")}};
    // The plan is active just around the write. The flush stays inside it, because the write may
    // still be going on when write() returns.
    const auto writeUnder = [&](FaultPlan *plan, const QJsonObject &draft) {
        setFaultPlan(plan);
        drafts.write({draft});
        drafts.flush();
        setFaultPlan(nullptr);
    };
    writeUnder(nullptr, first);
    const std::string old = readBytes(path);
    FaultPlan counter;
    // Far more steps than a write has, so nothing fails and the plan merely counts and names the
    // steps.
    counter.failAt = 1 << 30;
    writeUnder(&counter, second);
    const std::string whole = readBytes(path);
    // If the two contents were equal, the comparison in the loop below could not tell old from
    // new.
    QVERIFY(whole != old);
    for (const char *step : {"write", "flush", "rename", "flush folder"})
        QVERIFY2(std::count(counter.steps.begin(), counter.steps.end(), step) == 1, step);
    // Repeats the write once for each counted step and lets that one fail.
    for (int step = 1; step <= counter.operations; ++step) {
        // Starts each round from the old drafts, whatever the round before left behind.
        writeBytes(path, old);
        FaultPlan plan;
        plan.failAt = step;
        plan.error = EIO;
        writeUnder(&plan, second);
        const std::string after = readBytes(path);
        // Either content is right: a fault before the rename leaves the old file, one after it the
        // new file. A mixture or an empty file fails.
        QVERIFY2(after == old || after == whole, qPrintable(QString::number(step)));
    }
}

// Takes each form in turn as the one with the draft, and discards it twice: once to undo that,
// once for good. All three forms must then still open, take typing and be checked.
void FormsTest::aDiscardedDraftLeavesEveryFormUsableAndCanBeUndone()
{
    const char *forms[] = {"bnQuake", "bnQuake2", "BitBtn1"};
    for (const char *drafted : forms) {
        click(drafted);
        type("txtMapName", QStringLiteral("draft of %1").arg(QLatin1String(drafted)));
        QVERIFY(main().close());
        restartMain();
        QVERIFY2(main().statusText().endsWith(
                     QStringLiteral("\"draft of %1\" restored").arg(QLatin1String(drafted))),
                 qPrintable(main().statusText()));
        click("bnDiscard");
        QVERIFY(main().statusText().contains(QStringLiteral("discarded")));
        // The work taken away no longer counts as unsaved.
        QVERIFY(!main().isWindowModified());

        // Undo brings the work back, until the program closes.
        click("bnUndoDiscard");
        QCOMPARE(child<QLineEdit>("txtMapName")->text(),
                 QStringLiteral("draft of %1").arg(QLatin1String(drafted)));
        QVERIFY(main().isWindowModified());
        // Leaves the form and comes back, to see that the offer does not return for work the
        // reviewer has already asked for again.
        click("bnQuake");
        click(drafted);
        QVERIFY(!main().findChild<QPushButton *>(QStringLiteral("bnDiscard"))->isVisible());

        // Discarded for good this time; every form opens, takes typing and
        // is checked (the spelling reaches into its memos).
        form()->discardWork();
        for (const char *shown : forms) {
            click(shown);
            type("txtMapName", QStringLiteral("typed"));
            // The inspection form has no ReviewMemo, so another memo stands in for it there.
            typeMemo(std::string_view(shown) == "BitBtn1" ? "ArchMemo" : "ReviewMemo",
                     QStringLiteral("Great flow."));
            main().runChecks();
            QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("typed"));
        }
        // Clears the typing from all three forms, or the next round would restore it too and its
        // line would not end as expected.
        for (const char *shown : forms) {
            click(shown);
            form()->discardWork();
        }
    }
}

// Opening a form fills it with starting text, and the checks touch it as well. Neither may count
// as work, or a draft would be offered that nobody typed.
void FormsTest::formsOnlyLookedAtLeaveNoDraft()
{
    // The first form comes again at the end, so that going back to one already open is covered
    // too.
    for (const char *shown : {"BitBtn1", "bnQuake", "bnQuake2", "BitBtn1"}) {
        click(shown);
        // The spelling underlines the introduction's template, which changes
        // its formats and not a letter.
        main().runChecks();
        // Lets waiting events run, in case one of them marks the form as changed.
        QTest::qWait(20);
        QVERIFY2(!main().isWindowModified(), shown);
        QVERIFY2(!form()->isDirty(), shown);
    }
    // Asks for the write directly, so that the missing file shows there was nothing to keep and
    // not that a timer had yet to run.
    main().writeDrafts();
    main().drafts().flush();
    QVERIFY(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).isEmpty());
}
