/*
 * Reads a regular file into memory under a byte limit, and builds an XML tree from bytes once they
 * pass a chain of checks. The bytes are cut at the first 0, measured, checked as strict UTF-8 and
 * walked by a scanner, and then go to the framework's parser. The first stage that fails ends the
 * chain, and its Refusal travels back in the result beside an empty value. The scanner moves one
 * cursor forward through the text and keeps a stack of open element names; the result is accepted
 * when that stack empties.
 */
#include "GuardedReader.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <vector>

#if !JUCE_WINDOWS
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace GuardedReader
{
namespace
{
#if JUCE_WINDOWS
Bytes readRegularFileContent(const juce::File& file, size_t maxBytes)
{
    if (!file.exists())
        return {{}, Refusal::missing};
    if (!file.existsAsFile())
        return {{}, Refusal::notARegularFile};
    if ((juce::uint64)file.getSize() > (juce::uint64)maxBytes)
        return {{}, Refusal::tooLarge};

    juce::FileInputStream in(file);
    if (!in.openedOk())
        return {{}, Refusal::unreadable};
    Bytes result;
    juce::MemoryOutputStream out(result.data, false);
    // Asks for one byte more than allowed, so a file that grew after the size check shows up as
    // too large instead of being silently cut.
    out.writeFromInputStream(in, (juce::int64)maxBytes + 1);
    // The stream may allocate ahead of what it writes; flushing trims the block to the bytes
    // written, which the size test below relies on.
    out.flush();
    if (result.data.getSize() > maxBytes)
        return {{}, Refusal::tooLarge};
    return result;
}
#else
// Type comes before size, so a caller passing a limit of 0 still learns whether the path is a
// regular file; a non-empty one then gives tooLarge.
Refusal refusalForStat(const struct stat& info, size_t maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return Refusal::notARegularFile;
    if ((unsigned long long)info.st_size > (unsigned long long)maxBytes)
        return Refusal::tooLarge;
    return Refusal::none;
}

// Owns the descriptor, so each early return below closes it. Copying is barred because two owners
// would close the same number twice. A negative value from a failed open is held but not closed.
class FileDescriptor
{
  public:
    explicit FileDescriptor(int fd) : descriptor(fd) {}
    ~FileDescriptor()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    int get() const { return descriptor; }

  private:
    int descriptor;
    JUCE_DECLARE_NON_COPYABLE(FileDescriptor)
};

Bytes readRegularFileContent(const juce::File& file, size_t maxBytes)
{
    const auto path = file.getFullPathName();
    struct stat info
    {
    };
    // The type is checked by name first: opening a FIFO blocks until a writer comes.
    if (path.isEmpty() || ::stat(path.toRawUTF8(), &info) != 0)
        return {{},
                errno == ENOENT || errno == ENOTDIR || path.isEmpty() ? Refusal::missing
                                                                      : Refusal::unreadable};
    if (const auto refusal = refusalForStat(info, maxBytes); refusal != Refusal::none)
        return {{}, refusal};

    // Non-blocking as well, and checked again on what was opened: the name may have been
    // replaced by something else in between.
    const FileDescriptor fd(::open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
        return {{}, Refusal::unreadable};
    if (const auto refusal = refusalForStat(info, maxBytes); refusal != Refusal::none)
        return {{}, refusal};

    Bytes result;
    // The spare byte reveals an oversized file. With a limit of 10, a 10-byte file leaves total at
    // 10 and the next read returns 0; if it has grown to 11, total reaches 11, the loop stops and
    // the file is refused.
    result.data.setSize(maxBytes + 1);
    size_t total = 0;
    while (total <= maxBytes)
    {
        const auto got =
            ::read(fd.get(), static_cast<char*>(result.data.getData()) + total, maxBytes + 1 - total);
        // The request is at least one byte inside this loop, so 0 means end of file.
        if (got == 0)
            break;
        if (got < 0)
        {
            // A signal interrupted the read before any data came; nothing is lost by asking again.
            if (errno == EINTR)
                continue;
            return {{}, Refusal::unreadable};
        }
        total += (size_t)got;
    }
    if (total > maxBytes)
        return {{}, Refusal::tooLarge};
    // Drops the unused rest of the buffer, which was allocated for the full limit however small
    // the file is.
    result.data.setSize(total);
    return result;
}
#endif

// Decodes the UTF-8 sequence at text[i], returning its length, or 0 when it is not strict UTF-8.
size_t strictSequenceLength(const unsigned char* text, size_t i, size_t size)
{
    // Needs i < size; the subtraction further down relies on it as well.
    const unsigned char lead = text[i];
    if (lead < 0x80)
        return 1;

    // The lead byte fixes the length, the top bits of the code point and the smallest code point
    // that needs that length. A stray continuation byte (0x80 to 0xbf) or a lead from 0xf8 up fits
    // no pattern.
    size_t length;
    juce::uint32 codePoint;
    juce::uint32 smallest;
    if ((lead & 0xe0) == 0xc0)
    {
        length = 2;
        codePoint = lead & 0x1fu;
        smallest = 0x80;
    }
    else if ((lead & 0xf0) == 0xe0)
    {
        length = 3;
        codePoint = lead & 0x0fu;
        smallest = 0x800;
    }
    else if ((lead & 0xf8) == 0xf0)
    {
        length = 4;
        codePoint = lead & 0x07u;
        smallest = 0x10000;
    }
    else
        return 0;

    // The text ends inside the sequence. Comparing the remaining bytes avoids reading past the
    // end.
    if (size - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        if ((text[i + k] & 0xc0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: 0xc3 0xa9 starts with 3 and becomes 3 * 64 + 0x29
        // = 0xe9.
        codePoint = (codePoint << 6) | (text[i + k] & 0x3fu);
    }
    // 0xed 0xa0 0x80 decodes to 0xd800, a surrogate. 0xc0 0xaf decodes to 0x2f, below the 0x80
    // that two bytes require, so it is refused as overlong.
    const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
    return codePoint < smallest || surrogate || codePoint > 0x10ffff ? 0 : length;
}

// Takes 64 bits because a reference of eight hexadecimal digits can reach 0xffffffff, which must
// arrive here unwrapped to be refused.
bool isValidCharacter(juce::int64 codePoint)
{
    return codePoint > 0 && codePoint <= 0x10ffff && !(codePoint >= 0xd800 && codePoint <= 0xdfff);
}

// A recursive-descent check turned into a loop with an explicit stack of open element names, so
// that it has no depth problem of its own.
class PlainXmlScanner
{
  public:
    // Stores a view, and the names kept during the scan are views into the same text, so the text
    // must outlive the scanner. The cursor is not reset, so each scanner serves one scan.
    explicit PlainXmlScanner(std::string_view textToScan) : text(textToScan) {}

    bool scan()
    {
        skipWhitespace();
        // The framework takes anything from "<?xml" to the next "?>" as the declaration.
        if (startsWith("<?xml"))
        {
            const auto end = text.find("?>", position);
            if (end == std::string_view::npos)
                return false;
            position = end + 2;
        }
        if (!skipWhitespaceAndComments() || !startsWith("<") || startsWith("<!") || startsWith("<?"))
            return false;

        if (!openElement())
            return false;
        // Each step either consumes at least one character or fails, so the loop ends. A
        // self-closing root such as <a/> leaves the stack empty and skips it.
        while (!open.empty())
            if (!contentStep())
                return false;
        return true;
    }

  private:
    static bool isWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The framework's identifier characters, with any non-ASCII character allowed: the framework
    // stops at one that is not a letter or digit and then reports an error, which is harmless.
    static bool isNameCharacter(char c)
    {
        // Plain char may be signed, which would make bytes from 0x80 up negative and fail the
        // comparison below.
        const auto u = (unsigned char)c;
        return u >= 0x80 || juce::CharacterFunctions::isLetterOrDigit((char)c) || c == '_' || c == '-' ||
               c == ':' || c == '.';
    }

    bool atEnd() const { return position >= text.size(); }
    // The '\0' given at the end matches nothing the callers look for, so they fail there without a
    // separate end test.
    char peek() const { return atEnd() ? '\0' : text[position]; }
    // substr throws if position lies beyond the end. Every advance follows a match on the
    // characters it skips, so position stops at text.size() at most.
    bool startsWith(std::string_view prefix) const { return text.substr(position, prefix.size()) == prefix; }

    bool startsWithIgnoringCase(std::string_view prefix) const
    {
        // Only the text is lowered, so the prefix must be given in lower case. The length test
        // keeps a text that ends in "am" from matching "amp;".
        const auto here = text.substr(position, prefix.size());
        return here.size() == prefix.size() &&
               std::equal(here.begin(), here.end(), prefix.begin(),
                          [](char a, char b) {
                              return juce::CharacterFunctions::toLowerCase((juce::juce_wchar)a) ==
                                     (juce::juce_wchar)b;
                          });
    }

    void skipWhitespace()
    {
        while (!atEnd() && isWhitespace(text[position]))
            ++position;
    }

    bool skipPast(std::string_view terminator)
    {
        const auto end = text.find(terminator, position);
        if (end == std::string_view::npos)
            return false;
        position = end + terminator.size();
        return true;
    }

    bool skipWhitespaceAndComments()
    {
        for (;;)
        {
            skipWhitespace();
            if (!startsWith("<!--"))
                return true;
            // Stepping over the whole opener first keeps "<!-->" from counting as a closed
            // comment.
            position += 4;
            if (!skipPast("-->"))
                return false;
        }
    }

    // Returns an empty view, without moving, when no name starts here; callers treat that as a
    // failure.
    std::string_view readName()
    {
        const auto start = position;
        while (!atEnd() && isNameCharacter(text[position]))
            ++position;
        return text.substr(start, position - start);
    }

    // Counts occurrences, not distinct names: an element or attribute name that repeats across the
    // document uses up the allowance each time. Closing tags are not counted.
    bool countName() { return ++names <= maximumNames; }

    // After '&': one of the predefined entities or a character reference to a real character.
    bool entity()
    {
        ++position;
        // The semicolon is part of each name, so "&ampx" is refused. Case is ignored, so "&AMP;"
        // passes.
        for (const std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        {
            if (startsWithIgnoringCase(name))
            {
                position += name.size();
                return true;
            }
        }
        if (peek() != '#')
            return false;
        ++position;
        const bool hex = peek() == 'x' || peek() == 'X';
        if (hex)
            ++position;
        juce::int64 codePoint = 0;
        int digits = 0;
        for (; !atEnd() && text[position] != ';'; ++position, ++digits)
        {
            const int digit =
                hex ? juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)text[position])
                    : (text[position] >= '0' && text[position] <= '9' ? text[position] - '0' : -1);
            // Leading zeros count towards the eight digits, so a ninth digit is refused even if
            // the value is small. The cap also keeps codePoint from overflowing.
            if (digit < 0 || digits >= 8)
                return false;
            // For "&#x41;" this gives 4, then 4 * 16 + 1 = 65.
            codePoint = codePoint * (hex ? 16 : 10) + digit;
        }
        if (atEnd() || digits == 0 || !isValidCharacter(codePoint))
            return false;
        ++position;
        return true;
    }

    bool openElement()
    {
        ++position; // '<'
        const auto name = readName();
        // The stack holds the ancestors, so with maximumDepth elements open another is refused,
        // even a self-closing one.
        if (name.empty() || (int)open.size() >= maximumDepth || !countName())
            return false;
        // One set serves all elements: a tag's attributes are finished before any child's tag
        // begins, so clearing here loses nothing still needed.
        attributeNames.clear();
        for (;;)
        {
            skipWhitespace();
            if (startsWith("/>"))
            {
                position += 2;
                return true;
            }
            if (startsWith(">"))
            {
                ++position;
                // Only an element with content goes on the stack; the self-closing form above has
                // no closing tag to wait for.
                open.push_back(name);
                return true;
            }
            if (!attribute())
                return false;
        }
    }

    // A repeated attribute would be read as its first value and saved as its last.
    bool attribute()
    {
        const auto name = readName();
        if (name.empty() || !countName() || !attributeNames.insert(name).second)
            return false;
        skipWhitespace();
        if (peek() != '=')
            return false;
        ++position;
        skipWhitespace();
        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside.
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++position;
        while (!atEnd() && text[position] != quote)
        {
            if (text[position] == '<')
                return false;
            if (text[position] == '&')
            {
                // entity() already leaves the cursor behind the semicolon, hence no further step
                // here.
                if (!entity())
                    return false;
            }
            else
                ++position;
        }
        if (atEnd())
            return false;
        ++position;
        return true;
    }

    bool closeElement()
    {
        position += 2; // "</"
        // back() needs a non-empty stack, which holds because scan() calls contentStep() only
        // while an element is open.
        if (readName() != open.back())
            return false;
        skipWhitespace();
        if (peek() != '>')
            return false;
        ++position;
        open.pop_back();
        return true;
    }

    // The order of tests matters: comments and CDATA also begin with "<!", and a closing tag with
    // "<", so the longer openers must be tried before the general ones.
    bool contentStep()
    {
        // The text ended with at least one element still open.
        if (atEnd())
            return false;
        if (startsWith("<!--"))
        {
            position += 4;
            return skipPast("-->");
        }
        if (startsWith("<![CDATA["))
        {
            position += 9;
            return skipPast("]]>");
        }
        if (startsWith("</"))
            return closeElement();
        if (startsWith("<!") || startsWith("<?"))
            return false;
        if (startsWith("<"))
            return openElement();
        if (peek() == '&')
            return entity();
        ++position;
        return true;
    }

    std::string_view text;
    size_t position = 0;
    int names = 0;
    std::vector<std::string_view> open;
    std::unordered_set<std::string_view> attributeNames;
};
} // namespace

juce::String describe(Refusal refusal)
{
    switch (refusal)
    {
    case Refusal::none:
        return {};
    case Refusal::missing:
        return "FILE NOT FOUND";
    case Refusal::notARegularFile:
        return "NOT A REGULAR FILE";
    case Refusal::tooLarge:
        return "FILE TOO LARGE";
    case Refusal::unreadable:
        return "FILE NOT READABLE";
    case Refusal::notUtf8:
        return "NOT UTF-8 TEXT";
    case Refusal::notPlainXml:
    case Refusal::notXml:
        return "NOT A VALID PRESET FILE";
    }
    return {};
}

Bytes readRegularFile(const juce::File& file, size_t maxBytes)
{
    return readRegularFileContent(file, maxBytes);
}

bool isStrictUtf8(const char* text, size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The length is at least 1 whenever the loop goes on, so it ends, and i stays on the first
    // byte of a sequence. Empty text is valid.
    for (size_t i = 0; i < size;)
    {
        const auto length = strictSequenceLength(bytes, i, size);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

bool isPlainXml(const char* text, size_t size)
{
    return PlainXmlScanner({text, size}).scan();
}

Document parseUtf8(const void* bytes, size_t size)
{
    auto* text = static_cast<const char*>(bytes);
    if (text == nullptr)
        return {nullptr, Refusal::notXml};

    // From here on size is the length up to the first 0 byte, so whatever follows that byte counts
    // for neither the limit nor the checks.
    size = (size_t)(std::find(text, text + size, '\0') - text);
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(text))
    {
        text += 3;
        size -= 3;
    }
    // Callers may pass bytes that never went through the file reader, so the limit is applied here
    // too. It also keeps the cast to int below in range.
    if (size > maximumBytes)
        return {nullptr, Refusal::tooLarge};
    if (!isStrictUtf8(text, size))
        return {nullptr, Refusal::notUtf8};
    if (!isPlainXml(text, size))
        return {nullptr, Refusal::notPlainXml};

    Document document;
    document.xml = juce::parseXML(juce::String::fromUTF8(text, (int)size));
    // notXml here means that the scanner accepted the text but the framework's parser did not, for
    // example because of a non-ASCII name character it does not take.
    document.refusal = document.xml == nullptr ? Refusal::notXml : Refusal::none;
    return document;
}

Document parseFile(const juce::File& file)
{
    const auto bytes = readRegularFile(file);
    // Passes the reader's own reason on, so that a missing file stays distinguishable from bad
    // content.
    if (bytes.refusal != Refusal::none)
        return {nullptr, bytes.refusal};
    return parseUtf8(bytes.data.getData(), bytes.data.getSize());
}
} // namespace GuardedReader
