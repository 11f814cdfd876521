/*
 * Builds the files that stand around the modern review pages and puts them in the site folder.
 * siteEntry() boils one review down to the texts, words and moment the site needs; siteFiles()
 * sorts those entries newest first, and that single order then serves the index table, the feed
 * and the review numbers of the search index. Words go through a WordTable twice: a dictionary per
 * thread weeds out repeats within a review, and a fresh table in searchIndex() gathers the reviews
 * holding each word. writeSiteFiles() comes last and needs the whole list, to know which index
 * files have gone stale.
 */
#include "pages/modernsite.h"

#include "io/codepage.h"
#include "io/fileio.h"
#include "io/linewriter.h"
#include "pages/modernpage.h"
#include "pages/webtext.h"
#include "siteassets.h"
#include "store/reviewkind.h"
#include "version.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace {

// How many reviews the feed holds: the newest.
constexpr size_t FeedEntries = 50;
// The summary of a review in the feed: its first words, up to this many characters.
constexpr qsizetype SummaryLength = 280;

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Escaped for HTML, and so for the feed's and sitemap's XML: the same four
// characters.
std::string html(const QString &text)
{
    return escapedHtml(text);
}

// A page's file name as a link: what an address may not hold, escaped.
std::string link(const std::string &page)
{
    // An "&" stays as it is, so a link put in an attribute still has to go through html(); a "%"
    // in a file name becomes "%25".
    return QUrl::toPercentEncoding(QString::fromUtf8(page), "/~!$&'()*+,;=:@").toStdString();
}

// What a review's memos give the site: the reader's first words for the
// feed, and every word once for the search. Most lines are plain ASCII with
// no tag or reference; they are read byte by byte, the others through the
// reader's text, so a session of 40 MB is read in about the time its pages
// take to write.
// The words met, each numbered once: an open-addressed table of their
// hashes, so looking a word up costs a hash and, mostly, one comparison.
class WordTable
{
public:
    // The number of `word`, given it when first met.
    size_t intern(std::string_view word)
    {
        const uint64_t hash = hashOf(word);
        // The table is kept at most half full, so the probing below is sure to meet an empty slot
        // and end. The first word finds no slots at all (2 > 0) and makes the first 1024; with 512
        // words held, the next call (1026 > 1024) doubles them.
        if ((m_words.size() + 1) * 2 > m_slots.size())
            grow();
        // The mask stands in for a remainder and holds only while the number of slots is a power
        // of two; a taken slot sends the search to the next one, and from the end round to the
        // first.
        for (size_t at = hash & (m_slots.size() - 1);; at = (at + 1) & (m_slots.size() - 1)) {
            Slot &slot = m_slots[at];
            if (slot.number == 0) {
                m_words.emplace_back(word);
                slot = {hash, m_words.size()};
                return m_words.size() - 1;
            }
            if (slot.hash == hash && m_words[slot.number - 1] == word)
                return slot.number - 1;
        }
    }
    const std::string &word(size_t number) const { return m_words[number]; }
    size_t size() const { return m_words.size(); }

private:
    struct Slot
    {
        uint64_t hash = 0;
        size_t number = 0; // 0: empty; else the word's number + 1
    };

    static uint64_t hashOf(std::string_view word)
    {
        uint64_t hash = 1469598103934665603ull; // FNV-1a: words are short
        for (const char c : word)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        // Slots are picked by the low bits alone, so the high bits are folded into them here.
        return hash ^ (hash >> 29);
    }

