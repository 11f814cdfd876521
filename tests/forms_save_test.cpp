// Saving, reloading, deleting and the session list.

#include "formstest.h"

// Drives the review forms through the main window by object name, then checks what a save leaves
// behind: the page, the session file, the slot in the store and the row in the session list.
// Saving fills the form's current slot, and New Review (bnClear) moves on to a later one, so the
// order of these clicks decides where a review lands. Restarting the main window, or loading a
// second store, shows that the files alone bring the reviews back. Messages gather in m_messages,
// so a test clears it before counting those of its next save.
void FormsTest::quakeSaveWritesPageSessionFileAndListRow()
{
    click("bnQuake");
    QCOMPARE(main().windowTitle(), QStringLiteral("Main Menu : Create a Quake review[*]"));
    QVERIFY(!child<QPushButton>("bnClear")->isEnabled());
    fillQuakeForm("dm3");
    click("bnSave");
    QVERIFY(m_messages.isEmpty());
    QVERIFY(child<QPushButton>("bnClear")->isEnabled());

    const std::string page = readBytes(m_cwd->folder().file("pages/dm3.htm"));
    QVERIFY(page.find("\r\ndm3 map\r\n") != std::string::npos);
    // The empty memo line between the two sentences becomes a paragraph tag on the page, while the
    // session file keeps the memo as it was typed.
    QVERIFY(page.find("\r\nGreat flow.\r\n<p>\r\nTry it.\r\n") != std::string::npos);
    QVERIFY(page.find("halfstarright.gif") == std::string::npos); // 4.0: no half star
    QVERIFY(page.find("<title>Quake Reviews</title>") != std::string::npos);
    QVERIFY(page.find("<a href=\"mailto:yourname@example.com\">yourname</a>") != std::string::npos);

    const std::string session = readBytes("Quake.DAT");
    // rfind with position 0 can match at the very start and nowhere else, so this is a prefix
    // test.
    QVERIFY(session.rfind("1\r\ndm3\r\n", 0) == 0);
    // The score is stored twice in a row, as its text 4.0 and as its list index 7; the reload test
    // expects that same index 7 back in ComboBox1.
    QVERIFY(session.find("\r\n4.0\r\n7\r\n") != std::string::npos);

    // A check that fails inside the lambda returns from the lambda by default, not from the test:
    // the failure is recorded and the lines below still run.
    withSessionReviews([](QListWidget *list) {
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("1. ")));
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" : dm3 map by Bob")));
    });

    click("bnView");
    // Comparing the whole list also proves that one click opened one thing and that nothing was
    // opened before it.
    QCOMPARE(m_opened, QStringList{QString::fromStdString(m_cwd->folder().file("pages/dm3.htm"))});
    click("bnIndex");
    QCOMPARE(m_opened.last(), QStringLiteral("review.htm"));
    QVERIFY(readBytes("review.htm").find("reviews/dm3.htm") != std::string::npos);
    // The pages are not where the index looks for them, and the line says so.
    QVERIFY2(main().statusText().endsWith(
                 QStringLiteral("; 1 of its links lead nowhere: reviews/dm3.htm is not there; the "
                                "pages of this kind are saved to %1")
                     .arg(QString::fromStdString(m_cwd->folder().path() + "pages/"))),
             qPrintable(main().statusText()));
}

