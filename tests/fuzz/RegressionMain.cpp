// Feeds every file of the given folders to one reader, as its fuzzer would, with the normal
// compiler, so the inputs the fuzzers found (and their seeds) run in every ctest.
//   corvane_fuzz_regressions <state|preset|settings> <folder>...
#include <cstdio>
#include <cstring>

#include <juce_core/juce_core.h>

#include "FuzzEntries.h"

namespace
{
// The fuzzers allow one second per input; a plain build must do at least as well.
constexpr double maximumMilliseconds = 1000.0;

using Entry = int (*)(const std::uint8_t*, std::size_t);

Entry entryNamed(const char* name)
{
    if (std::strcmp(name, "state") == 0)
        return FuzzEntries::restoreState;
    if (std::strcmp(name, "preset") == 0)
        return FuzzEntries::loadPreset;
    if (std::strcmp(name, "settings") == 0)
        return FuzzEntries::readSettings;
    return nullptr;
}
} // namespace

int main(int argc, char** argv)
{
    const Entry entry = argc >= 3 ? entryNamed(argv[1]) : nullptr;
    if (entry == nullptr)
    {
        std::fprintf(stderr, "usage: %s <state|preset|settings> <folder>...\n", argv[0]);
        return 2;
    }
    FuzzEntries::prepare();
    int inputs = 0;
    for (int i = 2; i < argc; ++i)
    {
        const juce::File folder(juce::File::getCurrentWorkingDirectory().getChildFile(argv[i]));
        auto files = folder.findChildFiles(juce::File::findFiles, false, "*");
        files.sort();
        for (const auto& file : files)
        {
            juce::MemoryBlock bytes;
            if (!file.loadFileAsData(bytes))
            {
                std::fprintf(stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
                return 1;
            }
            std::printf("%s\n", file.getFullPathName().toRawUTF8());
            std::fflush(stdout);
            const auto start = juce::Time::getMillisecondCounterHiRes();
            entry(static_cast<const std::uint8_t*>(bytes.getData()), bytes.getSize());
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
            if (elapsed > maximumMilliseconds)
            {
                std::fprintf(stderr, "%s took %.0f ms\n", file.getFullPathName().toRawUTF8(), elapsed);
                return 1;
            }
            ++inputs;
        }
    }
    std::printf("%d inputs passed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
