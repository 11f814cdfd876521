#include "testsupport.h"

#include "checks/problem.h"
#include "forms/aboutbox.h"
#include "forms/changedblocks.h"
#include "forms/dialogs.h"
#include "forms/draftkeeper.h"
#include "forms/formchecks.h"
#include "forms/mainwindow.h"
#include "forms/pagerecovery.h"
#include "forms/previewwindow.h"
#include "forms/progresswindow.h"
#include "forms/publishpanel.h"
#include "forms/reviewform.h"
#include "forms/reviewsfolder.h"
#include "forms/sessionreviews.h"
#include "forms/windowplace.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "save/drafts.h"
#include "save/storereview.h"
#include "settings/settings.h"
#include "store/sessionfiles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <future>
#include <map>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

class FormsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void quakeSaveWritesPageSessionFileAndListRow();
    void everyControlReachesTheSessionFileAndComesBack();
    void quake2GradeAndSign();
    void inspectionSaveWithMarkersAndIntroductionTemplate();
    void captionWarnings();
    void newReviewTwiceLeavesAGap();
    void reloadEditAndSaveIntoItsSlot();
    void deleteBacksUpAndRefillsTheList();
    void failedRewriteAfterDeleteStillRefillsTheList();
    void freshFormNeverReplacesAStoredReview();
    void fullCollectionRefusesNewReview();
    void switchingFormsHandsSettingsOver();
    void pickingTheShownKindKeepsTheForm();
    void findReviewsOpensAMatchInItsForm();
    void aLostSessionFileIsRecoveredFromItsPages();
    void everyFormHasTheControlsTheTableGivesItsKind();
    void aFormOpensReadyForTheFirstKey();
    void closingWritesTheShownFormsSettings();
    void failedSaveIsReportedWithItsFile();
    void theFirstSaveMakesTheFolderTheIndexLinksTo();
    void aboutBoxShowsTheVersion();
    void damagedSessionFileIsReportedAndTheWindowOpens();
    void charactersOutsideTheCodePageReachThePage();
    void everyByteComesBackThroughEveryBoxAndMemo();
    void aRefusedSettingsFileLeavesTheProgramOnItsDefaults();
    void windowPlacesAreKeptApartFromTheSettings();
    void pathsOutsideTheCodePageAreRefused();
    void backupProgressIsPaintedAtEveryStep();
    void switchingKeepsEverythingTyped();
    void aCorrectionSurvivesASwitch();
    void closeKeepsWorkAndTheNextStartRestoresIt();
    void restoredCorrectionOfAChangedSlotSavesAsNew();
    void killedProgramsWorkIsRestored();
    void childTypesAndIsKilled();
    void twoCopiesKeepTheirOwnDrafts();
    void draftsAreWrittenAtTheLatestAfterTheCapWhileTypingGoesOn();
    void damagedDraftsFileIsSetAside();
    void draftsAreReplacedWholeOrNotAtAll();
    void unwritableDraftsFolderIsReportedOnce();
    void twoDraftsOfOneKindComeBackOneAfterTheOther();
    void menuStartWorksInTheReviewsFolder();
    void deleteAsksFirst();
    void aSecondCopyOnlyLooks();
    void aDiscardedDraftLeavesEveryFormUsableAndCanBeUndone();
    void formsOnlyLookedAtLeaveNoDraft();
    void aSaveOverAnotherCopysChangeKeepsItAndSaysSo();
    void statusLineSaysWhatWasDone();
    void storedTextIsShownAsTheReaderSeesIt();
    void siteKitIsOfferedOnceForAFolderThatLacksIt();
    void publishingSendsTheSiteAndIsOfferedAfterASave();
    void aLongStatusGivesWayInItsPath();
    void nothingIsSavedUntilTheSessionIsIn();
    void previewIsThePageTheSaveWrites();
    void previewFollowsTypingAndKeepsItsPlace();
    void aRewrittenPageIsThePageSetWhole();
    void previewFindsPicturesAndOpensInTheBrowser();
    void previewStateSurvivesARestart();
    void thePreviewOpensBesideTheWindowInsideTheScreen();
    void whatACrashLeftBehindIsCleanedUp();
    void theWindowGrowsWithTheReviewAndRemembersItsSize();
    void routeReminderAndPicturePicker();
    void pickedPicturesInThePageFolderAreRelative();
    void problemsAreListedAndLeadToTheirPlace();
    void eachSureProblemHasAFixThatUndoTakesBack();
    void menusShowTheReviewersAmpersandsAsTyped();
    void theLineAtTheFootStaysTrue();
    void aModernSaveBringsTheSiteUpToDate();
    void fixAllSettlesTheLargestInspectionInOneUndoStepEach();
    void fixAllMakesEveryMissingSmallPicture();
    void whatSaveRefusesIsListedBeforeTheSave();
    void misspeltWordsAreUnderlinedAndCanBeIgnored();
    void aDamagedDictionaryIsAProblemNotACrash();

