/*
 * Builds and takes down the surroundings of each test and holds the longer helpers that the test
 * files share. init makes a temporary folder with settings and a dictionary, puts recording
 * handlers in place of the program's dialogs, and only then starts the window. cleanup undoes this
 * in the opposite direction, window first. The helpers drive the window through its own buttons
 * and boxes, so the tests go the way a user would.
 */
#include "formstest.h"

void FormsTest::initTestCase()
{
    initFormsResources();
}

void FormsTest::init()
{
    // The folder comes first because the paths below are built from it.
    m_cwd = std::make_unique<InTempFolder>();
    m_settingsPath = m_cwd->folder().file("critora.ini");
    Settings s = defaultSettings();
    s.SaveDirQuake = s.SaveDirQuake2 = s.SaveDirIns = m_cwd->folder().path() + "pages/";
    QDir().mkdir(QString::fromStdString(s.SaveDirQuake));
    saveSettings(m_settingsPath, s);
    m_draftsFolder = QString::fromStdString(m_cwd->folder().file("drafts"));
    // Spelling from a small dictionary of the test's own, and a word list
    // kept in the test's folder, not the user's.
    const std::string dictionaries = m_cwd->folder().file("dictionaries");
    QDir().mkdir(QString::fromStdString(dictionaries));
    writeBytes(dictionaries + "/xx_XX.aff", "SET UTF-8\nTRY esianrtolcdugmphbyfvkw\n");
    // The first line of a .dic file gives the number of words, 13 here, so it has to change along
    // with the list. The words include those that fillQuakeForm types into the memo.
    writeBytes(dictionaries + "/xx_XX.dic",
               "13\nis\nthe\nmap\ngreat\nflow\ntry\nit\nfirst\nline\nsecond\nbold\nhall\nmy\n");
    // Hunspell looks for dictionaries in DICPATH. Both variables are set before the window starts
    // and hold for the whole process, so each init points them at its own folder.
    qputenv("DICPATH", dictionaries.c_str());
    qputenv("XDG_CONFIG_HOME", m_cwd->folder().file("config").c_str());
    saveSectionText(m_settingsPath, "Checks", "Dictionary", "xx_XX");
    m_messages.clear();
    m_opened.clear();
    m_questions.clear();
    m_answer = true;
    // The handlers answer at once and record what they were asked; a real message box would stop
    // the test until someone closed it.
    setQuestionHandler([this](QWidget *, const QString &text, const QString &, const QString &) {
        m_questions.append(text);
        return m_answer;
    });
    setMessageHandler([this](QWidget *, MessageKind kind, const QString &text) {
        m_messages.append({kind, text});
    });
    setPageOpener([this](const std::string &path) {
        m_opened.append(QString::fromStdString(path));
        return true;
    });
    setFilePicker([](QWidget *) { return QStringLiteral("/pictures/shot one.jpg"); });
    restartMain();
}

// The checks in here return from this helper only: after a failure the calling test is marked as
// failed but still runs on.
void FormsTest::restartMain(bool waitForSession)
{
    // The window holds a reference to the store, so it has to go before the store is replaced.
    m_main.reset();
    m_store = std::make_unique<ReviewStore>();
    m_main = std::make_unique<MainWindow>(*m_store, m_settingsPath, m_draftsFolder);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    if (waitForSession)
        QTRY_VERIFY(m_main->sessionLoaded());
}

void FormsTest::cleanup()
{
    // Window, store, folder: each is released before the thing it depends on.
    m_main.reset();
    m_store.reset();
    m_cwd.reset();
    setMessageHandler({});
    setPageOpener({});
    setFilePicker({});
    setQuestionHandler({});
}

void FormsTest::fillQuakeForm(const QString &name)
{
    type("txtFilename", name);
    type("txtMapName", name + " map");
    type("txtAuthor", "Bob");
    typeMemo("ReviewMemo", "Great flow.\n\nTry it.");
    choose("ComboBox1", 7);
}

void FormsTest::completeQuakeForm()
{
    type("txtMapName", "my map");
    choose("ComboBox1", 7);
    for (const char *picture : {"txtSmall1", "txtLarge1", "txtSmall2", "txtLarge2"})
        type(picture, "");
}

void FormsTest::saveQuakeReviews(std::initializer_list<const char *> names)
{
    click("bnQuake");
    for (const char *name : names) {
        // A further save of the same form corrects the review it saved before, so each name needs
        // a cleared form to get a slot of its own.
        click("bnClear");
        fillQuakeForm(QLatin1String(name));
        click("bnSave");
    }
}

void FormsTest::withSessionReviews(const std::function<void(QListWidget *)> &inside)
{
    bool ran = false;
    // The session reviews window holds up click("bnDone") until it is closed, so the work is
    // queued beforehand and runs from inside it. The captured locals are still alive then, and ran
    // shows that the window really opened.
    QTimer::singleShot(0, this, [&] {
        SessionReviewsDialog &window = main().oldRvw();
        inside(window.findChild<QListWidget *>(QStringLiteral("ListBox1")));
        ran = true;
        window.findChild<QPushButton *>(QStringLiteral("bnClose"))->click();
    });
    click("bnDone");
    QVERIFY(ran);
    QCOMPARE(main().oldRvw().ListKind, Kind::None);
}

QString FormsTest::loadRow(int row)
{
    QString shown;
    withSessionReviews([&](QListWidget *list) {
        // The row must exist, since currentItem() is null without a current row. Its text is read
        // before bnCopy is pressed.
        list->setCurrentRow(row);
        shown = list->currentItem()->text();
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->click();
    });
    return shown;
}

// Creates the application object and runs the slots. It may stand in only one of the test files,
// because they are linked into one program.
QTEST_MAIN(FormsTest)
