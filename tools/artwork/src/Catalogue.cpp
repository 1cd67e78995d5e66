/*
 * Holds the table of artwork images and writes them to disk as PNG files. writeAllImages walks the
 * table, calls each entry's draw function, checks the result against the declared size and format,
 * and hands it to writePng. The contact sheet uses the same table to load the files again and cut
 * them into frames, so names and frame counts here govern both directions.
 */
#include "Catalogue.h"

#include "Pieces.h"

using namespace juce;

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Frames are stacked downwards: bypass_button.png has 2 frames of 50 and is therefore
// 100 pixels high.
const std::vector<ImageEntry>& imageCatalogue()
{
    static const std::vector<ImageEntry> entries{
        {"background.png", 1826, 1018, 1, true, pieces::background},
        {"bypass_button.png", 129, 50, 2, false, pieces::bypassButton},
        {"modulation_button.png", 129, 50, 2, false, pieces::modulationButton},
        {"input_output_slider.png", 80, 68, 147, false, pieces::gainKnob},
        {"plate.png", 200, 205, 5, false, pieces::plateSelector},
        {"time.png", 200, 205, 7, false, pieces::timeSelector},
        {"drive.png", 110, 110, 128, false, pieces::driveKnob},
        {"mix.png", 170, 170, 129, false, pieces::mixKnob},
        {"small.png", 75, 75, 129, false, pieces::smallKnob},
        {"meter.png", 344, 18, pieces::meterFrames, false, pieces::meterBar},
        {"clipping.png", 26, 26, 2, false, pieces::clipLamp},
        {"preset_dropdown.png", 730, 64, 1, false, pieces::presetDropdown},
        {"preset_left_button.png", 40, 40, 1, false, [] { return pieces::presetArrow(false); }},
        {"preset_right_button.png", 40, 40, 1, false, [] { return pieces::presetArrow(true); }},
        {"save_icon.png", 40, 40, 1, false, pieces::saveIcon},
        {"delete_icon.png", 40, 40, 1, false, pieces::deleteIcon},
        {"save_user_preset_window.png", 1826, 1018, 1, false, pieces::saveDialog},
        {"delete_user_preset_window.png", 1826, 1018, 1, false, pieces::deleteDialog},
        {"save_button.png", 227, 68, 1, false, [] { return pieces::dialogButton("SAVE", true, false); }},
        {"delete_button.png", 227, 68, 1, false, [] { return pieces::dialogButton("DELETE", true, true); }},
        {"cancel_button.png", 227, 68, 1, false, [] { return pieces::dialogButton("CANCEL", false, false); }},
        {"replace_button.png", 227, 68, 1, false, [] { return pieces::dialogButton("REPLACE", true, true); }},
    };
    return entries;
}

bool writePng(const Image& image, const File& file, String& error)
{
    // FileOutputStream continues at the end of an existing file, so without this the new PNG would
    // land behind the old bytes.
    file.deleteFile();
    FileOutputStream out(file);
    PNGImageFormat png;
    if (out.failedToOpen() || !png.writeImageToStream(image, out))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

// Stops at the first failure and leaves the files written before it in place.
bool writeAllImages(const File& folder, String& error)
{
    // An existing folder counts as success, so repeated runs into the same folder work.
    if (!folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }

    for (const auto& entry : imageCatalogue())
    {
        const auto image = entry.draw();
        // Checked before writing, so a mismatched image never reaches the folder. The alpha test
        // is an equality because an opaque entry must have no alpha channel and the others must
        // have one.
        if (image.getWidth() != entry.width || image.getHeight() != entry.height() ||
            image.hasAlphaChannel() == entry.opaque)
        {
            error = String("drew ") + entry.fileName + " in the wrong size or format";
            return false;
        }
        if (!writePng(image, folder.getChildFile(entry.fileName), error))
            return false;
    }
    return true;
}