private:
    struct Message
    {
        MessageKind kind;
        QString text;
    };

    MainWindow &main() { return *m_main; }
    ReviewForm *form() { return qobject_cast<ReviewForm *>(main().activeForm()); }
    // A control of the form shown, else of the main window: the forms of the
    // other kinds stay alive, hidden, with controls of the same names.
    template <typename T> T *child(const char *name)
    {
        T *found = nullptr;
        if (QWidget *shown = main().activeForm())
            found = shown->findChild<T *>(QLatin1String(name));
        if (!found)
            found = main().findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    void click(const char *button)
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    void type(const char *box, const QString &text)
    {
        QLineEdit *edit = child<QLineEdit>(box);
        edit->clear();
        // keyClicks takes ASCII only; other characters go as typed text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClicks(edit, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    void typeMemo(const char *memo, const QString &text)
    {
        QPlainTextEdit *edit = child<QPlainTextEdit>(memo);
        edit->clear();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(edit, Qt::Key_Return);
            QTest::keyClicks(edit, lines[i]);
        }
    }
    void choose(const char *combo, int index)
    {
        QComboBox *box = child<QComboBox>(combo);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    void fillQuakeForm(const QString &name);
    // Gives the shown Quake form what a whole review has, so that the checks
    // find nothing thin: a map name, a score, no picture box left at its
    // starting folder.
    void completeQuakeForm();
    // Saves a Quake review of each name, one after the other.
    void saveQuakeReviews(std::initializer_list<const char *> names);
    // Runs `inside` while the session reviews window is open, then closes it.
    void withSessionReviews(const std::function<void(QListWidget *)> &inside);
    // A new main window, as at a start; by default once its session is in.
    void restartMain(bool waitForSession = true);
    QString loadRow(int row); // "Copy Review" on `row` of the shown kind
    std::unique_ptr<InTempFolder> m_cwd;
    std::unique_ptr<ReviewStore> m_store;
    std::unique_ptr<MainWindow> m_main;
    std::string m_settingsPath;
    QString m_draftsFolder;
    QList<Message> m_messages;
    QStringList m_questions;
    bool m_answer = true;
    QStringList m_opened;
};

void FormsTest::initTestCase()
{
    initFormsResources();
}

void FormsTest::init()
{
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
    writeBytes(dictionaries + "/xx_XX.dic",
               "13\nis\nthe\nmap\ngreat\nflow\ntry\nit\nfirst\nline\nsecond\nbold\nhall\nmy\n");
    qputenv("DICPATH", dictionaries.c_str());
    qputenv("XDG_CONFIG_HOME", m_cwd->folder().file("config").c_str());
    saveSectionText(m_settingsPath, "Checks", "Dictionary", "xx_XX");
    m_messages.clear();
    m_opened.clear();
    m_questions.clear();
    m_answer = true;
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

void FormsTest::restartMain(bool waitForSession)
{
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
        click("bnClear");
        fillQuakeForm(QLatin1String(name));
        click("bnSave");
    }
}

void FormsTest::withSessionReviews(const std::function<void(QListWidget *)> &inside)
{
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
        SessionReviewsDialog &window = main().oldRvw();
        inside(window.findChild<QListWidget *>(QStringLiteral("ListBox1")));
        ran = true;
        window.findChild<QPushButton *>(QStringLiteral("bnClose"))->click();
    });
    click("bnDone");
    QVERIFY(ran);
    QCOMPARE(main().oldRvw().ListKind, 0);
}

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
    QVERIFY(page.find("\r\nGreat flow.\r\n<p>\r\nTry it.\r\n") != std::string::npos);
    QVERIFY(page.find("halfstarright.gif") == std::string::npos); // 4.0: no half star
    QVERIFY(page.find("<title>Quake Reviews</title>") != std::string::npos);
    QVERIFY(page.find("<a href=\"mailto:yourname@example.com\">yourname</a>") != std::string::npos);

    const std::string session = readBytes("Quake.DAT");
    QVERIFY(session.rfind("1\r\ndm3\r\n", 0) == 0);
    QVERIFY(session.find("\r\n4.0\r\n7\r\n") != std::string::npos);

    withSessionReviews([](QListWidget *list) {
        QCOMPARE(list->count(), 1);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("1. ")));
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" : dm3 map by Bob")));
    });

    click("bnView");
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
        for (QLineEdit *box : form()->findChildren<QLineEdit *>()) {
            const QString name = box->objectName();
            if (!name.startsWith(QLatin1String("txt")))
                continue;
            const QString value = name == QLatin1String("txtFilename") ? QLatin1String(k.name)
                                  : name == QLatin1String("txtDirTo")  ? QStringLiteral("pages/")
                                  : name == QLatin1String("txtExtTo")  ? QStringLiteral(".htm")
                                                                       : name + "-value";
            type(name.toLatin1().constData(), value);
            typed[name] = value;
        }
        for (QPlainTextEdit *memo : form()->findChildren<QPlainTextEdit *>()) {
            const QString name = memo->objectName();
            typeMemo(name.toLatin1().constData(), name + " one\n" + name + " two");
            typed[name] = memo->toPlainText();
        }
        for (QComboBox *list : form()->findChildren<QComboBox *>()) {
            choose(list->objectName().toLatin1().constData(), 1);
            typed[list->objectName()] = list->currentText();
        }
        click("bnSave");
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));

        // The stamp is the moment of the save; the golden file has its place.
        std::string written = readBytes(k.file);
        const int kind = form()->kind();
        const TReview &saved = m_store->reviews(kind)[0];
        const std::string stamp = "\r\n" + saved.SavedTime + "\r\n" + saved.SavedDate + "\r\n";
        const size_t at = written.find(stamp);
        QVERIFY(at != std::string::npos);
        written.replace(at, stamp.size(), "\r\nTIME\r\nDATE\r\n");
        QCOMPARE(written, testData(k.golden));

        // Loaded back after a restart, every control shows what was typed.
        QVERIFY(main().close());
        restartMain();
        click(k.button);
        loadRow(0);
        for (const auto &[name, value] : typed) {
            QWidget *control = form()->findChild<QWidget *>(name);
            QString shown;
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
    child<QRadioButton>("RBCSS")->click();
    click("bnQuake2");
    type("txtFilename", "q2dm1");
    choose("ComboBox1", 1);
    choose("ComboBox2", 1);
    click("bnSave");
    const TReview &r = m_store->Quake2Reviews[0];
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
    type("txtFilename", "first");
    click("bnSave");
    click("bnClear");
    QCOMPARE(memoLines(child<QPlainTextEdit>("QuorvaneMemo")),
             (std::vector<std::string>{"<br><b>", "", "</b>"}));
    QCOMPARE(child<QTabWidget>("PageControl1")->currentIndex(), 0);
    type("txtFilename", "fort");
    type("txtReviewer", "White;Grey");
    choose("cbReview", 0);
    type("txtPlayers", "fort.rt");
    typeMemo("AuthorMemo", "one\n<x>\ntwo\n</x>\nthree");
    click("bnSave");
    QVERIFY(m_messages.isEmpty());

    const std::string page = readBytes(m_cwd->folder().file("pages/fort.html"));
    QVERIFY(page.find("one\r\n</font></font></font>\r\n<font face=\"Arial,Helvetica\"><font "
                      "color=\"#999999\"><font size=-1>\r\ntwo\r\n") != std::string::npos);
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
    type("txtCaption1", QString(31, u'a'));
    type("txtCaption2", QString(40, u'b'));
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, MessageKind::Warning);
    QCOMPARE(m_messages[0].text, QStringLiteral("Caption length in Caption 2 Input box is greater "
                                                "than 31 characters\r\nPlease shorten caption"));
    QVERIFY(!child<QPushButton>("bnClear")->isEnabled());
    QVERIFY(!fileExists("Quake.DAT"));

    type("txtCaption1", QString(32, u'a'));
    m_messages.clear();
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].text.startsWith(QStringLiteral("Caption length in Caption 1 ")));

    // 31 characters the reader sees, though Omega takes seven bytes.
    type("txtCaption1", QString(30, u'a') + QChar(0x03A9));
    type("txtCaption2", QString(31, u'b'));
    m_messages.clear();
    click("bnSave");
    QVERIFY(m_messages.isEmpty());
    QVERIFY(fileExists("Quake.DAT"));

    click("BitBtn1");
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
    type("txtDirTo", "edited/");
    choose("ComboBox1", 3);
    click("bnClear");
    QCOMPARE(child<QLineEdit>("txtDirTo")->text().toStdString(), m_cwd->folder().path() + "pages/");
    QCOMPARE(child<QLineEdit>("txtSmall1")->text(), QStringLiteral("Quake/"));
    QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), 3);
    QVERIFY(child<QLineEdit>("txtFilename")->text().isEmpty());
    click("bnClear");
    fillQuakeForm("c");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("a"));
    QCOMPARE(m_store->QuakeReviews[1].ReviewKind, int(KindNone));
    QCOMPARE(m_store->QuakeReviews[2].FileName, std::string("c"));
    withSessionReviews([](QListWidget *list) { QCOMPARE(list->count(), 2); });
}

