#include "pages/reviewsearch.h"

#include "io/codepage.h"
#include "pages/modernsite.h"
#include "pages/webtext.h"
#include "store/reviewkind.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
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
// Each byte of the code page folded, as UTF-8: most to one byte, a few
// ("\xe6" to "ae", the euro sign to itself in UTF-8) to more.
struct ByteFolds
{
    std::array<unsigned char, 256> length{};
    std::array<std::array<char, 8>, 256> bytes{};
    size_t longest = 1;
    // Every byte from 1 to 127 folds to its ASCII lower case, so eight of
    // them at a time can be folded as one word.
    bool asciiLowers = true;
};

// Eight bytes, none of them 0 or above 127, in ASCII lower case.
uint64_t asciiLower(uint64_t eight)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    const uint64_t atLeastA = (eight + (0x80 - 'A') * ones) & highs;
    const uint64_t aboveZ = (eight + (0x80 - 'Z' - 1) * ones) & highs;
    return eight | ((atLeastA & ~aboveZ) >> 2);
}

// True when none of the eight bytes is 0 or above 127.
bool plainAscii(uint64_t eight)
{
    constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    return ((eight & highs) | ((eight - ones) & ~eight & highs)) == 0;
}

const ByteFolds &foldedBytes()
{
    static const ByteFolds folds = [] {
        ByteFolds f;
        for (int b = 1; b < 256; ++b) {
            const std::string folded =
                foldedText(fromAnsi(std::string(1, char(b)))).toStdString().substr(0, 8);
            f.length[size_t(b)] = static_cast<unsigned char>(folded.size());
            std::copy(folded.begin(), folded.end(), f.bytes[size_t(b)].begin());
            f.longest = std::max(f.longest, folded.size());
            if (b < 0x80)
                f.asciiLowers =
                    f.asciiLowers && folded.size() == 1 && folded[0] == char(std::tolower(b));
        }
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
    const ByteFolds &folds = foldedBytes();
    std::vector<std::string_view> texts{r.MapName, r.Author};
    const auto addMemo = [&](size_t memo) {
        const auto &lines = r.Lines[memo];
        // LastLine holds the index of a memo's last line; Lines[0] is counted
        // in LastLine[1].
        const int last = r.LastLine[memo == 0 ? 1 : memo];
        const size_t count = std::min(lines.size(), size_t(std::max(0, last + 1)));
        for (size_t i = 0; i < count; ++i)
            texts.push_back(lines[i]);
    };
    if (r.ReviewKind != Kind::Inspection) {
        addMemo(0);
    } else {
        for (const size_t memo : {7, 1, 2, 3, 4, 5, 6})
            addMemo(memo);
    }
    size_t most = 0;
    for (const std::string_view text : texts) {
        if (text.find('&') != std::string_view::npos)
            return true;
        most += text.size() * folds.longest + 1;
    }
    // Room for the longest folding, made once; what is not used is cut off.
    if (folded.size() < most)
        folded.resize(most);
    char *to = folded.data();
    for (const std::string_view text : texts) {
        size_t i = 0;
        if (folds.asciiLowers) {
            for (; i + 8 <= text.size(); i += 8) {
                uint64_t eight;
                std::memcpy(&eight, text.data() + i, 8);
                if (!plainAscii(eight))
                    break;
                eight = asciiLower(eight);
                std::memcpy(to, &eight, 8);
                to += 8;
            }
        }
        for (const char c : text.substr(i)) {
            const auto b = static_cast<unsigned char>(c);
            const size_t n = folds.length[b];
            if (n == 1) {
                *to++ = folds.bytes[b][0];
            } else {
                std::memcpy(to, folds.bytes[b].data(), n);
                to += n;
            }
        }
        *to++ = '\n';
    }
    const std::string_view all(folded.data(), size_t(to - folded.data()));
    return std::all_of(starts.begin(), starts.end(),
                       [&](const std::string &s) { return all.find(s) != std::string_view::npos; });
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