// Every box, memo and list of each form, filled through the window with a
// value of its own, lands in its own place of the session file (a golden
// file written by hand from the file's layout) and comes back into the same
// control: two fields swapped anywhere on the way show here.
void FormsTest::everyControlReachesTheSessionFileAndComesBack()
{
    // One row for each kind: the button that opens its form, the session file it writes, the
    // golden file to compare with, and the file name to type. The typed name is part of what the
    // golden file must hold, so the two change together.
    const struct
    {
        const char *button;
        const char *file;
        const char *golden;
        const char *name;
    } kinds[] = {
        {"bnQuake", "Quake.DAT", "form-quake.DAT", "file-quake"},
        {"bnQuake2", "Quake2.DAT", "form-quake2.DAT", "file-quake2"},
        {"BitBtn1", "Inspection.DAT", "form-inspection.DAT", "file-ins"},
    };
    for (const auto &k : kinds) {
        click(k.button);
        std::map<QString, QString> typed;
        // The search goes through the whole widget tree and can meet the inner edit lines of
        // composite widgets, so the name prefix picks out the form's own boxes.
        for (QLineEdit *box : form()->findChildren<QLineEdit *>()) {
            const QString name = box->objectName();
            if (!name.startsWith(QLatin1String("txt")))
                continue;
            // File name, folder and extension need values a save can use. The others get their own
            // name, as in txtMapName-value, so a value in the wrong place tells which box it came
            // from. The folder is relative because the default one begins with the path of the
            // test folder, which no fixed golden file could hold.
            const QString value = name == QLatin1String("txtFilename") ? QLatin1String(k.name)
                                  : name == QLatin1String("txtDirTo")  ? QStringLiteral("pages/")
                                  : name == QLatin1String("txtExtTo")  ? QStringLiteral(".htm")
                                                                       : name + "-value";
            // The Latin-1 copy is a temporary that lives until the end of this statement, long
            // enough for the call; its pointer must not be kept beyond it.
            type(name.toLatin1().constData(), value);
            typed[name] = value;
        }
        for (QPlainTextEdit *memo : form()->findChildren<QPlainTextEdit *>()) {
            const QString name = memo->objectName();
            typeMemo(name.toLatin1().constData(), name + " one\n" + name + " two");
            // The expected text is read back from the control, so the later comparison is between
            // two values of toPlainText.
            typed[name] = memo->toPlainText();
        }
        for (QComboBox *list : form()->findChildren<QComboBox *>()) {
            // Index 1 is picked instead of the first entry, so a list that merely falls back to
            // its first entry after loading doesn't pass for a restored one.
            choose(list->objectName().toLatin1().constData(), 1);
            typed[list->objectName()] = list->currentText();
        }
        click("bnSave");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));

        // The stamp is the moment of the save; the golden file has its place.
        std::string written = readBytes(k.file);
        const Kind kind = form()->kind();
        const TReview &saved = m_store->reviews(kind)[0];
        // The line breaks around and between time and date tie the match to two whole neighbouring
        // lines, so the same digits inside another field are not replaced.
        const std::string stamp = "\r\n" + saved.SavedTime + "\r\n" + saved.SavedDate + "\r\n";
        const size_t at = written.find(stamp);
        // This must come before the replace: with npos as its position, replace would throw
        // instead of giving a plain test failure.
        QVERIFY(at != std::string::npos);
        written.replace(at, stamp.size(), "\r\nTIME\r\nDATE\r\n");
        QCOMPARE(written, testData(k.golden));

        // Loaded back after a restart, every control shows what was typed.
        QVERIFY(main().close());
        restartMain();
        click(k.button);
        // Row 0 is the one review saved above; until it is loaded, the restarted form doesn't hold
        // the typed values.
        loadRow(0);
        for (const auto &[name, value] : typed) {
            // The map holds names and not pointers, because the controls filled above belonged to
            // the form from before the restart.
            QWidget *control = form()->findChild<QWidget *>(name);
            QString shown;
            // A control that is missing or of another type leaves the shown text empty, which then
            // fails against the typed value.
            if (auto *box = qobject_cast<QLineEdit *>(control))
                shown = box->text();
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
                shown = memo->toPlainText();
            else if (auto *list = qobject_cast<QComboBox *>(control))
                shown = list->currentText();
            // The reviewer of a Quake review is no part of the file: it stays
            // the settings' reviewer, as typed before the restart.
            QVERIFY2(shown == value, qPrintable(name + ": " + shown));
        }
    }
}