void FormsTest::reloadEditAndSaveIntoItsSlot()
{
    click("bnQuake");
    for (const char *name : {"a", "b", "c"}) {
        fillQuakeForm(name);
        click("bnSave");
        click("bnClear");
    }
    restartMain(); // the session comes back from Quake.DAT
    click("bnQuake");
    QCOMPARE(m_store->state(KindQuake).CurrentIndex, 3);
    withSessionReviews([this](QListWidget *list) {
        QCOMPARE(list->count(), 3);
        QVERIFY(!main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->isEnabled());
        list->setCurrentRow(1);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->click();
    });
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("b map"));
    QCOMPARE(memoLines(child<QPlainTextEdit>("ReviewMemo")),
             (std::vector<std::string>{"Great flow.", "", "Try it."}));
    QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), 7);
    QVERIFY(child<QPushButton>("bnClear")->isEnabled());
    type("txtMapName", "b corrected");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[1].MapName, std::string("b corrected"));
    QCOMPARE(m_store->QuakeReviews[2].MapName, std::string("c map"));
    QCOMPARE(m_store->QuakeReviews[3].ReviewKind, int(KindNone));
}

void FormsTest::deleteBacksUpAndRefillsTheList()
{
    click("bnQuake");
    for (const char *name : {"a", "b", "c"}) {
        fillQuakeForm(name);
        click("bnSave");
        click("bnClear");
    }
    const std::string before = readBytes("Quake.DAT");
    withSessionReviews([this, &before](QListWidget *list) {
        QPushButton *remove = main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"));
        QVERIFY(remove->isVisible());
        list->setCurrentRow(0);
        remove->click();
        QCOMPARE(readBytes("Quake.BAK"), before);
        QCOMPARE(list->count(), 2);
        QVERIFY(list->item(0)->text().startsWith(QStringLiteral("1. ")));
        QVERIFY(list->item(0)->text().endsWith(QStringLiteral("b map by Bob")));
        QVERIFY(list->selectedItems().isEmpty());
        QVERIFY(!remove->isEnabled());
    });
    ReviewStore reread;
    loadSessionFiles(reread);
    QCOMPARE(reread.QuakeReviews[0].MapName, std::string("b map"));
    QCOMPARE(reread.state(KindQuake).CurrentIndex, 2);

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
    QCOMPARE(again.InspectionReviews[1].ReviewKind, int(KindNone));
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
            if (event->type() == QEvent::Hide) {
                QFile::remove(QStringLiteral("Quake.DAT"));
                QDir().mkdir(QStringLiteral("Quake.DAT"));
            }
            return false;
        }
    } blocker;
    main().progress().installEventFilter(&blocker);
    withSessionReviews([this](QListWidget *list) {
        list->setCurrentRow(0);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"))->click();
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
        list->setCurrentRow(1);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"))->click();
    });
    fillQuakeForm("third");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("first"));
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("third"));
}

void FormsTest::fullCollectionRefusesNewReview()
{
    for (auto &r : m_store->QuakeReviews) {
        r.ReviewKind = KindQuake;
        r.MapName = "kept";
    }
    m_store->state(KindQuake) = {LastSlot, -1, true, -1};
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
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("new"));
}

void FormsTest::switchingFormsHandsSettingsOver()
{
    click("bnQuake");
    type("txtReviewer", "Quake reviewer");
    type("txtDirTo", "quake/");
    click("bnQuake2");
    QCOMPARE(child<QLineEdit>("txtReviewer")->text(), QStringLiteral("Quake reviewer"));
    QCOMPARE(child<QLineEdit>("txtDirTo")->text().toStdString(), m_cwd->folder().path() + "pages/");
    type("txtExtTo", ".html");
    click("BitBtn1");
    QCOMPARE(child<QLineEdit>("txtExtTo")->text(), QStringLiteral(".html"));
    QVERIFY(child<QLineEdit>("txtReviewer")->text().startsWith(QStringLiteral("<a href=")));
    click("bnQuake");
    QCOMPARE(child<QLineEdit>("txtDirTo")->text(), QStringLiteral("quake/"));
    QCOMPARE(main().settings().SaveExtQuake2, std::string(".html"));
}

void FormsTest::pickingTheShownKindKeepsTheForm()
{
    click("bnQuake");
    QWidget *shown = main().activeForm();
    type("txtMapName", "typed");
    click("bnQuake");
    QCOMPARE(main().activeForm(), shown);
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("typed"));
}

// Ctrl+F finds reviews of every kind as the words are typed; Enter opens the
// one chosen in its form, as a reload does.
void FormsTest::everyFormHasTheControlsTheTableGivesItsKind()
{
    for (const int kind : ReviewStore::Kinds) {
        const std::vector<std::string> missing = missingControls(*main().form(kind), kind);
        QVERIFY2(missing.empty(), missing.empty() ? "" : missing.front().c_str());
    }
    // A form without them is told, each by name.
    const QWidget bare;
    const std::vector<std::string> missing = missingControls(bare, KindQuake2);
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
    QCOMPARE(m_store->QuakeReviews[0].ReviewKind, int(KindNone));
    QVERIFY(!fileExists("Quake.DAT"));
    m_answer = true;
    click("bnSave");
    QVERIFY(fileExists("no such folder/lost.htm"));
    QVERIFY(fileExists("Quake.DAT"));
    QVERIFY2(main().statusText().startsWith(QStringLiteral("Made the folder ")),
             qPrintable(main().statusText()));

    // A page that still cannot be written is reported with its file.
    type("txtDirTo", "/proc/no/");
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].kind, MessageKind::Error);
    QVERIFY2(m_messages[0].text.contains(QStringLiteral("/proc/no")),
             qPrintable(m_messages[0].text));
}

// A new reviewer's first save makes the folder the index links into.
void FormsTest::theFirstSaveMakesTheFolderTheIndexLinksTo()
{
    Settings s = defaultSettings();
    saveSettings(m_settingsPath, s);
    restartMain();
    saveQuakeReviews({"castle"});
    QVERIFY(fileExists("reviews/castle.htm"));
    QVERIFY2(main().statusText().contains(QStringLiteral("Made the folder ")),
             qPrintable(main().statusText()));
    click("bnIndex");
    QVERIFY(readBytes("review.htm").find("\"reviews/castle.htm\"") != std::string::npos);
    QVERIFY(m_messages.isEmpty());
    QVERIFY2(!main().statusText().contains(QStringLiteral("nowhere")),
             qPrintable(main().statusText()));
}

void FormsTest::aboutBoxShowsTheVersion()
{
    for (int i = 0; i < 2; ++i) {
        QString shown;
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
    QWidget *viewport = child<QPlainTextEdit>("ReviewMemo")->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton);
    QTest::mouseDClick(viewport, Qt::LeftButton);
    const auto lines = memoLines(child<QPlainTextEdit>("ReviewMemo"));
    QCOMPARE(lines.size(), size_t(2));
    QVERIFY(lines[0].rfind("Don't forgot the <a href=\"http://example.com/", 0) == 0);

    QTest::mouseClick(child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("txtSmall1")->text(), QStringLiteral("/pictures/shot one.jpg"));
    setFilePicker([](QWidget *) { return QString(); });
    QTest::mouseClick(child<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("txtLarge2")->text(), QStringLiteral("QUAKE/"));
}

void FormsTest::pickedPicturesInThePageFolderAreRelative()
{
    const QString pages = QString::fromStdString(m_cwd->folder().path() + "pages");
    QDir().mkpath(pages + QStringLiteral("/shots"));
    QFile::link(pages, QString::fromStdString(m_cwd->folder().file("linked")));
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
    setFilePicker([pages](QWidget *) { return pages + QStringLiteral("/shots/s1.jpg"); });
    QTest::mouseClick(child<QToolButton>("SpeedButton3"), Qt::LeftButton);
    QCOMPARE(child<QLineEdit>("txtSmall1")->text(), QStringLiteral("shots/s1.jpg"));
}

