#pragma once

#include "checks/problem.h"
#include "store/formvalues.h"
#include "store/reviewkind.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

// A word of a text to check: `length` characters from `start`.
struct WordSpan
{
    int start;
    int length;
};

// Spelling with a Hunspell dictionary and the reviewer's own word list.
// Without a usable dictionary it is off: every word counts as right, and
// offReason() says why once for whoever shows it.
class SpellChecker
{
public:
    // Looks for `language`.aff and .dic in `folders`, the first folder
    // holding both winning. `personalFile` lists the reviewer's own words,
    // one a line (UTF-8); it may not exist yet.
    SpellChecker(const QString &language, const QStringList &folders, const QString &personalFile);
    ~SpellChecker();

    bool isOn() const { return m_hunspell != nullptr; }
    const QString &offReason() const { return m_offReason; }
    // A dictionary was found but cannot be used: a fault to mend, not a
    // choice.
    bool isDamaged() const { return m_damaged; }
    const QString &language() const { return m_language; }

    bool isCorrect(const QString &word) const;
    // The words of `line` (as checkedWords finds them) that are not right.
    // Remembered by line, so a check while typing looks again only at the
    // lines that changed.
    std::vector<WordSpan> misspelt(const QString &line) const;
    QStringList suggestions(const QString &word) const;
    // Adds `word` to the personal list, on disk at once; IoError when the
    // file cannot be written (the word is still taken for this run).
    void addToDictionary(const QString &word);
    // Takes `word` as right until the program ends.
    void ignore(const QString &word);

    // Where dictionaries are installed: $DICPATH, the user's and the
    // system's hunspell folders.
    static QStringList systemFolders();
    // The user's locale as a dictionary name ("en_US"); en_US for the C
    // locale.
    static QString defaultLanguage();
    // ~/.config/Critora/words.txt
    static QString defaultPersonalFile();

private:
    std::unique_ptr<Hunspell> m_hunspell;
    bool m_utf8 = true;
    bool m_damaged = false;
    QString m_language;
    QString m_offReason;
    QString m_personalFile;
    QSet<QString> m_accepted;
    mutable QHash<QString, bool> m_known;
    mutable QHash<QString, std::vector<WordSpan>> m_lines;
};

// The words of `text` that spelling looks at: not inside tags, entities, web
// or mail addresses, and not joined to digits ("q2dm1").
std::vector<WordSpan> checkedWords(const QString &text);

// The misspelt words of a form's memos and captions.
std::vector<Problem> checkSpelling(const SpellChecker &speller, Kind kind,
                                   const ReviewFormValues &values);
