/*
 * Builds one review picture from the PNG files in a folder: the assembled editor, both preset
 * dialogs, a small copy of the editor, and sample frames of the strips. writeContactSheet loads
 * the files the catalogue names into a map, and the assemble functions look images up there by
 * file name. The strip tiles are then laid out in rows through a cursor and a row height that
 * drawStripSamples updates on each call, and the sheet is cut to the height used.
 */
#include "ContactSheet.h"

#include "Catalogue.h"
#include "Painting.h"

#include <map>

#include "CanvasLayout.h"

using namespace juce;

namespace
{
// The editor is drawn unscaled from x 0, so a sheet narrower than the canvas would cut it off.
constexpr int sheetWidth = 1826;
constexpr int samplesPerStrip = 9;
constexpr int gutter = 24;

struct LoadedImage
{
    Image strip;
    int frameHeight = 0;
    int frames = 1;

    // Takes 0 for the first frame and 1 for the last; the product is truncated, so 0.3 of a
    // 101-frame strip would be about frame 30. A single-frame image gives frame 0 for any
    // proportion in that range.
    Image frameAt(float proportion) const
    {
        const auto frame = (int)(proportion * (float)(frames - 1));
        return strips::frameOf(strip, frameHeight, frame);
    }
};

using Artwork = std::map<String, LoadedImage>;

// Stops at the first file that is absent or cannot be decoded. The frame layout comes from the
// catalogue, not the PNG, so the folder must hold images drawn to the same catalogue. Afterwards
// each catalogue name is a key; at() throws for other names.
bool loadArtwork(const File& folder, Artwork& artwork, String& error)
{
    for (const auto& entry : imageCatalogue())
    {
        const auto file = folder.getChildFile(entry.fileName);
        auto image = ImageFileFormat::loadFrom(file);
        if (!image.isValid())
        {
            error = "cannot read " + file.getFullPathName();
            return false;
        }
        artwork[entry.fileName] = {image, entry.frameHeight, entry.frames};
    }
    return true;
}

void drawAt(Graphics& g, const Image& image, Rectangle<int> bounds)
{
    // Keeps a frame at natural size in the middle of its bounds, shrinking it only if it does not
    // fit.
    g.drawImage(image, bounds.toFloat(), RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize);
}

// The main window as the editor puts it together, with the controls at typical settings.
Image assembleEditor(const Artwork& art)
{
    Image editor(Image::RGB, CanvasLayout::width, CanvasLayout::height, true);
    Graphics g(editor);
    g.drawImageAt(art.at("background.png").strip, 0, 0);

    // Each knob has its strip and a proportion of its travel. The filters stand at the ends their
    // scales mark OFF: 0 for the high-pass, 1 for the low-pass.
    const std::pair<Rectangle<int>, std::pair<const char*, float>> knobs[] = {
        {CanvasLayout::timeSlider, {"time.png", 2.0f / 6.0f}},
        {CanvasLayout::plateSlider, {"plate.png", 0.5f}},
        {CanvasLayout::mixSlider, {"mix.png", 0.3f}},
        {CanvasLayout::preDelaySlider, {"small.png", 0.25f}},
        {CanvasLayout::widthSlider, {"small.png", 0.5f}},
        {CanvasLayout::highpassSlider, {"small.png", 0.0f}},
        {CanvasLayout::lowpassSlider, {"small.png", 1.0f}},
        {CanvasLayout::driveSlider, {"drive.png", 0.1f}},
        {CanvasLayout::inputGainSlider, {"input_output_slider.png", 0.5f}},
        {CanvasLayout::outputGainSlider, {"input_output_slider.png", 0.62f}},
    };
    for (const auto& [bounds, strip] : knobs)
        g.drawImageAt(art.at(strip.first).frameAt(strip.second), bounds.getX(), bounds.getY());

    drawAt(g, art.at("bypass_button.png").frameAt(0.0f), CanvasLayout::bypassButton);
    drawAt(g, art.at("modulation_button.png").frameAt(1.0f), CanvasLayout::modulateButton);
    g.drawImageAt(art.at("preset_dropdown.png").strip, CanvasLayout::presetSelector.getX(),
                  CanvasLayout::presetSelector.getY());
    g.setColour(Colours::white);
    g.setFont(legends::regular(32.0f));
    g.drawText("INITIALIZE",
               CanvasLayout::presetSelector.withTrimmedLeft(7).withTrimmedRight(39).reduced(0, 1),
               Justification::centred);
    g.drawImage(art.at("preset_left_button.png").strip, CanvasLayout::previousPresetButton.toFloat());
    g.drawImage(art.at("preset_right_button.png").strip, CanvasLayout::nextPresetButton.toFloat());
    g.drawImageAt(art.at("save_icon.png").strip, CanvasLayout::saveIconButton.getX(),
                  CanvasLayout::saveIconButton.getY());
    g.drawImageAt(art.at("delete_icon.png").strip, CanvasLayout::deleteIconButton.getX(),
                  CanvasLayout::deleteIconButton.getY());

    const auto& meter = art.at("meter.png");
    for (auto [bounds, left, right] :
         {std::tuple<Rectangle<int>, float, float>{CanvasLayout::inputMeter, 0.7f, 0.55f},
          std::tuple<Rectangle<int>, float, float>{CanvasLayout::outputMeter, 0.95f, 1.0f}})
    {
        g.drawImageAt(meter.frameAt(left), bounds.getX(), bounds.getY());
        // Only the top 16 rows are used for the second channel, painted over the first frame from
        // 26 pixels down. In a 42-pixel meter that ends exactly at the bottom.
        g.drawImageAt(meter.frameAt(right).getClippedImage({0, 0, 344, 16}), bounds.getX(),
                      bounds.getY() + 26);
    }
    g.drawImageAt(art.at("clipping.png").frameAt(0.0f), CanvasLayout::inputClip.getX(),
                  CanvasLayout::inputClip.getY());
    g.drawImageAt(art.at("clipping.png").frameAt(1.0f), CanvasLayout::outputClip.getX(),
                  CanvasLayout::outputClip.getY());

    // Where the version read-out appears when the maker's mark is clicked.
    g.setColour(Colours::white);
    g.setFont(legends::regular(32.0f));
    g.drawText("v1.0.3", CanvasLayout::versionLabel.reduced(5, 1), Justification::centredLeft);
    return editor;
}

Image assembleDialog(const Image& editor, const Artwork& art, bool saving)
{
    // JUCE images share their pixels when copied, so without createCopy the dialog would be
    // painted into the editor picture, which is used again.
    Image dialog = editor.createCopy();
    Graphics g(dialog);
    g.drawImageAt(art.at(saving ? "save_user_preset_window.png" : "delete_user_preset_window.png").strip, 0,
                  0);
    g.drawImageAt(art.at(saving ? "save_button.png" : "delete_button.png").strip,
                  CanvasLayout::dialogConfirmButton.getX(), CanvasLayout::dialogConfirmButton.getY());
    g.drawImageAt(art.at("cancel_button.png").strip, CanvasLayout::dialogCancelButton.getX(),
                  CanvasLayout::dialogCancelButton.getY());
    if (saving)
    {
        g.setColour(Colours::black);
        g.setFont(legends::regular(33.0f));
        g.drawText("Big Vocal Plate", CanvasLayout::dialogNameEditor, Justification::centred);
    }
    else
    {
        g.setColour(Colours::white);
        g.setFont(legends::bold(40.0f));
        g.drawText("Big Vocal Plate", CanvasLayout::dialogNameLabel, Justification::centred);
    }
    return dialog;
}

// Sample frames of a strip, evenly over its travel and always including the first and last,
// in as many rows as the sheet's width needs.
void drawStripSamples(Graphics& g, const String& name, const LoadedImage& image, Point<int>& cursor,
                      int& rowHeight)
{
    constexpr int spacing = 8;
    constexpr int captionHeight = 36;
    constexpr int minimumTileWidth = 300;
    const auto samples = jmin(samplesPerStrip, image.frames);
    const auto frameWidth = image.strip.getWidth();
    // For frames 200 wide, 1770 / 208 gives 8 columns, so 9 samples need 2 rows and the tile is
    // 1672 wide. A frame too wide for the sheet still gets one column.
    const auto columns = jlimit(1, samples, (sheetWidth - 2 * gutter - spacing) / (frameWidth + spacing));
    const auto rows = (samples + columns - 1) / columns;
    const auto tileWidth = jmax(minimumTileWidth, columns * (frameWidth + spacing) + spacing);
    const auto tileHeight = captionHeight + rows * (image.frameHeight + spacing) + spacing;
    // Starts a new row below the tallest tile so far. A tile of the full 1778 pixels starting at x
    // 24 ends exactly on the limit of 1802 and still fits.
    if (cursor.x + tileWidth > sheetWidth - gutter)
    {
        cursor = {gutter, cursor.y + rowHeight + gutter};
        rowHeight = 0;
    }

    const auto tile = Rectangle<int>(cursor.x, cursor.y, tileWidth, tileHeight);
    g.setColour(palette::panel);
    g.fillRect(tile);
    g.setColour(palette::legendDim);
    g.setFont(legends::bold(17.0f));
    g.drawText(name + "  " + String(image.frames) + " x " + String(frameWidth) + "x" +
                   String(image.frameHeight),
               tile.withHeight(30).reduced(spacing, 0), Justification::centredLeft);

    for (int i = 0; i < samples; ++i)
    {
        // The test avoids dividing zero by zero for a single frame.
        const auto proportion = samples > 1 ? (float)i / (float)(samples - 1) : 0.0f;
        const auto x = tile.getX() + spacing + (i % columns) * (frameWidth + spacing);
        const auto y = tile.getY() + captionHeight + (i / columns) * (image.frameHeight + spacing);
        g.drawImageAt(image.frameAt(proportion), x, y);
    }
    cursor.x += tileWidth + gutter;
    rowHeight = jmax(rowHeight, tileHeight);
}
} // namespace