void FormsTest::quake2GradeAndSign()
{
    // The choice is made in the main window before the form is opened, and the page saved later is
    // expected to name review.css.
    child<QRadioButton>("RBCSS")->click();
    click("bnQuake2");
    type("txtFilename", "q2dm1");
    choose("ComboBox1", 1);
    choose("ComboBox2", 1);
    click("bnSave");
    const TReview &r = m_store->Quake2Reviews[0];
    // The grade is two lists kept in separate fields: entry 1 of the first gives B, entry 1 of the
    // second gives the plus sign, whose index is stored beside its text. The page turns them into
    // two images side by side, b.gif and +.gif.
    QCOMPARE(r.ScoreText, std::string("B"));
    QCOMPARE(r.SignText, std::string("+"));
    QCOMPARE(r.SignIndex, 1);
    const std::string page = readBytes(m_cwd->folder().file("pages/q2dm1.htm"));
    QVERIFY(page.find("<IMG SRC=\"b.gif\" NOSAVE BORDER=0 HEIGHT=50 WIDTH=50><IMG SRC=\"+.gif\"") !=
            std::string::npos);
    QVERIFY(page.find("review.css") != std::string::npos);
    QVERIFY(fileExists("Quake2.DAT"));
}

void FormsTest::inspectionSaveWithMarkersAndIntroductionTemplate()
{
    click("BitBtn1");
    QCOMPARE(main().windowTitle(), QStringLiteral("Main Menu : Create an Inspection review[*]"));
    QCOMPARE(memoLines(child<QPlainTextEdit>("WalkMemo")), std::vector<std::string>{""});
    // A first save makes New Review available and takes slot 0, so the review called fort goes to
    // slot 1. The introduction template is looked for after New Review, on the form that fort is
    // then typed into.
    type("txtFilename", "first");
    click("bnSave");
    click("bnClear");
    QCOMPARE(memoLines(child<QPlainTextEdit>("QuorvaneMemo")),
             (std::vector<std::string>{"<br><b>", "", "</b>"}));
    QCOMPARE(child<QTabWidget>("PageControl1")->currentIndex(), 0);
    type("txtFilename", "fort");
    // The semicolon separates two reviewers, and the page joins them with the word "and".
    type("txtReviewer", "White;Grey");
    choose("cbReview", 0);
    type("txtPlayers", "fort.rt");
    // The two marker lines are instructions, not text: on the page the opening one is replaced by
    // tags that end the current font and start a small grey one, with the line "two" following
    // directly.
    typeMemo("AuthorMemo", "one\n<x>\ntwo\n</x>\nthree");
    click("bnSave");
    QVERIFY(m_messages.isEmpty());

    const std::string page = readBytes(m_cwd->folder().file("pages/fort.html"));
    QVERIFY(page.find("one\r\n</font></font></font>\r\n<font face=\"Arial,Helvetica\"><font "
                      "color=\"#999999\"><font size=-1>\r\ntwo\r\n") != std::string::npos);
    // The empty middle line of the untouched template is turned into a paragraph tag, as in a
    // typed memo.
    QVERIFY(page.find("<br><b>\r\n<p>\r\n</b>\r\n") != std::string::npos);
    QVERIFY(page.find("Reviewed by White (white) and Grey") != std::string::npos);
    QVERIFY(page.find("fort.rt\">Omicron Bot Route File") != std::string::npos);
    QCOMPARE(m_store->InspectionReviews[1].FileName, std::string("fort"));
    QCOMPARE(m_store->InspectionReviews[0].FileName, std::string("first"));
}

