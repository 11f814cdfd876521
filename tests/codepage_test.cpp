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

    EXPECT_EQ(toAnsi(QStringLiteral("caf\u00e9 \u20ac5 \u0142\u00f3d\u017e \U0001F600")),
              "caf\xe9 \x80"
              "5 &#322;\xf3"
              "d\x9e &#128512;");
    EXPECT_EQ(fromAnsi("\x80\x9f"), QStringLiteral("\u20ac\u0178"));
}

TEST(CodePage, pathsReachTheFileSystemUnderTheirOwnNames)
{
    TempFolder dir;
    const QString folder = QString::fromStdString(dir.path()) + QStringLiteral("caf\u00e9/");
    QDir().mkdir(folder);
    replaceFile(toAnsi(folder + QStringLiteral("r\u00e9sum\u00e9.htm")), "x");
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("r\u00e9sum\u00e9.htm")));
    EXPECT_TRUE(fileExists(toAnsi(folder + QStringLiteral("r\u00e9sum\u00e9.htm"))));
}

} // namespace
