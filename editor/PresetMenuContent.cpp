/*
 * Fills the preset selector's menu and words the headings that explain an empty factory section.
 * fill rebuilds the whole box from one listing in a fixed order; for the explanations it calls
 * missingFactoryLines, which breaks each folder's path with pathLines. Paths are cut after
 * separators first, and by characters only where a single piece is wider than a line. Nothing is
 * kept between calls.
 */
#include "PresetMenuContent.h"

#include "PresetManager.h"

namespace PresetMenuContent
{
namespace
{
constexpr int initializeItemId = 1;
const juce::String initializeName{"INITIALIZE"};

bool fits(const juce::String& text, const juce::Font& font, float width)
{
    return font.getStringWidthFloat(text) <= width;
}

// The path's pieces, each ending after a separator (the last one ends the path).
juce::StringArray pathPieces(const juce::String& path)
{
    // Joined again, the pieces give the path unchanged: "/home/presets" becomes "/", "home/" and
    // "presets".
    juce::StringArray pieces;
    juce::String piece;
    for (auto p = path.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        piece << juce::String::charToString(c);
        if (c == '/' || c == '\\')
        {
            pieces.add(piece);
            piece.clear();
        }
    }
    if (piece.isNotEmpty())
        pieces.add(piece);
    return pieces;
}

// Splits a piece wider than a line by characters.
void addByCharacters(juce::StringArray& lines, juce::String& line, const juce::String& piece,
                     const juce::Font& font, float lineWidth)
{
    // Goes on behind whatever `line` already holds and leaves the last stretch in it, so the next
    // piece can follow there. An empty line takes any character, so one wider than the line still
    // gets placed.
    for (auto p = piece.getCharPointer(); !p.isEmpty();)
    {
        const auto next = line + juce::String::charToString(p.getAndAdvance());
        if (line.isNotEmpty() && !fits(next, font, lineWidth))
        {
            lines.add(line);
            line = next.getLastCharacters(1);
        }
        else
            line = next;
    }
}
} // namespace

juce::StringArray pathLines(const juce::String& path, const juce::Font& font, float lineWidth)
{
    juce::StringArray lines;
    juce::String line;
    for (const auto& piece : pathPieces(path))
    {
        // With room for ten equally wide characters, "/home/presets/x" becomes "/home/" and
        // "presets/x": "presets/" does not fit behind "/home/" but fits a line of its own.
        if (fits(line + piece, font, lineWidth))
            line += piece;
        else if (fits(piece, font, lineWidth))
        {
            lines.add(line);
            line = piece;
        }
        else
            addByCharacters(lines, line, piece, font, lineWidth);
    }
    if (line.isNotEmpty())
        lines.add(line);
    lines.removeEmptyStrings();
    return lines;
}

juce::StringArray missingFactoryLines(const FolderListing& factory, const juce::Array<juce::File>& lookedIn,
                                      const juce::Font& headingFont, float lineWidth)
{
    // The user half of the listing is left empty, as only the factory names count here.
    if (factory.folderExists && !PresetManager::factoryNamesOf({factory, {}}).isEmpty())
        return {};
    juce::StringArray lines;
    if (factory.folderExists)
    {
        // The folder in use is the first of those looked in that exists.
        lines.add("NO FACTORY PRESETS IN");
        for (const auto& folder : lookedIn)
            if (folder.isDirectory())
            {
                lines.addArray(pathLines(folder.getFullPathName(), headingFont, lineWidth));
                break;
            }
        return lines;
    }
    lines.addArray({"NO FACTORY PRESET FOLDER FOUND", "LOOKED IN"});
    for (const auto& folder : lookedIn)
        lines.addArray(pathLines(folder.getFullPathName(), headingFont, lineWidth));
    return lines;
}

void fill(juce::ComboBox& box, const PresetListing& listing, const juce::Array<juce::File>& factoryLookedIn,
          const juce::Font& headingFont, float lineWidth)
{
    box.clear(juce::dontSendNotification);
    box.addItem(initializeName, initializeItemId);
    box.addSectionHeading("FACTORY PRESETS");

    const auto factory = PresetManager::factoryNamesOf(listing);
    const auto user = listing.user.names();
    // Ids must be unique and not zero, as zero means no selection in a combo box. With three
    // factory presets they take 2 to 4 and the user presets start at 6; the unused 5 does not
    // matter to indices, which count items.
    for (int i = 0; i < factory.size(); ++i)
        box.addItem(factory[i], i + 2);
    for (const auto& line : missingFactoryLines(listing.factory, factoryLookedIn, headingFont, lineWidth))
        box.addSectionHeading(line);
    box.addSeparator();
    box.addSectionHeading("USER PRESETS");
    for (int i = 0; i < user.size(); ++i)
        box.addItem(user[i], factory.size() + 3 + i);
}
} // namespace PresetMenuContent
