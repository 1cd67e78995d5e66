#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

// One table of hostile inputs for every reader of outside XML: host state chunks (in the test
// program and through the built VST3 module), preset files in the editor's preset bar, the
// settings file and corvane-render --preset. Each entry point runs every case and checks that it
// returns within a second, leaves every parameter and output sample finite, and writes or deletes
// nothing it should not; the expectations below say what the parameters become.
namespace HostileInputs
{
enum class Shape
{
    text,   // a file or chunk holding `bytes`
    fifo,   // a named pipe with no writer: opening it would block
    folder, // a folder where a file is expected
    device  // a link to /dev/zero: reading it never ends
};

enum class Outcome
{
    refused,  // does not parse: nothing changes
    applies,  // parses: `values` apply, every other parameter takes its default
    otherRoot // parses, but its root is not the parameter tree: a preset applies it, a chunk is refused
};

struct Case
{
    const char* label;
    Shape shape;
    std::string bytes;
    Outcome outcome;
    // Expected plain values after the input applied; nullopt means the parameter's default.
    std::map<juce::String, std::optional<float>> values;
    // Some value had to be dropped: corvane-render refuses such a preset rather than render
    // something the preset does not say.
    bool dropsValues = false;
};

inline std::string document(const std::string& body, const std::string& root = "op")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + " presetName=\"Hostile\">" + body + "</" +
           root + ">";
}

