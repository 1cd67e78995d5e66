/*
 * Draws one PNG per impulse response with two panels side by side: the measured octave-band decay
 * curves and a spectrogram of the left channel. writeDecayFigure() lays out the image and calls
 * both panel functions, which draw into it at the origin they are given. Axis labels are placed
 * outside that origin's rectangle, so the margins must leave room for them.
 */
#include "ir_figures.h"

#include "fft_util.h"
#include "png_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plateir
{
namespace
{
constexpr int panelWidth = 600;
constexpr int panelHeight = 420;
constexpr int margin = 50;
constexpr double floorDb = -80.0;
constexpr double spectrogramRangeDb = 100.0;
constexpr double lowestPlotHz = 31.25;
constexpr double highestPlotHz = 24000.0;
constexpr int spectrogramWindow = 2048;

const Rgb white{255, 255, 255};
const Rgb grid{225, 225, 225};
const Rgb ink{30, 30, 30};
const Rgb bandColours[octaveBandCount] = {{120, 60, 20}, {200, 40, 40}, {230, 130, 0}, {180, 170, 0},
                                          {40, 160, 40}, {0, 150, 170}, {40, 70, 220}, {150, 50, 200}};

// Values outside 0..1 are clamped, so callers may pass levels below the plotted range. 0 gives
// dark blue (blue 0.3 alone), 0.5 gives red 0.6 with blue 0.8, and 1 gives full red and green,
// which is yellow.
Rgb heat(double x) // 0..1, dark blue through red to yellow
{
    x = std::clamp(x, 0.0, 1.0);
    const double r = std::clamp(1.8 * x - 0.3, 0.0, 1.0);
    const double g = std::clamp(2.0 * x - 1.0, 0.0, 1.0);
    const double b = std::clamp(x < 0.4 ? 0.3 + 1.5 * x : 1.2 - 2.0 * (x - 0.4) * 2.0, 0.0, 1.0);
    return {(std::uint8_t)(255 * r), (std::uint8_t)(255 * g), (std::uint8_t)(255 * b)};
}

// The pattern must take exactly one double. Results longer than 31 characters are cut off.
std::string format(const char* pattern, double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, v);
    return buffer;
}

void drawDecayPanel(RgbImage& image, int x0, int y0, const IrMeasurement& m, double durationSeconds)
{
    image.fillRect(x0, y0, panelWidth, panelHeight, white);
    // Rounding up to whole seconds puts the last grid line on the panel's right edge: a file of
    // 5.3 s gets a 6 s axis with 100 pixels per second. The duration must be above 0, since px
    // divides by it.
    const double seconds = std::ceil(durationSeconds);
    auto px = [&](double t) { return x0 + t / seconds * panelWidth; };
    // Both values are negative, so the quotient grows downwards: -40 dB of -80 lands 210 pixels
    // below the top.
    auto py = [&](double db) { return y0 + db / floorDb * panelHeight; };
    for (double db = 0.0; db >= floorDb; db -= 10.0)
    {
        image.line(x0, py(db), x0 + panelWidth, py(db), grid);
        image.text(x0 - 40, (int)py(db) - 5, format("%.0f", db), ink);
    }
    for (double t = 0.0; t <= seconds; t += 1.0)
    {
        image.line(px(t), y0, px(t), y0 + panelHeight, grid);
        image.text((int)px(t) - 4, y0 + panelHeight + 8, format("%.0f", t), ink);
    }
    for (int b = 0; b < octaveBandCount; ++b)
    {
        const auto& curve = m.bands[(size_t)b].edcDb;
        // Below the plot floor the noise-compensated curve only shows the compensation's residue.
        for (size_t i = 1; i < curve.size() && curve[i - 1] > floorDb; ++i)
        {
            // The loop condition already keeps a above the floor, so only the end point is
            // clipped. The last segment therefore meets the panel's bottom edge.
            const double a = curve[i - 1], c = std::max<double>(curve[i], floorDb);
            image.line(px((double)(i - 1) * edcStepSeconds), py(a), px((double)i * edcStepSeconds), py(c),
                       bandColours[b]);
        }
        static const char* const nominal[octaveBandCount] = {"63 HZ", "125 HZ", "250 HZ", "500 HZ",
                                                             "1K HZ", "2K HZ",  "4K HZ",  "8K HZ"};
        image.text(x0 + panelWidth - 110, y0 + 10 + 16 * b, nominal[b], bandColours[b]);
    }
    image.text(x0, y0 + panelHeight + 26, "SEC    DB: WHITENED OCTAVE DECAY", ink);
}

void drawSpectrogramPanel(RgbImage& image, int x0, int y0, const StereoSignal& ir, double sampleRate)
{
    RealFft fft(spectrogramWindow);
    const size_t frames = ir.left.size();
    // Spreads the columns over the whole file, whatever its length. For 240000 frames the hop is
    // 400 samples, so neighbouring windows of 2048 overlap strongly.
    const double hop = (double)frames / panelWidth;
    std::vector<std::vector<double>> columns;
    std::vector<float> window((size_t)spectrogramWindow);
    // Starts above zero so that a silent file does not divide by zero later.
    double loudest = 1e-30;
    for (int col = 0; col < panelWidth; ++col)
    {
        const long centre = (long)(col * hop);
        for (int n = 0; n < spectrogramWindow; ++n)
        {
            // The window is centred on the column's time; positions before the start or past the
            // end of the file count as silence.
            const long i = centre + n - spectrogramWindow / 2;
            const double w = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * n / spectrogramWindow);
            window[(size_t)n] = (i >= 0 && i < (long)frames) ? (float)(w * ir.left[(size_t)i]) : 0.0f;
        }
        const auto bins = fft.forward(window);
        std::vector<double> rows((size_t)panelHeight);
        for (int row = 0; row < panelHeight; ++row)
        {
            // Rows are equal steps on a logarithmic axis, with row 0 at the top. A row's upper
            // limit is the lower limit of the row above it, so the rows cover the range without
            // gaps.
            const double fLow = lowestPlotHz * std::pow(highestPlotHz / lowestPlotHz,
                                                        (double)(panelHeight - 1 - row) / panelHeight);
            const double fHigh = lowestPlotHz * std::pow(highestPlotHz / lowestPlotHz,
                                                         (double)(panelHeight - row) / panelHeight);
            // At low frequencies a row is narrower than a bin, so several rows show the same one.
            // Higher up a row spans several bins and takes their maximum, which keeps narrow peaks
            // visible.
            const int k0 = (int)(fLow * spectrogramWindow / sampleRate),
                      k1 = std::max(k0, (int)(fHigh * spectrogramWindow / sampleRate));
            double p = 0.0;
            // Rows above half the sample rate find no bins, keep power 0 and come out in the
            // darkest colour.
            for (int k = k0; k <= k1 && k <= spectrogramWindow / 2; ++k)
                p = std::max(p, (double)std::norm(bins[(size_t)k]));
            rows[(size_t)row] = p;
            loudest = std::max(loudest, p);
        }
        columns.push_back(std::move(rows));
    }
    // Colouring needs a second pass because the reference level is known only after the last
    // column. A cell 50 dB below the loudest one maps to 0.5.
    for (int col = 0; col < panelWidth; ++col)
        for (int row = 0; row < panelHeight; ++row)
        {
            const double db = 10.0 * std::log10(std::max(columns[(size_t)col][(size_t)row] / loudest, 1e-30));
            image.set(x0 + col, y0 + row, heat(1.0 + db / spectrogramRangeDb));
        }
    for (double f : {62.5, 250.0, 1000.0, 4000.0, 16000.0})
    {
        // Inverse of the row formula above: 1000 Hz lies 52 % of the way up the axis, 200 pixels
        // below the top.
        const int y = y0 + (int)((1.0 - std::log(f / lowestPlotHz) / std::log(highestPlotHz / lowestPlotHz)) *
                                 panelHeight);
        image.line(x0 - 6, y, x0, y, ink);
        image.text(x0 - 46, y - 5, f < 1000 ? format("%.0f", f) : format("%.0fK", f / 1000), ink);
    }
    image.text(x0, y0 + panelHeight + 26, format("SPECTROGRAM L  %.1f SEC", (double)frames / sampleRate),
               ink);
}

} // namespace

void writeDecayFigure(const std::string& path, const std::string& title, const IrMeasurement& measurement,
                      const StereoSignal& ir, double sampleRate)
{
    // The width of 1370 is two panels, three margins and 20 extra pixels between the panels for
    // the spectrogram's frequency labels. The right panel starts at 720 and ends at 1320, one
    // margin from the edge.
    RgbImage image(2 * panelWidth + 3 * margin + 20, panelHeight + 2 * margin + 30, {245, 245, 240});
    image.text(margin, 12, title, ink, 3);
    drawDecayPanel(image, margin, margin, measurement, (double)ir.left.size() / sampleRate);
    drawSpectrogramPanel(image, 2 * margin + panelWidth + 20, margin, ir, sampleRate);
    image.savePng(path);
}

} // namespace plateir