    void grow()
    {
        // Starting at 1024 and doubling keeps the size a power of two, as the masks need. The
        // stored hashes are used again, and since the words held all differ, each goes to the
        // first empty slot with no comparison.
        std::vector<Slot> old(std::max<size_t>(1024, m_slots.size() * 2));
        old.swap(m_slots);
        for (const Slot &slot : old) {
            if (slot.number == 0)
                continue;
            size_t at = slot.hash & (m_slots.size() - 1);
            while (m_slots[at].number != 0)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<std::string> m_words;
};

class ReviewWords
{
public:
    void addText(const QString &text)
    {
        // The summary is fed before the folding, so it keeps the text's own letters. A word is a
        // run of letters and digits: "q3dm7-like" gives two.
        addSummary(text);
        QString word;
        for (const QChar c : foldedText(text)) {
            if (c.isLetterOrNumber()) {
                word += c;
            } else if (!word.isEmpty()) {
                addWord(word.toUtf8().toStdString());
                word.clear();
            }
        }
        if (!word.isEmpty())
            addWord(word.toUtf8().toStdString());
    }

    void addLine(std::string_view line)
    {
        // A byte above 0x7F, a control character such as a tab, a "<" or a "&" sends the line the
        // long way, through readerText() and addText(); the rest can be taken byte by byte.
        const bool plain = std::all_of(line.begin(), line.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80 && c != '<' && c != '&' &&
                   static_cast<unsigned char>(c) >= 0x20;
        });
        if (!plain) {
            addText(readerText(line));
            return;
        }
        if (m_summary.size() <= SummaryLength)
            addSummary(
                QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())).simplified());
        // Longer runs are cut to their first 64 characters, so two that differ only later count as
        // one word here.
        char word[64];
        size_t length = 0;
        const auto flush = [&] {
            if (length > 0)
                addWord(std::string_view(word, length));
            length = 0;
        };
        for (const char c : line) {
            const bool digit = c >= '0' && c <= '9';
            // Setting bit 0x20 turns "A" (0x41) into "a" (0x61) and leaves small letters alone. It
            // moves some signs too, but none into a to z: "@" becomes 0x60 and "[" becomes 0x7B,
            // just either side of the letters.
            const char lower = static_cast<char>(c | 0x20);
            if (digit || (lower >= 'a' && lower <= 'z')) {
                if (length < sizeof word)
                    word[length++] = digit ? c : lower;
            } else {
                flush();
            }
        }
        flush();
    }

    void addMemo(const MemoLines &lines, int last)
    {
        // `last` is the index of the last line and not a count, so 0 still reads one line and -1
        // none; the second test stops at the end of the list. The markers "<x>" and "</x>" are no
        // text and give neither words nor summary.
        for (int i = 0; i <= last && static_cast<size_t>(i) < lines.size(); ++i) {
            const std::string_view line = lines[static_cast<size_t>(i)];
            if (line != "<x>" && line != "</x>" && !line.empty())
                addLine(line);
        }
    }

    QString summary() const
    {
        // A text over the limit is cut at 280 characters and then back to its last blank, since
        // the cut may fall inside a word: a cut text ending in "great ar" is shown ending in
        // "great" and the dots.
        return m_summary.size() > SummaryLength
                   ? m_summary.left(SummaryLength).section(u' ', 0, -2) + u'\u2026'
                   : m_summary;
    }
    std::vector<std::string> words() const { return m_words; }

private:
    // Words are looked up without a copy in a dictionary of every word met
    // in this run, which also remembers the last review that held each, so
    // a review's words come out once each without a set of its own.
    struct Dictionary
    {
        WordTable words;
        std::vector<uint64_t> lastReview; // by word number
        uint64_t review = 0;
    };
    static Dictionary &dictionary()
    {
        static thread_local Dictionary d;
        return d;
    }

    void addWord(std::string_view word)
    {
        // A word is new to this review when the last review noted for it is another; a word just
        // met has 0, which no review is numbered. This holds only while one ReviewWords is filled
        // at a time on a thread: two filled by turns would overwrite each other's notes and take
        // words twice.
        Dictionary &d = dictionary();
        const size_t number = d.words.intern(word);
        if (number >= d.lastReview.size())
            d.lastReview.resize(number + 1, 0);
        if (d.lastReview[number] == m_review)
            return;
        d.lastReview[number] = m_review;
        m_words.emplace_back(word);
    }

    void addSummary(const QString &text)
    {
        // A text is taken whole while there is room, so the summary may run well past the limit; a
        // size above it is what tells summary() that something must be cut.
        if (m_summary.size() > SummaryLength || text.isEmpty())
            return;
        if (!m_summary.isEmpty())
            m_summary += u' ';
        m_summary += text;
    }

    QString m_summary;
    uint64_t m_review = ++dictionary().review;
    std::vector<std::string> m_words;
};

// The search index's file of the words starting so: two first characters,
// a letter or digit as it is, anything else by its code.
QString shardKey(const QString &word)
{
    // A word starting with "qu" gets the key "qu", a word of one letter that letter, and one
    // starting with an e acute (U+00E9) and a "t" the key "_e9t". Characters are counted as code
    // points, and the key becomes part of a file name in searchIndex().
    QString key;
    const auto chars = word.toUcs4();
    for (qsizetype i = 0; i < std::min<qsizetype>(2, chars.size()); ++i) {
        const char32_t c = chars[i];
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += QChar(static_cast<char16_t>(c));
        else
            key += u'_' + QString::number(static_cast<uint>(c), 16);
    }
    return key;
}

