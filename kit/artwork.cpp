/*
 * Draws the kit's pictures in code with QPainter, so no picture files are needed as input.
 * drawKitPicture matches the bare file name against a fixed list and hands the size to one drawing
 * function. Each of those starts from canvas, which gives an opaque image filled with the ground
 * colour, and paints over it; text is first sized through fittedFont. Nothing is kept between
 * calls, so the pictures can be drawn in any order, and a name without a branch throws.
 */
#include "kit/artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

// The colours of the HTML-style page, so the pictures sit on it as if cut
// from it.
const QColor PageBlack(0x00, 0x00, 0x00);
const QColor CellGrey(0x33, 0x33, 0x33);
const QColor Orange(0xFF, 0x66, 0x00);
const QColor Gold(0xFF, 0xCC, 0x33);
const QColor TitleBlue(0x21, 0x42, 0x8C);
// The inspection page: a near-black ground, a panel a shade lighter and an
// amber frame.
const QColor InspectionGround(0x0b, 0x0b, 0x0d);
const QColor InspectionPanel(0x1b, 0x1c, 0x20);
const QColor Frame(0x2c, 0x2d, 0x33);
const QColor Amber(0xFF, 0x99, 0x00);

// Format_RGB32 carries no transparency and a new QImage holds undefined pixels, so the fill is
// what makes the picture complete. Smoothed edges blend into this ground, so it has to match what
// the page shows around the picture.
QImage canvas(int width, int height, const QColor &ground)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(ground);
    return image;
}

// Ten corners, 36 degrees apart, lie in turn on the outer circle and on one 0.45 times its radius:
// with outer 14 the inner radius is 6.3. The even corners are the tips.
QPainterPath starPath(QPointF centre, qreal outer)
{
    const qreal inner = outer * 0.45;
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : inner;
        // y grows downwards, so -90 degrees points up and the first tip stands at the top; corner
        // 1 follows at -54 degrees on the inner circle.
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(centre.x() + radius * std::cos(angle),
                        centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

// LeftHalf leaves the right half as bare ground; LeftHalfWithOutline shows it as a dim grey star.
enum class StarFill { Full, LeftHalf, LeftHalfWithOutline };

// One star of the rating strip. Every piece puts its star's centre 15 pixels
// from its star cell's left edge, so a strip of pieces spaces them evenly.
QImage star(int width, int height, qreal centreX, StarFill fill)
{
    QImage image = canvas(width, height, CellGrey);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal outer = 14;
    // The top tip lies 14 above the centre but the lowest tips only about 11.3 below it, so the
    // centre is moved down 1.5 to balance the star. At height 45 the centre is 24, leaving 10
    // above and about 9.7 below.
    const QPointF centre(centreX, height / 2.0 + 1.5);
    const QPainterPath path = starPath(centre, outer);
    QLinearGradient gold(0, centre.y() - outer, 0, centre.y() + outer);
    gold.setColorAt(0, QColor(0xFF, 0xE8, 0x7A));
    gold.setColorAt(1, QColor(0xFF, 0xA2, 0x00));
    const QPen rim(QColor(0x8A, 0x4B, 0x00), 1.2);
    // The grey star has to be drawn before the clip is set, or its right half would be cut away
    // too.
    if (fill == StarFill::LeftHalfWithOutline) {
        p.setPen(QPen(QColor(0x77, 0x77, 0x77), 1.2));
        p.setBrush(QColor(0x44, 0x44, 0x44));
        p.drawPath(path);
    }
    // The clip ends at the star's centre: in a 24-pixel piece with centre 15 the gold star fills
    // columns 0 to 14 only. The rim is cut with it, so no line runs down the middle.
    if (fill != StarFill::Full)
        p.setClipRect(QRectF(0, 0, centreX, height));
    p.setPen(rim);
    p.setBrush(gold);
    p.drawPath(path);
    return image;
}

// The largest bold face of `family` up to `maxPixels` high whose `text`
// fits `width`.
QFont fittedFont(const QString &text, qreal width, int maxPixels, qreal spacing = 0)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    // Sizes are tried downwards and the first that fits is kept. The smallest tried is 7, and text
    // too wide even for that stays at 7 and overruns `width`. The letter spacing is set beforehand
    // so that it counts in the measured advance.
    for (int size = maxPixels; size > 6; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width)
            break;
    }
    return font;
}

