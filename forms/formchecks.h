#pragma once

#include "settings/settings.h"

#include "checks/problem.h"
#include "store/reviewkind.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QWidget;
class SpellChecker;
class ReviewForm;

// The checks of the form shown: markup, pictures and spelling, with the
// spelling underlined in the memos as the reviewer types and offered for
// correction on a right click. The dictionary is loaded at the first check,
// after the window is up, so the start waits for none of it.
class FormChecks : public QObject
{
    Q_OBJECT

public:
    // Reads its settings (section "Checks": Dictionary, PictureLimitKB) from
    // the settings file at `settingsPath`.
    FormChecks(const std::string &settingsPath, QObject *parent);
    ~FormChecks() override;

    // Checks `form` as it stands; the problems are kept until the next run.
    const std::vector<Problem> &run(const ReviewForm &form, PageStyle style, bool yourReview);
    const std::vector<Problem> &problems() const { return m_problems; }

    // Underlines the misspelt words of `form`'s memos from now on.
    void watch(ReviewForm &form);

    // Shows the place of `problem` in `form`: its tab page, the control, the
    // line and column.
    static void reveal(ReviewForm &form, const Problem &problem);

    // Applies the fix of `problem` to `form`: makes its picture file first
    // (never over a file that is there), then changes the control's text as
    // one step of the control's own undo. Returns what was done, for the line
    // at the foot. Throws IoError, Refusal or std::runtime_error naming the
    // file, or when the text no longer reads as the check found it.
    QString applyFix(ReviewForm &form, const Problem &problem) const;

    // Applies every sure fix `form` has, one at a time and each as its own
    // undo step, checking again after each (a fix can settle others); stops
    // at the first that fails, throwing as applyFix. Returns how many were
    // applied.
    int fixAll(ReviewForm &form, PageStyle style, bool yourReview);

    // Offers the fixes of the problems found in `control` at the top of its
    // context menu `menu`.
    void addFixActions(QMenu *menu, ReviewForm &form, QWidget *control, int line);

    SpellChecker &speller();

signals:
    // Something to say once: spelling is off, the word list cannot be saved.
    void notice(const QString &text);
    // A word was added or ignored: the checks are due again.
    void wordsChanged();
    // A fix chosen on a control was applied (`done` says what it did) or
    // failed (`error`); the checks are due again.
    void fixApplied(const QString &done);
    void fixFailed(const QString &error);

private:
    void attach(QPlainTextEdit *memo);
    void wordsLearnt();
    void showMemoMenu(ReviewForm &form, QPlainTextEdit *memo, const QPoint &at);
    void showBoxMenu(ReviewForm &form, QLineEdit *box, const QPoint &at);
    void makeThumbnailsAhead(const std::vector<Problem> &fixable);

    std::string m_settingsPath;
    ChecksSettings m_settings;
    QString m_language;
    std::unique_ptr<SpellChecker> m_speller;
    std::vector<Problem> m_problems;
    std::vector<QPlainTextEdit *> m_memos;
    mutable std::set<std::string> m_madeAhead; // thumbnails Fix All made on other cores
};
