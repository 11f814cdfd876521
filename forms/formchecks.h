#pragma once

#include "checks/problem.h"
#include "store/reviewkind.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    SpellChecker &speller();

signals:
    // Something to say once: spelling is off, the word list cannot be saved.
    void notice(const QString &text);
    // A word was added or ignored: the checks are due again.
    void wordsChanged();

private:
    void attach(QPlainTextEdit *memo);
    void wordsLearnt();
    void showSpellingMenu(QPlainTextEdit *memo, const QPoint &at);

    std::string m_settingsPath;
    QString m_language;
    std::int64_t m_pictureLimit;
    std::unique_ptr<SpellChecker> m_speller;
    std::vector<Problem> m_problems;
    std::vector<QPlainTextEdit *> m_memos;
};
