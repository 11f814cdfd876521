#pragma once

#include "store/reviewfields.h"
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

// What a review form has beside its fields' controls: the panel of buttons
// kept at its foot and what fills the rest.
struct FormFrame
{
    QWidget *buttonPanel = nullptr;
    QWidget *pages = nullptr;
};

// The controls the table of fields gives the form of `kind` that `form`
// lacks, by name; each box, memo and list is found by its object name.
std::vector<std::string> missingControls(const QWidget &form, Kind kind);

// What the three review forms share: their values, the settings hand-off, and
// the handlers of the buttons they all have.
class ReviewForm : public QWidget
{
    Q_OBJECT

public:
    ReviewForm(ReviewFormHost &main, Kind kind, QWidget *parent);
    // Hands the form's settings back to the main window (the form's destroy
    // handler).
    ~ReviewForm() override;

    Kind kind() const { return m_kind; }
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

    // The session came in (or began to be read): saving, the list of the
    // kind's reviews and the index follow.
    void sessionStateChanged();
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
    // Binds the controls the table of fields gives the form's kind, by
    // their object names, and wires the shared buttons; called once the
    // derived form's Ui is set up. A control missing from the Ui stops the
    // program at once, at the form's making.
    void connectHandlers(const FormFrame &frame);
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
    // The form's box of the field `control` names; every form has the
    // boxes of the path, the map name and the reviewer.
    QLineEdit *box(std::string_view control) const;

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

    template <typename Field, typename Control> struct Bound
    {
        const Field *field;
        Control *control;
    };
    template <typename Control> Control *need(const char *name);

    Kind m_kind;
    std::vector<Bound<TextField, QLineEdit>> m_boxes;
    std::vector<Bound<MemoField, QPlainTextEdit>> m_memos;
    std::vector<Bound<ListField, QComboBox>> m_lists;
    QPushButton *m_save = nullptr, *m_clear = nullptr, *m_view = nullptr, *m_done = nullptr;
    QPushButton *m_index = nullptr; // Quake and Quake 2 forms only
    FormFrame m_frame;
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