void FormsTest::problemsAreListedAndLeadToTheirPlace()
{
    click("bnPreview");
    click("BitBtn1");
    type("txtFilename", "iron");
    type("txtMapName", "Iron & Steel");
    typeMemo("WalkMemo", "first line\nsecond <b>bold");
    type("txtSmall3", "missing.png");
    choose("cbReview", 1);
    main().runChecks();
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    QCOMPARE(lines, QStringList({
                        "Map Name: a bare \"&\": write \"&amp;\" for an ampersand",
                        "Walk Through, line 2: <b> is opened here and never closed",
                        "Small Picture 3: \"missing.png\" does not exist in " +
                            QString::fromStdString(m_cwd->folder().path() + "pages"),
                    }));

    // A double click shows the memo's tab page and puts the cursor on the tag.
    auto *tabs = form()->findChild<QTabWidget *>();
    tabs->setCurrentIndex(0);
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
    QVERIFY2(main().statusText().contains(QStringLiteral(") \u2013 3 problems")),
             qPrintable(main().statusText()));

    typeMemo("WalkMemo", "first line");
    type("txtMapName", "Iron");
    type("txtSmall3", "");
    main().runChecks();
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("No problems found"));
}

void FormsTest::eachSureProblemHasAFixThatUndoTakesBack()
{
    click("bnPreview");
    click("bnQuake");
    completeQuakeForm();
    const QString folder = QString::fromStdString(m_cwd->folder().path());
    const QString pages = folder + QStringLiteral("pages/");
    QDir().mkpath(pages + QStringLiteral("QUAKE"));
    QDir().mkpath(folder + QStringLiteral("elsewhere"));
    const auto picture = [](const QString &path, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(path));
    };
    picture(pages + QStringLiteral("QUAKE/big.jpg"), 800, 600);
    picture(pages + QStringLiteral("huge.jpg"), 1000, 800);
    picture(pages + QStringLiteral("Shot.jpg"), 200, 150);
    picture(folder + QStringLiteral("elsewhere/outside.jpg"), 640, 480);
    const std::string reviewersFiles = readBytes(toAnsi(pages + QStringLiteral("QUAKE/big.jpg")));

    const struct
    {
        const char *control;
        QString typed;    // "\n" starts a memo line
        QString fixed;    // the control's text after the fix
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
    for (const auto &c : cases) {
        const QString label = QStringLiteral("%1 \"%2\"").arg(c.control, c.typed);
        typeMemo("ReviewMemo", "");
        type("txtMapName", "my map");
        type("txtSmall1", c.control == std::string_view("txtSmall1") ? "" : "QUAKE/shot1.jpg");
        type("txtLarge1", "QUAKE/big.jpg");
        type("txtSmall2", "QUAKE/shot1.jpg");
        type("txtLarge2", "");
        if (c.control == std::string_view("ReviewMemo"))
            typeMemo(c.control, c.typed);
        else
            type(c.control, c.typed);
        // The thumbnail the cases that are not about it show.
        picture(pages + QStringLiteral("QUAKE/shot1.jpg"), 200, 150);
        main().runChecks();
        const QStringList before = listed();
        int row = -1;
        for (int i = 0; i < list->count(); ++i) {
            if (row < 0 && list->item(i)->data(Qt::UserRole + 1).isValid() &&
                list->item(i)->text().startsWith(fieldLabel(c.control)))
                row = i;
        }
        QVERIFY2(row >= 0, qPrintable(label + QStringLiteral(": no fix in ") + before.join('|')));
        list->setCurrentRow(row);
        QVERIFY(fixButton->isEnabled());
        fixButton->click();

        auto *box = form()->findChild<QLineEdit *>(QLatin1String(c.control));
        auto *memo = form()->findChild<QPlainTextEdit *>(QLatin1String(c.control));
        const auto text = [&] { return box ? box->text() : memo->toPlainText(); };
        QCOMPARE(text(), c.fixed);
        if (c.made) {
            const QImage made(pages + QLatin1String(c.made));
            QVERIFY2(!made.isNull(), c.made);
            if (!QString(c.made).startsWith(QStringLiteral("outside")))
                QCOMPARE(made.size(), QSize(200, 150));
        }
        // The problem is gone, and no other came.
        main().runChecks();
        const QStringList after = listed();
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
        if (c.made)
            QFile::remove(pages + QLatin1String(c.made));
        QFile::remove(pages + QStringLiteral("QUAKE/shot1.jpg"));
    }
    // The reviewer's pictures are as they were.
    QCOMPARE(readBytes(toAnsi(pages + QStringLiteral("QUAKE/big.jpg"))), reviewersFiles);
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
    main().checks().addFixActions(&menu, *form(), child<QPlainTextEdit>("ReviewMemo"), 1);
    QStringList fixes;
    for (const QAction *action : menu.actions()) {
        if (action->text().startsWith(QLatin1String("Fix: ")))
            fixes << action->text();
    }
    QCOMPARE(fixes, QStringList{QStringLiteral("Fix: Write \"&&amp;\"")});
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
    QAction *fix = menu.actions().value(0);
    QVERIFY(fix && fix->text().startsWith(QLatin1String("Fix: ")));
    fix->trigger();
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("Fish &amp; Chips"));
    const QString fixed = main().statusText();
    QVERIFY2(!fixed.isEmpty(), "the fix says what it did");
    child<QLineEdit>("txtMapName")->undo();
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("Fish & Chips"));
    QCOMPARE(main().statusText(), QString());

    // A review loaded from the list says so.
    click("bnSave");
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
    main().showStatus(line, path);
    auto *label = main().findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY2(label->text().startsWith(QStringLiteral("Saved \"Castle\" to /home/ann/my")) &&
                 label->text().endsWith(QStringLiteral("tested/castle.htm (12:00:00)")) &&
                 label->text().contains(QChar(0x2026)),
             qPrintable(label->text()));
    QCOMPARE(label->toolTip(), line);
    main().showStatus(line + QStringLiteral(" \u2013 3 problems"));
    QVERIFY2(label->text().endsWith(QStringLiteral("castle.htm (12:00:00) \u2013 3 problems")),
             qPrintable(label->text()));
    main().resize(1590, main().height());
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
    saveSectionText(m_settingsPath, "Site", "Url", "https://example.com/maps/");
    child<QRadioButton>("RBModern")->click();
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).text));
    const std::string pages = m_cwd->folder().path() + "pages/";
    QVERIFY(readBytes(pages + "castle.htm").starts_with("<!DOCTYPE html>"));
    for (const char *file : {"index.html", "feed.xml", "sitemap.xml", "search.html", "critora.css"})
        QVERIFY2(fileExists(pages + file), file);
    QVERIFY(readBytes(pages + "index.html").find("castle map") != std::string::npos);
    QVERIFY2(main().statusText().contains(QStringLiteral("; site updated (")),
             qPrintable(main().statusText()));
    // The preview shows the modern page as its reader sees it.
    type("txtMapName", QStringLiteral("Ch\u00e2teau"));
    click("bnPreview");
    QTRY_VERIFY(main()
                    .preview()
                    .findChild<QTextBrowser *>(QStringLiteral("Browser"))
                    ->toPlainText()
                    .contains(QStringLiteral("Ch\u00e2teau")));
    QVERIFY(main().close());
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
        const QColor centre = small.pixelColor(100, 75);
        QVERIFY2(std::abs(centre.hue() - colours[i - 1].hue()) < 10 || colours[i - 1].hue() < 0,
                 qPrintable(QStringLiteral("small%1 is not made from large%1").arg(i)));
    }
    for (const Problem &p : main().checks().problems())
        QVERIFY2(p.kind != Problem::Kind::Picture, qPrintable(problemLine(p)));
}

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
        memo->document()->clearUndoRedoStacks();
        typed << memo->toPlainText();
    }
    main().runChecks();
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    QVERIFY(list->count() > 7 * 151 * 2);
    QElapsedTimer took;
    took.start();
    main().preview().findChild<QPushButton *>(QStringLiteral("bnFixAll"))->click();
    qInfo("Fix All on seven memos of 151 lines: %lld ms", took.elapsed());
    QVERIFY2(main().statusText().endsWith(QStringLiteral(" left")),
             qPrintable(main().statusText()));
    // No markup or picture problem is left; the test dictionary's spelling
    // and what the form lacks (a game, a score) have no sure fix.
    for (const Problem &p : main().checks().problems())
        QVERIFY2(p.kind == Problem::Kind::Spelling || p.kind == Problem::Kind::Notice,
                 qPrintable(problemLine(p)));
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(!list->item(i)->data(Qt::UserRole + 1).isValid(),
                 qPrintable(list->item(i)->text()));
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("Iron &amp; Steel"));
    // Every fix is its own step: undoing them all brings each memo back.
    for (qsizetype m = 0; m < memos.size(); ++m) {
        QPlainTextEdit *memo = memos[m];
        QVERIFY(memo->toPlainText().startsWith(
            QStringLiteral("Line 1 has fish &amp; chips, <b>bold text and a  stray")));
        int steps = 0;
        while (memo->document()->isUndoAvailable()) {
            memo->undo();
            ++steps;
        }
        QCOMPARE(memo->toPlainText(), typed[m]);
        // An "&" and a "</u>" a line, and the open tags closed at the end.
        QVERIFY2(steps >= 151 * 2 + 1, qPrintable(QString::number(steps)));
    }
}

