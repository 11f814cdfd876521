// The preview and the window's size and place.

#include "formstest.h"

// Each case fills a form, takes the page the preview holds, and then saves and compares the file
// byte for byte. Taking the preview's page before the save matters, because this way the save
// cannot have supplied the text it is compared with.
void FormsTest::previewIsThePageTheSaveWrites()
{
    click("bnPreview");
    QVERIFY(main().preview().isVisible());
    const struct
    {
        const char *form;
        const char *style;
        bool yourReview;
        // Only the base name of this path goes into the form: "pages/q1.htm" is typed as "q1". The
        // folder and the extension have to come from the form itself, so an inspection must end up
        // as .html without being told.
        const char *page;
    } cases[] = {
        {"bnQuake", "RBHTML", false, "pages/q1.htm"}, {"bnQuake", "RBCSS", true, "pages/q1.htm"},
        {"bnQuake2", "RBHTML", true, "pages/q2.htm"}, {"bnQuake2", "RBCSS", false, "pages/q2.htm"},
        {"BitBtn1", "RBCSS", true, "pages/ins.html"},
    };
    for (const auto &c : cases) {
        click(c.form);
        child<QRadioButton>(c.style)->click();
        // A click toggles the box, and its state is carried over from whatever was set before, so
        // it is clicked only when it differs from what the case wants.
        if (child<QCheckBox>("CBYour")->isChecked() != c.yourReview)
            child<QCheckBox>("CBYour")->click();
        const QString name = QFileInfo(QString::fromLatin1(c.page)).completeBaseName();
        type("txtFilename", name);
        // The map name mixes markup with letters inside and outside the code page, and the author
        // has a bare ampersand. The preview and the save must therefore treat tags, references and
        // encoding alike to give equal bytes.
        type("txtMapName", QStringLiteral("Castle <b>of</b> \u0141\u00f3d\u017a"));
        type("txtAuthor", "Ann & Bob");
        if (std::string_view(c.form) == "BitBtn1")
            typeMemo("ArchMemo", "Stone.\n<x>\nGrey part.");
        else
            typeMemo("ReviewMemo", "Great flow.\n\nTry it.");
        // The last change must have reached the preview: a slow update puts
        // the next one off, and the page of the case before already holds
        // the same memo.
        QTRY_VERIFY(!main().previewPending());
        const std::string shown = main().preview().page();
        // Guards against comparing two equally empty pages: the last line of one of the two memos
        // must have arrived. Either text is accepted because the inspection case fills ArchMemo
        // and the others ReviewMemo.
        QVERIFY(shown.find("Try it.") != std::string::npos ||
                shown.find("Grey part.") != std::string::npos);
        click("bnSave");
        QCOMPARE(readBytes(m_cwd->folder().file(c.page)), shown);
    }
}

void FormsTest::previewFollowsTypingAndKeepsItsPlace()
{
    click("bnQuake");
    click("bnPreview");
    QStringList lines;
    // Enough lines to overflow the view, so that there is a scroll position to lose. Every line
    // counts as six words, which the word count below relies on.
    for (int i = 0; i < 150; ++i)
        lines.append(QStringLiteral("Line %1 of a long review.").arg(i));
    child<QPlainTextEdit>("ReviewMemo")->setPlainText(lines.join(u'\n'));
    auto *browser = main().preview().findChild<QTextBrowser *>(QStringLiteral("Browser"));
    QTRY_VERIFY(main().preview().page().find("Line 149") != std::string::npos);
    QScrollBar *bar = browser->verticalScrollBar();
    // The bar has no range until the new page is laid out. Setting a value before that would be
    // clamped to 0, and the check of the place would then pass without proving anything.
    QTRY_VERIFY(bar->maximum() > 0);
    // A third of the way down is neither end of the page, so a view thrown back to the top or
    // drawn along to the edit at the bottom changes the value.
    bar->setValue(bar->maximum() / 3);
    const int place = bar->value();
    // An edit far below the view.
    QPlainTextEdit *memo = child<QPlainTextEdit>("ReviewMemo");
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " More.");
    QTRY_VERIFY(main().preview().page().find("review. More.") != std::string::npos);
    QCOMPARE(bar->value(), place);
    // 150 lines of six words ("Line", the number, "of", "a", "long", "review.") make 900, and the
    // typed "More." is one more.
    QVERIFY(main()
                .preview()
                .findChild<QLabel *>(QStringLiteral("lblWords"))
                ->text()
                .startsWith(QStringLiteral("901 words")));
    // Tags and their attributes are no words, and neither is a reference standing alone for a
    // sign: what counts here is Good, map, fine and here.
    QCOMPARE(PreviewWindow::wordCount(
                 QStringLiteral("<b>Good</b> map &amp; fine, <a href=\"x\">here</a>")),
             4);
}