void FormsTest::captionWarnings()
{
    click("bnQuake");
    type("txtFilename", "captions");
    // Caption 1 sits exactly on the limit of 31 and passes, so the one warning must be about
    // caption 2 with its 40 characters.
    type("txtCaption1", QString(31, u'a'));
    type("txtCaption2", QString(40, u'b'));
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, MessageKind::Warning);
    QCOMPARE(m_messages[0].text, QStringLiteral("Caption length in Caption 2 Input box is greater "
                                                "than 31 characters\r\nPlease shorten caption"));
    // A refused save leaves no trace: the form still counts as unsaved, and no session file is
    // written.
    QVERIFY(!child<QPushButton>("bnClear")->isEnabled());
    QVERIFY(!fileExists("Quake.DAT"));

    // Now both captions are too long, 32 and 40, yet one message is expected, about the first. The
    // check stops at the first caption that fails, and 32 is the shortest length it refuses.
    type("txtCaption1", QString(32, u'a'));
    m_messages.clear();
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.startsWith(QStringLiteral("Caption length in Caption 1 ")));

    // 31 characters the reader sees, though Omega takes seven bytes.
    type("txtCaption1", QString(30, u'a') + QChar(0x03A9));
    // Both captions now have 31 characters. Counted in bytes, the first would be 30 + 7 = 37 and
    // would be refused.
    type("txtCaption2", QString(31, u'b'));
    m_messages.clear();
    click("bnSave");
    QVERIFY(m_messages.isEmpty());
    QVERIFY(fileExists("Quake.DAT"));

    click("BitBtn1");
    // The inspection form follows the same rule for its further captions: 3 and 4 are both too
    // long, and 3 alone is reported.
    type("txtCaption3", QString(32, u'c'));
    type("txtCaption4", QString(40, u'd'));
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.startsWith(QStringLiteral("Caption length in Caption 3 ")));
}

void FormsTest::newReviewTwiceLeavesAGap()
{
    click("bnQuake");
    fillQuakeForm("a");
    click("bnSave");
    // These two edits show what New Review resets: the folder returns to the default and the file
    // name is emptied, while the chosen list entry 3 stays.
    type("txtDirTo", "edited/");
    choose("ComboBox1", 3);
    click("bnClear");
    QCOMPARE(child<QLineEdit>("txtDirTo")->text().toStdString(), m_cwd->folder().path() + "pages/");
    QCOMPARE(child<QLineEdit>("txtSmall1")->text(), QStringLiteral("Quake/"));
    QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), 3);
    QVERIFY(child<QLineEdit>("txtFilename")->text().isEmpty());
    // The second New Review moves on although slot 1 was not saved. So a is in slot 0, slot 1
    // stays at Kind::None and c goes to slot 2; the session list skips the gap and shows two rows.
    click("bnClear");
    fillQuakeForm("c");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("a"));
    QCOMPARE(m_store->QuakeReviews[1].ReviewKind, Kind::None);
    QCOMPARE(m_store->QuakeReviews[2].FileName, std::string("c"));
    withSessionReviews([](QListWidget *list) { QCOMPARE(list->count(), 2); });
}

void FormsTest::reloadEditAndSaveIntoItsSlot()
{
    click("bnQuake");
    for (const char *name : {"a", "b", "c"}) {
        fillQuakeForm(name);
        click("bnSave");
        // New Review after each save is what gives a, b and c slots of their own; without it the
        // next save would go into the same slot.
        click("bnClear");
    }
    restartMain(); // the session comes back from Quake.DAT
    click("bnQuake");
    // Slots 0 to 2 are loaded, so the form starts at 3, the first free one.
    QCOMPARE(m_store->state(Kind::Quake).CurrentIndex, 3);
    withSessionReviews([this](QListWidget *list) {
        QCOMPARE(list->count(), 3);
        QVERIFY(!main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->isEnabled());
        // Copying needs a chosen row, which is why the button is disabled until now. Row 1 counts
        // from zero and is review b.
        list->setCurrentRow(1);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->click();
    });
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("b map"));
    QCOMPARE(memoLines(child<QPlainTextEdit>("ReviewMemo")),
             (std::vector<std::string>{"Great flow.", "", "Try it."}));
    QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), 7);
    QVERIFY(child<QPushButton>("bnClear")->isEnabled());
    type("txtMapName", "b corrected");
    // The loaded review keeps its slot: the save goes to slot 1 and not to the free slot 3, which
    // is checked to be still empty below.
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[1].MapName, std::string("b corrected"));
    QCOMPARE(m_store->QuakeReviews[2].MapName, std::string("c map"));
    QCOMPARE(m_store->QuakeReviews[3].ReviewKind, Kind::None);
}