QString isoMoment(const QDateTime &moment)
{
    // In UTC, so that the texts sort in order of time; an invalid moment gives an empty text.
    return moment.toUTC().toString(Qt::ISODate);
}

QString scoreClass(const SiteEntry &e, const std::string &rating)
{
    if (e.kind != Kind::Quake)
        return {};
    // Compares with the very words ratingInWords() gives, so a change of wording there takes the
    // class away here without an error. Ratings under 4.0 get no class.
    if (rating == "5.0 out of 5")
        return QStringLiteral("score-50");
    if (rating == "4.5 out of 5")
        return QStringLiteral("score-45");
    if (rating == "4.0 out of 5")
        return QStringLiteral("score-40");
    return {};
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Quake:
        return QStringLiteral("Quake");
    case Kind::Quake2:
        return QStringLiteral("Quake 2");
    default:
        return QStringLiteral("Inspection");
    }
}

QString shownDate(const QDateTime &moment)
{
    // The day in the moment's own zone, while isoMoment() and the sitemap use UTC: a review saved
    // at 23:30 five hours behind UTC shows one day here and the next one there.
    return moment.isValid() ? moment.date().toString(Qt::ISODate) : QString();
}

std::string pageHead(const SiteOptions &o, const QString &title, const char *script)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"" + html(QString::fromStdString(o.lang)) +
                      "\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                      "<meta name=\"generator\" content=\"Critora " CRITORA_VERSION "\">\n"
                      "<title>" +
                      html(title) + "</title>\n<link rel=\"stylesheet\" href=\"critora.css\">\n";
    // feed.xml is made only for a site with an address, so only then may a page name it.
    if (!o.url.empty())
        out += "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"feed.xml\" "
               "title=\"New reviews\">\n";
    out += std::string(script) + "</head>\n<body>\n";
    return out;
}

QString siteTitle(const SiteOptions &o)
{
    return o.title.empty() ? QStringLiteral("Map reviews") : QString::fromUtf8(o.title);
}

std::string siteHeader(const SiteOptions &o)
{
    return "<header class=\"site\"><p><a href=\"index.html\">" + html(siteTitle(o)) +
           "</a></p>\n<nav aria-label=\"Site\"><a href=\"index.html\">All reviews</a> "
           "<a href=\"search.html\">Search</a></nav></header>\n";
}

std::string siteFooter(const SiteOptions &o)
{
    std::string out = "<footer class=\"site\"><p>Written with Critora.";
    if (!o.url.empty())
        out += " <a href=\"feed.xml\">Feed of new reviews</a>";
    return out + "</p></footer>\n";
}

std::string indexPage(const std::vector<SiteEntry> &entries, const SiteOptions &o)
{
    std::string out = pageHead(o, siteTitle(o), "<script src=\"index.js\" defer></script>\n");
    out += siteHeader(o);
    out += "<main>\n<h1>" + html(siteTitle(o)) + "</h1>\n";
    out += "<p class=\"filter\"><label for=\"filter\">Show the reviews holding</label> "
           "<input id=\"filter\" type=\"search\"> <span id=\"shown\" role=\"status\">" +
           std::to_string(entries.size()) + (entries.size() == 1 ? " review" : " reviews") +
           "</span></p>\n";
    out += "<table class=\"reviews\">\n<caption class=\"visually-hidden\">Every review, newest "
           "first</caption>\n<thead><tr>";
    for (const char *column : {"Kind", "Map", "Author", "Rating", "Date"})
        out +=
            std::string("<th scope=\"col\"><button type=\"button\">") + column + "</button></th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const SiteEntry &e : entries) {
        const std::string rating = utf8(e.rating);
        const QString score = scoreClass(e, rating);
        // The date cell shows the day alone but carries the full moment in data-sort, so reviews
        // of one day can still be put in order. The link is escaped twice, first as an address and
        // then as markup.
        out += "<tr><td data-label=\"Kind\">" + html(kindName(e.kind)) +
               "</td><td data-label=\"Map\"><a href=\"" +
               html(QString::fromStdString(link(e.page))) + "\">" + html(e.map) +
               "</a></td><td data-label=\"Author\">" + html(e.author) +
               "</td><td data-label=\"Rating\"" +
               (score.isEmpty() ? std::string() : " class=\"score " + utf8(score) + "\"") + ">" +
               html(e.rating) + "</td><td data-label=\"Date\" data-sort=\"" +
               html(isoMoment(e.saved)) + "\">" + html(shownDate(e.saved)) + "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</main>\n" + siteFooter(o) + "</body>\n</html>\n";
    return out;
}

