// Problems, fixes and spelling.

#include "formstest.h"

// Drives the main window as a reviewer would, by clicks, typing and choices, then reads back what
// the checks report. Most tests follow one path: fill a form, call runChecks(), then read the
// preview's problem list, which is filled anew by that call. A list item carries the problem's
// text and, under Qt::UserRole + 1, valid data when a fix is on offer; fixes are applied through
// the list's buttons or a control's menu. Pages and pictures live in "pages/" under the test's own
// folder, so paths are built from m_cwd.
void FormsTest::problemsAreListedAndLeadToTheirPlace()
{
    click("bnPreview");
    click("BitBtn1");
    type("txtFilename", "iron");
    type("txtMapName", "Iron & Steel");
    // The tag opens on the second line after "second ", which is seven characters; the cursor
    // check further down depends on both numbers.
    typeMemo("WalkMemo", "first line\nsecond <b>bold");
    // No file of this name is made, so the path itself is the problem.
    type("txtSmall3", "missing.png");
    choose("cbReview", 1);
    main().runChecks();
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    QStringList lines;
    // The whole list is collected so that the comparison fails on an extra problem as well as on a
    // missing one.
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    // The order counts too: the map name, then the memo, then the picture. The rows are later
    // picked by these positions.
    QCOMPARE(lines, QStringList({
                        "Map Name: a bare \"&\": write \"&amp;\" for an ampersand",
                        "Walk Through, line 2: <b> is opened here and never closed",
                        "Small Picture 3: \"missing.png\" does not exist in " +
                            QString::fromStdString(m_cwd->folder().path() + "pages"),
                    }));

    // A double click shows the memo's tab page and puts the cursor on the tag.
    auto *tabs = form()->findChild<QTabWidget *>();
    // Puts the tabs in a known state, so that what is visible afterwards comes from activating the
    // problem.
    tabs->setCurrentIndex(0);
    // The signal is emitted directly in place of a real double click; item 1 is the open <b> in
    // the memo.
    emit list->itemActivated(list->item(1));
    auto *memo = child<QPlainTextEdit>("WalkMemo");
    QVERIFY(memo->isVisible());
    QCOMPARE(memo->textCursor().blockNumber(), 1);
    QCOMPARE(memo->textCursor().positionInBlock(), 7);
    emit list->itemActivated(list->item(2));
    QVERIFY(child<QLineEdit>("txtSmall3")->isVisible());

    // The save is not held up: it is written, and the line counts what went out.
    click("bnSave");
    QVERIFY(QFile::exists(QString::fromStdString(m_cwd->folder().path() + "pages/iron.html")));
    // The text after the closing bracket is an en dash and the count, the same three problems as
    // listed above; they are reported beside the save and do not stop it.
    QVERIFY2(main().statusText().contains(QStringLiteral(") \u2013 3 problems")),
             qPrintable(main().statusText()));

    // Mends the three causes in turn: no tag, no ampersand, no picture path.
    typeMemo("WalkMemo", "first line");
    type("txtMapName", "Iron");
    type("txtSmall3", "");
    main().runChecks();
    // A form without problems still gives one row, a line of text saying so, so the count is 1 and
    // not 0.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("No problems found"));
}

