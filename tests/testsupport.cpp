/*
 * Gives tests scratch folders, byte-exact file access and ready-made reviews. A test usually makes
 * a temporary folder, hands its path to a review builder as the save folder, and compares the
 * bytes read back with text passed through the line-ending helper. The builders share no state and
 * start from a fresh review each time, so a test may alter its copy freely. Folder creation and
 * writing report failure by throwing.
 */
#include "testsupport.h"

#include "io/fileio.h"

#include <QDir>

#include <fstream>
#include <iterator>
#include <stdexcept>

TempFolder::TempFolder()
{
    // QTemporaryDir does not throw when creation fails, so without this check later paths would be
    // built on a folder that does not exist.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

std::string TempFolder::path() const
{
    return m_dir.path().toStdString() + "/";
}

std::string TempFolder::file(const std::string &name) const
{
    return path() + name;
}

InTempFolder::InTempFolder() : m_previous(QDir::currentPath())
{
    QDir::setCurrent(QString::fromStdString(m_folder.path()));
}

InTempFolder::~InTempFolder()
{
    // Runs before the members are destroyed, so the process has left the folder by the time
    // QTemporaryDir deletes it.
    QDir::setCurrent(m_previous);
}

std::string readBytes(const std::string &path)
{
    return readWholeFile(path);
}

void writeBytes(const std::string &path, const std::string &bytes)
{
    // Binary mode keeps "\r\n" and "\n" exactly as given on every platform; an existing file is
    // emptied first.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here, since writing to a stream that did not open leaves it
    // failed.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string testData(const std::string &name)
{
    return readBytes(std::string(CRITORA_TEST_DATA) + "/" + name);
}

std::string crlf(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        // Expects bare "\n": a text already holding "\r\n" would come out as "\r\r\n". A last line
        // without a newline gains none.
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TReview quakeReview(const std::string &folder)
{
    TReview r;
    r.ReviewKind = Kind::Quake;
    r.SaveDir = folder;
    r.FileName = "castle";
    r.SaveExt = ".htm";
    r.MapName = "Castle <b>of</b> Doom";
    r.FileSize = "1200";
    r.Author = "Bob & Co";
    r.Players = "1-4 players";
    setStoredLines(r, 0, 1, {"First line", "", "  third line  "});
    r.Caption1 = "Entrance";
    r.SmallPic1 = "small1.jpg";
    r.LargePic1 = "big1.jpg";
    r.SmallPic2 = "small2.jpg";
    r.LargePic2 = "big2.jpg";
    r.DownloadLink = "http://example.com/castle.zip";
    r.AuthorEmail = "bob@example.com";
    r.AuthorWeb = "http://example.com/bob";
    r.ScoreIndex = 8;
    r.ScoreText = "4.5";
    r.SavedTime = "21:05:33";
    r.SavedDate = "12/04/99";
    return r;
}

TReview quake2Review(const std::string &folder)
{
    TReview r;
    r.ReviewKind = Kind::Quake2;
    r.SaveDir = folder;
    r.FileName = "base64";
    r.SaveExt = ".htm";
    r.MapName = "Base64";
    r.FileSize = "800";
    r.Author = "Ann";
    r.LastLine[1] = -1;
    r.DownloadLink = "dl/base64.zip";
    r.ScoreIndex = 1;
    r.ScoreText = "B";
    r.SignIndex = 1;
    r.SignText = "+";
    r.SavedTime = "08:00:01";
    r.SavedDate = "01/02/03";
    return r;
}

TReview inspectionReview(const std::string &folder)
{
    TReview r;
    r.ReviewKind = Kind::Inspection;
    r.SaveDir = folder;
    r.FileName = "fort";
    r.SaveExt = ".html";
    r.MapName = "Fort & Keep";
    r.DownloadLink = "dl/fort.zip";
    r.FileSize = "950";
    r.AuthorEmail = "a@example.com";
    r.Author = "Al";
    r.AuthorWeb = "http://example.com/al";
    r.Players = "routes/dm.rt";
    r.ScoreIndex = 0;
    r.ScoreText = "Quake";
    r.Reviewer = "<a href=\"mailto:w@example.com\">W</a>;<a href=\"mailto:g@example.com\">G</a>";
    setStoredLines(r, 7, 7, {"<br><b>", "", "</b>"});
    setStoredLines(r, 1, 1, {"one", "<x>", "two", "</x>", "three"});
    setStoredLines(r, 2, 2, {"<X>", " <x>", "<x> more"});
    // No lines at all, whereas the next call stores one line that is empty.
    setStoredLines(r, 3, 3, {});
    setStoredLines(r, 4, 4, {""});
    setStoredLines(r, 5, 5, {"<x>", "grey only"});
    setStoredLines(r, 6, 6, {"Fine."});
    r.SmallPic1 = "s1.jpg";
    r.LargePic1 = "l1.jpg";
    r.SmallPic2 = "s2.jpg";
    r.LargePic2 = "l2.jpg";
    // The third small picture has no large one set, unlike the first two.
    r.SmallPic3 = "s3.jpg";
    r.Caption1 = "never shown";
    r.SavedTime = "10:11:12";
    r.SavedDate = "05/06/07";
    return r;
}

TReview distinctReview(Kind kind, const std::string &tag)
{
    TReview r;
    r.ReviewKind = kind;
    int n = 0;
    for (std::string *field :
         {&r.FileName, &r.SaveDir, &r.SaveExt, &r.Author, &r.AuthorEmail, &r.AuthorWeb, &r.MapName,
          &r.FileSize, &r.Caption1, &r.Caption2, &r.SmallPic1, &r.LargePic1, &r.SmallPic2,
          &r.LargePic2, &r.ScoreText, &r.Players, &r.DownloadLink, &r.SavedTime, &r.SavedDate})
        *field = tag + "-" + std::to_string(++n);
    // Depends on the tag's length alone: "a" gives 11 and "bb" gives 12, but "a" and "b" both give
    // 11. Tags must differ in length for two reviews to differ here, and likewise in SignIndex.
    r.ScoreIndex = 10 + static_cast<int>(tag.size());
    if (kind == Kind::Quake2) {
        r.SignText = tag + "-sign";
        r.SignIndex = 20 + static_cast<int>(tag.size());
    }
    // The counter runs on from the shared fields, which end at 19, so these take 20 to 26 and
    // repeat no earlier value.
    if (kind == Kind::Inspection) {
        for (std::string *field : {&r.Caption3, &r.Caption4, &r.SmallPic3, &r.LargePic3,
                                   &r.SmallPic4, &r.LargePic4, &r.Reviewer})
            *field = tag + "-" + std::to_string(++n);
        // Each memo repeats the same line as many times as its number, so memo 1 has one line and
        // memo 7 has seven; they differ by length, not by text.
        for (int m = 1; m <= 7; ++m)
            setStoredLines(r, m, m,
                           std::vector<std::string>(static_cast<size_t>(m), tag + "-memo"));
    } else {
        setStoredLines(r, 0, 1, {tag + "-line1", tag + "-line2"});
    }
    return r;
}