std::string searchPage(const SiteOptions &o)
{
    std::string out = pageHead(o, QStringLiteral("Search ") + siteTitle(o),
                               "<script src=\"search/docs.js\" defer></script>\n"
                               "<script src=\"search.js\" defer></script>\n");
    out += siteHeader(o);
    out += "<main>\n<h1>Search the reviews</h1>\n"
           "<form role=\"search\" class=\"filter\" action=\"#\" onsubmit=\"return false\">"
           "<label for=\"query\">Words the review holds</label> "
           "<input id=\"query\" type=\"search\" autocomplete=\"off\"></form>\n"
           "<p id=\"said\" role=\"status\"></p>\n<ul id=\"results\" class=\"results\"></ul>\n"
           "<noscript><p>Searching needs JavaScript; <a href=\"index.html\">the index</a> lists "
           "every review.</p></noscript>\n</main>\n" +
           siteFooter(o) + "</body>\n</html>\n";
    return out;
}

std::string absolute(const SiteOptions &o, const std::string &page)
{
    std::string base = o.url;
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + link(page);
}

// Saved moments are not always there; the feed needs one for each entry.
QDateTime feedMoment(const QDateTime &moment)
{
    // An entry without a readable stamp gets the first second of 1970, the same in each run, so it
    // does not look changed to a feed reader.
    return moment.isValid() ? moment : QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
}

std::string feed(const std::vector<SiteEntry> &entries, const SiteOptions &o)
{
    // The entries come sorted, so the front one is the newest; if it has no moment, none has.
    const QDateTime newest = entries.empty() ? QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc())
                                             : feedMoment(entries.front().saved);
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
    out += "<title>" + html(siteTitle(o)) + "</title>\n";
    out += "<id>" + html(QString::fromUtf8(absolute(o, ""))) + "</id>\n";
    out += "<updated>" + html(isoMoment(newest)) + "</updated>\n";
    out +=
        "<link rel=\"self\" href=\"" + html(QString::fromUtf8(absolute(o, "feed.xml"))) + "\"/>\n";
    out += "<link href=\"" + html(QString::fromUtf8(absolute(o, "index.html"))) + "\"/>\n";
    out += "<generator version=\"" CRITORA_VERSION "\">Critora</generator>\n";
    for (size_t i = 0; i < entries.size() && i < FeedEntries; ++i) {
        const SiteEntry &e = entries[i];
        // The address doubles as the entry's id, so a page that gets another file name counts as a
        // new entry.
        const std::string address = html(QString::fromUtf8(absolute(o, e.page)));
        out += "<entry>\n<title>" + html(e.map) + "</title>\n<id>" + address + "</id>\n";
        out += "<link href=\"" + address + "\"/>\n";
        out += "<updated>" + html(isoMoment(feedMoment(e.saved))) + "</updated>\n";
        out += "<author><name>" + html(e.author.isEmpty() ? QStringLiteral("Unknown") : e.author) +
               "</name></author>\n";
        out += "<category term=\"" + html(kindName(e.kind)) + "\"/>\n";
        out += "<summary>" + html(e.summary) + "</summary>\n</entry>\n";
    }
    out += "</feed>\n";
    return out;
}

std::string sitemap(const std::vector<SiteEntry> &entries, const SiteOptions &o)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n";
    const QDateTime newest = entries.empty() ? QDateTime() : entries.front().saved;
    const auto url = [&](const std::string &page, const QDateTime &moment) {
        out += "<url><loc>" + html(QString::fromUtf8(absolute(o, page))) + "</loc>";
        if (moment.isValid())
            out += "<lastmod>" + html(moment.toUTC().date().toString(Qt::ISODate)) + "</lastmod>";
        out += "</url>\n";
    };
    url("index.html", newest);
    url("search.html", newest);
    for (const SiteEntry &e : entries)
        url(e.page, e.saved);
    out += "</urlset>\n";
    return out;
}

std::string jsString(const QString &text)
{
    std::string out = "\"";
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '<':
            out += "\\u003c"; // never a "</script>" in a script
            break;
        default:
            // Control characters may not stand bare in a JavaScript string, and U+2028 and U+2029
            // once ended a line there. The escape takes six characters and a closing zero, so
            // eight are enough.
            if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c.unicode());
                out += escaped;
            } else {
                out += utf8(QString(c));
            }
        }
    }
    return out + "\"";
}