// A page title at the right of a black band with a blue rule beneath, as the
// header images sit right-aligned above the page's blue title band.
QImage headerTitle(int width, int height, const QString &text)
{
    QImage image = canvas(width, height, PageBlack);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // At height 50 the rule takes rows 45 to 47 and the text box ends at 42, which leaves a gap
    // between them. The orange end covers the last 40 pixels of the blue, so it must be painted
    // second.
    p.fillRect(QRectF(0, height - 5, width, 3), TitleBlue);
    p.fillRect(QRectF(width - 40, height - 5, 40, 3), Orange);
    p.setFont(fittedFont(text, width - 10, 28));
    p.setPen(Orange);
    p.drawText(QRectF(0, 0, width - 4, height - 8), Qt::AlignRight | Qt::AlignVCenter, text);
    return image;
}

// Expects the lower-case letter of the file name. The default serves 'f' and also anything else
// outside 'a' to 'e'.
QColor gradeColour(char letter)
{
    switch (letter) {
    case 'a':
        return QColor(0x2E, 0x9E, 0x44);
    case 'b':
        return QColor(0x6E, 0xA8, 0x22);
    case 'c':
        return QColor(0xC9, 0x9A, 0x10);
    case 'd':
        return QColor(0xD9, 0x6B, 0x12);
    case 'e':
        return QColor(0xC8, 0x45, 0x22);
    default:
        return QColor(0xA8, 0x1E, 0x1E);
    }
}

// A rounded badge with a letter or sign, on the page's black.
QImage badge(int width, int height, const QColor &colour, const QString &text)
{
    QImage image = canvas(width, height, PageBlack);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel pen is centred on the box's edge, so the inset keeps it inside the picture: at
    // 50 pixels the box runs from 3.5 to 46.5 and the pen reaches 47.25.
    const QRectF box(3.5, 3.5, width - 7, height - 7);
    QLinearGradient shade(0, box.top(), 0, box.bottom());
    shade.setColorAt(0, colour.lighter(135));
    shade.setColorAt(1, colour.darker(125));
    p.setPen(QPen(colour.lighter(160), 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(box, 8, 8);
    QFont font = fittedFont(text, box.width() - 8, 32);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box.adjusted(0, -1, 0, -1), Qt::AlignCenter, text);
    return image;
}

QImage gradeTitle(int width, int height)
{
    QImage image = canvas(width, height, PageBlack);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QString text = QStringLiteral("GRADE");
    // The text may take `width` less 16 and its box ends 8 short of the right edge, so at least 8
    // pixels stay free on both sides.
    p.setFont(fittedFont(text, width - 16, 26, 2));
    p.setPen(Gold);
    p.drawText(QRectF(0, 0, width - 8, height), Qt::AlignRight | Qt::AlignVCenter, text);
    return image;
}

// The game's name in amber capitals over the inspection page's ground.
QImage gameLogo(int width, int height, const QString &text)
{
    QImage image = canvas(width, height, InspectionGround);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, height - 6, width, 2), Amber);
    p.setFont(fittedFont(text, width - 12, 30, 3));
    p.setPen(Amber);
    p.drawText(QRectF(0, 0, width - 6, height - 8), Qt::AlignRight | Qt::AlignVCenter, text);
    return image;
}

