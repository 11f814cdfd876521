/*
 * Runs the checks on a review form, offers the fixes for what they find and applies them. run()
 * fills m_problems, and the context menus read that list, so they show the fixes of the latest
 * run. The speller is created when speller() is first called, as run() does; memos given to
 * watch() before that are underlined then, later ones at once. applyFix() changes one place after
 * making sure it still reads as checked, and fixAll() repeats check and fix until nothing new is
 * left or 100 rounds have passed. Lines and columns of fixes count from 1, Qt's text positions
 * from 0.
 */
#include "forms/formchecks.h"

#include "checks/reviewchecks.h"
#include "io/parallel.h"

#include "forms/dialogs.h"

#include "checks/markupcheck.h"
#include "checks/pictureaudit.h"
#include "checks/spelling.h"
#include "checks/thinreview.h"
#include "forms/reviewform.h"
#include "io/codepage.h"
#include "io/fileio.h"
#include "kit/thumbnail.h"
#include "save/saverules.h"
#include "settings/settings.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTextBlock>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

namespace {

// Underlines the words the speller does not know, block by block as the
// memo changes.
class SpellingHighlighter : public QSyntaxHighlighter
{
public:
    SpellingHighlighter(QTextDocument *document, const SpellChecker &speller)
        : QSyntaxHighlighter(document), m_speller(speller)
    {
        m_format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        m_format.setUnderlineColor(Qt::red);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        for (const WordSpan &w : checkedWords(text)) {
            if (!m_speller.isCorrect(text.mid(w.start, w.length)))
                setFormat(w.start, w.length, m_format);
        }
    }

private:
    const SpellChecker &m_speller;
    QTextCharFormat m_format;
};

// The word under `cursor` as spelling sees it, with the cursor selecting it.
QString wordAt(QTextCursor &cursor)
{
    // Both ends of a word count as on it: a word at 4 of length 3 is taken for positions 4 to 7,
    // so a click just behind its last letter still finds it. With no word there, the cursor is
    // left as it was and the result is empty.
    const QTextBlock block = cursor.block();
    const int at = cursor.positionInBlock();
    for (const WordSpan &w : checkedWords(block.text())) {
        if (at >= w.start && at <= w.start + w.length) {
            cursor.setPosition(block.position() + w.start);
            cursor.setPosition(block.position() + w.start + w.length, QTextCursor::KeepAnchor);
            return block.text().mid(w.start, w.length);
        }
    }
    return {};
}

} // namespace

FormChecks::FormChecks(const std::string &settingsPath, QObject *parent)
    : QObject(parent), m_settingsPath(settingsPath)
{
    m_settings = loadChecksSettings(settingsPath);
    m_language = m_settings.dictionary.empty() ? SpellChecker::defaultLanguage()
                                               : fromAnsi(m_settings.dictionary);
}

// Defined here because the header only declares SpellChecker, and unique_ptr needs the whole class
// to delete it.
FormChecks::~FormChecks() = default;

SpellChecker &FormChecks::speller()
{
    // m_speller is set before the memos are attached, since attach() uses it, and it is not
    // replaced later, so the references held by the highlighters stay good. When spelling is off
    // the object is kept all the same, so the reason is announced once and the loading is not
    // tried again.
    if (!m_speller) {
        m_speller = std::make_unique<SpellChecker>(m_language, SpellChecker::systemFolders(),
                                                   SpellChecker::defaultPersonalFile());
        if (!m_speller->isOn())
            emit notice(m_speller->offReason());
        for (QPlainTextEdit *memo : m_memos)
            attach(memo);
    }
    return *m_speller;
}

const std::vector<Problem> &FormChecks::run(const ReviewForm &form, PageStyle style,
                                            bool yourReview)
{
    m_problems = checkReview(form.kind(), style, form.values(), yourReview, m_settings, &speller());
    return m_problems;
}