void FormsTest::whatSaveRefusesIsListedBeforeTheSave()
{
    click("bnPreview");
    click("BitBtn1");
    type("txtFilename", QStringLiteral("i\u0142"));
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
    QCOMPARE(shown.mid(0, 3), refusals);

    // Save refuses with the first, in the same words, and writes nothing.
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(QString(m_messages[0].text).replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
             refusals[0].mid(QStringLiteral("Output Filename: ").size()));
    QVERIFY(!QFile::exists(QStringLiteral("Inspection.DAT")));

    // Each refusal goes once its cause is mended.
    type("txtFilename", "iron");
    type("txtCaption3", "short");
    child<QPlainTextEdit>("TexMemo")->setPlainText(lines.mid(0, 151).join(u'\n'));
    main().runChecks();
    for (int i = 0; i < list->count(); ++i)
        QVERIFY2(!list->item(i)->text().contains(QStringLiteral("Save")) &&
                     !list->item(i)->text().contains(QStringLiteral("151 lines")),
                 qPrintable(list->item(i)->text()));
    click("bnSave");
    QVERIFY(QFile::exists(QStringLiteral("Inspection.DAT")));
}

void FormsTest::misspeltWordsAreUnderlinedAndCanBeIgnored()
{
    click("bnQuake");
    completeQuakeForm();
    typeMemo("ReviewMemo", "the mapp is great");
    type("txtCaption1", "My hal");
    main().runChecks();
    auto *memo = child<QPlainTextEdit>("ReviewMemo");
    auto underlined = [memo] {
        QStringList words;
        const QTextBlock block = memo->document()->firstBlock();
        for (const auto &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words << block.text().mid(range.start, range.length);
        }
        return words;
    };
    QTRY_COMPARE(underlined(), QStringList{QStringLiteral("mapp")});
    auto *list = main().preview().findChild<QListWidget *>(QStringLiteral("lstProblems"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Picture 1 Caption: \"hal\" may be misspelt"));

    // The right click offers the dictionary's suggestion; "Ignore" takes the word.
    QStringList offered;
    QTimer::singleShot(0, this, [&offered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QAction *ignore = nullptr;
        for (QAction *action : menu->actions()) {
            offered << action->text();
            if (action->text() == QLatin1String("Ignore"))
                ignore = action;
        }
        menu->close();
        QVERIFY(ignore);
        ignore->trigger();
    });
    QTextCursor at(memo->document()->firstBlock());
    at.setPosition(6);
    emit memo->customContextMenuRequested(memo->cursorRect(at).center());
    QCOMPARE(offered.mid(0, 4), QStringList({"map", "Add to dictionary", "Ignore", QString()}));
    QTRY_COMPARE(underlined(), QStringList());
    QCOMPARE(list->count(), 1);
}

void FormsTest::aDamagedDictionaryIsAProblemNotACrash()
{
    const std::string dic = m_cwd->folder().file("dictionaries") + "/xx_XX.dic";
    writeBytes(dic, std::string("\xff\xfe garbage\0\n", 13));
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
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), off);
    QVERIFY(m_messages.isEmpty());
}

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
    QCOMPARE(m_store->state(KindQuake).CurrentIndex, 1);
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
        const int kind = form()->kind();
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
    QCOMPARE(m_store->QuakeReviews[0].ReviewKind, int(KindNone));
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

QString FormsTest::loadRow(int row)
{
    QString shown;
    withSessionReviews([&](QListWidget *list) {
        list->setCurrentRow(row);
        shown = list->currentItem()->text();
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->click();
    });
    return shown;
}

void FormsTest::switchingKeepsEverythingTyped()
{
    click("BitBtn1");
    type("txtMapName", "Keep");
    choose("cbReview", 2);
    auto *pages = child<QTabWidget>("PageControl1");
    pages->setCurrentIndex(1);
    auto *arch = child<QPlainTextEdit>("ArchMemo");
    typeMemo("ArchMemo", "Stone halls.\nLong stairs.");
    QTextCursor cursor = arch->textCursor();
    cursor.setPosition(5);
    arch->setTextCursor(cursor);
    QVERIFY(main().isWindowModified());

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

void FormsTest::aCorrectionSurvivesASwitch()
{
    click("bnQuake");
    for (const char *name : {"a", "b"}) {
        fillQuakeForm(name);
        click("bnSave");
        click("bnClear");
    }
    click("BitBtn1");
    type("txtMapName", "inspection work");
    click("bnQuake");
    loadRow(0);
    QVERIFY(!main().isWindowModified());
    const TReview second = m_store->QuakeReviews[1];
    click("BitBtn1");
    // Loading a Quake review changes no other form.
    QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("inspection work"));
    QCOMPARE(m_store->state(KindInspection).EditIndex, -1);
    click("bnQuake");
    type("txtMapName", "a corrected");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].MapName, std::string("a corrected"));
    QCOMPARE(m_store->QuakeReviews[1], second);
    QCOMPARE(m_store->QuakeReviews[2].ReviewKind, int(KindNone));
}

