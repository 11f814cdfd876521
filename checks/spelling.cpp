/*
 * Splits text into words, looks them up with Hunspell and turns the wrong ones into problems. The
 * constructor either loads a dictionary or records why spelling is off, and in that state each
 * word counts as right. Lookups are remembered at two levels, by word and by whole line, so that
 * checking again after a keystroke costs little. Accepting a word must therefore drop the
 * remembered lines.
 */
#include "checks/spelling.h"

#include "store/reviewfields.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "store/review.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <hunspell/hunspell.hxx>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetter() || c == QLatin1Char('\'') || c == QChar(0x2019);
}

// A dictionary whose word count line is not a number is damaged; Hunspell
// itself would take it and find nothing right.
bool looksLikeDictionary(const QString &dicPath, const QString &affPath)
{
    QFile dic(dicPath);
    QFile aff(affPath);
    if (!dic.open(QIODevice::ReadOnly) || !aff.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    // Just the first line is looked at, so the test stays cheap however large the dictionary is:
    // "49568" passes, a line of letters does not. The .aff file need only open.
    QString(QString::fromLatin1(dic.readLine(64)).trimmed()).toInt(&ok);
    return ok;
}

} // namespace

SpellChecker::SpellChecker(const QString &language, const QStringList &folders,
                           const QString &personalFile)
    : m_language(language), m_personalFile(personalFile)
{
    QString aff, dic;
    // The first folder holding both files wins, so the order of the folders is their precedence. A
    // folder with one of the two is passed over.
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (dir.exists(language + QStringLiteral(".aff")) &&
            dir.exists(language + QStringLiteral(".dic"))) {
            aff = dir.filePath(language + QStringLiteral(".aff"));
            dic = dir.filePath(language + QStringLiteral(".dic"));
            break;
        }
    }
    // Both early returns leave m_hunspell null, which the other methods test before they use it.
    if (aff.isEmpty()) {
        m_offReason = QStringLiteral("Spelling is off: no %1 dictionary is installed (Debian "
                                     "packages hunspell-*)")
                          .arg(language);
        return;
    }
    if (!looksLikeDictionary(dic, aff)) {
        m_damaged = true;
        m_offReason = QStringLiteral("Spelling is off: the dictionary %1 cannot be read or is "
                                     "damaged")
                          .arg(dic);
        return;
    }
    m_hunspell = std::make_unique<Hunspell>(QFile::encodeName(aff).constData(),
                                            QFile::encodeName(dic).constData());
    // Read once, since isCorrect and suggestions must convert words the same way.
    m_utf8 = QString::fromStdString(m_hunspell->get_dict_encoding())
                 .compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    // One UTF-8 word a line, as addToDictionary writes them. A file that cannot be opened simply
    // adds no words.
    QFile words(personalFile);
    if (!personalFile.isEmpty() && words.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : words.readAll().split('\n')) {
            const QString word = QString::fromUtf8(line).trimmed();
            if (!word.isEmpty())
                m_accepted.insert(word);
        }
    }
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::isCorrect(const QString &word) const
{
    // Accepted words are tested before m_known. A word already remembered there as wrong thus
    // turns right as soon as it is accepted, and m_known need not be cleared.
    if (!m_hunspell || m_accepted.contains(word))
        return true;
    auto it = m_known.constFind(word);
    if (it != m_known.constEnd())
        return *it;
    const QByteArray bytes = m_utf8 ? word.toUtf8() : word.toLatin1();
    const bool right = m_hunspell->spell(bytes.toStdString());
    m_known.insert(word, right);
    return right;
}

std::vector<WordSpan> SpellChecker::misspelt(const QString &line) const
{
    if (!m_hunspell)
        return {};
    // The spans are offsets into the line, so they hold for the same text wherever it stands.
    auto it = m_lines.constFind(line);
    if (it != m_lines.constEnd())
        return *it;
    std::vector<WordSpan> wrong;
    for (const WordSpan &w : checkedWords(line)) {
        if (!isCorrect(line.mid(w.start, w.length)))
            wrong.push_back(w);
    }
    // A long session of typing leaves many lines behind; start afresh now
    // and then rather than grow without end.
    if (m_lines.size() > 50000)
        m_lines.clear();
    m_lines.insert(line, wrong);
    return wrong;
}

QStringList SpellChecker::suggestions(const QString &word) const
{
    QStringList out;
    if (!m_hunspell)
        return out;
    const QByteArray bytes = m_utf8 ? word.toUtf8() : word.toLatin1();
    for (const std::string &s : m_hunspell->suggest(bytes.toStdString()))
        out << (m_utf8 ? QString::fromStdString(s) : QString::fromLatin1(s));
    return out;
}