void FormsTest::aRewrittenPageIsThePageSetWhole()
{
    // The preview rewrites only what changed; what it shows must be, format
    // for format, the page read afresh.
    const QString before = QStringLiteral(
        "<html><head><title>Castle</title></head><body>"
        "<h2>Gameplay</h2><font color=\"#FFFFFF\">A long hall, then a lift.\n"
        "The <b>red</b> armour waits.</font><p>Second part <a href=\"a.htm\">here</a>."
        "<table border=1><tr><td>Skill</td><td><img src=\"s.png\"> 3</td></tr></table>"
        "<ul><li>one</li><li>two</li></ul></body></html>");
    const struct
    {
        const char *what;
        const char *from;
        const char *to;
        // What rewriteChangedBlocks must return. Text, character formats and links inside existing
        // blocks can be patched. A block added or changed in type, a table's shape or border, or
        // another picture cannot, and false then tells the caller that the page has to be set
        // whole.
        bool inPlace;
    } cases[] = {
        {"a letter typed", "then a lift.", "then a lifts.", true},
        {"a letter doubled", "then a lift.", "then a liift.", true},
        {"a word taken out", "A long hall", "A hall", true},
        {"a tag typed", "A long hall", "A <i>long</i> hall", true},
        {"a line joined by a space", "lift.\n", "lift. ", true},
        {"a link changed", "a.htm", "b.htm", true},
        {"a picture renamed", "s.png", "t.png", false},
        {"the picture's cell typed into", "> 3", "> 4", true},
        {"a table cell typed into", "Skill", "Skills", true},
        {"a list item typed into", "two", "three", true},
        {"the title changed", "<title>Castle", "<title>Keep", true},
        {"two paragraphs changed", "Gameplay</h2><font color=\"#FFFFFF\">A",
         "Gameplay!</h2><font color=\"#FFFFFF\">The", true},
        {"a paragraph added", "<p>Second", "<p>New<p>Second", false},
        {"a heading made a paragraph", "<h2>Gameplay</h2>", "<p>Gameplay</p>", false},
        {"a table cell added", "</td></tr>", "</td><td>4</td></tr>", false},
        {"a table's border changed", "border=1", "border=3", false},
        {"nothing changed", "", "", true},
    };
    const QUrl base = QUrl::fromLocalFile(m_cwd->folder().path().c_str());
    const auto read = [&](const QString &html, QTextDocument &document) {
        // The base comes before the HTML so that relative names such as s.png resolve from the
        // start, and it is the same for both documents so that it cannot make them differ.
        document.setBaseUrl(base);
        document.setHtml(html);
    };
    // toHtml() leaves out the formats a block has of its own, so they are
    // compared too.
    const auto sameAsRead = [&](const QTextDocument &shown, const QString &html) {
        QTextDocument whole;
        read(html, whole);
        if (shown.toHtml() != whole.toHtml())
            return false;
        // Blocks are walked in step, then the fragments in each. Only the first document's
        // iterators are tested for their end, which relies on the comparison of the whole HTML
        // above having already returned for pages of different structure.
        for (QTextBlock a = shown.begin(), b = whole.begin(); a.isValid();
             a = a.next(), b = b.next()) {
            if (a.blockFormat() != b.blockFormat() || a.charFormat() != b.charFormat())
                return false;
            for (auto i = a.begin(), j = b.begin(); !i.atEnd(); ++i, ++j) {
                if (i.fragment().charFormat() != j.fragment().charFormat())
                    return false;
            }
        }
        return true;
    };
    for (const auto &c : cases) {
        QString after = before;
        after.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        // Proves that the case changes something: if its text were no longer found in the page,
        // replace() would do nothing and the case would pass as unchanged. The last case, with an
        // empty text to look for, is the exception.
        QVERIFY2(*c.from == 0 || after != before, c.what);
        QTextDocument shown;
        read(before, shown);
        QTextDocument next;
        read(after, next);
        // Kept for the cases that are refused: a rewrite that returns false must not have touched
        // the document, not even the blocks before the one it could not handle.
        const QString untouched = shown.toHtml();
        QVERIFY2(rewriteChangedBlocks(shown, next) == c.inPlace, c.what);
        if (c.inPlace)
            QVERIFY2(sameAsRead(shown, after), c.what);
        else
            QCOMPARE(shown.toHtml(), untouched);
    }
    // The pages as the preview lays them out: typing into a memo or a box is
    // rewritten in place, and comes out as the page read afresh.
    ReviewFormValues values;
    values.txtMapName = "Castle";
    values.txtCaption1 = "The hall";
    values.txtSmall1 = "s.png";
    values.txtLarge1 = "l.png";
    for (int i = 0; i < 20; ++i)
        values.ReviewMemo.push_back("Line " + std::to_string(i) + " of <b>prose</b> & more.");
    values.ArchMemo = values.GameplayMemo = values.ReviewMemo;
    const struct
    {
        Kind kind;
        PageStyle style;
    } pages[] = {{Kind::Quake, PageStyle::Html},
                 {Kind::Quake2, PageStyle::Css},
                 {Kind::Inspection, PageStyle::Css}};
    // Edits to the middle, the end and the start of a memo, and to a box. One of them types tags,
    // so a new character format has to come through as well as plain letters.
    const std::vector<std::function<void(ReviewFormValues &)>> typing = {
        [](ReviewFormValues &v) { v.ReviewMemo[7] += "x"; },
        [](ReviewFormValues &v) { v.ArchMemo[19] += " <i>y</i>"; },
        [](ReviewFormValues &v) { v.GameplayMemo[0].insert(0, "Then "); },
        [](ReviewFormValues &v) { v.txtMapName += " Keep"; },
    };
    for (const auto &page : pages) {
        const auto display = [&](const ReviewFormValues &v) {
            return fromAnsi(previewPageBytes(page.kind, page.style, v, false, PageFrame::Unframed));
        };
        ReviewFormValues typed = values;
        QTextDocument shown;
        read(display(typed), shown);
        // The edits add up: neither the values nor the shown document is reset between keystrokes.
        // Each rewrite works on the result of the one before, so a small difference left behind by
        // one would show in a later comparison.
        for (size_t key = 0; key < typing.size(); ++key) {
            typing[key](typed);
            const QByteArray where = QStringLiteral("kind %1, keystroke %2")
                                         .arg(kindNumber(page.kind))
                                         .arg(key)
                                         .toUtf8();
            QTextDocument next;
            read(display(typed), next);
            QVERIFY2(rewriteChangedBlocks(shown, next), where.constData());
            QVERIFY2(sameAsRead(shown, display(typed)), where.constData());
        }
    }
}