void FormsTest::closeKeepsWorkAndTheNextStartRestoresIt()
{
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnQuake2");
    type("txtMapName", "Second");
    click("BitBtn1");
    type("txtMapName", "Inspected");
    QVERIFY(main().close());
    restartMain();
    auto *discard = main().findChild<QPushButton *>(QStringLiteral("bnDiscard"));
    // Every restored draft keeps its offer until it is saved, discarded or
    // typed into: each form shown offers its own, naming the others.
    QCOMPARE(main().statusText(),
             QStringLiteral("Unsaved Quake review \"castle map\" restored (restored too: the "
                            "Quake 2 review, the inspection review)"));
    QVERIFY(discard->isVisible());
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
    QCOMPARE(child<QLineEdit>("txtAuthor")->text(), QStringLiteral("Bob"));
    QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), 7);
    QCOMPARE(child<QPlainTextEdit>("ReviewMemo")->toPlainText(),
             QStringLiteral("Great flow.\n\nTry it."));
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
    click("BitBtn1");
    QVERIFY(discard->isVisible());
    click("bnDiscard");
    // Only the work typed into the Quake 2 form is left to come back.
    QVERIFY(main().close());
    restartMain();
    QCOMPARE(main().statusText(), QStringLiteral("Unsaved Quake 2 review \"Second\" restored"));
}

void FormsTest::restoredCorrectionOfAChangedSlotSavesAsNew()
{
    saveQuakeReviews({"first", "second"});
    loadRow(0);
    type("txtMapName", "first corrected");
    QVERIFY(main().close());
    // Meanwhile slot 0 came to hold another review.
    ReviewStore other;
    loadSessionFiles(other);
    other.QuakeReviews[0].MapName = "someone else's";
    saveSessionFiles(other, KindQuake);
    restartMain();
    QVERIFY(main().statusText().contains(QStringLiteral("saved as a new review")));
    click("bnQuake");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].MapName, std::string("someone else's"));
    QCOMPARE(m_store->QuakeReviews[1].MapName, std::string("second map"));
    QCOMPARE(m_store->QuakeReviews[2].MapName, std::string("first corrected"));
}

// Run by killedProgramsWorkIsRestored in a process of its own, which it kills.
void FormsTest::childTypesAndIsKilled()
{
    const QString folder = qEnvironmentVariable("CRITORA_DRAFT_CHILD");
    if (folder.isEmpty())
        QSKIP("runs only as the child of killedProgramsWorkIsRestored");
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
            if (readBytes(drafts.filePath(name).toStdString()).find("\"ComboBox1\": 7") !=
                std::string::npos)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(draftDone(), 10000);
    std::puts("ready");
    std::fflush(stdout);
    QTest::qWait(60000);
}

void FormsTest::killedProgramsWorkIsRestored()
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CRITORA_DRAFT_CHILD"), QDir::currentPath());
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("childTypesAndIsKilled")});
    QVERIFY(process.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += process.readAllStandardOutput()).contains("ready") ||
                                 process.state() == QProcess::NotRunning,
                             20000);
    QVERIFY2(process.state() == QProcess::Running,
             (said + process.readAllStandardError()).constData());
    process.kill(); // SIGKILL: nothing of the child runs after this
    QVERIFY(process.waitForFinished());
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
    while (!written && typing.elapsed() < 3000) {
        QTest::keyClicks(map, QStringLiteral("x"));
        QTest::qWait(100);
        written = drafted();
    }
    QVERIFY2(written, "no draft after three seconds of typing");
}

void FormsTest::twoCopiesKeepTheirOwnDrafts()
{
    click("bnQuake");
    fillQuakeForm("mine");
    main().writeDrafts();
    main().drafts().flush();
    {
        // A second copy in the same folder while the first runs.
        ReviewStore store;
        MainWindow second(store, m_settingsPath, m_draftsFolder);
        second.show();
        QTRY_VERIFY(second.sessionLoaded());
        QCOMPARE(second.statusText(), QString());
        QCOMPARE(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).size(), 1);
    }
    QCOMPARE(child<QLineEdit>("txtFilename")->text(), QStringLiteral("mine"));
    // Once the first copy is gone, its work comes back at the next start.
    QVERIFY(main().close());
    restartMain();
    QCOMPARE(main().statusText(), QStringLiteral("Unsaved Quake review \"mine map\" restored"));
}

void FormsTest::damagedDraftsFileIsSetAside()
{
    QVERIFY(main().close());
    m_main.reset();
    QDir().mkpath(m_draftsFolder);
    writeBytes(QDir(m_draftsFolder).filePath(QStringLiteral("drafts-old.json")).toStdString(),
               "{ not json");
    writeBytes(QDir(m_draftsFolder).filePath(QStringLiteral("drafts-new.json")).toStdString(),
               "{\"format\": 99, \"drafts\": []}");
    restartMain();
    QVERIFY(main().statusText().contains(QStringLiteral("drafts-old.json.damaged")));
    QVERIFY(main().statusText().contains(QStringLiteral("drafts-new.json.damaged")));
    QVERIFY(QFile::exists(m_draftsFolder + QStringLiteral("/drafts-old.json.damaged")));
    QVERIFY(m_messages.isEmpty());
    click("bnQuake");
    fillQuakeForm("works");
    click("bnSave");
    QVERIFY(m_messages.isEmpty());
}

void FormsTest::unwritableDraftsFolderIsReportedOnce()
{
    QVERIFY(main().close());
    m_main.reset();
    // A file where the drafts folder should be.
    m_draftsFolder = QString::fromStdString(m_cwd->folder().file("not-a-folder"));
    writeBytes(m_draftsFolder.toStdString(), "x");
    restartMain();
    click("bnQuake");
    fillQuakeForm("typed");
    main().writeDrafts();
    main().drafts().flush();
    QTRY_VERIFY(main().statusText().startsWith(QStringLiteral("Unsaved work cannot be kept")));
    main().showStatus(QString());
    type("txtAuthor", "more");
    main().writeDrafts();
    main().drafts().flush();
    QTest::qWait(20);
    QCOMPARE(main().statusText(), QString()); // once a run
    QCOMPARE(child<QLineEdit>("txtAuthor")->text(), QStringLiteral("more"));
    QVERIFY(m_messages.isEmpty());
}

void FormsTest::twoDraftsOfOneKindComeBackOneAfterTheOther()
{
    QVERIFY(main().close());
    m_main.reset();
    QDir().mkpath(m_draftsFolder);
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
    const QString shown = child<QLineEdit>("txtMapName")->text();
    click("bnSave");
    QVERIFY(main().close());
    restartMain();
    click("bnQuake");
    QVERIFY(!child<QLineEdit>("txtMapName")->text().isEmpty());
    QVERIFY(child<QLineEdit>("txtMapName")->text() != shown);
}

void FormsTest::menuStartWorksInTheReviewsFolder()
{
    const QString start = QDir::currentPath();
    QStringList asked;
    QString answer;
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
    QCOMPARE(asked.size(), 2);

    // A remembered folder that is gone is asked for again, never made anew.
    QDir::setCurrent(start);
    QVERIFY(QDir(chosen).removeRecursively());
    answer.clear();
    QVERIFY(!enterReviewsFolder(m_settingsPath));
    QCOMPARE(asked.size(), 3);
    QVERIFY(asked[2].endsWith(QStringLiteral(" (gone)")));
    QVERIFY(!QDir(chosen).exists());
    QDir::setCurrent(start);
    setReviewsFolderAsker({});
}