// Runs a table of cases. Each one spoils a single control, selects the first problem of that
// control that has a fix, presses the button, and then checks the text, any picture made, that no
// new problem came, and that one undo restores the typing.
void FormsTest::eachSureProblemHasAFixThatUndoTakesBack()
{
    click("bnPreview");
    click("bnQuake");
    completeQuakeForm();
    const QString folder = QString::fromStdString(m_cwd->folder().path());
    const QString pages = folder + QStringLiteral("pages/");
    QDir().mkpath(pages + QStringLiteral("QUAKE"));
    QDir().mkpath(folder + QStringLiteral("elsewhere"));
    // Writes a plain picture of the given size; the format follows from the file name's ending.
    const auto picture = [](const QString &path, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));
    };
    picture(pages + QStringLiteral("QUAKE/big.jpg"), 800, 600);
    // 1000 by 800 is 5:4 and not 4:3, yet its small picture is expected at 200 by 150 like the
    // others, so the size is fixed whatever the shape of the source.
    picture(pages + QStringLiteral("huge.jpg"), 1000, 800);
    // The capital S matters: one case types "shot.jpg", and its fix must correct the path to the
    // name on disk.
    picture(pages + QStringLiteral("Shot.jpg"), 200, 150);
    picture(folder + QStringLiteral("elsewhere/outside.jpg"), 640, 480);
    // The bytes are kept to prove at the end that making small pictures left the large one
    // untouched.
    const std::string reviewersFiles = readBytes(toAnsi(pages + QStringLiteral("QUAKE/big.jpg")));

    // The picture cases differ in what is wrong. "QUAKE/" names just a folder, so a name is
    // derived from the large picture big.jpg: big-small.jpg. "QUAKE/mine.png" is a good name
    // without a file, so the text stays and the file is made. "huge.jpg" exists but is too large
    // for a small picture, so huge-small.jpg is made beside it. The last case brings a picture
    // from outside into pages.
    const struct
    {
        // Serves both to find the control on the form and to find its label, with which its
        // problems begin.
        const char *control;
        QString typed;    // "\n" starts a memo line
        QString fixed;    // the control's text after the fix
        // Null where the fix changes text and makes no file.
        const char *made; // the picture the fix makes, under pages/
    } cases[] = {
        {"txtMapName", "Fish & Chips", "Fish &amp; Chips", nullptr},
        {"txtMapName", "Fish &chips; too", "Fish &amp;chips; too", nullptr},
        {"ReviewMemo", "line one\nsome <b>bold", "line one\nsome <b>bold</b>", nullptr},
        {"ReviewMemo", "a <b><i>both", "a <b><i>both</i></b>", nullptr},
        {"ReviewMemo", "text</div> more", "text more", nullptr},
        {"txtSmall1", "QUAKE/", "QUAKE/big-small.jpg", "QUAKE/big-small.jpg"},
        {"txtSmall1", "QUAKE/mine.png", "QUAKE/mine.png", "QUAKE/mine.png"},
        {"txtSmall1", "huge.jpg", "huge-small.jpg", "huge-small.jpg"},
        {"txtSmall1", "shot.jpg", "Shot.jpg", nullptr},
        {"txtLarge2", folder + "elsewhere/outside.jpg", "outside.jpg", "outside.jpg"},
    };
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    auto *fixButton = main().preview().findChild<QPushButton *>(QStringLiteral("bnFix"));
    const auto listed = [list] {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    };
    // The cases share one form and one folder, so each pass sets up its boxes again and removes
    // its pictures at the end.
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1 \"%2\"").arg(c.control, c.typed);
        typeMemo("ReviewMemo", "");
        type("txtMapName", "my map");
        // Empty when the case is about this box, which it fills itself below; otherwise a path to
        // a picture that exists, so that the box adds no problem of its own.
        type("txtSmall1", c.control == std::string_view("txtSmall1") ? "" : "QUAKE/shot1.jpg");
        type("txtLarge1", "QUAKE/big.jpg");
        type("txtSmall2", "QUAKE/shot1.jpg");
        type("txtLarge2", "");
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        if (c.control == std::string_view("ReviewMemo"))
            typeMemo(c.control, c.typed);
        else
            type(c.control, c.typed);
        // The thumbnail the cases that are not about it show.
        picture(pages + QStringLiteral("QUAKE/shot1.jpg"), 200, 150);
        main().runChecks();
        // Copied as text because the next run of the checks refills the list, after which the row
        // no longer stands for the same problem.
        const QStringList before = listed();
        // Stays -1 when no row fits, which the check after the loop turns into a failure showing
        // the whole list.
        int row = -1;
        for (int i = 0; i < list->count(); ++i) {
            // A row qualifies when it has a fix and its text starts with the control's label; the
            // row < 0 test keeps the first such row.
            if (row < 0 && list->item(i)->data(Qt::UserRole + 1).isValid() &&
                list->item(i)->text().startsWith(fieldLabel(c.control)))
                row = i;
        }
        QVERIFY2(row >= 0, qPrintable(label + QStringLiteral(": no fix in ") + before.join('|')));
        // The button acts on the current row, so the row is chosen before the button is tested and
        // pressed.
        list->setCurrentRow(row);
        QVERIFY(fixButton->isEnabled());
        fixButton->click();

        // The lookup goes by type as well as name, so one of these two pointers is null and the
        // other is the control.
        auto *box = form()->findChild<QLineEdit *>(QLatin1String(c.control));
        auto *memo = form()->findChild<QPlainTextEdit *>(QLatin1String(c.control));
        const auto text = [&] { return box ? box->text() : memo->toPlainText(); };
        QCOMPARE(text(), c.fixed);
        if (c.made) {
            const QImage made(pages + QLatin1String(c.made));
            QVERIFY2(!made.isNull(), c.made);
            // outside.jpg is a large picture taken into pages, so the size of a small picture is
            // not expected of it.
            if (!QString(c.made).startsWith(QStringLiteral("outside")))
                QCOMPARE(made.size(), QSize(200, 150));
        }
        // The problem is gone, and no other came.
        main().runChecks();
        const QStringList after = listed();
        // Compares with the text saved before the fix.
        QVERIFY2(!after.contains(before[row]), qPrintable(label));
        for (const QString &line : after)
            QVERIFY2(line == QStringLiteral("No problems found") || before.contains(line),
                     qPrintable(label + QStringLiteral(": new ") + line));
        // One undo in the control brings back what was typed (a fix that
        // only made a file left the text as it was).
        if (c.fixed != c.typed) {
            box ? box->undo() : memo->undo();
            QCOMPARE(text(), c.typed);
        }
        // The made picture must go, or a later case would find its file already there.
        if (c.made)
            QFile::remove(pages + QLatin1String(c.made));
        QFile::remove(pages + QStringLiteral("QUAKE/shot1.jpg"));
    }
    // The reviewer's pictures are as they were.
    QCOMPARE(readBytes(toAnsi(pages + QStringLiteral("QUAKE/big.jpg"))), reviewersFiles);
    // The picture was copied into pages, not moved: the one outside is still in its place.
    QVERIFY(QFile::exists(folder + QStringLiteral("elsewhere/outside.jpg")));
}

