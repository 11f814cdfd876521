/*
 * Declares the one test class whose slots are spread over several source files, together with the
 * small helpers they use to find, click and fill controls. Each test works on a window, a store
 * and a temporary folder owned by the fixture, which are made anew for every test. What the
 * program would show in dialogs lands in lists here, and m_answer decides how its questions are
 * answered. A test therefore sets the answer, drives the window through the helpers, and then
 * looks at the lists, the store and the files.
 */
#pragma once

// The window tests' fixture: a main window over a session of its own in a
// temporary folder. The tests are in a file per room, forms_*_test.cpp.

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

// Qt Test finds the tests through the meta-object, so a new one has to be declared under private
// slots to run at all. It calls initTestCase once at the start, and init and cleanup around each
// of the other slots.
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
    void reviewsDoneShowsLongRowsWholeWithinTheScreen();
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
    void aFormOpenedWhileTheSessionIsReadKeepsWhatIsTypedInIt();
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
    // One entry of what the message handler received, kept in the order of arrival.
    struct Message
    {
        MessageKind kind;
        QString text;
    };

    // The reference is good only until the next restartMain or cleanup; controls and dialogs
    // fetched through it go with the window too.
    MainWindow &main() { return *m_main; }
    // Gives null when no form is shown, as at the main menu, so a caller has to have opened one.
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
        // qFatal ends the whole run, not just the one test. In return the callers can use the
        // result without a null check.
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Finds push buttons only, so tool buttons such as SpeedButton1 are clicked directly in the
    // tests. If the button opens a modal window, this returns only after that window has closed;
    // whatever is to happen inside must be queued first.
    void click(const char *button)
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    // Replaces the box's text with real key events, one character at a time, so the program sees
    // it as typing. An empty text just clears the box, which completeQuakeForm relies on.
    void type(const char *box, const QString &text)
    {
        QLineEdit *edit = child<QLineEdit>(box);
        edit->clear();
        // keyClicks takes ASCII only; other characters go as typed text.
        for (const QChar c : text) {
            // For the letter U+0141 the value is above 0x7f, so it is sent as an event that
            // carries the text and no known key. The loop goes by UTF-16 units: a character
            // outside the basic plane would arrive as two events.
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
        // The breaks are typed as Return between the parts. "Great flow.\n\nTry it." splits into
        // three parts, the middle one empty, so Return is pressed twice in a row and a blank line
        // results.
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
        // Home goes to the first entry whatever was chosen before, so the number of Down presses
        // equals the index: 7 ends on the eighth entry. The index has to be within the list, as
        // Down stops at its end.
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
    // Members are destroyed in reverse order, so the window goes before the store it refers to,
    // and the folder goes last. Keep this order when adding to them.
    std::unique_ptr<InTempFolder> m_cwd;
    std::unique_ptr<ReviewStore> m_store;
    std::unique_ptr<MainWindow> m_main;
    std::string m_settingsPath;
    QString m_draftsFolder;
    // Cleared by init but not by restartMain, so a count in a test includes the messages from
    // before a restart. The same holds for m_questions and m_opened.
    QList<Message> m_messages;
    QStringList m_questions;
    // Returned for every question until a test changes it. init sets it back to true, so a refusal
    // does not carry over into the next test.
    bool m_answer = true;
    // The paths handed to the page opener, which reports success without starting a browser.
    QStringList m_opened;
};
