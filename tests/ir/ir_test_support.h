/*
 * Gives the impulse-response tests their shared access to files, measurements and printable names.
 * A test hands over a catalogue file name; measuredIr takes the samples from loadedIr, which reads
 * the path built by irPath. Both keep results in function-local maps, whose elements do not move
 * when others are added, so a returned reference stays valid while more files are loaded. A file
 * changed on disk after its first use is not read again.
 */
#pragma once

#include "ir_analysis.h"
#include "ir_catalogue.h"
#include "ir_generator.h"
#include "wav_file.h"

#include <cctype>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace plateir
{
// Readable parameter values in test output.
inline void PrintTo(const IrFileEntry& entry, std::ostream* os)
{
    *os << '"' << entry.fileName << '"';
}

// Placed in plateir because gtest finds PrintTo through the namespace of the printed type.
inline void PrintTo(PlateId plate, std::ostream* os)
{
    *os << plateName(plate);
}
} // namespace plateir

namespace plateir::test
{

inline std::string irPath(const std::string& fileName)
{
    return std::string(CORVANE_IR_DIR) + "/" + fileName;
}

// Each file is read and measured at most once per test process.
inline const WavFile& loadedIr(const std::string& fileName)
{
    static std::map<std::string, WavFile> cache;
    auto it = cache.find(fileName);
    if (it == cache.end())
        it = cache.emplace(fileName, readWav(irPath(fileName))).first;
    return it->second;
}

inline const IrMeasurement& measuredIr(const std::string& fileName)
{
    static std::map<std::string, IrMeasurement> cache;
    auto it = cache.find(fileName);
    if (it == cache.end())
        it = cache.emplace(fileName, measureIr(loadedIr(fileName).samples, sampleRate)).first;
    return it->second;
}

inline std::vector<IrFileEntry> bankEntries()
{
    std::vector<IrFileEntry> out;
    for (const auto& e : irCatalogue())
        if (e.inBank)
            out.push_back(e);
    return out;
}

// gtest parameter names allow letters, digits and underscores only.
inline std::string identifierFor(const std::string& text)
{
    // The cast in the loop is needed because std::isalnum is undefined for negative char values.
    std::string name;
    for (char c : text)
        name += std::isalnum((unsigned char)c) ? c : '_';
    return name;
}

inline std::string testNameFor(const IrFileEntry& entry)
{
    // Cuts the four characters of ".wav": "EMT 3 sec_V3.wav" becomes "EMT_3_sec_V3". File names
    // that differ only in punctuation would collide.
    return identifierFor(entry.fileName.substr(0, entry.fileName.size() - 4));
}

} // namespace plateir::test