// A fix's label quotes the reviewer's text: its "&" must not become the
// menu's shortcut mark, in the control's menu or the preview's.
void FormsTest::menusShowTheReviewersAmpersandsAsTyped()
{
    click("bnQuake");
    completeQuakeForm();
    typeMemo("ReviewMemo", "fish & chips");
    main().runChecks();
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    // The fixes are added to a menu that already holds "Copy", as they would be to a control's own
    // menu.
    main().checks().addFixActions(&menu, *form(), child<QPlainTextEdit>("ReviewMemo"), 1);
    QStringList fixes;
    for (const QAction *action : menu.actions()) {
        // Picks the fixes out by their prefix, since the menu holds other entries.
        if (action->text().startsWith(QLatin1String("Fix: ")))
            fixes << action->text();
    }
    // In an action's text "&&" is drawn as one "&", so the reviewer reads: Write "&amp;".
    QCOMPARE(fixes, QStringList{QStringLiteral("Fix: Write \"&&amp;\"")});
    // With a single "&" before "amp" the label would claim Alt+A as its shortcut, and this
    // sequence would not be empty.
    QVERIFY(QKeySequence::mnemonic(fixes[0]).isEmpty());
}

// The line at the foot says what was done, and goes once it is no longer
// so; the blue boxes say why they are blue; the publish log wraps.
void FormsTest::theLineAtTheFootStaysTrue()
{
    click("bnQuake");
    completeQuakeForm();
    type("txtMapName", "Fish & Chips");
    main().runChecks();
    QMenu menu;
    main().checks().addFixActions(&menu, *form(), child<QLineEdit>("txtMapName"), 0);
    // value(0) gives a null pointer for an empty menu, which the next check reports instead of a
    // crash.
    QAction *fix = menu.actions().value(0);
    QVERIFY(fix && fix->text().startsWith(QLatin1String("Fix: ")));
    fix->trigger();
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("Fish &amp; Chips"));
    const QString fixed = main().statusText();
    QVERIFY2(!fixed.isEmpty(), "the fix says what it did");
    child<QLineEdit>("txtMapName")->undo();
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("Fish & Chips"));
    // After the undo the message about the fix is no longer true, so the line must be empty again.
    QCOMPARE(main().statusText(), QString());

    // A review loaded from the list says so.
    click("bnSave");
    // Clearing first makes sure that what the form and the line show next comes from the loaded
    // row.
    click("bnClear");
    loadRow(0);
    QCOMPARE(main().statusText(),
             QStringLiteral("Loaded the Quake review \"Fish & Chips\" for correction; Save Review "
                            "puts it back in its place"));

    // A long path, spaces and all, gives way in its middle, and comes back
    // whole where the window is wide enough.
    const QString path = QStringLiteral("/home/ann/my reviews/") + QString(60, u'x') +
                         QStringLiteral("/hand tested/castle.htm");
    const QString line = QStringLiteral("Saved \"Castle\" to %1 (12:00:00)").arg(path);
    // The second argument tells which part of the line is the path and may be shortened.
    main().showStatus(line, path);
    auto *label = main().findChild<QLabel *>(QStringLiteral("lblStatus"));
    // Both ends of the path, the title before it and the time after it stay readable; the
    // ellipsis, U+2026, stands for the middle.
    QVERIFY2(label->text().startsWith(QStringLiteral("Saved \"Castle\" to /home/ann/my")) &&
                 label->text().endsWith(QStringLiteral("tested/castle.htm (12:00:00)")) &&
                 label->text().contains(QChar(0x2026)),
             qPrintable(label->text()));
    // The tooltip keeps the full line while the label is shortened.
    QCOMPARE(label->toolTip(), line);
    // The same line with a count added and no path named: the path must still be the part that
    // gives way, leaving the count readable.
    main().showStatus(line + QStringLiteral(" \u2013 3 problems"));
    QVERIFY2(label->text().endsWith(QStringLiteral("castle.htm (12:00:00) \u2013 3 problems")),
             qPrintable(label->text()));
    main().resize(1590, main().height());
    // The new width reaches the label through the event loop, so the comparison is tried again
    // until it holds.
    QTRY_COMPARE(label->text(), line + QStringLiteral(" \u2013 3 problems"));

    for (const char *box : {"txtDirTo", "txtExtTo", "txtReviewer"})
        QVERIFY2(child<QLineEdit>(box)->toolTip().contains(QStringLiteral("Blue: a setting")), box);
    QCOMPARE(main()
                 .publishDialog()
                 .dialog()
                 ->findChild<QPlainTextEdit *>(QStringLiteral("memoLog"))
                 ->lineWrapMode(),
             QPlainTextEdit::WidgetWidth);
}