void FormsTest::previewFindsPicturesAndOpensInTheBrowser()
{
    const QString pages = QString::fromStdString(m_cwd->folder().path() + "pages");
    // The picture's size is its mark: 8 x 8 now and 16 x 16 after the later edit, so the size
    // drawn tells which version of the file the preview holds.
    QImage(8, 8, QImage::Format_RGB32).save(pages + QStringLiteral("/shot.png"));
    click("bnQuake");
    click("bnPreview");
    fillQuakeForm("pic");
    type("txtSmall1", "shot.png");
    type("txtLarge1", "shot.png");
    QTRY_VERIFY(main().preview().page().find("shot.png") != std::string::npos);
    auto *browser = main().preview().findChild<QTextBrowser *>(QStringLiteral("Browser"));
    // The trailing slash is needed: without it a relative name would be resolved against the
    // parent of the pages folder, and shot.png would not be found.
    QCOMPARE(browser->document()->baseUrl(), QUrl::fromLocalFile(pages + QLatin1Char('/')));
    const auto shownSize = [browser] {
        const QVariant image = browser->document()->resource(QTextDocument::ImageResource,
                                                             QUrl(QStringLiteral("shot.png")));
        return image.value<QPixmap>().size(); // the layout keeps what it drew
    };
    QCOMPARE(shownSize(), QSize(8, 8));
    // The picture edited in another program is shown as it is now once the
    // reviewer comes back, though only the memo was typed into since.
    typeMemo("ReviewMemo", "Now with a shot");
    QTRY_VERIFY(main().preview().page().find("a shot") != std::string::npos);
    QImage(16, 16, QImage::Format_RGB32).save(pages + QStringLiteral("/shot.png"));
    QTest::keyClicks(child<QPlainTextEdit>("ReviewMemo"), " or two.");
    QTRY_VERIFY(main().preview().page().find("shot or two.") != std::string::npos);
    QCOMPARE(shownSize(), QSize(8, 8)); // rewritten in place, with the picture it had
    // The two signals are emitted by hand to stand for the reviewer leaving for another program
    // and coming back. Typing alone kept the old picture just above, so it is the return that must
    // make the preview read the file again.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QTRY_COMPARE(shownSize(), QSize(16, 16));

    // The list of files is taken before the button is pressed, to prove at the end that the copy
    // made for the browser adds nothing to the folder of finished pages.
    const QStringList before = QDir(pages).entryList(QDir::Files);
    main().preview().findChild<QPushButton *>(QStringLiteral("bnBrowser"))->click();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(!m_opened[0].startsWith(pages));
    const std::string opened = readBytes(m_opened[0].toStdString());
    // The copy lies outside the pages folder, so its relative links and pictures would break
    // without a base that points back to that folder.
    QVERIFY(
        opened.find("<base href=\"" + QUrl::fromLocalFile(pages + "/").toString().toStdString()) !=
        std::string::npos);
    QCOMPARE(QDir(pages).entryList(QDir::Files), before);
}