void SpellChecker::addToDictionary(const QString &word)
{
    // Accepted in memory first, because the file is then written anew from the whole set. The
    // lines go too, as their spans may still mark this word.
    m_accepted.insert(word);
    m_lines.clear();
    QStringList all(m_accepted.begin(), m_accepted.end());
    all.sort();
    QDir().mkpath(QFileInfo(m_personalFile).absolutePath());
    replaceFile(toAnsi(m_personalFile),
                (all.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8().toStdString());
}

void SpellChecker::ignore(const QString &word)
{
    m_accepted.insert(word);
    m_lines.clear();
}

QStringList SpellChecker::systemFolders()
{
    QStringList folders;
    const QString env = qEnvironmentVariable("DICPATH");
    // These come first so that a dictionary named by the environment wins over an installed one of
    // the same language.
    if (!env.isEmpty())
        folders << env.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders << QDir::homePath() + QStringLiteral("/.local/share/hunspell")
            << QStringLiteral("/usr/local/share/hunspell") << QStringLiteral("/usr/share/hunspell")
            << QStringLiteral("/usr/share/myspell/dicts");
    return folders;
}

QString SpellChecker::defaultLanguage()
{
    const QString name = QLocale::system().name();
    // The "C" locale names no language a dictionary could be found for.
    return name == QLatin1String("C") || name.isEmpty() ? QStringLiteral("en_US") : name;
}

QString SpellChecker::defaultPersonalFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Critora/words.txt");
}

// Returns the start and length of each word worth checking, in QString positions. Tags, character
// references, addresses and words with digits are left out. Each turn of the loop must move i
// forward.
std::vector<WordSpan> checkedWords(const QString &text)
{
    std::vector<WordSpan> words;
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            // A tag that is not closed hides the rest of the text.
            const int end = static_cast<int>(text.indexOf(QLatin1Char('>'), i));
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == QLatin1Char('&')) {
            int j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('#')))
                ++j;
            // Without the semicolon it is a plain ampersand: in "AT&T" it is stepped over and the
            // second T is read as a word.
            if (j < n && j > i + 1 && text[j] == QLatin1Char(';')) {
                i = j + 1;
                continue;
            }
        }
        if (c.isSpace() || !(c.isLetterOrNumber() || isWordChar(c))) {
            ++i;
            continue;
        }
        // A run up to the next space: an address is skipped whole.
        int end = i;
        // Stopping at "<" keeps a tag written right after an address out of the run, so the next
        // turn skips it as a tag.
        while (end < n && !text[end].isSpace() && text[end] != QLatin1Char('<'))
            ++end;
        const QStringView run = QStringView(text).mid(i, end - i);
        if (run.contains(QLatin1String("://")) || run.contains(QLatin1Char('@')) ||
            run.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
            i = end;
            continue;
        }
        int j = i;
        bool digits = false;
        // Digits are taken into the word so that "mp3" or "1990s" is dropped whole, rather than
        // leaving "mp" or "s" to be reported. A hyphen ends the word, so "well-known" gives two.
        while (j < n && (isWordChar(text[j]) || text[j].isDigit())) {
            digits = digits || text[j].isDigit();
            ++j;
        }
        int start = i, stop = j;
        // Quotes around a word are not part of it.
        while (start < stop && !text[start].isLetter())
            ++start;
        // For "'hello'" start moves from 0 to 1 and stop from 7 to 6, giving 1 and 5. The
        // apostrophe inside "don't" stays. A run of quotes alone shrinks to nothing and is not
        // added.
        while (stop > start && !text[stop - 1].isLetter())
            --stop;
        if (!digits && stop > start)
            words.push_back({start, stop - start});
        // A character such as "½" is a number but not a digit, so j has not moved; the extra step
        // keeps the loop from standing still.
        i = std::max(j, i + 1);
    }
    return words;
}

std::vector<Problem> checkSpelling(const SpellChecker &speller, Kind kind,
                                   const ReviewFormValues &values)
{
    std::vector<Problem> problems;
    if (!speller.isOn())
        return problems;
    auto check = [&](const std::string &text, const char *field, int line) {
        // Words are found in the text as the control shows it, so that the column points at the
        // right character there.
        const QString shown = fromAnsiForEditing(text);
        for (const WordSpan &w : speller.misspelt(shown)) {
            const QString word = shown.mid(w.start, w.length);
            Problem p;
            p.kind = Problem::Kind::Spelling;
            p.field = field;
            p.line = line;
            p.column = w.start + 1;
            p.text = QStringLiteral("\"%1\" may be misspelt").arg(word);
            problems.push_back(std::move(p));
        }
    };
    auto checkMemo = [&](const std::vector<std::string> &lines, const char *field) {
        for (size_t i = 0; i < lines.size(); ++i)
            check(lines[i], field, static_cast<int>(i) + 1);
    };
    // The captions and the memos are prose; the other boxes are names,
    // addresses and paths.
    for (const TextField *f : textFieldsWithRole(ProseRole, kind))
        check(values.*f->form, f->control, 0);
    // Memos of other kinds of review are passed over, since this form does not show them.
    for (const MemoField &memo : memoFields()) {
        if (fieldOfKind(memo.kinds, kind))
            checkMemo(values.*memo.form, memo.control);
    }
    return problems;
}