// With "Modern Review" chosen, Save Review writes the modern page and brings
// the index, feed, sitemap and search of its folder up to date; the choice
// is kept in the settings.
void FormsTest::aModernSaveBringsTheSiteUpToDate()
{
    // The site's address is in the settings before the save, because the save is what writes the
    // site's files.
    saveSectionText(m_settingsPath, "Site", "Url", "https://example.com/maps/");
    child<QRadioButton>("RBModern")->click();
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
    // value(0) gives an empty entry when there is no message, so the failure text can be built
    // without indexing an empty list.
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    const std::string pages = m_cwd->folder().path() + "pages/";
    // The doctype tells the modern page apart from the other style.
    QVERIFY(readBytes(pages + "castle.htm").starts_with("<!DOCTYPE html>"));
    for (const char *file : {"index.html", "feed.xml", "sitemap.xml", "search.html", "critora.css"})
        QVERIFY2(fileExists(pages + file), file);
    QVERIFY(readBytes(pages + "index.html").find("castle map") != std::string::npos);
    QVERIFY2(main().statusText().contains(QStringLiteral("; site updated (")),
             qPrintable(main().statusText()));
    // The preview shows the modern page as its reader sees it.
    type("txtMapName", QStringLiteral("Ch\u00e2teau"));
    click("bnPreview");
    // The preview fills after the click returns, hence the wait. The accented letter must survive
    // the trip through the page's encoding.
    QTRY_VERIFY(main()
                    .preview()
                    .findChild<QTextBrowser *>(QStringLiteral("Browser"))
                    ->toPlainText()
                    .contains(QStringLiteral("Ch\u00e2teau")));
    QVERIFY(main().close());
    // Read back from the file after the window has closed, so it is the stored choice that is
    // compared and not the radio button.
    QCOMPARE(loadSettings(m_settingsPath).pageStyle(), PageStyle::Modern);
}

