#pragma once

#include "store/sessionlist.h"

#include "save/storereview.h"

#include <QJsonObject>
#include <QWidget>

#include <functional>

#include <string>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class ReviewFormHost;

// The controls of a review form that hold the store's values, named as
// ReviewFormValues names them. A form fills them from its generated Ui; the
// ones it lacks stay null.
struct ReviewControls
{
    QLineEdit *txtFilename = nullptr, *txtDirTo = nullptr, *txtExtTo = nullptr;
    QLineEdit *txtMapName = nullptr, *txtAuthor = nullptr, *txtFileSize = nullptr,
              *txtPlayers = nullptr;
    QLineEdit *txtCaption1 = nullptr, *txtCaption2 = nullptr, *txtCaption3 = nullptr,
              *txtCaption4 = nullptr;
    QLineEdit *txtSmall1 = nullptr, *txtLarge1 = nullptr, *txtSmall2 = nullptr,
              *txtLarge2 = nullptr;
    QLineEdit *txtSmall3 = nullptr, *txtLarge3 = nullptr, *txtSmall4 = nullptr,
              *txtLarge4 = nullptr;
    QLineEdit *txtAuthorEmail = nullptr, *txtAuthorWeb = nullptr, *txtDownload = nullptr;
    QLineEdit *txtReviewer = nullptr;
    QPlainTextEdit *ReviewMemo = nullptr;
    QPlainTextEdit *AuthorMemo = nullptr, *ArchMemo = nullptr, *TexMemo = nullptr,
                   *WalkMemo = nullptr, *GameplayMemo = nullptr, *ConclusionMemo = nullptr,
                   *QuorvaneMemo = nullptr;
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *cbReview = nullptr;
    QPushButton *bnSave = nullptr, *bnClear = nullptr, *bnView = nullptr, *bnDone = nullptr;
    QPushButton *bnIndex = nullptr; // Quake and Quake 2 forms only
    QWidget *buttonPanel = nullptr; // kept at the bottom of the form
    QWidget *pages = nullptr;       // fills the rest
};

// The controls every review form has, taken from its generated Ui.
template <typename Ui> ReviewControls sharedReviewControls(Ui &ui)
{
    ReviewControls c;
    c.txtFilename = ui.txtFilename;
    c.txtDirTo = ui.txtDirTo;
    c.txtExtTo = ui.txtExtTo;
    c.txtMapName = ui.txtMapName;
    c.txtAuthor = ui.txtAuthor;
    c.txtFileSize = ui.txtFileSize;
    c.txtPlayers = ui.txtPlayers;
    c.txtCaption1 = ui.txtCaption1;
    c.txtCaption2 = ui.txtCaption2;
    c.txtSmall1 = ui.txtSmall1;
    c.txtLarge1 = ui.txtLarge1;
    c.txtSmall2 = ui.txtSmall2;
    c.txtLarge2 = ui.txtLarge2;
    c.txtAuthorEmail = ui.txtAuthorEmail;
    c.txtAuthorWeb = ui.txtAuthorWeb;
    c.txtDownload = ui.txtDownload;
    c.txtReviewer = ui.txtReviewer;
    c.bnSave = ui.bnSave;
    c.bnClear = ui.bnClear;
    c.bnView = ui.bnView;
    c.bnDone = ui.bnDone;
    return c;
}

// What the three review forms share: their values, the settings hand-off, and
// the handlers of the buttons they all have.
class ReviewForm : public QWidget
{
    Q_OBJECT

public:
    ReviewForm(ReviewFormHost &main, int kind, QWidget *parent);
    // Hands the form's settings back to the main window (the form's destroy
    // handler).
    ~ReviewForm() override;

    int kind() const { return m_kind; }
    // Puts the cursor where typing goes on: the box last typed into, or the
    // first box (Output Filename), so a key pressed as the form appears is
    // not lost.
    void focusForTyping();
    // Copies the stored review on `row` of `rows` into the form, for
    // correction, as "Copy Review" does; false when there is nothing there.
    bool reloadStored(const SessionRows &rows, int row);
    // Says at the foot which stored review the form now holds for correction.
    void announceLoaded();