void FormsTest::deleteAsksFirst()
{
    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
    const std::string before = readBytes("Quake.DAT");
    m_answer = false;
    withSessionReviews([this](QListWidget *list) {
        list->setCurrentRow(0);
        main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"))->click();
        QCOMPARE(list->count(), 1);
    });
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
    const auto writeUnder = [&](FaultPlan *plan, const QJsonObject &draft) {
        setFaultPlan(plan);
        drafts.write({draft});
        drafts.flush();
        setFaultPlan(nullptr);
    };
    writeUnder(nullptr, first);
    const std::string old = readBytes(path);
    FaultPlan counter;
    counter.failAt = 1 << 30;
    writeUnder(&counter, second);
    const std::string whole = readBytes(path);
    QVERIFY(whole != old);
    for (const char *step : {"write", "flush", "rename", "flush folder"})
        QVERIFY2(std::count(counter.steps.begin(), counter.steps.end(), step) == 1, step);
    for (int step = 1; step <= counter.operations; ++step) {
        writeBytes(path, old);
        FaultPlan plan;
        plan.failAt = step;
        plan.error = EIO;
        writeUnder(&plan, second);
        const std::string after = readBytes(path);
        QVERIFY2(after == old || after == whole, qPrintable(QString::number(step)));
    }
}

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
        QVERIFY(!main().isWindowModified());

        // Undo brings the work back, until the program closes.
        click("bnUndoDiscard");
        QCOMPARE(child<QLineEdit>("txtMapName")->text(),
                 QStringLiteral("draft of %1").arg(QLatin1String(drafted)));
        QVERIFY(main().isWindowModified());
        click("bnQuake");
        click(drafted);
        QVERIFY(!main().findChild<QPushButton *>(QStringLiteral("bnDiscard"))->isVisible());

        // Discarded for good this time; every form opens, takes typing and
        // is checked (the spelling reaches into its memos).
        form()->discardWork();
        for (const char *shown : forms) {
            click(shown);
            type("txtMapName", QStringLiteral("typed"));
            typeMemo(std::string_view(shown) == "BitBtn1" ? "ArchMemo" : "ReviewMemo",
                     QStringLiteral("Great flow."));
            main().runChecks();
            QCOMPARE(child<QLineEdit>("txtMapName")->text(), QStringLiteral("typed"));
        }
        for (const char *shown : forms) {
            click(shown);
            form()->discardWork();
        }
    }
}

void FormsTest::formsOnlyLookedAtLeaveNoDraft()
{
    for (const char *shown : {"BitBtn1", "bnQuake", "bnQuake2", "BitBtn1"}) {
        click(shown);
        // The spelling underlines the introduction's template, which changes
        // its formats and not a letter.
        main().runChecks();
        QTest::qWait(20);
        QVERIFY2(!main().isWindowModified(), shown);
        QVERIFY2(!form()->isDirty(), shown);
    }
    main().writeDrafts();
    main().drafts().flush();
    QVERIFY(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).isEmpty());
}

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
    const QPoint firstCopysPlace = main().pos();
    main().setReadOnly(reason);
    m_main->show();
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
        list->setCurrentRow(0);
        auto *remove = main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnDelete"));
        QVERIFY(!remove->isEnabled());
        QVERIFY(main().oldRvw().findChild<QPushButton *>(QStringLiteral("bnCopy"))->isEnabled());
    });
    QCOMPARE(main().windowTitle(),
             QStringLiteral("Main Menu : Create a Quake review (read-only)[*]"));

    // What is typed here is never saved, so it makes no draft.
    type("txtMapName", "looked at");
    main().writeDrafts();
    main().drafts().flush();
    QVERIFY(QDir(m_draftsFolder).entryList({QStringLiteral("drafts-*.json")}).isEmpty());

    // The copy that saves adds a review: the lists here follow.
    {
        auto other = std::make_unique<ReviewStore>();
        loadSessionFiles(*other);
        ReviewFormValues v;
        v.txtFilename = "theirs";
        v.txtMapName = "theirs";
        v.txtDirTo = m_cwd->folder().path() + "pages/";
        v.txtExtTo = ".htm";
        prepareSessionSave(*other, KindQuake);
        storeReview(*other, KindQuake, PageStyle::Html, v, {"t", "d"}, false);
        saveSessionFiles(*other, KindQuake);
    }
    QTRY_VERIFY2(main().statusText().startsWith(QStringLiteral("Quake.DAT changed in the copy")),
                 qPrintable(main().statusText()));
    withSessionReviews([](QListWidget *list) { QCOMPARE(list->count(), 2); });
}

void FormsTest::aSaveOverAnotherCopysChangeKeepsItAndSaysSo()
{
    saveQuakeReviews({"castle"});
    // Another copy, started on the same folder, adds its own review.
    {
        auto other = std::make_unique<ReviewStore>();
        loadSessionFiles(*other);
        ReviewFormValues v;
        v.txtFilename = "theirs";
        v.txtDirTo = m_cwd->folder().path() + "pages/";
        v.txtExtTo = ".htm";
        prepareSessionSave(*other, KindQuake);
        storeReview(*other, KindQuake, PageStyle::Html, v, {"t", "d"}, false);
        saveSessionFiles(*other, KindQuake);
    }
    type("txtMapName", "castle corrected");
    click("bnSave");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(
        m_messages[0].text.contains(QStringLiteral("Quake.DAT was changed by another program")),
        qPrintable(m_messages[0].text));
    const std::string session = readBytes("Quake.DAT");
    QVERIFY(session.find("\r\ntheirs\r\n") != std::string::npos);
    QVERIFY(session.find("\r\ncastle corrected\r\n") != std::string::npos);
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("theirs"));
}

