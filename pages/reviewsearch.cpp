#include "pages/reviewsearch.h"

#include "io/codepage.h"
#include "pages/modernsite.h"
#include "pages/webtext.h"
#include "store/reviewkind.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool startsAWord(const QString &folded, const QString &start)
{
    for (qsizetype at = folded.indexOf(start); at >= 0; at = folded.indexOf(start, at + 1)) {
        if (at == 0 || !folded[at - 1].isLetterOrNumber())
            return true;
    }
    return false;
}

// Each byte of the code page as search folds it (lower case, accents left
// off), in UTF-8: "\xc9" is "e".
const std::array<std::string, 256> &foldedBytes()
{
    static const std::array<std::string, 256> folds = [] {
        std::array<std::string, 256> f;
        for (int b = 1; b < 256; ++b)
            f[size_t(b)] = foldedText(fromAnsi(std::string(1, char(b)))).toStdString();
        return f;
    }();
    return folds;
}

// Whether the words a review's reader sees could hold every one of `starts`
// (folded, UTF-8): its map, author and memos folded byte by byte, so most
// reviews are passed over without being read as the reader sees them. A
// reference ("&eacute;") could spell anything, so a review with one is
// always read in full.
bool mayHoldAll(const TReview &r, const std::vector<std::string> &starts, std::string &folded)
{
    if (starts.empty())
        return true;
    const auto &folds = foldedBytes();
    folded.clear();
    bool reference = false;
    const auto add = [&](std::string_view text) {
        const size_t at = folded.size();
        folded.resize(at + text.size());
        char *to = folded.data() + at;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            const std::string &f = folds[c];
            if (f.size() == 1) {
                *to++ = f[0];
                continue;
            }
            // A byte that folds to more or less than one: the rest goes
            // after it.
            const size_t done = size_t(to - folded.data());
            folded.resize(done);
            folded += f;
            folded.append(text.size() - i - 1, '\0');
            to = folded.data() + folded.size() - (text.size() - i - 1);
        }
        folded.resize(size_t(to - folded.data()));
        reference = reference || text.find('&') != std::string_view::npos;
        folded += '\n';
    };
    add(r.MapName);
    add(r.Author);
    const auto addMemo = [&](size_t memo) {
        const auto &lines = r.Lines[memo];
        // LastLine holds the index of a memo's last line; Lines[0] is counted
        // in LastLine[1].
        const int last = r.LastLine[memo == 0 ? 1 : memo];
        const size_t count = std::min(lines.size(), size_t(std::max(0, last + 1)));
        for (size_t i = 0; i < count; ++i)
            add(lines[i]);
    };
    if (r.ReviewKind != KindInspection) {
        addMemo(0);
    } else {
        for (const size_t memo : {7, 1, 2, 3, 4, 5, 6})
            addMemo(memo);
    }
    if (reference)
        return true;
    return std::all_of(starts.begin(), starts.end(),
                       [&](const std::string &s) { return folded.find(s) != std::string::npos; });
}

} // namespace

QString FoundReview::line() const
{
    return QStringLiteral("%1, by %2 (%3, %4)")
        .arg(map, author, rating.isEmpty() ? QStringLiteral("no rating") : rating,
             saved.isEmpty() ? QStringLiteral("no date") : saved);
}

ReviewQuery::ReviewQuery(const QString &text)
{
    for (const QString &word :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        Term term;
        QString rest = word;
        const struct
        {
            const char *prefix;
            Term::Field field;
        } fields[] = {{"map:", Term::Field::Map},
                      {"author:", Term::Field::Author},
                      {"rating:", Term::Field::Rating}};
        for (const auto &f : fields) {
            if (rest.startsWith(QLatin1String(f.prefix), Qt::CaseInsensitive)) {
                term.field = f.field;
                rest = rest.mid(qsizetype(std::strlen(f.prefix)));
            }
        }
        term.start = foldedText(rest);
        if (term.start.isEmpty())
            continue;
        m_terms.push_back(term);
        if (term.field != Term::Field::Rating)
            m_starts.push_back(term.start.toStdString());
    }
}

std::vector<std::pair<qsizetype, qsizetype>> ReviewQuery::marks(const QString &text) const
{
    std::vector<std::pair<qsizetype, qsizetype>> found;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!text[at].isLetterOrNumber() || (at > 0 && text[at - 1].isLetterOrNumber()))
            continue;
        // The longest word of the query that starts here.
        qsizetype longest = 0;
        for (const Term &term : m_terms) {
            // Folding may drop marks from a letter, never letters from a
            // word, so the word is at most as long in the row as folded.
            for (qsizetype length = term.start.size(); at + length <= text.size(); ++length) {
                const QString folded = foldedText(text.mid(at, length));
                if (folded == term.start) {
                    longest = std::max(longest, length);
                    break;
                }
                if (folded.size() > term.start.size() || !term.start.startsWith(folded))
                    break;
            }
        }
        if (longest > 0) {
            found.emplace_back(at, longest);
            at += longest - 1;
        }
    }
    return found;
}

SearchableReview searchableReview(const TReview &r)
{
    const SiteEntry entry = siteEntry(r);
    SearchableReview s;
    s.row.kind = r.ReviewKind;
    s.row.map = entry.map;
    s.row.author = entry.author;
    s.row.rating = entry.rating;
    if (entry.saved.isValid())
        s.row.saved = entry.saved.toString(QStringLiteral("yyyy-MM-dd"));
    s.map = foldedText(entry.map);
    s.author = foldedText(entry.author);
    s.rating = foldedText(entry.rating);
    s.words = entry.words;
    return s;
}

bool ReviewQuery::matches(const SearchableReview &r) const
{
    const auto holds = [&](const Term &t) {
        switch (t.field) {
        case Term::Field::Map:
            return startsAWord(r.map, t.start);
        case Term::Field::Author:
            return startsAWord(r.author, t.start);
        case Term::Field::Rating:
            return startsAWord(r.rating, t.start);
        case Term::Field::Any:
            break;
        }
        const std::string start = t.start.toStdString();
        return std::any_of(r.words.begin(), r.words.end(),
                           [&](const std::string &w) { return w.starts_with(start); });
    };
    return !m_terms.empty() && std::all_of(m_terms.begin(), m_terms.end(), holds);
}

std::optional<FoundReview> ReviewQuery::match(const TReview &r, std::string &scratch) const
{
    if (m_terms.empty() || !mayHoldAll(r, m_starts, scratch))
        return std::nullopt;
    const SearchableReview ready = searchableReview(r);
    if (!matches(ready))
        return std::nullopt;
    return ready.row;
}
