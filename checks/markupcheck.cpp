#include "checks/markupcheck.h"

#include "io/codepage.h"

#include "store/reviewfields.h"

#include "pages/reviewpages.h"
#include "save/storereview.h"

#include <tidy.h>
#include <tidybuffio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <set>
#include <string_view>

namespace {

// Where a field's text lives in the review the page is written from.
struct FieldText
{
    const char *begin;
    const char *end;
    const char *field;
    int line; // from 1 in a memo, 0 in a box
};

std::vector<FieldText> fieldTexts(const TReview &r, Kind kind, const std::string &reviewer)
{
    std::vector<FieldText> out;
    auto add = [&](std::string_view text, const char *field, int line) {
        if (!text.empty())
            out.push_back({text.data(), text.data() + text.size(), field, line});
    };
    for (const TextField &f : textFields()) {
        if (!f.pathPart)
            add(r.*f.record, f.control, 0);
    }
    add(reviewer, "txtReviewer", 0);
    for (const MemoField &memo : memoFields()) {
        if (!fieldOfKind(memo.kinds, kind))
            continue;
        const auto lines = storedLines(r, memo.array, memo.counter);
        for (size_t i = 0; i < lines.size(); ++i)
            add(lines[i], memo.control, static_cast<int>(i) + 1);
    }
    std::sort(out.begin(), out.end(), [](const FieldText &a, const FieldText &b) {
        return std::less<>()(a.begin, b.begin);
    });
    return out;
}

// The field and column that wrote the page's byte at `offset`, if a field did.
struct Source
{
    const FieldText *text;
    int column;
};

class PageSources
{
public:
    PageSources(const std::vector<PagePiece> &trace, const std::vector<FieldText> &fields)
        : m_trace(trace), m_fields(fields)
    {
    }

    std::optional<Source> at(size_t offset) const
    {
        auto piece = std::upper_bound(m_trace.begin(), m_trace.end(), offset,
                                      [](size_t o, const PagePiece &p) { return o < p.offset; });
        // Pieces of no length share the offset of the next; step back over them.
        while (piece != m_trace.begin()) {
            --piece;
            if (piece->size > 0)
                break;
        }
        if (piece == m_trace.end() || offset < piece->offset ||
            offset >= piece->offset + piece->size)
            return std::nullopt;
        const char *byte = piece->data + (offset - piece->offset);
        auto field = std::upper_bound(
            m_fields.begin(), m_fields.end(), byte,
            [](const char *b, const FieldText &f) { return std::less<>()(b, f.begin); });
        if (field == m_fields.begin())
            return std::nullopt;
        --field;
        if (!std::less<>()(byte, field->end))
            return std::nullopt;
        return Source{&*field, static_cast<int>(byte - field->begin) + 1};
    }

private:
    const std::vector<PagePiece> &m_trace;
    const std::vector<FieldText> &m_fields;
};

QString latin(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The tidy messages worth a reviewer's time, in plain words; nullptr keeps
// tidy's own text. Every other message is about the page's structure giving
// way, which the walk over the field's tags reports better, or about the
// template's style of markup.
std::optional<const char *> plainWords(tidyStrings code)
{
    switch (code) {
    case UNESCAPED_AMPERSAND:
        return "a bare \"&\": write \"&amp;\" for an ampersand";
    case UNKNOWN_ENTITY:
        return nullptr;
    case MISSING_SEMICOLON:
    case MISSING_SEMICOLON_NCR:
        return nullptr;
    case UNKNOWN_ELEMENT:
    case UNKNOWN_ELEMENT_LOOKS_CUSTOM:
        return nullptr;
    case MISSING_QUOTEMARK:
    case SUSPECTED_MISSING_QUOTE:
    case UNEXPECTED_END_OF_FILE_ATTR:
        return "a value in this tag has no closing quote mark, so the rest of the page reads as "
               "part of the tag";
    case UNEXPECTED_QUOTEMARK:
    case UNEXPECTED_GT:
    case UNEXPECTED_EQUALSIGN:
    case MALFORMED_COMMENT:
    case INVALID_NCR:
    case JOINING_ATTRIBUTE:
        return nullptr;
    default:
        return std::nullopt;
    }
}

struct TidyRun
{
    std::vector<Problem> found;
    const std::vector<size_t> *starts; // of the page's lines, for tidy's line and column
    const PageSources *sources;
};

Bool TIDY_CALL onMessage(TidyMessage message)
{
    auto *run = static_cast<TidyRun *>(tidyGetAppData(tidyGetMessageDoc(message)));
    const auto code = static_cast<tidyStrings>(tidyGetMessageCode(message));
    const auto words = plainWords(code);
    if (!words)
        return no;
    const int line = tidyGetMessageLine(message);
    const int column = tidyGetMessageColumn(message);
    if (line < 1 || column < 1 || size_t(line) > run->starts->size())
        return no;
    const size_t offset = (*run->starts)[size_t(line) - 1] + size_t(column) - 1;
    const auto source = run->sources->at(offset);
    if (!source)
        return no; // the template's own
    Problem p;
    p.kind = Problem::Kind::Markup;
    p.field = source->text->field;
    p.line = source->text->line;
    p.column = source->column;
    p.text = *words ? QString::fromLatin1(*words) : QString::fromUtf8(tidyGetMessage(message));
    // A bare "&", or one that starts no entity a browser knows: written as
    // "&amp;", it shows as typed.
    const std::string_view typed(source->text->begin,
                                 size_t(source->text->end - source->text->begin));
    if ((code == UNESCAPED_AMPERSAND || code == UNKNOWN_ENTITY) &&
        size_t(p.column) <= typed.size() && typed[size_t(p.column) - 1] == '&')
        p.fix = textFix(QStringLiteral("Write \"&amp;\""), typed, p.line, p.column, 1, "&amp;");
    run->found.push_back(std::move(p));
    return no;
}

std::vector<size_t> lineStarts(std::string_view page)
{
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i] == '\n')
            starts.push_back(i + 1);
        else if (page[i] == '\r' && (i + 1 >= page.size() || page[i + 1] != '\n'))
            starts.push_back(i + 1);
    }
    return starts;
}