// The reviews holding a word, as search.js reads them: the gaps between
// their numbers in base 36, parted by "."; or, for a word most reviews hold,
// "~" (no digit of base 36) and a bit per review in base 64, whichever is
// shorter.
std::string postings(const std::vector<size_t> &ids, size_t reviews)
{
    // `ids` must rise, or the subtraction below wraps round. For 3, 5 and 40 the gaps are 3, 2 and
    // 35, which gives "3.2.z"; the first is counted from 0.
    std::string gaps;
    size_t last = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i)
            gaps += '.';
        gaps += QString::number(static_cast<qulonglong>(ids[i] - last), 36).toStdString();
        last = ids[i];
    }
    // One bit per review, the lowest first: review 10 sets bit 2 of byte 1.
    QByteArray bits((reviews + 7) / 8, '\0');
    for (const size_t id : ids)
        bits[static_cast<qsizetype>(id / 8)] =
            static_cast<char>(bits[static_cast<qsizetype>(id / 8)] | (1 << (id % 8)));
    const std::string bitmap = "~" + bits.toBase64(QByteArray::OmitTrailingEquals).toStdString();
    // With 8 reviews all holding the word, "0.1.1.1.1.1.1.1" takes 15 characters and "~/w" 3, so
    // the bits win; a tie goes to the gaps.
    return bitmap.size() < gaps.size() ? bitmap : gaps;
}

std::vector<SiteFile> searchIndex(const std::vector<SiteEntry> &entries)
{
    std::vector<SiteFile> files;
    std::string docs = "window.CRITORA_DOCS = [\n";
    WordTable table;
    std::vector<std::vector<size_t>> holders; // by word number
    // A review's number is its place in `entries`, and so its row in docs.js; the word files mean
    // nothing beside a docs.js made from another list.
    for (size_t id = 0; id < entries.size(); ++id) {
        const SiteEntry &e = entries[id];
        docs += "[" + jsString(QString::fromStdString(link(e.page))) + "," +
                jsString(kindName(e.kind)) + "," + jsString(e.map) + "," + jsString(e.author) +
                "," + jsString(e.rating) + "," + jsString(shownDate(e.saved)) + "]" +
                (id + 1 < entries.size() ? ",\n" : "\n");
        for (const std::string &word : e.words) {
            const size_t number = table.intern(word);
            // Words are numbered in the order met, so a new one is just one past the end. An entry
            // holds a word once, so the lists rise as postings() needs.
            if (number >= holders.size())
                holders.resize(number + 1);
            holders[number].push_back(id);
        }
    }
    docs += "];\n";
    files.push_back({"search/docs.js", docs});
    // The maps put keys and words in order, so the same reviews give the same bytes however the
    // words were numbered. They point into `holders`, which must not grow from here on.
    std::map<QString, std::map<std::string, const std::vector<size_t> *>> shards;
    for (size_t number = 0; number < holders.size(); ++number) {
        const std::string &word = table.word(number);
        shards[shardKey(QString::fromUtf8(word))][word] = &holders[number];
    }
    for (const auto &[key, words] : shards) {
        std::string js = "critoraShard(" + jsString(key) + ",{";
        bool first = true;
        for (const auto &[word, ids] : words) {
            js += (first ? "" : ",") + jsString(QString::fromUtf8(word)) + ":\"" +
                  postings(*ids, entries.size()) + "\"";
            first = false;
        }
        js += "});\n";
        files.push_back({"search/w-" + utf8(key) + ".js", js});
    }
    return files;
}

} // namespace