inline std::string repeated(const std::string& piece, int times)
{
    std::string result;
    result.reserve(piece.size() * (size_t)times);
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

inline std::string manyDistinctAttributes(int count)
{
    std::string attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    return "<op" + attributes + "/>";
}

inline const std::vector<Case>& cases()
{
    const std::string width = "<PARAM id=\"Width\" value=\"0.5\"/>";
    static const std::vector<Case> table
    {
        {"NaN through a child that is not PARAM",
         Shape::text,
         document("<X id=\"Mix\" value=\"nan\"/>" + width),
         Outcome::applies,
         {{"Mix", {}}, {"Width", 0.5f}},
         true},
            {"word for a value",
             Shape::text,
             document("<PARAM id=\"Mix\" value=\"abc\"/>" + width),
             Outcome::applies,
             {{"Mix", {}}, {"Width", 0.5f}},
             true},
            {"negative infinity",
             Shape::text,
             document("<PARAM id=\"Width\" value=\"-inf\"/><PARAM id=\"Mix\" value=\"0.7\"/>"),
             Outcome::applies,
             {{"Width", {}}, {"Mix", 0.7f}},
             true},
            {"float overflow",
             Shape::text,
             document("<PARAM id=\"Pre Delay\" value=\"1e39\"/><PARAM id=\"Mix\" value=\"0.6\"/>"),
             Outcome::applies,
             {{"Pre Delay", {}}, {"Mix", 0.6f}},
             true},
            {"exponent too long for the framework's reader",
             Shape::text,
             document("<PARAM id=\"Drive\" value=\"1e99999999999\"/>" + width),
             Outcome::applies,
             {{"Drive", {}}, {"Width", 0.5f}},
             true},
            {"hexadecimal",
             Shape::text,
             document("<PARAM id=\"Drive\" value=\"0x10\"/>" + width),
             Outcome::applies,
             {{"Drive", {}}, {"Width", 0.5f}},
             true},
            {"number with trailing text",
             Shape::text,
             document("<PARAM id=\"Drive\" value=\"12abc\"/>" + width),
             Outcome::applies,
             {{"Drive", {}}, {"Width", 0.5f}},
             true},
            {"empty value",
             Shape::text,
             document("<PARAM id=\"Lowpass\" value=\"\"/>" + width),
             Outcome::applies,
             {{"Lowpass", {}}, {"Width", 0.5f}},
             true},
            {"binary value",
             Shape::text,
             document("<PARAM id=\"Mix\" base64:value=\"AAAAAA==\"/>" + width),
             Outcome::applies,
             {{"Mix", {}}, {"Width", 0.5f}},
             true},
            {"later duplicate without a usable value",
             Shape::text,
             document("<PARAM id=\"Mix\" value=\"0.8\"/><PARAM id=\"Mix\" value=\"nan\"/>" + width),
             Outcome::applies,
             {{"Mix", {}}, {"Width", 0.5f}},
             true},
            {"out of range",
             Shape::text,
             document("<PARAM id=\"Mix\" value=\"-5\"/><PARAM id=\"Lowpass\" value=\"1e30\"/>"),
             Outcome::applies,
             {{"Mix", 0.0f}, {"Lowpass", 20000.0f}}},
            {"comment holding markup",
             Shape::text,
             document("<!-- <?x?> <!DOCTYPE x> -->text" + width),
             Outcome::applies,
             {{"Width", 0.5f}}},
            {"other root", Shape::text, document(width, "preset"), Outcome::otherRoot, {{"Width", 0.5f}}},

            {"processing instruction before text", Shape::text, document("<?x?>oops" + width),
             Outcome::refused},
            {"processing instruction before the root", Shape::text, "<?x?><op>" + width + "</op>",
             Outcome::refused},
            {"DTD with an entity", Shape::text,
             "<!DOCTYPE op [<!ENTITY e \"&#60;?x?&#62;text\">]><op>&e;" + width + "</op>", Outcome::refused},
            {"self-referencing entity", Shape::text, "<!DOCTYPE op [<!ENTITY e \"<a>&e;</a>\">]><op>&e;</op>",
             Outcome::refused},
            {"unknown entity", Shape::text, document("&nbsp;" + width), Outcome::refused},
            {"bare ampersand", Shape::text, document("<PARAM id=\"Mix\" value=\"R&B\"/>"), Outcome::refused},
            {"reference to character 0", Shape::text, document("<PARAM id=\"Mix&#0;\" value=\"0.4\"/>"),
             Outcome::refused},
            {"reference beyond Unicode", Shape::text, document("<PARAM id=\"Mix&#x110000;\" value=\"0.4\"/>"),
             Outcome::refused},
            {"deep nesting", Shape::text, "<op>" + repeated("<a>", 60000), Outcome::refused},
            {"nesting one level too deep", Shape::text, repeated("<a>", 33) + repeated("</a>", 33),
             Outcome::refused},
            {"invalid UTF-8", Shape::text, document("<PARAM id=\"Mix\xc3\" value=\"0.4\"/>"),
             Outcome::refused},
            {"overlong UTF-8 for '<'", Shape::text, document("\xc0\xbc?x?>oops" + width), Outcome::refused},
            {"encoded surrogate", Shape::text, document("<PARAM id=\"\xed\xa0\x80\" value=\"0.4\"/>"),
             Outcome::refused},
            {"repeated attribute", Shape::text, document("<PARAM id=\"Mix\" value=\"0.4\" value=\"0.9\"/>"),
             Outcome::refused},
            {"unclosed root", Shape::text, "<op>" + width, Outcome::refused},
            {"mismatched end tag", Shape::text, "<op>" + width + "</po>", Outcome::refused},
            {"attribute without quotes", Shape::text, "<op><PARAM id=Mix value=0.4/></op>", Outcome::refused},
            {"not XML", Shape::text, "Mix = 0.4", Outcome::refused},
            {"empty", Shape::text, "", Outcome::refused},
            {"more than a mebibyte", Shape::text,
             document(width + "<!--" + std::string(1 << 20, ' ') + "-->"), Outcome::refused},
            {"too many names", Shape::text, manyDistinctAttributes(3000), Outcome::refused},
#if !JUCE_WINDOWS
            {"named pipe", Shape::fifo, {}, Outcome::refused},
            {"device", Shape::device, {}, Outcome::refused},
#endif
            {"folder", Shape::folder, {}, Outcome::refused},
    };
    return table;
}

// Puts the case at `file` (created afresh). False when the shape cannot be made here.
inline bool make(const Case& c, const juce::File& file)
{
    file.deleteRecursively();
    file.getParentDirectory().createDirectory();
    switch (c.shape)
    {
    case Shape::text:
        // The framework's replaceWithData deletes the file when given no bytes.
        return c.bytes.empty() ? file.create().wasOk() : file.replaceWithData(c.bytes.data(), c.bytes.size());
    case Shape::folder:
        return file.createDirectory().wasOk();
    case Shape::fifo:
#if JUCE_WINDOWS
        return false;
#else
        return ::mkfifo(file.getFullPathName().toRawUTF8(), 0644) == 0;
#endif
    case Shape::device:
        return juce::File("/dev/zero").createSymbolicLink(file, true);
    }
    return false;
}

// The framework's state chunk container ("VC2!", length, text, 0 byte) around the bytes.
inline juce::MemoryBlock chunkOf(const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt(0x21324356);
    out.writeInt((int)text.size());
    out.write(text.data(), text.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// Every file below `folder` with its content, so a test can prove nothing was written or removed.
inline std::map<juce::String, juce::String> snapshot(const juce::File& folder)
{
    std::map<juce::String, juce::String> files;
    for (const auto& entry : juce::RangedDirectoryIterator(
             folder, true, "*", juce::File::findFilesAndDirectories, juce::File::FollowSymlinks::no))
    {
        const auto& file = entry.getFile();
        juce::String content = "<other>";
        if (file.isSymbolicLink())
            content = "<link to " + file.getLinkedTarget().getFullPathName() + ">";
        else if (file.isDirectory())
            content = "<folder>";
#if !JUCE_WINDOWS
        else if (struct stat info{};
                 ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode))
            content = file.loadFileAsString();
#else
        else
            content = file.loadFileAsString();
#endif
        files[file.getRelativePathFrom(folder)] = content;
    }
    return files;
}
} // namespace HostileInputs
