#pragma once

#include <functional>
#include <vector>

#include <juce_graphics/juce_graphics.h>

// The editor's images: file name, size and frame layout, and the function that draws each.
struct ImageEntry
{
    const char* fileName;
    int width;
    int frameHeight;
    int frames;
    bool opaque; // written without an alpha channel
    std::function<juce::Image()> draw;

    int height() const { return frameHeight * frames; }
};

const std::vector<ImageEntry>& imageCatalogue();

// Draws every image and writes it as PNG into the folder; false with a message on failure.
bool writeAllImages(const juce::File& folder, juce::String& error);

// Writes one image as PNG, replacing the file; false with a message on failure.
bool writePng(const juce::Image& image, const juce::File& file, juce::String& error);