// Fix All makes the small pictures side by side, each from its own large one,
// and each fix says what it made.
void FormsTest::fixAllMakesEveryMissingSmallPicture()
{
    click("bnPreview");
    click("bnQuake");
    completeQuakeForm();
    const QString pages = QString::fromStdString(m_cwd->folder().path()) + QStringLiteral("pages/");
    QDir().mkpath(pages + QStringLiteral("shots"));
    // Two colours far apart, so that a small picture made from the wrong large one is noticed.
    const QColor colours[] = {Qt::red, Qt::blue};
    for (int i = 1; i <= 2; ++i) {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(colours[i - 1]);
        QVERIFY(image.save(pages + QStringLiteral("shots/large%1.jpg").arg(i)));
        type(qPrintable(QStringLiteral("txtLarge%1").arg(i)),
             QStringLiteral("shots/large%1.jpg").arg(i));
        type(qPrintable(QStringLiteral("txtSmall%1").arg(i)),
             QStringLiteral("shots/small%1.jpg").arg(i));
    }
    main().runChecks();
    main().preview().findChild<QPushButton *>(QStringLiteral("bnFixAll"))->click();
    for (int i = 1; i <= 2; ++i) {
        const QImage small(pages + QStringLiteral("shots/small%1.jpg").arg(i));
        QCOMPARE(small.size(), QSize(200, 150));
        // Any point would do in a picture of one colour; the centre keeps clear of the edges.
        const QColor centre = small.pixelColor(100, 75);
        // JPEG shifts colours a little, so a hue within 10 degrees is accepted. Red and blue lie
        // at 0 and 240, so mixed-up sources would miss by far.
        QVERIFY2(std::abs(centre.hue() - colours[i - 1].hue()) < 10 || colours[i - 1].hue() < 0,
                 qPrintable(QStringLiteral("small%1 is not made from large%1").arg(i)));
    }
    for (const Problem &p : main().checks().problems())
        QVERIFY2(p.kind != Problem::Kind::Picture, qPrintable(problemLine(p)));
}

