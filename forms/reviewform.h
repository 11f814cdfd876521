#pragma once

#include "save/storereview.h"

#include <QWidget>

#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TfmMain;

// What the three review forms share: their values by control name, the
// settings hand-off, and the handlers of the buttons they all have. Each form
// names its controls as the store's ReviewFormValues does; a control a form
// lacks is simply not there.
class TReviewForm : public QWidget
{
    Q_OBJECT

public:
    TReviewForm(TfmMain &main, int kind, QWidget *parent);
    // Hands the form's settings back to the main window (the form's destroy
    // handler).
    ~TReviewForm() override;

    int kind() const { return m_kind; }

    // The values of every control the store knows, read now.
    ReviewFormValues values() const;
    // Shows a stored review: boxes, memos and list positions.
    void showValues(const ReviewFormValues &values);

    bool newReviewEnabled() const;
    void enableNewReview();

    // Copies this form's save directory, extension and reviewer into the
    // main window's settings.
    void giveSettings();

public slots:
    void bnSaveClick();
    void bnClearClick();
    void bnViewClick();
    void bnDoneClick();

protected:
    // Wires the shared buttons; called once the derived form's controls exist.
    void connectHandlers();
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // The form-specific part of "New Review": what the boxes start over with.
    virtual void clearForNewReview() = 0;
    // The main window's caption while this form is shown.
    virtual QString mainCaption() const = 0;
    // "Review Index" of the Quake forms: write the kind's index, then open it.
    void writeAndViewReviewIndex();

    TfmMain &m_main;

    QLineEdit *box(const char *name) const;
    QPlainTextEdit *memo(const char *name) const;
    void clearBoxes(std::initializer_list<const char *> names);
    // "New Review" of the Quake forms: empty boxes and review text, the four
    // picture boxes set to `pictureFolder`.
    void clearQuakeReview(const QString &pictureFolder);

private:
    void FormShow();
    void takeSettings();
    void refillFolderAndExtension();
    bool captionsFit();

    int m_kind;
    bool m_shown = false;
};

// A memo's lines are its paragraphs; a final line break adds no empty line.
std::vector<std::string> memoLines(const QPlainTextEdit *memo);
void setMemoLines(QPlainTextEdit *memo, const std::vector<std::string> &lines);
