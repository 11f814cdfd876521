/*
 * Converts text to one-byte code page strings and back, comparing exact bytes. Characters the code
 * page lacks travel as decimal references, which the editing conversion undoes only where saving
 * would recreate them. The last test passes converted strings as file paths.
 */
#include "testsupport.h"

#include "io/codepage.h"
#include "io/fileio.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

TEST(CodePage, everyByteComesBackAndOtherCharactersBecomeReferences)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(toAnsi(fromAnsi(all)), all);

    // U+0142 is 322 in decimal, hence &#322;. The expected literal is split because \x80 followed
    // by 5 would read as one longer hex escape.
    EXPECT_EQ(toAnsi(QStringLiteral("caf\u00e9 \u20ac5 \u0142\u00f3d\u017e \U0001F600")),
              "caf\xe9 \x80"
              "5 &#322;\xf3"
              "d\x9e &#128512;");
    EXPECT_EQ(fromAnsi("\x80\x9f"), QStringLiteral("\u20ac\u0178"));
}

TEST(CodePage, editingGivesBackWhatTheSaveTurnedIntoReferences)
{
    const struct
    {
        std::string stored;
        QString shown;
    } cases[] = {
        {"&#937; &#322;", QStringLiteral("\u03a9 \u0142")},
        {"&#128512;!", QStringLiteral("\U0001F600!")},
        // Typed by hand for characters the code page holds: kept as typed.
        {"&#233; &#65;", QStringLiteral("&#233; &#65;")},
        // Not references that a save makes.
        {"&#; &#x3A9; &#937 &#99999999; &#55296;",
         QStringLiteral("&#; &#x3A9; &#937 &#99999999; &#55296;")},
        {"\xe9&#937;\x80", QStringLiteral("\u00e9\u03a9\u20ac")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fromAnsiForEditing(c.stored), c.shown) << c.stored;
        // Decoding &#233; would break this round trip: toAnsi would write byte E9 instead of the
        // six typed characters.
        EXPECT_EQ(toAnsi(fromAnsiForEditing(c.stored)), c.stored) << c.stored;
    }
    EXPECT_TRUE(fitsCodePage(QStringLiteral("caf\u00e9 \u20ac")));
    EXPECT_EQ(firstOutsideCodePage(QStringLiteral("l\u00f3d\u017e\u0142")), U'\u0142');
}

TEST(CodePage, pathsReachTheFileSystemUnderTheirOwnNames)
{
    TempFolder dir;
    const QString folder = QString::fromStdString(dir.path()) + QStringLiteral("caf\u00e9/");
    QDir().mkdir(folder);
    replaceFile(toAnsi(folder + QStringLiteral("r\u00e9sum\u00e9.htm")), "x");
    // Looking the file up by its Unicode name shows that replaceFile didn't use the raw E9 bytes
    // as the name.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("r\u00e9sum\u00e9.htm")));
    EXPECT_TRUE(fileExists(toAnsi(folder + QStringLiteral("r\u00e9sum\u00e9.htm"))));
}

} // namespace
