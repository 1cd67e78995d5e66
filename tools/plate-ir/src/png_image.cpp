/*
 * Draws rectangles, lines and small bitmap text into a packed RGB byte buffer and encodes it as an
 * 8-bit PNG with libpng. Every shape ends in the one bounds-checked pixel write, so a drawing may
 * hang over the edges and is simply cut off there. Rows lie top first without padding, which lets
 * the encoder take them straight from the buffer.
 */
#include "png_image.h"

#include <png.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace plateir
{
namespace
{
// 3x5 glyphs, one row per 3-bit value, top row first.
const std::map<char, std::array<int, 5>>& glyphs()
{
    static const std::map<char, std::array<int, 5>> table{
        {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
        {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
        {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}},
        {' ', {0, 0, 0, 0, 0}}, {'K', {5, 5, 6, 5, 5}}, {'S', {7, 4, 7, 1, 7}}, {'H', {5, 5, 7, 5, 5}},
        {'Z', {7, 1, 2, 4, 7}}, {'D', {6, 5, 5, 5, 6}}, {'B', {6, 5, 6, 5, 6}}, {'E', {7, 4, 6, 4, 7}},
        {'M', {5, 7, 7, 5, 5}}, {'T', {7, 2, 2, 2, 2}}, {'L', {4, 4, 4, 4, 7}}, {'A', {2, 5, 7, 5, 5}},
        {'C', {7, 4, 4, 4, 7}}, {'R', {6, 5, 6, 5, 5}}, {'U', {5, 5, 5, 5, 7}}, {'O', {7, 5, 5, 5, 7}},
        {'P', {7, 5, 7, 4, 4}}, {'N', {6, 5, 5, 5, 5}}, {'G', {7, 4, 5, 5, 7}}, {'F', {7, 4, 6, 4, 4}},
        {'I', {7, 2, 2, 2, 7}}, {'Y', {5, 5, 2, 2, 2}}, {'W', {5, 5, 7, 7, 5}}, {'V', {5, 5, 5, 5, 2}},
        {'X', {5, 5, 2, 5, 5}}, {'Q', {7, 5, 5, 7, 1}}, {'J', {1, 1, 1, 5, 7}}, {':', {0, 2, 0, 2, 0}},
        {'/', {1, 1, 2, 4, 4}},
    };
    return table;
}

} // namespace

RgbImage::RgbImage(int width, int height, Rgb background)
    : w(width), h(height), pixels((size_t)width * height * 3)
{
    fillRect(0, 0, w, h, background);
}

void RgbImage::set(int x, int y, Rgb c)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    // The cast makes the whole index size_t arithmetic, so large images do not overflow int. In an
    // image 100 wide, pixel (2, 1) starts at byte (100 + 2) * 3 = 306.
    auto* p = &pixels[((size_t)y * w + x) * 3];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
}

void RgbImage::fillRect(int x, int y, int width, int height, Rgb c)
{
    for (int j = y; j < y + height; ++j)
        for (int i = x; i < x + width; ++i)
            set(i, j, c);
}

void RgbImage::line(double x0, double y0, double x1, double y1, Rgb c)
{
    // The longer axis sets the count, so neighbouring samples are less than a pixel apart and
    // leave no gap. The extra 1 keeps a zero-length line from dividing by zero below; (0,0) to
    // (10,4) takes 11 steps.
    const int steps = (int)std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0))) + 1;
    for (int s = 0; s <= steps; ++s)
    {
        const double t = (double)s / steps;
        set((int)std::lround(x0 + t * (x1 - x0)), (int)std::lround(y0 + t * (y1 - y0)), c);
    }
}

void RgbImage::text(int x, int y, const std::string& s, Rgb c, int scale)
{
    for (char raw : s)
    {
        // Lower case draws as capitals. The unsigned char cast is needed because toupper() is
        // undefined for negative char values.
        const char ch = (char)std::toupper((unsigned char)raw);
        const auto it = glyphs().find(ch);
        if (it != glyphs().end())
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (it->second[(size_t)row] & (4 >> col))
                        fillRect(x + col * scale, y + row * scale, scale, scale, c);
        // Three columns plus one blank, so 8 pixels at scale 2. Characters without a glyph advance
        // too and leave a gap.
        x += 4 * scale;
    }
}

void RgbImage::savePng(const std::string& path) const
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failing call further down lands
    // in this branch, which frees both structs and throws.
    if (!png || !info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG encoding failed for " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, (png_uint_32)w, (png_uint_32)h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(&pixels[(size_t)y * w * 3]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

} // namespace plateir