std::vector<Problem> tidyProblems(std::string page, const PageSources &sources)
{
    // A tab would count as several columns; a space keeps them one a byte.
    std::replace(page.begin(), page.end(), '\t', ' ');
    const std::vector<size_t> starts = lineStarts(page);
    TidyRun run;
    run.starts = &starts;
    run.sources = &sources;

    TidyDoc doc = tidyCreate();
    tidySetAppData(doc, &run);
    tidySetMessageCallback(doc, onMessage);
    tidySetCharEncoding(doc, "raw");
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetBool(doc, TidyShowInfo, no);
    tidyOptSetInt(doc, TidyShowErrors, 1000000);
    tidyOptSetInt(doc, TidyAccessibilityCheckLevel, 0);
    TidyBuffer input;
    tidyBufInit(&input);
    tidyBufAttach(&input, reinterpret_cast<byte *>(page.data()), static_cast<uint>(page.size()));
    const int status = tidyParseBuffer(doc, &input);
    tidyBufDetach(&input);
    tidyRelease(doc);
    if (status < 0) {
        Problem p;
        p.kind = Problem::Kind::Markup;
        p.text = QStringLiteral("The markup check could not read the page (libtidy status %1)")
                     .arg(status);
        run.found.push_back(std::move(p));
    }
    return std::move(run.found);
}

// Tags that must be closed. Those that stand alone (<br>, <img>) or whose
// end may be left out (<p>, <td>) are not walked; an unknown one is tidy's to
// report.
bool mustClose(std::string_view name)
{
    static const std::set<std::string_view> names = {
        "a",       "abbr",   "acronym", "address",  "b",        "big",  "blink",  "blockquote",
        "caption", "center", "cite",    "code",     "del",      "dfn",  "dir",    "div",
        "dl",      "em",     "font",    "form",     "h1",       "h2",   "h3",     "h4",
        "h5",      "h6",     "i",       "iframe",   "ins",      "kbd",  "label",  "map",
        "marquee", "menu",   "nobr",    "noscript", "object",   "ol",   "pre",    "q",
        "s",       "samp",   "script",  "select",   "small",    "span", "strike", "strong",
        "style",   "sub",    "sup",     "table",    "textarea", "tt",   "u",      "ul",
        "var"};
    return names.count(name) > 0;
}

struct OpenTag
{
    std::string name;
    int line;
    int column;
};

// Walks the tags of one field (a box, or a memo's lines in turn) and reports
// those left open and those closed out of turn.
class TagWalk
{
public:
    TagWalk(const char *field, std::vector<Problem> &out) : m_field(field), m_out(out) {}

