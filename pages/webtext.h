#pragma once

#include <QString>

#include <string>
#include <string_view>

// The stored 8-bit texts (Windows-1252, with numeric character references
// for what the code page lacks) as the modern pages write them: UTF-8.

// `stored` as UTF-8 markup: the reviewer's tags and named references kept,
// every numeric reference written as the character it stands for (those
// that spell markup, "<" "&" and quotes, stay references), and the control
// characters a page may not hold left out.
std::string webMarkup(std::string_view stored);

// `stored` as the reader sees it: tags left out, references decoded, runs
// of blanks one space, trimmed. For titles, alt texts, the feed and search.
QString readerText(std::string_view stored);

// `text` for an HTML text node or attribute value: "&", "<", ">" and '"'
// written as references.
std::string escapedHtml(const QString &text);

// A stored link or picture path for an attribute value: UTF-8, quotes and
// angle brackets escaped, an "&" escaped unless it starts a reference, a
// blank as "%20".
std::string webAttribute(std::string_view stored);

// `text` folded for search: lower case, accents left off.
QString foldedText(const QString &text);