bool writeContactSheet(const File& imageFolder, const File& output, String& error)
{
    Artwork art;
    if (!loadArtwork(imageFolder, art, error))
        return false;

    const auto editor = assembleEditor(art);
    const auto minimumEditor = editor.rescaled(664, 370, Graphics::highResamplingQuality);
    const auto halfWidth = CanvasLayout::width / 2;
    const auto halfHeight = CanvasLayout::height / 2;

    // The height is an upper limit: rows beyond 4200 would be lost, so it must grow with the
    // catalogue.
    Image sheet(Image::RGB, sheetWidth, 4200, true);
    Graphics g(sheet);
    g.fillAll(Colour(0xff3a3c40));
    g.drawImageAt(editor, 0, 0);

    auto y = CanvasLayout::height + gutter;
    g.drawImage(assembleDialog(editor, art, true), {0.0f, (float)y, (float)halfWidth, (float)halfHeight});
    g.drawImage(assembleDialog(editor, art, false),
                {(float)halfWidth, (float)y, (float)halfWidth, (float)halfHeight});
    y += halfHeight + gutter;
    g.drawImageAt(minimumEditor, gutter, y);

    Point<int> cursor{gutter * 2 + minimumEditor.getWidth(), y};
    // Starts at the small editor's height so that the first wrapped row clears it even if the
    // tiles beside it are shorter.
    int rowHeight = minimumEditor.getHeight();
    // Leaves out single images wider than 730 pixels; strips are sampled whatever their width.
    for (const auto& entry : imageCatalogue())
        if (entry.frames > 1 || entry.width <= 730)
            drawStripSamples(g, entry.fileName, art.at(entry.fileName), cursor, rowHeight);

    const auto used = sheet.getClippedImage({0, 0, sheetWidth, cursor.y + rowHeight + gutter}).createCopy();
    return writePng(used, output, error);
}
