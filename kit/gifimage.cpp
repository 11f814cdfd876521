/*
 * Turns an image into the bytes of a GIF file in memory. The pixels are read once to count the
 * distinct colours, from which a table of at most 256 is made, and once more to replace each pixel
 * by the index of its nearest table entry. giflib then encodes those indices and hands its output
 * piece by piece to a callback, which appends it to a string. The string is a complete file only
 * after giflib has closed it.
 */
#include "kit/gifimage.h"

#include <QImage>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace {

// One distinct colour of the image and the number of pixels that have it.
struct Colour
{
    QRgb rgb;
    int count;
};

int channel(QRgb c, int which)
{
    return which == 0 ? qRed(c) : which == 1 ? qGreen(c) : qBlue(c);
}

// A box of colours that median cut splits along its widest channel.
struct Box
{
    // A half-open stretch of the caller's colour list, not a copy: sorting a box reorders the list
    // itself, and the list must not grow or shrink while boxes point into it.
    std::vector<Colour>::iterator begin, end;

    // Returns the channel (0 red, 1 green, 2 blue) with the largest spread and puts that spread in
    // `range`. On a tie the earlier channel wins. It reads through the iterators it finds, so the
    // box must not be empty; palette passes only boxes of two or more colours.
    int widest(int *range) const
    {
        int best = 0;
        *range = -1;
        for (int ch = 0; ch < 3; ++ch) {
            const auto [lo, hi] =
                std::minmax_element(begin, end, [ch](const Colour &a, const Colour &b) {
                    return channel(a.rgb, ch) < channel(b.rgb, ch);
                });
            const int r = channel(hi->rgb, ch) - channel(lo->rgb, ch);
            if (r > *range) {
                *range = r;
                best = ch;
            }
        }
        return best;
    }

    // The average is weighted by pixels, so common colours pull it towards themselves: three
    // pixels of red 10 and one of red 50 give (30 + 50) / 4 = 20. The division drops any fraction.
    QRgb mean() const
    {
        long long r = 0, g = 0, b = 0, n = 0;
        for (auto it = begin; it != end; ++it) {
            r += static_cast<long long>(qRed(it->rgb)) * it->count;
            g += static_cast<long long>(qGreen(it->rgb)) * it->count;
            b += static_cast<long long>(qBlue(it->rgb)) * it->count;
            n += it->count;
        }
        return qRgb(int(r / n), int(g / n), int(b / n));
    }
};

// Up to 256 colours are returned unchanged, so such an image loses nothing. With more, one box
// around them all is split again and again and each box gives its mean. The order of `colours` is
// changed on the way.
std::vector<QRgb> palette(std::vector<Colour> &colours)
{
    std::vector<QRgb> out;
    if (colours.size() <= 256) {
        for (const auto &c : colours)
            out.push_back(c.rgb);
        return out;
    }
    std::vector<Box> boxes{{colours.begin(), colours.end()}};
    while (boxes.size() < 256) {
        // Split the box whose colours spread widest, weighted by how many
        // pixels it holds, so the page colours and text edges keep their own.
        size_t pick = 0;
        long long pickScore = -1;
        int pickChannel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // A single colour cannot be split.
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            int range = 0;
            const int ch = boxes[i].widest(&range);
            long long pixels = 0;
            for (auto it = boxes[i].begin; it != boxes[i].end; ++it)
                pixels += it->count;
            const long long score = static_cast<long long>(range) * pixels;
            if (score > pickScore) {
                pickScore = score;
                pick = i;
                pickChannel = ch;
            }
        }
        // The score is still -1 when no box holds two colours, and then there is nothing left to
        // split.
        if (pickScore <= 0)
            break;
        // A copy, because its end is still needed after the slot in `boxes` has been overwritten
        // with the first half.
        Box box = boxes[pick];
        std::sort(box.begin, box.end, [pickChannel](const Colour &a, const Colour &b) {
            return channel(a.rgb, pickChannel) < channel(b.rgb, pickChannel);
        });
        long long total = 0;
        for (auto it = box.begin; it != box.end; ++it)
            total += it->count;
        long long seen = 0;
        auto middle = box.begin;
        while (middle + 1 < box.end && (seen += middle->count) < total / 2)
            ++middle;
        ++middle;
        boxes[pick] = {box.begin, middle};
        boxes.push_back({middle, box.end});
    }
    for (const auto &box : boxes)
        out.push_back(box.mean());
    return out;
}

