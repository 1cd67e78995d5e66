/*
 * Picks a font that can draw a given text. On Linux and BSD, forText checks the text against the
 * embedded interface font's character map through FreeType, then asks fontconfig for a system face
 * that has all its characters, and loads that file through a cache. A failed lookup or load gives
 * back the interface font, so callers need no error path. On other platforms the interface font is
 * returned at once and counts as covering every text.
 */
#include "FontFallback.h"

#include "BinaryData.h"

#include <map>

#if JUCE_LINUX || JUCE_BSD
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace FontFallback
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// The interface font's own character map, read once from the bytes the editor draws with.
class InterfaceFace
{
  public:
    // If either call fails, face stays null and hasGlyph answers false for everything, so text
    // with drawn characters goes to the system lookup.
    InterfaceFace()
    {
        if (FT_Init_FreeType(&library) != 0)
            return;
        // FreeType reads the font from this memory without copying it, so the bytes have to
        // outlive the face; the embedded data lasts as long as the module.
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(BinaryData::helveticawebfont_ttf),
                               (FT_Long)BinaryData::helveticawebfont_ttfSize, 0, &face) != 0)
            face = nullptr;
    }

    ~InterfaceFace()
    {
        // The face goes first, because closing the library also frees its faces.
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    bool hasGlyph(juce::juce_wchar character) const
    {
        // Glyph index 0 means the character map has no entry for the character.
        return face != nullptr && FT_Get_Char_Index(face, (FT_ULong)character) != 0;
    }

  private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

const InterfaceFace& interfaceFace()
{
    static const InterfaceFace instance;
    return instance;
}

bool isDrawn(juce::juce_wchar character)
{
    // Spaces and control characters need no glyph, so a font that lacks them can still cover the
    // text.
    return character > ' ';
}

// The file of a system face that has every drawn character of the text, or an empty string.
juce::String systemFaceFileFor(const juce::String& text)
{
    if (FcInit() == FcFalse)
        return {};
    FcCharSet* wanted = FcCharSetCreate();
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (const auto c = p.getAndAdvance(); isDrawn(c))
            FcCharSetAddChar(wanted, (FcChar32)c);

    FcPattern* pattern = FcPatternCreate();
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    // FcFontMatch expects both substitutions to have been applied to the pattern beforehand.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    juce::String file;
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
    {
        FcChar8* path = nullptr;
        FcCharSet* has = nullptr;
        // The best match is only the closest one: it must really have every character.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch &&
            FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetIsSubset(wanted, has) == FcTrue)
            file = juce::String::fromUTF8(reinterpret_cast<const char*>(path));
        // path and has point into match, so file had to take its copy before this.
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcCharSetDestroy(wanted);
    return file;
}

juce::Typeface::Ptr typefaceFromFile(const juce::String& path)
{
    static std::map<juce::String, juce::Typeface::Ptr> loaded;
    if (const auto found = loaded.find(path); found != loaded.end())
        return found->second;
    juce::MemoryBlock bytes;
    juce::Typeface::Ptr typeface;
    if (juce::File(path).loadFileAsData(bytes))
        typeface = juce::Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getSize());
    // A failed load is stored as null too, so the same file is not read again on each call.
    loaded[path] = typeface;
    return typeface;
}
} // namespace

bool interfaceFontCovers(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (const auto c = p.getAndAdvance(); isDrawn(c) && !interfaceFace().hasGlyph(c))
            return false;
    return true;
}

juce::Font forText(const juce::String& text, const juce::Font& interfaceFont)
{
    if (interfaceFontCovers(text))
        return interfaceFont;
    const auto file = systemFaceFileFor(text);
    if (file.isEmpty())
        return interfaceFont;
    const auto typeface = typefaceFromFile(file);
    if (typeface == nullptr)
        return interfaceFont;
    // One face serves the whole text, and only the height carries over from the interface font.
    return juce::Font(typeface).withHeight(interfaceFont.getHeight());
}
#else
// Reporting full coverage agrees with forText below, which never replaces the font here.
bool interfaceFontCovers(const juce::String&)
{
    return true;
}

juce::Font forText(const juce::String&, const juce::Font& interfaceFont)
{
    return interfaceFont;
}
#endif
} // namespace FontFallback
