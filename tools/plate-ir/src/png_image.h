#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plateir
{

struct Rgb
{
    std::uint8_t r, g, b;
};

// A small RGB raster with just enough drawing for measurement plots.
class RgbImage
{
  public:
    RgbImage(int width, int height, Rgb background);

    int width() const { return w; }
    int height() const { return h; }
    void set(int x, int y, Rgb colour);
    void fillRect(int x, int y, int width, int height, Rgb colour);
    void line(double x0, double y0, double x1, double y1, Rgb colour);
    // Digits, '.', '-', and a few letters (see the glyph table), 3x5 pixels scaled by `scale`.
    void text(int x, int y, const std::string& s, Rgb colour, int scale = 2);
    void savePng(const std::string& path) const;

  private:
    int w, h;
    std::vector<std::uint8_t> pixels;
};

} // namespace plateir