void FormsTest::previewStateSurvivesARestart()
{
    click("bnPreview");
    main().preview().setGeometry(60, 70, 500, 400);
    QVERIFY(main().close());
    restartMain();
    QTRY_VERIFY(main().preview().isVisible());
    QCOMPARE(main().preview().geometry().size(), QSize(500, 400));
    QVERIFY(child<QPushButton>("bnPreview")->isChecked());
    click("bnPreview");
    QVERIFY(!main().preview().isVisible());
    QVERIFY(main().close());
    restartMain();
    // After the first restart the preview was waited for, so it may appear a little after the
    // window. Running events for a moment gives it the chance to open wrongly; checked at once,
    // that would go unnoticed.
    QTest::qWait(20);
    QVERIFY(!main().preview().isVisible());
    // The ten values of "Setup" are untouched by the window's own section.
    QCOMPARE(loadSettings(m_settingsPath).SaveExtQuake, std::string(".htm"));
}

void FormsTest::thePreviewOpensBesideTheWindowInsideTheScreen()
{
    const QRect screen(0, 0, 1920, 1040);
    const struct
    {
        const char *name;
        QRect owner;
        // Left empty in the cases with a remembered place, which must then take their size from
        // that place alone.
        QSize size;
        QRect remembered;
        QRect expected;
        QRect ownerAfter; // empty: the owner stays
    } cases[] = {
        {"room on the right", {100, 100, 740, 518}, {600, 700}, {}, {848, 100, 600, 700}, {}},
        {"room only on the left", {1100, 100, 740, 518}, {600, 700}, {}, {492, 100, 600, 700}, {}},
        {"no room either side: the owner moves where the screen holds both",
         {600, 400, 740, 518},
         {800, 900},
         {},
         {0, 140, 800, 900},
         {808, 400, 740, 518}},
        {"too wide to move beside: narrowed to the wider side, inside the screen",
         {600, 400, 740, 518},
         {1300, 900},
         {},
         {0, 140, 592, 900},
         {}},
        {"no readable room either side: the owner makes room",
         {390, 0, 1200, 518},
         {800, 600},
         {},
         {0, 0, 712, 600},
         {720, 0, 1200, 518}},
        {"larger than the screen: shrunk beside the owner",
         {0, 0, 740, 518},
         {2500, 1500},
         {},
         {748, 0, 1172, 1040},
         {}},
        {"a remembered place that fits stays",
         {0, 0, 740, 518},
         {},
         {900, 50, 500, 400},
         {900, 50, 500, 400},
         {}},
        {"a remembered place off the screen comes back",
         {0, 0, 740, 518},
         {},
         {3000, -200, 500, 400},
         {1420, 0, 500, 400},
         {}},
        {"a remembered place over the owner is placed beside it at its size",
         {0, 0, 740, 518},
         {},
         {100, 100, 2000, 1200},
         {748, 0, 1172, 1040},
         {}},
    };
    for (const auto &c : cases) {
        const BesidePlace place = placeBeside(c.owner, c.size, screen, c.remembered);
        QVERIFY2(place.window == c.expected, c.name);
        QVERIFY2(place.owner == (c.ownerAfter.isValid() ? c.ownerAfter : c.owner), c.name);
    }

    // On every screen met (1280 x 720 is 2560 x 1440 at twice the scale),
    // wherever the owner stands, the preview at its least width covers no
    // part of it and both stay on the screen.
    for (const QSize screenSize : {QSize(1280, 720), QSize(1280, 800), QSize(1600, 900),
                                   QSize(1920, 1040), QSize(3840, 2160)}) {
        // The narrowest screens are the tight case: 740 + 537 = 1277 of 1280 pixels leaves 3
        // between the two, less than the gap of 8 in the cases above. So the loop asks only that
        // they do not overlap, not for a fixed gap.
        const QRect free(QPoint(0, 0), screenSize);
        for (const int x :
             {0, 270, 432, (screenSize.width() - 740) / 2, screenSize.width() - 740}) {
            const QRect owner(x, 40, 740, 518);
            // No remembered place, one near the left edge at exactly the least width, and one that
            // starts at the owner's own x and so covers it and has to be given up.
            for (const QRect remembered :
                 {QRect(), QRect(1, 30, 537, 600), QRect(x, 0, 900, 700)}) {
                const BesidePlace place = placeBeside(owner, {760, 640}, free, remembered, 537);
                const QString where = QStringLiteral("screen %1x%2, owner at %3, remembered %4")
                                          .arg(screenSize.width())
                                          .arg(screenSize.height())
                                          .arg(x)
                                          .arg(remembered.width());
                QVERIFY2(!place.window.intersects(place.owner), qPrintable(where));
                QVERIFY2(free.contains(place.window) && free.contains(place.owner),
                         qPrintable(where));
                QVERIFY2(place.window.width() >= 537, qPrintable(where));
            }
        }
    }

    // The checks fill the closed preview's list; the window stays where it
    // stands until the preview is opened.
    const QRect free = main().screen()->availableGeometry();
    main().move(free.center().x() - main().width() / 2, free.top() + 40);
    const QPoint standing = main().pos();
    click("bnQuake");
    main().runChecks();
    QCOMPARE(main().pos(), standing);
    click("bnPreview");
    QVERIFY(main().screen()->availableGeometry().contains(main().preview().geometry()));
    QVERIFY2(!main().preview().frameGeometry().intersects(main().frameGeometry()),
             "beside the window");
    // Moved over the preview while it was closed, the window gets it beside
    // itself again at the next opening.
    click("bnPreview");
    // A closed preview still knows its place, so the window can be put right on top of it. Opening
    // must check the overlap afresh rather than trust the place that was good last time.
    main().move(main().preview().pos());
    click("bnPreview");
    QVERIFY2(!main().preview().frameGeometry().intersects(main().frameGeometry()),
             "beside the window after it moved");
}

