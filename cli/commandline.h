#pragma once

// What the page tool and its helper programs share in reading a command
// line: a table of options read with QCommandLineParser, its mistakes told
// in the tool's own words, and help texts the parser lays out.

#include <span>
#include <string>
#include <vector>

namespace commandline {

// An option: its name without the dashes, the name of its value ("DIR";
// nullptr for a switch) and its line in the help.
struct Option
{
    const char *name;
    const char *value;
    const char *help;
};

// Every tool's --help (and -h).
inline constexpr Option HelpOption{"help", nullptr, "show this help"};

// A line of a two-column list in a help text: `left` indented by two and
// padded to `width`, then `right`.
std::string listLine(const std::string &left, const std::string &right, size_t width);

// A mistake on the command line, said in a sentence without the tool's name.
struct UsageError
{
    std::string message;
};

// The command line as read: each option with its value in the order given
// (a repeated option once each time), then the words that are no option.
struct Reading
{
    struct Given
    {
        std::string name;
        std::string value; // as typed, in the locale's encoding
    };
    std::vector<Given> options;
    std::vector<std::string> words;
};

// Reads `args` (the program's name left out) against `options`. "-h" is
// --help when an option is named "help". Throws UsageError for an unknown
// option, a value missing, or a value given to a switch.
Reading read(const std::vector<std::string> &args, std::span<const Option> options);

// The help: `usage` (its lines after "Usage: "), the description, and the
// options laid out by the parser.
std::string help(const std::vector<std::string> &usage, const std::string &description,
                 std::span<const Option> options);

} // namespace commandline