// Fills the seven memos to 151 lines, the most a review keeps, and lets Fix All work through them.
// It then undoes step by step to show that the fixes were not merged into one edit and that the
// typing comes back exactly.
void FormsTest::fixAllSettlesTheLargestInspectionInOneUndoStepEach()
{
    click("bnPreview");
    click("BitBtn1");
    type("txtFilename", "iron");
    type("txtMapName", "Iron & Steel");
    // Every memo full, each line with a bare "&", a tag left open and a
    // closing tag of the page's own.
    QStringList lines;
    for (int i = 1; i <= 151; ++i)
        lines << QStringLiteral("Line %1 has fish & chips, <b>bold text and a </u> stray").arg(i);
    const QList<QPlainTextEdit *> memos = form()->findChildren<QPlainTextEdit *>();
    QCOMPARE(memos.size(), 7);
    QStringList typed;
    for (QPlainTextEdit *memo : memos) {
        memo->setPlainText(lines.join(u'\n'));
        // Leaves the history empty, so that the steps counted at the end are fixes and nothing
        // else.
        memo->document()->clearUndoRedoStacks();
        // Read back from the memo, so that the later comparison is with the text as the editor
        // holds it.
        typed << memo->toPlainText();
    }
    main().runChecks();
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    // At least one "&" and one "</u>" for each line of each memo, 7 * 151 * 2 = 2114; the open
    // tags and the map name come on top.
    QVERIFY(list->count() > 7 * 151 * 2);
    QElapsedTimer took;
    took.start();
    main().preview().findChild<QPushButton *>(QStringLiteral("bnFixAll"))->click();
    // The time is logged for information and has no limit to fail against.
    qInfo("Fix All on seven memos of 151 lines: %lld ms", took.elapsed());
    QVERIFY2(main().statusText().endsWith(QStringLiteral(" left")),
             qPrintable(main().statusText()));
    // No markup or picture problem is left; the test dictionary's spelling
    // and what the form lacks (a game, a score) have no sure fix.
    for (const Problem &p : main().checks().problems())
        QVERIFY2(p.kind == Problem::Kind::Spelling || p.kind == Problem::Kind::Notice,
                 qPrintable(problemLine(p)));
    // Looks from the list's side as well: no row may still offer a fix.
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(!list->item(i)->data(Qt::UserRole + 1).isValid(),
                 qPrintable(list->item(i)->text()));
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("Iron &amp; Steel"));
    // Every fix is its own step: undoing them all brings each memo back.
    for (qsizetype m = 0; m < memos.size(); ++m) {
        QPlainTextEdit *memo = memos[m];
        // The "&" became "&amp;" and the stray "</u>" was taken out, which leaves the two spaces
        // that stood around it.
        QVERIFY(memo->toPlainText().startsWith(
            QStringLiteral("Line 1 has fish &amp; chips, <b>bold text and a  stray")));
        int steps = 0;
        // Goes back to the very start of the history, counting each undo.
        while (memo->document()->isUndoAvailable()) {
            memo->undo();
            ++steps;
        }
        QCOMPARE(memo->toPlainText(), typed[m]);
        // An "&" and a "</u>" a line, and the open tags closed at the end.
        QVERIFY2(steps >= 151 * 2 + 1, qPrintable(QString::number(steps)));
    }
}