QImage upArrow(int width, int height)
{
    QImage image = canvas(width, height, InspectionPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    // At 15 by 15 the tip is at (7.5, 2.5) and the base runs from 2.5 to 12.5 at height 11.5.
    const QPointF points[] = {{width / 2.0, 2.5}, {width - 2.5, height - 3.5}, {2.5, height - 3.5}};
    p.drawPolygon(points, 3);
    return image;
}

// Tiles: each repeats without a seam.
QImage groundTile(int size, const QColor &ground, const QColor &line)
{
    QImage image = canvas(size, size, ground);
    QPainter p(&image);
    // A sparse dot grid, faint enough to read white text over.
    p.setPen(line);
    // Every other row of dots is shifted by 4: row 0 starts at x 0, row 8 at x 4. The pattern
    // therefore repeats after 8 pixels across and 16 down, and `size` must be a multiple of 16 for
    // the tile to join itself; 64 is.
    for (int y = 0; y < size; y += 8)
        for (int x = (y / 8) % 2 * 4; x < size; x += 8)
            p.drawPoint(x, y);
    return image;
}

// Nothing varies along the bar's length, so it can be repeated that way. Across it run a light
// edge, the amber line and a dark edge.
QImage frameBar(int width, int height, bool horizontalLine)
{
    QImage image = canvas(width, height, Frame);
    QPainter p(&image);
    if (horizontalLine) {
        p.fillRect(0, 0, width, 1, Frame.lighter(140));
        // Centred on the bar: at height 22 the line fills rows 10 and 11, level with the middle of
        // the dot in a corner piece of the same height.
        p.fillRect(0, height / 2 - 1, width, 2, Amber);
        p.fillRect(0, height - 1, width, 1, Frame.darker(140));
    } else {
        p.fillRect(0, 0, 1, height, Frame.lighter(140));
        p.fillRect(width / 2 - 1, 0, 2, height, Amber);
        p.fillRect(width - 1, 0, 1, height, Frame.darker(140));
    }
    return image;
}

QImage frameCorner(int width, int height)
{
    QImage image = canvas(width, height, Frame);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Frame.lighter(140), 1));
    p.setBrush(Frame.darker(115));
    // A one-pixel pen centred half a pixel in covers exactly the outermost pixels, so the border
    // stays sharp despite the smoothing.
    p.drawRect(QRectF(0.5, 0.5, width - 1, height - 1));
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    p.drawEllipse(QPointF(width / 2.0, height / 2.0), 4, 4);
    return image;
}

} // namespace

QImage drawKitPicture(std::string_view name, int width, int height)
{
    // The left piece has its star 15 from its right edge and the centre and right pieces have
    // theirs 15 from the left, so neighbouring stars are 30 apart when the centre piece is 30
    // wide.
    if (name == "fullstarleft.gif")
        return star(width, height, width - 15, StarFill::Full);
    if (name == "fullstarcenter.gif" || name == "fullstarright.gif")
        return star(width, height, 15, StarFill::Full);
    if (name == "halfstarright.gif")
        return star(width, height, 15, StarFill::LeftHalf);
    if (name == "fullstarsolo.gif")
        return star(width, height, width / 2.0, StarFill::Full);
    if (name == "halfstarsolo.gif")
        return star(width, height, width / 2.0, StarFill::LeftHalfWithOutline);
    if (name == "grade.gif")
        return gradeTitle(width, height);
    // The length is tested first, since substr(1) throws on an empty name. The badge shows the
    // capital: 'c' gives 'C'.
    if (name.size() == 5 && name.substr(1) == ".gif" && name[0] >= 'a' && name[0] <= 'f')
        return badge(width, height, gradeColour(name[0]), QString(QChar(name[0] - 'a' + 'A')));
    if (name == "+.gif")
        return badge(width, height, TitleBlue, QStringLiteral("+"));
    if (name == "-.gif")
        return badge(width, height, TitleBlue, QString(QChar(0x2212)));
    if (name == "yr.gif")
        return headerTitle(width, height, QStringLiteral("Your Reviews"));
    if (name == "q1.gif")
        return headerTitle(width, height, QStringLiteral("Quake Reviews"));
    if (name == "q2.gif")
        return headerTitle(width, height, QStringLiteral("Quake 2 Reviews"));
    if (name == "quake.gif")
        return gameLogo(width, height, QStringLiteral("QUAKE"));
    if (name == "quake2.gif")
        return gameLogo(width, height, QStringLiteral("QUAKE II"));
    if (name == "q3a.gif")
        return gameLogo(width, height, QStringLiteral("QUAKE III ARENA"));
    if (name == "top.gif")
        return upArrow(width, height);
    // The tiles are square, so only the width is used.
    if (name == "bg1.gif")
        return groundTile(width, InspectionGround, InspectionGround.lighter(160));
    if (name == "bg2.gif")
        return groundTile(width, InspectionPanel, InspectionPanel.lighter(118));
    if (name == "corner.gif")
        return frameCorner(width, height);
    // The name does not tell the direction: this bar's line runs horizontally and horbar1's runs
    // vertically.
    if (name == "verbar1.gif")
        return frameBar(width, height, true);
    if (name == "horbar1.gif")
        return frameBar(width, height, false);
    // siteKitBytes sends any name that is not a style sheet here, so a picture added to the kit's
    // table needs a branch above.
    throw std::invalid_argument("the kit draws no picture named " + std::string(name));
}