QDateTime savedMoment(const std::string &date, const std::string &time)
{
    const QString d = fromAnsi(date).trimmed();
    const QString t = fromAnsi(time).trimmed();
    QDate day = QDate::fromString(d, Qt::ISODate);
    // The saving computer's formats are not known here: this one's, then the
    // two most met.
    const QLocale locales[] = {QLocale::system(), QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::English, QLocale::UnitedKingdom)};
    // After ISO the first format that reads the text wins, so a day and month that could be
    // swapped are taken as this computer writes them, then the American way; "25/12/2004" gets
    // past the American format because there is no month 25.
    for (const QLocale &locale : locales) {
        if (day.isValid())
            break;
        day = locale.toDate(d, QLocale::ShortFormat);
    }
    if (!day.isValid())
        return {};
    // Qt reads a two-digit year as 19xx, so 04 comes as 1904 and becomes 2004, while 85 stays
    // 1985. A full year before 1970 is moved as well.
    if (day.year() < 1970)
        day = day.addYears(100);
    QTime clock;
    for (const char *format : {"HH:mm:ss", "H:mm:ss", "h:mm:ss AP", "h:mm:ss ap"}) {
        if (!clock.isValid())
            clock = QTime::fromString(t, QLatin1String(format));
    }
    for (const QLocale &locale : locales) {
        if (clock.isValid())
            break;
        clock = locale.toTime(t, QLocale::LongFormat);
        if (!clock.isValid())
            clock = locale.toTime(t, QLocale::ShortFormat);
    }
    // A day with no readable time is still kept, as midnight; the moment is in this computer's
    // zone.
    return QDateTime(day, clock.isValid() ? clock : QTime(0, 0));
}

SiteEntry siteEntry(const TReview &r)
{
    SiteEntry e;
    e.kind = r.ReviewKind;
    e.page = webMarkup(r.FileName + r.SaveExt);
    e.map = readerText(r.MapName);
    if (e.map.isEmpty())
        e.map = QStringLiteral("Untitled map");
    e.author = readerText(r.Author);
    e.rating = QString::fromStdString(ratingInWords(r));
    ReviewWords words;
    // Apart from inspections the text stands in array 0 while its last line is kept under 1; an
    // inspection's memo uses the same number for both.
    if (r.ReviewKind != Kind::Inspection) {
        words.addMemo(r.Lines[0], r.LastLine[1]);
    } else {
        // Memo 7 stands before the numbered sections on the page, so the summary starts with it
        // when it is there.
        for (const int memo : {7, 1, 2, 3, 4, 5, 6}) {
            if (memo != 7 || r.LastLine[7] > 0)
                words.addMemo(r.Lines[static_cast<size_t>(memo)],
                              r.LastLine[static_cast<size_t>(memo)]);
        }
    }
    // Must be taken before the next addText(), which would add the map's name and author to the
    // feed's summary as well.
    e.summary = words.summary();
    // The map's name and its author are found by their words too.
    words.addText(e.map + u' ' + e.author);
    e.words = words.words();
    e.saved = savedMoment(r.SavedDate, r.SavedTime);
    return e;
}

std::vector<SiteFile> siteFiles(std::vector<SiteEntry> entries, const SiteOptions &o)
{
    // Newest first; reviews saved at one moment keep their order.
    std::stable_sort(entries.begin(), entries.end(), [](const SiteEntry &a, const SiteEntry &b) {
        // Moments that cannot be read go last, and two of them compare as equal, which keeps this
        // a valid order for the sort.
        return a.saved.isValid() && (!b.saved.isValid() || a.saved > b.saved);
    });
    std::vector<SiteFile> files = {
        {"index.html", indexPage(entries, o)},  {"search.html", searchPage(o)},
        {"critora.css", SiteAsset_critora_css}, {"search.js", SiteAsset_search_js},
        {"index.js", SiteAsset_index_js},
    };
    if (!o.url.empty()) {
        files.push_back({"feed.xml", feed(entries, o)});
        files.push_back({"sitemap.xml", sitemap(entries, o)});
    }
    for (SiteFile &f : searchIndex(entries))
        files.push_back(std::move(f));
    return files;
}

std::vector<std::string> writeSiteFiles(const std::string &folder,
                                        const std::vector<SiteFile> &files)
{
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> written;
    std::set<std::string> searchFiles;
    for (const SiteFile &f : files) {
        const std::string path = base + f.path;
        if (f.path.starts_with("search/")) {
            makeFolders(base + "search");
            searchFiles.insert(f.path.substr(7));
        }
        LineWriter out(toAnsi(QString::fromUtf8(path)), LineWriter::WhenSame::Keep);
        out.put(f.bytes);
        if (out.finish())
            written.push_back(path);
    }
    // A word no review holds any more leaves no file behind to find it by.
    const QDir search(fromAnsi(base + "search"));
    // Only names of word files are looked at, so docs.js stays. Calling this with a list that
    // lacks the search index would remove all the word files.
    for (const QString &name : search.entryList({QStringLiteral("w-*.js")}, QDir::Files)) {
        if (!searchFiles.count(utf8(name)))
            QFile::remove(search.filePath(name));
    }
    return written;
}

const char *modernStyleSheet()
{
    return SiteAsset_critora_css;
}