void FormChecks::watch(ReviewForm &form)
{
    for (QLineEdit *box : form.findChildren<QLineEdit *>()) {
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this,
                [this, &form, box](const QPoint &at) { showBoxMenu(form, box, at); });
    }
    for (QPlainTextEdit *memo : form.findChildren<QPlainTextEdit *>()) {
        // The memo is kept as a plain pointer and its menu is connected on each call, so watch a
        // form once and keep it alive while this object uses its memos.
        m_memos.push_back(memo);
        memo->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(memo, &QWidget::customContextMenuRequested, this,
                [this, &form, memo](const QPoint &at) { showMemoMenu(form, memo, at); });
        if (m_speller)
            attach(memo);
    }
}

void FormChecks::attach(QPlainTextEdit *memo)
{
    if (!m_speller->isOn())
        return;
    new SpellingHighlighter(memo->document(), *m_speller);
}

void FormChecks::showBoxMenu(ReviewForm &form, QLineEdit *box, const QPoint &at)
{
    std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    addFixActions(menu.get(), form, box, 0);
    menu->exec(box->mapToGlobal(at));
}

void FormChecks::addFixActions(QMenu *menu, ReviewForm &form, QWidget *control, int line)
{
    // value(0) gives null for an empty menu, and inserting before null appends. As first stays
    // fixed, the fixes appear above the standard actions in the order of m_problems.
    QAction *first = menu->actions().value(0);
    bool any = false;
    for (const Problem &problem : m_problems) {
        // A line of 0 takes the problems of the whole control, as for the one-line boxes; a memo
        // passes the line that was clicked.
        if (!problem.fix || form.controlFor(problem.field) != control ||
            (line > 0 && problem.line != line))
            continue;
        QAction *fix =
            new QAction(menuText(QStringLiteral("Fix: %1").arg(problem.fix->label)), menu);
        fix->setToolTip(problem.text);
        // The problem is copied into the handler: a later check replaces the contents of
        // m_problems, and a reference into it would dangle.
        connect(fix, &QAction::triggered, this, [this, &form, problem] {
            // Reported here: nothing may leave a menu's handler.
            try {
                emit fixApplied(applyFix(form, problem));
            } catch (const std::exception &e) {
                emit fixFailed(fromAnsi(e.what()));
            }
        });
        menu->insertAction(first, fix);
        any = true;
    }
    if (any)
        menu->insertSeparator(first);
}

QString FormChecks::applyFix(ReviewForm &form, const Problem &problem) const
{
    if (!problem.fix)
        throw std::runtime_error("This problem has no sure fix.");
    const Fix &fix = *problem.fix;
    QWidget *control = form.controlFor(problem.field);
    auto *box = qobject_cast<QLineEdit *>(control);
    auto *memo = qobject_cast<QPlainTextEdit *>(control);
    if (!box && !memo)
        throw std::runtime_error("The control of this problem cannot be found.");
    // The text is checked before any file is made, so a stale fix does nothing.
    QTextCursor cursor;
    if (memo) {
        const QTextBlock block = memo->document()->findBlockByNumber(std::max(fix.line - 1, 0));
        // A block's length counts its closing separator, so the text is one shorter. For "abcd"
        // the length is 5: a fix at column 3 of length 2 gives 2 + 2 = 4 and fits, one at column 4
        // gives 5 and is refused.
        if (!block.isValid() || fix.column - 1 + fix.length > block.length() - 1)
            throw std::runtime_error("The text has changed since the check; check again.");
        cursor = QTextCursor(block);
        cursor.setPosition(block.position() + fix.column - 1);
        cursor.setPosition(block.position() + fix.column - 1 + fix.length, QTextCursor::KeepAnchor);
        if (cursor.selectedText() != fix.expected)
            throw std::runtime_error("The text has changed since the check; check again.");
    } else if (box->text().mid(fix.column - 1, fix.length) != fix.expected) {
        throw std::runtime_error("The text has changed since the check; check again.");
    }

    QString done;
    // erase() returns 1 for a thumbnail that makeThumbnailsAhead() has made already, and takes it
    // off the list so that it counts for one fix only. Files come before text: if making one
    // throws, the control has not been changed.
    if (fix.file == Fix::File::Thumbnail && m_madeAhead.erase(fix.target))
        done = QStringLiteral("Made %1 from %2").arg(fromAnsi(fix.target), fromAnsi(fix.source));
    else if (fix.file != Fix::File::None)
        done = fromAnsi(applyFileFix(fix, m_settings.thumbnailQuality));
    if (fix.replacement != fix.expected) {
        if (memo) {
            cursor.beginEditBlock();
            cursor.insertText(fix.replacement);
            cursor.endEditBlock();
            memo->setTextCursor(cursor);
        } else {
            box->setSelection(fix.column - 1, fix.length);
            box->insert(fix.replacement);
        }
    }
    const QString what = QStringLiteral("Fixed %1: %2").arg(fieldLabel(problem.field), fix.label);
    return done.isEmpty() ? what : what + QStringLiteral(" (") + done + QStringLiteral(")");
}