void FormsTest::whatACrashLeftBehindIsCleanedUp()
{
    // A drafts lock and a browser folder of a process that is gone, and one
    // of this process: only the first two go.
    QDir().mkpath(m_draftsFolder);
    const QString deadLock = m_draftsFolder + QStringLiteral("/drafts-dead00000000.lock");
    // A child process takes the lock and leaves by _exit, which skips the destructor that would
    // remove the file. The parent waits for it, because a child not yet collected still counts as
    // a process and its lock would look held.
    if (const pid_t child = ::fork(); child == 0) {
        QLockFile held(deadLock);
        held.tryLock(0);
        ::_exit(0); // killed, as it were: the lock stays
    } else {
        ::waitpid(child, nullptr, 0);
    }
    QVERIFY(QFileInfo::exists(deadLock));
    const QString temp = QString::fromStdString(m_cwd->folder().file("tmp"));
    const QString dead = temp + QStringLiteral("/critora-preview-999999-abcdef");
    // The process id in the folder's name is what tells the two apart: this one carries the id of
    // the running test, so it must survive with its page.
    const QString alive =
        temp + QStringLiteral("/critora-preview-%1-abcdef").arg(QCoreApplication::applicationPid());
    for (const QString &folder : {dead, alive}) {
        QDir().mkpath(folder);
        writeBytes((folder + QStringLiteral("/preview.html")).toStdString(), "page");
    }
    removeAbandonedPreviewFolders(temp);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(alive + QStringLiteral("/preview.html")));
    QVERIFY(main().close());
    restartMain();
    QVERIFY(!QFileInfo::exists(deadLock));

    // An empty form is no minute of reading; a preview never opened leaves
    // no section in the settings.
    click("bnQuake");
    click("bnPreview");
    QCOMPARE(main().preview().findChild<QLabel *>(QStringLiteral("lblWords"))->text(),
             QStringLiteral("0 words"));
    click("bnPreview");
    writeBytes(m_settingsPath, "[Setup]\r\n");
    // The window was built on a reference to the store, so it has to go before the store is
    // replaced. It is destroyed without being closed, and the new one starts from the bare
    // settings just written.
    m_main.reset();
    m_store = std::make_unique<ReviewStore>();
    m_main = std::make_unique<MainWindow>(*m_store, m_settingsPath, m_draftsFolder);
    m_main->show();
    QTRY_VERIFY(m_main->sessionLoaded());
    QVERIFY(main().close());
    QVERIFY(readBytes(m_settingsPath).find("[Preview]") == std::string::npos);
}