void FormsTest::deleteBacksUpAndRefillsTheList()
{
    click("bnQuake");
    for (const char *name : {"a", "b", "c"}) {
        fillQuakeForm(name);
        click("bnSave");
        click("bnClear");
    }
    // Taken before the delete, since the backup must match the old session file byte for byte.
    const std::string before = readBytes("Quake.DAT");
    withSessionReviews([this, &before](QListWidget *list) {
        QPushButton *remove = main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"));
        QVERIFY(remove->isVisible());
        list->setCurrentRow(0);
        remove->click();
        QCOMPARE(readBytes("Quake.BAK"), before);
        QCOMPARE(list->count(), 2);
        // The rows are numbered afresh: b was second and now starts with "1. ".
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("1. ")));
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral("b map by Bob")));
        // With nothing selected the delete button goes off, so a second click can't remove the
        // review that moved up into the row.
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!remove->isEnabled());
    });
    // A separate store filled from the files shows what is on disk, whatever the running window
    // holds. Three reviews less one leave slots 0 and 1 taken and 2 as the next free index.
    ReviewStore reread;
    loadSessionFiles(reread);
    QCOMPARE(reread.QuakeReviews[0].MapName, std::string("b map"));
    QCOMPARE(reread.state(Kind::Quake).CurrentIndex, 2);

    // A full inspection collection is no dead end: its reviews are deleted
    // the same way, after a backup to Inspection.BAK.
    click("BitBtn1");
    for (const char *name : {"first", "second"}) {
        click("bnClear");
        type("txtFilename", name);
        type("txtMapName", QStringLiteral("%1 inspection").arg(QLatin1String(name)));
        click("bnSave");
    }
    const std::string inspections = readBytes("Inspection.DAT");
    // The delete asks first; this is the answer it gets, and the wording of the question is
    // checked from m_questions below.
    m_answer = true;
    withSessionReviews([this, &inspections](QListWidget *list) {
        QPushButton *remove = main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"));
        QVERIFY(remove->isVisible());
        list->setCurrentRow(0);
        remove->click();
        QCOMPARE(readBytes("Inspection.BAK"), inspections);
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().contains(QStringLiteral("second inspection")));
    });
    QCOMPARE(m_questions.last(),
             QStringLiteral("Delete the review \"first inspection\"? Inspection.DAT is backed up "
                            "to Inspection.BAK first."));
    ReviewStore again;
    loadSessionFiles(again);
    QCOMPARE(again.InspectionReviews[0].MapName, std::string("second inspection"));
    QCOMPARE(again.InspectionReviews[1].ReviewKind, Kind::None);
}

void FormsTest::failedRewriteAfterDeleteStillRefillsTheList()
{
    click("bnQuake");
    for (const char *name : {"a", "b", "c"}) {
        fillQuakeForm(name);
        click("bnSave");
        click("bnClear");
    }
    // Once the backup is made, a folder takes the session file's place, so
    // rewriting it fails after the review has left the store.
    struct BlockSessionFile : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The progress window hides when the backup is finished, which gives the test a moment
            // between the copy and the rewrite.
            if (event->type() == QEvent::Hide) {
                // The file has to go first, because a folder can't be created while a file has its
                // name. Opening the folder for writing then fails.
                QFile::remove(QStringLiteral("Quake.DAT"));
                QDir().mkdir(QStringLiteral("Quake.DAT"));
            }
            // The event is watched, not consumed, so the progress window still hides as usual.
            return false;
        }
    } blocker;
    // Installed after the three saves, so that a progress window hiding during them can't block
    // the file too early. Qt drops the filter when the local object is destroyed.
    main().progress().installEventFilter(&blocker);
    withSessionReviews([this](QListWidget *list) {
        list->setCurrentRow(0);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"))->click();
        // One error is reported, yet the list shows two rows: it follows the store, which the
        // review has already left, and not the file that couldn't be written.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].kind, MessageKind::Error);
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral("b map by Bob")));
        QVERIFY(list->selectedItems().isEmpty());
    });
}

