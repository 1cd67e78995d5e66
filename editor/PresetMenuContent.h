#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "FolderListing.h"

// The preset selector's items. Item indices count real items only: 0 is INITIALIZE, then the
// factory presets, then the user presets; headings and separators are no items. Where the factory
// folder lists no preset, headings under "FACTORY PRESETS" say what is missing and which folders
// were looked in, so the indices stay as they are and nothing there can be chosen.
namespace PresetMenuContent
{
// Clears the box without a change notification and adds the items of the listing.
// `factoryLookedIn`: the folders the factory presets were looked for in. Explanations are broken
// into lines no wider than `lineWidth` in `headingFont`.
void fill(juce::ComboBox& box, const PresetListing& listing, const juce::Array<juce::File>& factoryLookedIn,
          const juce::Font& headingFont, float lineWidth);

// What the menu says where no factory preset is listed; empty when there are some.
juce::StringArray missingFactoryLines(const FolderListing& factory, const juce::Array<juce::File>& lookedIn,
                                      const juce::Font& headingFont, float lineWidth);

// A folder's path in lines no wider than `lineWidth`, broken after path separators where it can.
juce::StringArray pathLines(const juce::String& path, const juce::Font& font, float lineWidth);
} // namespace PresetMenuContent
