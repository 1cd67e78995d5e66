#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The user's settings file: the width the editor window had when it was last closed, shared by
// every project and plug-in format. The editor's main window owns one while it is open; the file
// is read when this object is created and written, if a value changed, when it is destroyed.
// The file is in the framework's XML properties format, but read through the guarded reader
// rather than by juce::PropertiesFile, which opens whatever the path names (a FIFO blocks it),
// also reads binary and compressed forms, and hands every stored value to the unguarded XML
// reader again when it saves. A file that cannot be read counts as missing. Message thread only.
class EditorSettings
{
  public:
    static constexpr int defaultWidth = 1018;

    // The user's settings file (defaultFile()).
    EditorSettings();
    explicit EditorSettings(const juce::File& settingsFile);
    ~EditorSettings();

    // The stored width's leading integer part, or defaultWidth when the key is absent.
    int getWidth() const;

    // Stores the width as a floating-point value ("800.0").
    void setWidth(int widthInPixels);

    // Writes pending changes now instead of at destruction. False when the file cannot be written.
    bool save();

    const juce::File& getFile() const { return file; }

    // Application "Corvane", folder "Quenmark/Corvane", suffix "settings", XML, one file per user.
    static juce::PropertiesFile::Options fileOptions();

    // $XDG_CONFIG_HOME (default ~/.config)/Quenmark/Corvane/Corvane.settings on Linux; the
    // framework's per-user application-data location elsewhere.
    static juce::File defaultFile();

    // Where the standalone app keeps its own settings (audio device, window position): the file
    // "Corvane Standalone.settings" beside the editor's settings file.
    static juce::PropertiesFile::Options standaloneAppOptions();

  private:
    void load();

    juce::File file;
    juce::PropertySet properties{false};
    bool needsSaving = false;

    JUCE_DECLARE_NON_COPYABLE(EditorSettings)
};