void FormsTest::freshFormNeverReplacesAStoredReview()
{
    click("bnQuake");
    fillQuakeForm("first");
    click("bnSave");
    // Going to another form and back must keep both the typed text and the tie to slot 0; saving
    // without New Review would change the first review again.
    click("bnQuake2");
    click("bnQuake");
    // The form came back as it was left; a new review starts with New Review.
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("first"));
    click("bnClear");
    fillQuakeForm("second");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("first"));
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("second"));

    // Deleting the form's own review must not hand its slot's neighbour to it.
    withSessionReviews([this](QListWidget *list) {
        // Row 1 is the second review, the one the form is still showing.
        list->setCurrentRow(1);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"))->click();
    });
    // There is no New Review here on purpose: after its review is deleted, the form must save into
    // the free slot 1 and leave slot 0 alone.
    fillQuakeForm("third");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("first"));
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("third"));
}

void FormsTest::fullCollectionRefusesNewReview()
{
    // The slots are filled directly in the store, which spares a save for each. A kind other than
    // None marks a slot as taken.
    for (auto &r : m_store->QuakeReviews) {
        r.ReviewKind = Kind::Quake;
        r.MapName = "kept";
    }
    // The state is set before the form is opened, so the form starts on the last slot with no free
    // one left.
    m_store->state(Kind::Quake) = {LastSlot, -1, true, -1};
    click("bnQuake");
    fillQuakeForm("new");
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, MessageKind::Warning);
    QVERIFY(m_messages[0].text.contains(QStringLiteral("full")));
    QCOMPARE(m_store->QuakeReviews[LastSlot].MapName, std::string("kept"));

    m_messages.clear();
    click("bnClear");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.contains(QStringLiteral("full")));
    // The refused New Review must not empty the form, or the text that couldn't be saved would be
    // lost.
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("new"));
}

void FormsTest::switchingFormsHandsSettingsOver()
{
    click("bnQuake");
    // The two values behave differently: the reviewer typed here carries over to the Quake2 form,
    // while the folder belongs to its kind, so Quake2 still shows the default and quake/ is back
    // on return.
    type("txtReviewer", "Quake reviewer");
    type("txtDirTo", "quake/");
    click("bnQuake2");
    QCOMPARE(child<QLineEdit>("txtReviewer")->text(), QStringLiteral("Quake reviewer"));
    QCOMPARE(child<QLineEdit>("txtDirTo")->text().toStdString(), m_cwd->folder().path() + "pages/");
    type("txtExtTo", ".html");
    click("BitBtn1");
    QCOMPARE(child<QLineEdit>("txtExtTo")->text(), QStringLiteral(".html"));
    // The inspection form has a reviewer of its own, a link, and doesn't take the name typed in
    // the Quake form.
    QVERIFY(child<QLineEdit>("txtReviewer")->text().startsWith(QStringLiteral("<a href=")));
    click("bnQuake");
    QCOMPARE(child<QLineEdit>("txtDirTo")->text(), QStringLiteral("quake/"));
    // The extension typed in the Quake2 form has reached the settings without a save; leaving the
    // form was enough.
    QCOMPARE(main().settings().SaveExtQuake2, std::string(".html"));
}

void FormsTest::pickingTheShownKindKeepsTheForm()
{
    click("bnQuake");
    QWidget *shown = main().activeForm();
    type("txtMapName", "typed");
    click("bnQuake");
    // The same pointer shows that the form was kept, not built again and refilled.
    QCOMPARE(main().activeForm(), shown);
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("typed"));
}

// Ctrl+F finds reviews of every kind as the words are typed; Enter opens the
// one chosen in its form, as a reload does.