    void line(std::string_view text, int lineNumber)
    {
        m_lastText = text;
        m_lastLine = lineNumber;
        for (size_t i = 0; i < text.size(); ++i) {
            if (m_inComment) {
                const auto end = text.find("-->", i);
                if (end == std::string_view::npos)
                    return;
                m_inComment = false;
                i = end + 2;
                continue;
            }
            if (text[i] != '<')
                continue;
            if (text.substr(i).starts_with("<!--")) {
                m_inComment = true;
                i += 3;
                continue;
            }
            const bool closing = i + 1 < text.size() && text[i + 1] == '/';
            size_t n = i + (closing ? 2 : 1);
            std::string name;
            while (n < text.size() && std::isalnum(static_cast<unsigned char>(text[n])))
                name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[n++])));
            if (name.empty())
                continue; // a plain "<" in the text
            const auto end = tagEnd(text, n);
            if (end == std::string_view::npos)
                return; // a quote left open: tidy says so
            const int column = static_cast<int>(i) + 1;
            if (!closing && mustClose(name) && text[end - 1] != '/')
                m_open.push_back({name, lineNumber, column});
            else if (closing && mustClose(name))
                close(name, lineNumber, column, int(end - i) + 1);
            i = end;
        }
    }

    void finish()
    {
        for (size_t k = 0; k < m_open.size(); ++k) {
            const OpenTag &tag = m_open[k];
            report(tag.line, tag.column,
                   QStringLiteral("<%1> is opened here and never closed").arg(latin(tag.name)));
            // Closed at the end of the text, with every tag opened inside it
            // first, so the fix never makes tags cross.
            std::string closing;
            for (size_t inner = m_open.size(); inner-- > k;)
                closing += "</" + m_open[inner].name + ">";
            m_out.back().fix =
                textFix(QStringLiteral("Close <%1> at the end of the text").arg(latin(tag.name)),
                        m_lastText, m_lastLine, int(m_lastText.size()) + 1, 0, closing);
        }
        m_open.clear();
    }

private:
    static size_t tagEnd(std::string_view text, size_t from)
    {
        char quote = 0;
        for (size_t i = from; i < text.size(); ++i) {
            if (quote) {
                if (text[i] == quote)
                    quote = 0;
            } else if (text[i] == '"' || text[i] == '\'') {
                quote = text[i];
            } else if (text[i] == '>') {
                return i;
            }
        }
        return std::string_view::npos;
    }

    void close(const std::string &name, int line, int column, int length)
    {
        auto match = std::find_if(m_open.rbegin(), m_open.rend(),
                                  [&](const OpenTag &t) { return t.name == name; });
        if (match == m_open.rend()) {
            report(line, column,
                   QStringLiteral("</%1> closes a tag this text never opened, so it closes one of "
                                  "the page's own")
                       .arg(latin(name)));
            m_out.back().fix = textFix(QStringLiteral("Remove </%1>").arg(latin(name)), m_lastText,
                                       line, column, length, "");
            return;
        }
        if (match != m_open.rbegin()) {
            const OpenTag &inner = m_open.back();
            report(line, column,
                   QStringLiteral("</%1> comes before the </%2> of the <%2> opened after it "
                                  "(line %3, column %4): the tags cross")
                       .arg(latin(name), latin(inner.name))
                       .arg(inner.line)
                       .arg(inner.column));
        }
        // The browser keeps the inner tag open past the crossing; so does
        // the walk, so its own </...> later is no fault of its own.
        m_open.erase(std::next(match).base());
    }

    void report(int line, int column, QString text)
    {
        Problem p;
        p.kind = Problem::Kind::Markup;
        p.field = m_field;
        p.line = line;
        p.column = column;
        p.text = std::move(text);
        m_out.push_back(std::move(p));
    }

    const char *m_field;
    std::vector<Problem> &m_out;
    std::vector<OpenTag> m_open;
    bool m_inComment = false;
    std::string_view m_lastText; // the line walked last: where the text ends
    int m_lastLine = 0;
};