// The checks must foresee what Save will refuse. The form gets three such faults, a letter, a
// length and a count of lines, and they are compared with the list and then with the message of a
// real save.
void FormsTest::whatSaveRefusesIsListedBeforeTheSave()
{
    click("bnPreview");
    click("BitBtn1");
    type("txtFilename", QStringLiteral("i\u0142"));
    // One character over the limit of 31.
    type("txtCaption3", QString(32, u'c'));
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("line %1").arg(i);
    child<QPlainTextEdit>("TexMemo")->setPlainText(lines.join(u'\n'));
    main().runChecks();
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    const QStringList refusals = {
        "Output Filename: The box \"Output Filename\" holds the character \"\u0142\", which a "
        "page's path cannot hold here. Please use a name without it.",
        "Picture 3 Caption: Caption length in Caption 3 Input box is greater than 31 characters "
        "Please shorten caption",
        "Texture and Lighting, line 152: The memo \"Texture and Lighting\" has 200 lines; a review "
        "keeps at most 151 lines per memo. Shorten it or join lines, then save again.",
    };
    // The refusals stand at the head of the list; other problems may follow and are not looked at
    // here.
    QCOMPARE(shown.mid(0, 3), refusals);

    // Save refuses with the first, in the same words, and writes nothing.
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    // The message breaks its lines where the list has spaces, and the list puts the box's label in
    // front. With both differences removed the words must be equal.
    QCOMPARE(QString(m_messages[0].text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
             refusals[0].mid(QStringLiteral("Output Filename: ").size()));
    QVERIFY(!QFile::exists(QStringLiteral("Inspection.DAT")));

    // Each refusal goes once its cause is mended.
    type("txtFilename", "iron");
    type("txtCaption3", "short");
    // Exactly 151 lines, so this also shows that the limit itself is allowed.
    child<QPlainTextEdit>("TexMemo")->setPlainText(lines.mid(0, 151).join(u'\n'));
    main().runChecks();
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(!list->item(i)->text().contains(QStringLiteral("Save")) &&
                     !list->item(i)->text().contains(QStringLiteral("151 lines")),
                 qPrintable(list->item(i)->text()));
    click("bnSave");
    QVERIFY(QFile::exists(QStringLiteral("Inspection.DAT")));
}

// One misspelt word goes into the memo and one into a caption, so that ignoring the first can be
// seen to leave the second alone.
void FormsTest::misspeltWordsAreUnderlinedAndCanBeIgnored()
{
    click("bnQuake");
    completeQuakeForm();
    typeMemo("ReviewMemo", "the mapp is great");
    type("txtCaption1", "My hal");
    main().runChecks();
    auto *memo = child<QPlainTextEdit>("ReviewMemo");
    // Reads the underlined words of the first line. The underlining lies in the block layout's
    // formats, not in the text, so the layout is where to look.
    auto underlined = [memo] {
        QStringList words;
        const QTextBlock block = memo->document()->firstBlock();
        for (const auto &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << block.text().mid(range.start, range.length);
        }
        return words;
    };
    // The underlining may arrive after the checks have returned, hence the wait.
    QTRY_COMPARE(underlined(), QStringList{QStringLiteral("mapp")});
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    // The caption's word is listed ahead of the memo's.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Picture 1 Caption: \"hal\" may be misspelt"));

    // The right click offers the dictionary's suggestion; "Ignore" takes the word.
    QStringList offered;
    // The timer is set before the menu opens, because a menu that runs its own event loop holds up
    // the caller until it closes; the timer fires inside that loop.
    QTimer::singleShot(0, this, [&offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *ignore = nullptr;
        for (QAction *action : menu->actions()) {
            offered << action->text();
            if (action->text() == QLatin1String("Ignore"))
                ignore = action;
        }
        // Closed before the check, so that a failure does not leave the menu open and the test
        // waiting.
        menu->close();
        QVERIFY(ignore);
        ignore->trigger();
    });
    QTextCursor at(memo->document()->firstBlock());
    // "mapp" covers positions 4 to 7, so 6 lies inside the word.
    at.setPosition(6);
    emit memo->customContextMenuRequested(memo->cursorRect(at).center());
    // The suggestion comes first, and the empty text after "Ignore" is the separator.
    QCOMPARE(offered.mid(0, 4), QStringList({"map", "Add to dictionary", "Ignore", QString()}));
    QTRY_COMPARE(underlined(), QStringList());
    // The caption's "hal" is what remains.
    QCOMPARE(list->count(), 1);
}

// A bad dictionary turns spelling off and says so once in the line and once in the list, with no
// message box.
void FormsTest::aDamagedDictionaryIsAProblemNotACrash()
{
    const std::string dic = m_cwd->folder().file("dictionaries") + "/xx_XX.dic";
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    writeBytes(dic, std::string("\xff\xfe garbage\0\n", 13));
    // A new window is started so that the dictionary is read again with its damaged content.
    restartMain();
    click("bnQuake");
    completeQuakeForm();
    typeMemo("ReviewMemo", "teh map");
    main().runChecks();
    const QString off =
        QStringLiteral("Spelling is off: the dictionary %1 cannot be read or is damaged")
            .arg(QString::fromStdString(dic));
    QCOMPARE(main().statusText(), off);
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    // "teh" is not listed, so nothing is compared with a dictionary that could not be read.
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), off);
    QVERIFY(m_messages.isEmpty());
}
