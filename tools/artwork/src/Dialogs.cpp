/*
 * Draws the two full-canvas dialog backdrops, for saving and for deleting a preset. dialogBackdrop
 * paints what they share, namely veil, panel, screws, title and rule, and then calls the function
 * it was given to add the dialog's own content. Buttons and the preset name are not part of these
 * images; the contact sheet lays them on top, using the same layout rectangles.
 */
#include "Painting.h"
#include "Pieces.h"

#include "CanvasLayout.h"

using namespace juce;

namespace
{
// How much of the main window the veil hides around a dialog.
constexpr float veilOpacity = 0.85f;

void drawTitle(Graphics& g, const String& text, float centreY)
{
    auto font = legends::bold(42.0f);
    font.setExtraKerningFactor(0.08f);
    legends::drawCentred(g, text, {CanvasLayout::dialogPanel.toFloat().getCentreX(), centreY}, font,
                         palette::legend);
}

// The veil over the whole canvas and the opaque brushed panel in the middle of it, with the
// dialog's title and an engraved rule below it.
Image dialogBackdrop(const String& title, const std::function<void(Graphics&)>& drawContent)
{
    Image image(Image::ARGB, CanvasLayout::width, CanvasLayout::height, true);
    // clear replaces pixels instead of blending, so the canvas gets exactly this alpha and 15% of
    // the editor shows through. It must come before the panel, which it would otherwise wipe out.
    image.clear(image.getBounds(), Colour(0xff050506).withAlpha(veilOpacity));

    const auto panelArea = CanvasLayout::dialogPanel;
    hardware::brushMetal(image, panelArea, palette::panel, 924, 3.0f);

    Graphics g(image);
    const auto panel = panelArea.toFloat();
    g.setColour(Colours::white.withAlpha(0.14f));
    g.drawRect(panel.reduced(1.0f), 1.0f);
    g.setColour(Colours::black.withAlpha(0.8f));
    g.drawRect(panel, 1.0f);
    g.setColour(palette::accent);
    // Insetting the strip by 1 at the sides and moving it down by 1 keeps it off the dark outline.
    g.fillRect(panel.withHeight(4.0f).reduced(1.0f, 0.0f).translated(0.0f, 1.0f));

    const auto inset = panel.reduced(20.0f);
    for (auto corner :
         {inset.getTopLeft(), inset.getTopRight(), inset.getBottomLeft(), inset.getBottomRight()})
        hardware::drawScrew(g, corner, 6.0f, corner.x * 0.01f);

    // The heights 306 and 352 are canvas positions, while the x values follow dialogPanel. Moving
    // the panel up or down means changing both by hand.
    drawTitle(g, title, 306.0f);
    hardware::drawEngravedLine(g, {panel.getX() + 60.0f, 352.0f, panel.getRight() - 60.0f, 352.0f});
    // Runs last, so content lands on top of the panel, and it works in canvas coordinates, not
    // panel ones.
    drawContent(g);
    return image;
}
} // namespace

namespace pieces
{
Image saveDialog()
{
    return dialogBackdrop("SAVE PRESET",
                          [](Graphics& g)
                          {
                              const auto field = CanvasLayout::dialogNameEditor.toFloat();
                              auto caption = legends::bold(24.0f);
                              caption.setExtraKerningFactor(0.12f);
                              legends::drawCentred(g, "PRESET NAME",
                                                   {field.getCentreX(), field.getY() - 34.0f}, caption,
                                                   palette::legendDim);
                              // The recess reaches 7 pixels beyond the field on each side and has
                              // to be drawn first, or it would cover the white field.
                              hardware::drawRecess(g, field.expanded(7.0f), 6.0f, palette::recess);
                              g.setColour(Colours::white);
                              g.fillRect(field);
                          });
}

Image deleteDialog()
{
    return dialogBackdrop(
        "DELETE PRESET",
        [](Graphics& g)
        {
            const auto nameRow = CanvasLayout::dialogNameLabel.toFloat();
            const auto centreX = CanvasLayout::dialogPanel.toFloat().getCentreX();
            legends::drawCentred(g, "This user preset will be deleted:", {centreX, nameRow.getY() - 40.0f},
                                 legends::regular(26.0f), palette::legendDim);
            // Height and y follow the name row with 4 pixels to spare above and below, but x is
            // fixed: 500 plus half of 824 puts the centre at 912, which should stay equal to the
            // panel centre used for the caption.
            hardware::drawRecess(g, {500.0f, nameRow.getY() - 4.0f, 824.0f, nameRow.getHeight() + 8.0f}, 8.0f,
                                 palette::recess);
        });
}
} // namespace pieces
