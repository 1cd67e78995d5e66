#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// The one way XML from outside the plug-in is read: host state chunks, preset files, the settings
// file and corvane-render's --preset. Everything here returns at once on any input: files that are
// not regular files are refused before they are opened (a FIFO would block, a device could stream
// for ever), the size is bounded, the bytes must be UTF-8, and the text must be plain well-formed
// XML before the framework's reader sees it. In JUCE 7.0.5 that reader loops for ever on a
// processing instruction followed by text, expands DTD entities recursively and follows the
// nesting depth with its own recursion; none of that ever occurs in what the plug-in writes.
namespace GuardedReader
{
// Far above anything the plug-in writes (about a kilobyte) and small enough that the framework's
// reader, which keeps every distinct name in a global pool, finishes well within a second.
inline constexpr size_t maximumBytes = 1 << 20;

// Every element and attribute name costs the framework an entry in its global string pool, and
// its value trees look attributes up one by one; the plug-in's documents hold about forty names.
inline constexpr int maximumNames = 2000;

// The plug-in's documents are two or three levels deep.
inline constexpr int maximumDepth = 32;

enum class Refusal
{
    none,
    missing,
    notARegularFile,
    tooLarge,
    unreadable,
    notUtf8,
    notPlainXml,
    notXml
};

// Why an input was refused, in the editor's words (upper case).
juce::String describe(Refusal refusal);

struct Bytes
{
    juce::MemoryBlock data;
    Refusal refusal = Refusal::none;
};

// The whole content of a regular file of at most maxBytes. Never blocks on a FIFO or device.
Bytes readRegularFile(const juce::File& file, size_t maxBytes = maximumBytes);

struct Document
{
    std::unique_ptr<juce::XmlElement> xml;
    Refusal refusal = Refusal::none;
};

// Parses UTF-8 text up to its first 0 byte (a leading byte-order mark is skipped).
Document parseUtf8(const void* bytes, size_t size);

// readRegularFile, then parseUtf8.
Document parseFile(const juce::File& file);

// Text that the framework's XML reader can be trusted with: well-formed elements, attributes
// (each name once per element), text, comments and CDATA after an optional XML declaration; no processing
// instruction, no DTD, only the five predefined entities and character references to real characters, at most
// maximumDepth levels and maximumNames names. Only the root element is examined.
bool isPlainXml(const char* text, size_t size);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isStrictUtf8(const char* text, size_t size);
} // namespace GuardedReader