// Compares squared distances, which order the same as distances and need no root. The largest
// possible is 3 * 255 * 255 = 195075, far below the starting value. Of equally near entries the
// first is kept.
int nearest(const std::vector<QRgb> &table, QRgb c)
{
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < table.size(); ++i) {
        const int dr = qRed(c) - qRed(table[i]);
        const int dg = qGreen(c) - qGreen(table[i]);
        const int db = qBlue(c) - qBlue(table[i]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// giflib's output callback. UserData is the string given to EGifOpen, and giflib takes a count
// other than `length` as a failed write.
int appendBytes(GifFileType *gif, const GifByteType *bytes, int length)
{
    static_cast<std::string *>(gif->UserData)
        ->append(reinterpret_cast<const char *>(bytes), static_cast<size_t>(length));
    return length;
}

[[noreturn]] void giflibFailed(int error)
{
    // GifErrorString answers null for a code it does not know, and a null must not reach the
    // string.
    const char *text = GifErrorString(error);
    throw std::runtime_error(std::string("GIF encoding failed: ") +
                             (text ? text : "unknown error"));
}

} // namespace

std::string gifBytes(const QImage &source)
{
    // Whatever the source format, each scan line can now be read as an array of QRgb.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();

    std::unordered_map<QRgb, int> counts;
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        // The top byte of an RGB32 pixel has no meaning, so it is forced to 0xff; otherwise one
        // visible colour could be counted as several. The lookup below uses the same mask.
        for (int x = 0; x < width; ++x)
            ++counts[row[x] | 0xff000000u];
    }
    std::vector<Colour> colours;
    colours.reserve(counts.size());
    for (const auto &[rgb, count] : counts)
        colours.push_back({rgb, count});
    // A hash map's order is unspecified; sorting keeps the table, and so the file, from depending
    // on it.
    std::sort(colours.begin(), colours.end(),
              [](const Colour &a, const Colour &b) { return a.rgb < b.rgb; });
    const std::vector<QRgb> table = palette(colours);

    // Remembers the answer for each colour, so the table is searched once per distinct colour and
    // not once per pixel.
    std::unordered_map<QRgb, int> index;
    std::vector<GifByteType> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb c = row[x] | 0xff000000u;
            auto found = index.find(c);
            if (found == index.end())
                found = index.emplace(c, nearest(table, c)).first;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<GifByteType>(found->second);
        }
    }

    // A colour map's size is a power of two from 2 to 256.
    int mapSize = 2;
    // Five colours give a map of 8, whose last three entries stay black and are used by no pixel.
    while (mapSize < static_cast<int>(table.size()))
        mapSize *= 2;
    std::vector<GifColorType> mapColours(static_cast<size_t>(mapSize), GifColorType{0, 0, 0});
    for (size_t i = 0; i < table.size(); ++i)
        mapColours[i] = {static_cast<GifByteType>(qRed(table[i])),
                         static_cast<GifByteType>(qGreen(table[i])),
                         static_cast<GifByteType>(qBlue(table[i]))};

    std::string out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendBytes, &error);
    if (!gif)
        giflibFailed(error);
    ColorMapObject *map = GifMakeMapObject(mapSize, mapColours.data());
    // The number of bits that index the map: 3 for 8 entries, 8 for 256.
    int bits = 1;
    while ((1 << bits) < mapSize)
        ++bits;
    // The first failure stops the chain and the row loop. The null colour map of the image makes
    // it use the map of the screen.
    bool ok = map && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width),
                         width) == GIF_OK;
    // Must be read before EGifCloseFile, which frees `gif`.
    if (!ok)
        error = gif->Error;
    GifFreeMapObject(map);
    int closeError = 0;
    // Closing is done after a failure too, since it releases giflib's memory. Its own error counts
    // only when nothing failed before, so the first cause is the one reported.
    if (EGifCloseFile(gif, &closeError) != GIF_OK && ok) {
        ok = false;
        error = closeError;
    }
    if (!ok)
        giflibFailed(error);
    return out;
}