int FormChecks::fixAll(ReviewForm &form, PageStyle style, bool yourReview)
{
    // A problem that its fix does not settle would come back in each round; it is remembered by
    // field, place and text and tried once. The limit of 100 rounds ends a chain of fixes that
    // keep bringing up new problems.
    std::set<std::tuple<std::string, int, int, QString>> tried;
    int applied = 0;
    for (int round = 0; round < 100; ++round) {
        std::vector<Problem> fixable;
        for (const Problem &p : run(form, style, yourReview)) {
            if (p.fix && !tried.count({p.field, p.line, p.column, p.text}))
                fixable.push_back(p);
        }
        if (fixable.empty())
            break;
        // From the end of each line back, so that a fix leaves the places
        // of those before it where the check found them; a fix that would
        // touch the text another changed waits for the next round's check.
        std::stable_sort(fixable.begin(), fixable.end(), [](const Problem &a, const Problem &b) {
            return std::tie(a.field, b.fix->line, b.fix->column) <
                   std::tie(b.field, a.fix->line, a.fix->column);
        });
        makeThumbnailsAhead(fixable);
        // Holds for each line the leftmost column changed in this round. With fixes at columns 12,
        // 8 and 5, each of length 4, the one at 12 goes first; 8 + 4 = 12 touches it and waits,
        // while 5 + 4 = 9 ends before it and is applied. One that waits is not put in tried, so
        // the next round can take it.
        std::map<std::pair<std::string, int>, int> changedFrom;
        for (const Problem &p : fixable) {
            const auto key = std::make_pair(p.field, p.fix->line);
            const auto changed = changedFrom.find(key);
            if (changed != changedFrom.end() && p.fix->column + p.fix->length >= changed->second)
                continue;
            tried.insert({p.field, p.line, p.column, p.text});
            applyFix(form, p);
            changedFrom[key] = p.fix->column;
            ++applied;
        }
    }
    m_madeAhead.clear();
    run(form, style, yourReview);
    return applied;
}

// The thumbnails among the fixes, made side by side on every core before the
// fixes are applied one by one: the decoding is nearly all of Fix All's time.
// A thumbnail that fails here is tried again by its fix, which says why.
void FormChecks::makeThumbnailsAhead(const std::vector<Problem> &fixable)
{
    // The pointers lead into fixable, which must stay unchanged until the work is done. A target
    // named by two problems is taken once, so that no two threads write the same file.
    std::vector<const Fix *> jobs;
    std::set<std::string> targets;
    for (const Problem &p : fixable) {
        if (p.fix->file == Fix::File::Thumbnail && !pathExists(p.fix->target) &&
            targets.insert(p.fix->target).second)
            jobs.push_back(&*p.fix);
    }
    if (jobs.size() < 2)
        return;
    std::mutex mutex;
    onEveryCore(jobs.size(), [&](size_t i) {
        const Fix *fix = jobs[i];
        try {
            makeFolders(folderOfPath(fix->target));
            if (makeThumbnail(fix->source, fix->target, m_settings.thumbnailQuality)) {
                const std::lock_guard lock(mutex);
                m_madeAhead.insert(fix->target);
            }
        } catch (...) {
        }
    });
}