    // The form's start, when the main window creates it: it edits no stored
    // review and owns no slot. It takes its settings when it is shown.
    void start();

    // Typed work not saved yet: changed since the form started, was saved,
    // cleared or loaded with a stored review.
    bool isDirty() const { return m_dirty; }
    // What was typed, exactly, for the drafts file; with the stored review
    // it corrects, if any.
    QJsonObject draft() const;
    // Fills the form from a draft. Returns false when the draft corrected a
    // stored review whose slot no longer holds it: the form then saves as a
    // new review. The form counts as changed.
    bool restoreDraft(const QJsonObject &draft);
    // Throws the typed work away: the form is as it was made, with the
    // settings, editing no stored review. What was there can come back
    // through restoreDraft(draft()) taken before.
    void discardWork();
    // A short name for the work: the map name, else the file name.
    QString workTitle() const;
    // The text of the review's memos, for counting its words.
    QString reviewText() const;
    // The folder the page is saved to, as typed.
    QString pageFolder() const;
    // The control that holds `field` (as ReviewFormValues names it);
    // nullptr when this form has none.
    QWidget *controlFor(std::string_view field) const;

    // The values of every control the store knows, read now.
    ReviewFormValues values() const;
    // Shows a stored review: boxes, memos and list positions.
    void showValues(const ReviewFormValues &values);

    bool newReviewEnabled() const;
    void enableNewReview();

    // Copies this form's save directory, extension and reviewer into the
    // main window's settings.
    void giveSettings();

signals:
    // Something was typed, picked or cleared: the drafts are due.
    void changed();
    // The reviewer typed or picked something (a fill by the program aside).
    void edited();

public slots:
    void onSaveReview();
    void onNewReview();
    void onViewReview();
    void onReviewsDone();

protected:
    // Takes the form's controls and wires the shared buttons; called once the
    // derived form's Ui is set up.
    void connectHandlers(const ReviewControls &controls);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Sets the form's controls without counting as typing.
    void fill(const std::function<void()> &setControls);
    void setDirty(bool dirty);

    // What "New Review" leaves in this form's boxes and memos.
    virtual void clearForNewReview() = 0;
    // The main window's caption while this form is shown.
    virtual QString mainCaption() const = 0;
    // "Review Index" of the Quake forms: write the kind's index, then open it.
    void writeAndViewReviewIndex();

    ReviewFormHost &m_main;
    ReviewControls m_controls;

    // Empties every box that holds the review (the pictures' boxes get
    // `pictureFolder`), leaving those the settings fill.
    void clearReviewBoxes(const QString &pictureFolder);
    // "New Review" of the Quake forms: empty boxes and review text, the four
    // picture boxes set to `pictureFolder`.
    void clearQuakeReview(const QString &pictureFolder);

private:
    void takeSettings();
    void watchForChanges();
    void refillFolderAndExtension();
    bool makePageFolder(bool &made);
    void showStoredValues(const ReviewFormValues &values);
    void applyDraft(const QJsonObject &draft);

    int m_kind;
    QJsonObject m_fresh; // the controls as the form was made
    // Each memo's text as last seen: underlining a misspelt word changes a
    // memo's formats and signals a change, but it is no typing.
    std::map<const QPlainTextEdit *, QString> m_memoTexts;
    bool m_started = false;
    bool m_takeSettingsOnShow = true;
    bool m_dirty = false;
    bool m_filling = false;
};

// A memo's text as typed, lines joined by '\n', every other character kept
// (a no-break space too).
QString memoText(const QPlainTextEdit *memo);
// A memo's lines are its paragraphs; a final line break adds no empty line.
std::vector<std::string> memoLines(const QPlainTextEdit *memo);
void setMemoLines(QPlainTextEdit *memo, const std::vector<std::string> &lines);