void FormsTest::storedTextIsShownAsTheReaderSeesIt()
{
    click("bnQuake");
    type("txtFilename", "lodz");
    type("txtMapName", QStringLiteral("Castle of <b>Doom</b> in \u0141\u00f3d\u017a & more"));
    click("bnSave");
    QVERIFY2(main().statusText().startsWith(
                 QStringLiteral("Saved \"Castle of Doom in \u0141\u00f3d\u017a & more\" to ")),
             qPrintable(main().statusText()));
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
    QVERIFY(main().close());
    restartMain();
    QCOMPARE(main().statusText(), QString());

    click("bnQuake");
    fillQuakeForm("castle");
    click("bnSave");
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

void FormsTest::nothingIsSavedUntilTheSessionIsIn()
{
    saveQuakeReviews({"first", "second"});
    QVERIFY(main().close());

    // Hold the loading thread until the window has been tried.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    MainWindow::sessionLoadHook() = [released] { released.wait(); };
    restartMain(false);
    QVERIFY(!main().sessionLoaded());
    QCOMPARE(main().statusText(), QStringLiteral("Loading the session\u2026"));
    auto *quake = main().findChild<QPushButton *>(QStringLiteral("bnQuake"));
    QVERIFY(!quake->isEnabled());
    QTest::mouseClick(quake, Qt::LeftButton);
    QCOMPARE(main().activeForm(), nullptr);

    release.set_value();
    QTRY_VERIFY(main().sessionLoaded());
    MainWindow::sessionLoadHook() = nullptr;
    QCOMPARE(main().statusText(), QString());
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("second"));
    click("bnQuake");
    fillQuakeForm("third");
    click("bnSave");
    QCOMPARE(m_store->QuakeReviews[0].FileName, std::string("first"));
    QCOMPARE(m_store->QuakeReviews[1].FileName, std::string("second"));
    QCOMPARE(m_store->QuakeReviews[2].FileName, std::string("third"));
}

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
    writeBytes(toAnsi(pages + QStringLiteral("yr.gif")), "the reviewer's own");
    kit->click();
    QCOMPARE(
        main().statusText(),
        QStringLiteral("Site kit written for %1: 9 files, 1 of yours kept").arg(pages.chopped(1)));
    QVERIFY(!kit->isVisible());
    QCOMPARE(readBytes(toAnsi(pages + QStringLiteral("yr.gif"))),
             std::string("the reviewer's own"));
    QVERIFY(QImage(pages + QStringLiteral("fullstarleft.gif")).size() == QSize(35, 45));

    // Said once a folder: a second save there with the kit removed offers nothing.
    QFile::remove(pages + QStringLiteral("q1.gif"));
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
    const auto in = [&](const char *name) {
        return dialog.findChild<QWidget *>(QLatin1String(name));
    };
    const QString remote =
        QString::fromStdString(m_cwd->folder().path()) + QStringLiteral("../remote-") +
        QFileInfo(QString::fromStdString(m_cwd->folder().path())).dir().dirName();
    const QString target = QStringLiteral("file://") + QDir::cleanPath(remote);
    static_cast<QComboBox *>(in("cbTarget"))->setEditText(target);
    static_cast<QPushButton *>(in("bnCheck"))->click();
    QTRY_VERIFY(!panel.isRunning());
    const QString changes = static_cast<QLabel *>(in("lblChanges"))->text();
    QVERIFY2(changes.startsWith(QStringLiteral("To send: ")), qPrintable(changes));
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
    QDir(remote).removeRecursively();
}

void FormsTest::previewIsThePageTheSaveWrites()
{
    click("bnPreview");
    QVERIFY(main().preview().isVisible());
    const struct
    {
        const char *form;
        const char *style;
        bool yourReview;
        const char *page;
    } cases[] = {
        {"bnQuake", "RBHTML", false, "pages/q1.htm"}, {"bnQuake", "RBCSS", true, "pages/q1.htm"},
        {"bnQuake2", "RBHTML", true, "pages/q2.htm"}, {"bnQuake2", "RBCSS", false, "pages/q2.htm"},
        {"BitBtn1", "RBCSS", true, "pages/ins.html"},
    };
    for (const auto &c : cases) {
        click(c.form);
        child<QRadioButton>(c.style)->click();
        if (child<QCheckBox>("CBYour")->isChecked() != c.yourReview)
            child<QCheckBox>("CBYour")->click();
        const QString name = QFileInfo(QString::fromLatin1(c.page)).completeBaseName();
        type("txtFilename", name);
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
    for (int i = 0; i < 150; ++i)
        lines.append(QStringLiteral("Line %1 of a long review.").arg(i));
    child<QPlainTextEdit>("ReviewMemo")->setPlainText(lines.join(u'\n'));
    auto *browser = main().preview().findChild<QTextBrowser *>(QStringLiteral("Browser"));
    QTRY_VERIFY(main().preview().page().find("Line 149") != std::string::npos);
    QScrollBar *bar = browser->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum() / 3);
    const int place = bar->value();
    // An edit far below the view.
    QPlainTextEdit *memo = child<QPlainTextEdit>("ReviewMemo");
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " More.");
    QTRY_VERIFY(main().preview().page().find("review. More.") != std::string::npos);
    QCOMPARE(bar->value(), place);
    QVERIFY(main()
                .preview()
                .findChild<QLabel *>(QStringLiteral("lblWords"))
                ->text()
                .startsWith(QStringLiteral("901 words")));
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
        QVERIFY2(*c.from == 0 || after != before, c.what);
        QTextDocument shown;
        read(before, shown);
        QTextDocument next;
        read(after, next);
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
        int kind;
        PageStyle style;
    } pages[] = {{KindQuake, PageStyle::Html},
                 {KindQuake2, PageStyle::Css},
                 {KindInspection, PageStyle::Css}};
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
        for (size_t key = 0; key < typing.size(); ++key) {
            typing[key](typed);
            const QByteArray where =
                QStringLiteral("kind %1, keystroke %2").arg(page.kind).arg(key).toUtf8();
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
    QImage(8, 8, QImage::Format_RGB32).save(pages + QStringLiteral("/shot.png"));
    click("bnQuake");
    click("bnPreview");
    fillQuakeForm("pic");
    type("txtSmall1", "shot.png");
    type("txtLarge1", "shot.png");
    QTRY_VERIFY(main().preview().page().find("shot.png") != std::string::npos);
    auto *browser = main().preview().findChild<QTextBrowser *>(QStringLiteral("Browser"));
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
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QTRY_COMPARE(shownSize(), QSize(16, 16));

    const QStringList before = QDir(pages).entryList(QDir::Files);
    main().preview().findChild<QPushButton *>(QStringLiteral("bnBrowser"))->click();
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(!m_opened[0].startsWith(pages));
    const std::string opened = readBytes(m_opened[0].toStdString());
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
        const QRect free(QPoint(0, 0), screenSize);
        for (const int x :
             {0, 270, 432, (screenSize.width() - 740) / 2, screenSize.width() - 740}) {
            const QRect owner(x, 40, 740, 518);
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

    click("bnQuake");
    click("bnPreview");
    QVERIFY(main().screen()->availableGeometry().contains(main().preview().geometry()));
    QVERIFY2(!main().preview().frameGeometry().intersects(main().frameGeometry()),
             "beside the window");
    // Moved over the preview while it was closed, the window gets it beside
    // itself again at the next opening.
    click("bnPreview");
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
    for (const QObject *child : area->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (w && !w->isHidden() && !w->objectName().startsWith(QLatin1String("qt_")))
            shown.append(w);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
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
            QPlainTextEdit *memo = nullptr;
            for (auto *m : form()->findChildren<QPlainTextEdit *>()) {
                if (m->isVisible())
                    memo = m;
            }
            if (memo) {
                QVERIFY2(memo->height() > 105 && memo->width() > 570, kind);
                QVERIFY(form()->rect().contains(memo->geometry()));
            }
            for (QWidget *area : form()->findChildren<QWidget *>()) {
                if (area->isVisible() && !qobject_cast<QAbstractScrollArea *>(area))
                    QVERIFY2(overlaps(area) == designOverlaps[area],
                             qPrintable(overlaps(area).join(u' ')));
            }
            QVERIFY(main().rect().contains(child<QPushButton>("bnSave")->mapTo(
                &main(), child<QPushButton>("bnSave")->rect().bottomRight())));
            main().resize(design);
            QCoreApplication::processEvents();
            QVERIFY2(geometries(&main()) == atDesign, "at the design size every control is back");
        }
    }

    // Within the offscreen screen's 800 x 600.
    main().setGeometry(10, 20, 780, 560);
    QVERIFY(main().close());
    restartMain();
    QCOMPARE(main().size(), QSize(780, 560));
}

QTEST_MAIN(FormsTest)
#include "forms_test.moc"
