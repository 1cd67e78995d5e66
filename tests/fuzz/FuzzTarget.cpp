// One libFuzzer program per reader; CORVANE_FUZZ_ENTRY names the entry it feeds.
#include "FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return FuzzEntries::CORVANE_FUZZ_ENTRY(data, size);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEntries::prepare();
    return 0;
}
