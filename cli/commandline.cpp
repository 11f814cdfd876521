/*
 * Reads a command line into options and words, and lays out help from the same kind of option
 * table. A first pass refuses malformed arguments with a UsageError, then QCommandLineParser does
 * the actual splitting. Reading and help build their parser options through one function, so both
 * know the same names.
 */
#include "cli/commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <algorithm>
#include <map>

namespace commandline {

namespace {

// Returns a pointer into the caller's table, or nullptr when no name matches exactly.
const Option *find(std::span<const Option> options, std::string_view name)
{
    for (const Option &o : options) {
        if (name == o.name)
            return &o;
    }
    return nullptr;
}

QCommandLineOption parserOption(const Option &o)
{
    QStringList names{QString::fromLatin1(o.name)};
    if (std::string_view(o.name) == "help")
        names.prepend(QStringLiteral("h"));
    // An empty value name is what makes the option a switch for Qt.
    return QCommandLineOption(names, QString::fromUtf8(o.help),
                              o.value ? QString::fromLatin1(o.value) : QString());
}

// What QCommandLineParser would only say in its own words, in ours.
void refuseMalformed(const std::vector<std::string> &args, std::span<const Option> options)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // What follows "--" is plain words, even with a leading dash.
        if (arg == "--")
            return;
        if (arg == "-h" || arg.size() < 2 || arg[0] != '-')
            continue;
        // "--dir=out" gives "--dir"; without a '=' the position is npos and substr takes the whole
        // argument.
        const size_t eq = arg.find('=');
        const std::string option = arg.substr(0, eq);
        const Option *known = option.starts_with("--") ? find(options, option.substr(2)) : nullptr;
        if (!known)
            throw UsageError{"unknown option '" + option + "'"};
        if (!known->value && eq != std::string::npos)
            throw UsageError{"option '" + option + "' takes no value"};
        // The ++i steps over the value, so a value with a leading dash is not tested as an option.
        // It runs only when a value is due and no '=' gave it; past the last argument, the value
        // is missing.
        if (known->value && eq == std::string::npos && ++i >= args.size())
            throw UsageError{"option '" + option + "' needs a value"};
    }
}

} // namespace

Reading read(const std::vector<std::string> &args, std::span<const Option> options)
{
    refuseMalformed(args, options);
    QCommandLineParser parser;
    for (const Option &o : options)
        parser.addOption(parserOption(o));
    // The parser skips its first argument as the program's name, which `args` leaves out.
    QStringList arguments{QStringLiteral("critora-pages")};
    for (const std::string &arg : args)
        arguments << QString::fromLocal8Bit(arg.c_str());
    if (!parser.parse(arguments))
        throw UsageError{parser.errorText().toStdString()};

    Reading reading;
    // In the order given, so the last of two that disagree can hold.
    std::map<QString, qsizetype> seen;
    for (const QString &name : parser.optionNames()) {
        // For "--dir a --dir b" the names are dir, dir and the values a, b: the counter picks a
        // first, then b. A switch has no values and gets an empty string.
        const QString value = parser.values(name).value(seen[name]++);
        reading.options.push_back({name == QLatin1String("h") ? "help" : name.toStdString(),
                                   value.toLocal8Bit().toStdString()});
    }
    for (const QString &word : parser.positionalArguments())
        reading.words.push_back(word.toLocal8Bit().toStdString());
    return reading;
}

std::string listLine(const std::string &left, const std::string &right, size_t width)
{
    std::string line = "  " + left;
    // At least one space follows `left`: at width 12, a line of 7 characters grows to 12, but one
    // of 13 grows to 14.
    line.resize(std::max(line.size() + 1, width), ' ');
    return line + right + "\n";
}

std::string help(const std::vector<std::string> &usage, const std::string &description,
                 std::span<const Option> options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    for (const Option &o : options)
        parser.addOption(parserOption(o));
    // The parser's own usage line names the running program and no command.
    QString text = parser.helpText();
    // If there were no line break, indexOf would give -1 and nothing would be removed.
    text.remove(0, text.indexOf(QLatin1Char('\n')) + 1);
    std::string head;
    for (size_t i = 0; i < usage.size(); ++i)
        head += (i == 0 ? "Usage: " : "       ") + usage[i] + "\n";
    return head + "\n" + text.toUtf8().toStdString();
}

} // namespace commandline