// The texts that go onto the page as markup, as the page writer takes them.
void walkTags(const TReview &r, Kind kind, const std::string &reviewer, std::vector<Problem> &out)
{
    for (const TextField *field : textFieldsWithRole(MarkupRole)) {
        TagWalk walk(field->control, out);
        walk.line(r.*(field->record), 0);
        walk.finish();
    }
    if (kind == Kind::Inspection) {
        // "white;grey": two texts on the page.
        const std::string_view text(r.Reviewer);
        const auto semicolon = text.find(';');
        TagWalk first("txtReviewer", out);
        first.line(text.substr(0, semicolon), 0);
        first.finish();
        if (semicolon != std::string_view::npos) {
            std::vector<Problem> second;
            TagWalk walk("txtReviewer", second);
            walk.line(text.substr(semicolon + 1), 0);
            walk.finish();
            for (Problem &p : second) {
                p.column += static_cast<int>(semicolon) + 1;
                p.fix.reset(); // its positions are of the second text alone
                out.push_back(std::move(p));
            }
        }
    } else {
        TagWalk walk("txtReviewer", out);
        walk.line(reviewer, 0);
        walk.finish();
    }
    for (const MemoField &memo : memoFields()) {
        if (!fieldOfKind(memo.kinds, kind))
            continue;
        TagWalk walk(memo.control, out);
        const auto lines = storedLines(r, memo.array, memo.counter);
        for (size_t i = 0; i < lines.size(); ++i) {
            // The inspection page turns these lines into its grey and white
            // text; they never reach the page as tags.
            if (kind == Kind::Inspection && (lines[i] == "<x>" || lines[i] == "</x>"))
                continue;
            walk.line(lines[i], static_cast<int>(i) + 1);
        }
        walk.finish();
    }
}

} // namespace

namespace {

// The tags of a text that HTML5 has dropped: "<font ...>", "<center>" and
// their ends. Each is a sure fix: left out, the text stays and the modern
// style sheet sets its type and place.
void addDroppedTagsOf(const std::string &text, const char *field, int line,
                      std::vector<Problem> &out)
{
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        size_t name = at + 1;
        if (name < text.size() && text[name] == '/')
            ++name;
        size_t nameEnd = name;
        while (nameEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[nameEnd])))
            ++nameEnd;
        std::string tag = text.substr(name, nameEnd - name);
        for (char &c : tag)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const size_t close = text.find('>', nameEnd);
        if ((tag != "font" && tag != "center") || close == std::string::npos)
            continue;
        const std::string whole = text.substr(at, close + 1 - at);
        Problem p;
        p.kind = Problem::Kind::Markup;
        p.field = field;
        p.line = line;
        p.column = static_cast<int>(at) + 1;
        p.text = QStringLiteral("\"%1\" is a tag HTML5 has dropped; the modern pages take type "
                                "and layout from their style sheet")
                     .arg(fromAnsi(whole));
        p.fix = textFix(QStringLiteral("Leave out \"%1\"").arg(fromAnsi(whole)), text, line,
                        p.column, static_cast<int>(whole.size()), "");
        out.push_back(std::move(p));
    }
}

} // namespace

void addDroppedTags(Kind kind, const ReviewFormValues &values, std::vector<Problem> &out)
{
    for (const TextField &box : textFields()) {
        if (fieldOfKind(box.kinds, kind) && !box.pathPart)
            addDroppedTagsOf(values.*box.form, box.control, 0, out);
    }
    for (const MemoField &memo : memoFields()) {
        if (!fieldOfKind(memo.kinds, kind))
            continue;
        const auto &lines = values.*memo.form;
        for (size_t i = 0; i < lines.size(); ++i)
            addDroppedTagsOf(lines[i], memo.control, static_cast<int>(i) + 1, out);
    }
}

std::vector<Problem> checkMarkup(Kind kind, PageStyle style, const ReviewFormValues &values,
                                 bool yourReview)
{
    if (!isReviewKind(kind))
        return {};
    const TReviewCollection &reviews = previewCollection(kind, values);
    const TReview &r = reviews[0];
    std::vector<PagePiece> trace;
    // The modern page writes the reviewer's text converted, which no trace
    // follows back; the reviewer's markup is judged the same in the page of
    // plain HTML, and what HTML5 has dropped is named besides.
    const PageStyle judged = style == PageStyle::Modern ? PageStyle::Html : style;
    const std::string page =
        reviewPageBytes(reviews, kind, 0, judged, values.txtReviewer, yourReview, &trace);
    const std::vector<FieldText> fields = fieldTexts(r, kind, values.txtReviewer);
    const PageSources sources(trace, fields);

    std::vector<Problem> problems;
    walkTags(r, kind, values.txtReviewer, problems);
    for (Problem &p : tidyProblems(page, sources))
        problems.push_back(std::move(p));
    if (style == PageStyle::Modern)
        addDroppedTags(kind, values, problems);
    // One line per place and finding; tidy repeats itself over one tag.
    std::vector<Problem> unique;
    for (Problem &p : problems) {
        if (std::find(unique.begin(), unique.end(), p) == unique.end())
            unique.push_back(std::move(p));
    }
    return unique;
}