void FormChecks::showMemoMenu(ReviewForm &form, QPlainTextEdit *memo, const QPoint &at)
{
    std::unique_ptr<QMenu> menu(memo->createStandardContextMenu(at));
    QTextCursor cursor = memo->cursorForPosition(at);
    addFixActions(menu.get(), form, memo, cursor.blockNumber() + 1);
    // Before the first check there is no speller, and a right click does not load it. wordAt()
    // also makes cursor select the word, so the suggestion handlers, which copy the cursor,
    // replace just that word.
    const QString word = m_speller && m_speller->isOn() ? wordAt(cursor) : QString();
    if (!word.isEmpty() && !m_speller->isCorrect(word)) {
        // Read again, since the fixes may now be on top: the suggestions and the two word actions
        // go above them.
        QAction *first = menu->actions().value(0);
        const QStringList suggestions = m_speller->suggestions(word).mid(0, 7);
        for (const QString &suggestion : suggestions) {
            QAction *use = new QAction(menuText(suggestion), menu.get());
            QFont bold = use->font();
            bold.setBold(true);
            use->setFont(bold);
            connect(use, &QAction::triggered, memo, [memo, cursor, suggestion]() mutable {
                cursor.insertText(suggestion);
                memo->setTextCursor(cursor);
            });
            menu->insertAction(first, use);
        }
        if (suggestions.isEmpty()) {
            QAction *none = new QAction(QStringLiteral("No suggestions"), menu.get());
            none->setEnabled(false);
            menu->insertAction(first, none);
        }
        QAction *add = new QAction(QStringLiteral("Add to dictionary"), menu.get());
        connect(add, &QAction::triggered, this, [this, word] {
            try {
                m_speller->addToDictionary(word);
            } catch (const std::exception &e) {
                emit notice(
                    QStringLiteral("The word is taken for now but cannot be kept: %1")
                        .arg(fromAnsi(e.what()).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            }
            wordsLearnt();
        });
        QAction *ignore = new QAction(QStringLiteral("Ignore"), menu.get());
        connect(ignore, &QAction::triggered, this, [this, word] {
            m_speller->ignore(word);
            wordsLearnt();
        });
        menu->insertAction(first, add);
        menu->insertAction(first, ignore);
        menu->insertSeparator(first);
    }
    menu->exec(memo->viewport()->mapToGlobal(at));
}

void FormChecks::wordsLearnt()
{
    // A highlighter looks at a block again only when the document changes there, so a learnt word
    // would stay underlined until the whole memo is gone over. Memos have no highlighter while
    // spelling is off.
    for (QPlainTextEdit *memo : m_memos) {
        if (auto *highlighter = memo->document()->findChild<QSyntaxHighlighter *>())
            highlighter->rehighlight();
    }
    emit wordsChanged();
}

void FormChecks::reveal(ReviewForm &form, const Problem &problem)
{
    QWidget *control = form.controlFor(problem.field);
    if (!control)
        return;
    // Bring forward the tab page that holds it.
    for (QWidget *w = control; w && w != &form; w = w->parentWidget()) {
        // A QTabWidget keeps its pages in an inner stack, so the tab widget is the page's
        // grandparent. The walk goes on up to the form, which brings the outer page forward too
        // when tabs are nested.
        QWidget *stack = w->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
    control->setFocus(Qt::OtherFocusReason);
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        const QTextBlock block = memo->document()->findBlockByNumber(std::max(problem.line - 1, 0));
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                            std::clamp(problem.column - 1, 0, std::max(block.length() - 1, 0)));
        memo->setTextCursor(cursor);
        memo->ensureCursorVisible();
    } else if (auto *box = qobject_cast<QLineEdit *>(control)) {
        box->setCursorPosition(std::max(problem.column - 1, 0));
    }
}