// The geometry of every control under `top`, by its path of object names.
static std::map<QString, QRect> geometries(const QWidget *top)
{
    std::map<QString, QRect> all;
    for (const QWidget *w : top->findChildren<QWidget *>()) {
        // Unnamed widgets and Qt's own helpers are left out. The parent's name is part of the key,
        // so that controls of the same name in different areas do not overwrite each other.
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            all[w->objectName() + QLatin1Char('@') + w->parentWidget()->objectName()] =
                w->geometry();
    }
    return all;
}

// Controls of one area that overlap each other, by name.
static QStringList overlaps(const QWidget *area)
{
    QStringList found;
    QList<const QWidget *> shown;
    // Direct children only: their geometries share the area's coordinates and can be compared as
    // they are. isHidden() asks whether the control itself was hidden, so controls still count
    // when it is merely their area that is not showing.
    for (const QObject *child : area->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (w && !w->isHidden() && !w->objectName().startsWith(QLatin1String("qt_")))
            shown.append(w);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Starting after i gives each pair once and in child order, so the lists taken before and
        // after a resize can be compared as they stand.
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            if (shown[i]->geometry().intersects(shown[j]->geometry()))
                found << shown[i]->objectName() + QLatin1Char('/') + shown[j]->objectName();
        }
    }
    return found;
}

void FormsTest::theWindowGrowsWithTheReviewAndRemembersItsSize()
{
    QVERIFY(main().maximumSize().width() > main().minimumSize().width());
    const QSize design = main().size();
    QCOMPARE(design, QSize(740, 518));
    for (const char *kind : {"bnQuake", "bnQuake2", "BitBtn1"}) {
        click(kind);
        auto *tabs = form()->findChild<QTabWidget *>();
        // A form without tabs counts as a single page, so the body runs once for it.
        for (int page = 0; page < (tabs ? tabs->count() : 1); ++page) {
            if (tabs)
                tabs->setCurrentIndex(page);
            const auto atDesign = geometries(&main());
            // The forms' own pixel of overlap between a memo and the label
            // below it is no fault of the growing.
            std::map<QWidget *, QStringList> designOverlaps;
            for (QWidget *area : form()->findChildren<QWidget *>())
                designOverlaps[area] = overlaps(area);
            main().resize(1400, 980);
            QCoreApplication::processEvents();
            // Stays null on a page with no visible memo, and the checks for growth are then
            // skipped.
            QPlainTextEdit *memo = nullptr;
            for (auto *m : form()->findChildren<QPlainTextEdit *>()) {
                if (m->isVisible())
                    memo = m;
            }
            if (memo) {
                QVERIFY2(memo->height() > 105 && memo->width() > 570, kind);
                QVERIFY(form()->rect().contains(memo->geometry()));
            }
            // Scroll areas are passed over because their children are Qt's own parts, not controls
            // placed by the form. Areas that are not visible are skipped too, as they may not have
            // been laid out at the new size.
            for (QWidget *area : form()->findChildren<QWidget *>()) {
                if (area->isVisible() && !qobject_cast<QAbstractScrollArea *>(area))
                    QVERIFY2(overlaps(area) == designOverlaps[area],
                             qPrintable(overlaps(area).join(u' ')));
            }
            // The button's corner is in its own coordinates and has to be mapped to the window's
            // before it can be tested against the window.
            QVERIFY(main().rect().contains(child<QPushButton>("bnSave")->mapTo(
                &main(), child<QPushButton>("bnSave")->rect().bottomRight())));
            main().resize(design);
            QCoreApplication::processEvents();
            // Exact equality, so a layout that scales from the current size and collects rounding
            // errors on the way out and back would fail here.
            QVERIFY2(geometries(&main()) == atDesign, "at the design size every control is back");
        }
    }

    // Within the offscreen screen's 800 x 600.
    main().setGeometry(10, 20, 780, 560);
    QVERIFY(main().close());
    restartMain();
    QCOMPARE(main().size(), QSize(780, 560));
}
