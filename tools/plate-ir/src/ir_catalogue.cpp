/*
 * Turns the generated impulse-response table into typed entries and answers lookups on them. The
 * list is built on the first call to irCatalogue() and not changed afterwards, so pointers and
 * references handed out by the lookups stay valid until the program's statics are destroyed. Table
 * indices are cast straight to PlateId, which a compile-time check of the name order backs.
 */
#include "ir_catalogue.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "ImpulseResponseFiles.h"

namespace plateir
{
namespace
{
// A constexpr comparison usable in static_assert. The loop stops at the first difference or the
// end of a, so a prefix such as "Drum" against "Drums" compares unequal.
constexpr bool sameText(const char* a, const char* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The plate designs are addressed by PlateId; the table names the plates in the same order.
constexpr bool platesInTableOrder()
{
    // The count comes first so that a mismatch ends the check before any name is indexed.
    return ImpulseResponseFiles::plateCount == plateCount &&
           sameText(ImpulseResponseFiles::plateNames[static_cast<int>(PlateId::black)], "Black") &&
           sameText(ImpulseResponseFiles::plateNames[static_cast<int>(PlateId::drum)], "Drum") &&
           sameText(ImpulseResponseFiles::plateNames[static_cast<int>(PlateId::emt)], "EMT") &&
           sameText(ImpulseResponseFiles::plateNames[static_cast<int>(PlateId::openLarge)], "Open Large") &&
           sameText(ImpulseResponseFiles::plateNames[static_cast<int>(PlateId::stretchedBlack)],
                    "Stretched - Black");
}
static_assert(platesInTableOrder(), "PlateId must follow the plates of resources/ImpulseResponses.cmake");
} // namespace

const std::vector<IrFileEntry>& irCatalogue()
{
    static const std::vector<IrFileEntry> entries = []
    {
        std::vector<IrFileEntry> list;
        for (const auto& file : ImpulseResponseFiles::files)
            list.push_back({file.name, static_cast<PlateId>(file.plate),
                            ImpulseResponseFiles::decaySeconds[file.decayTime], file.frames, file.inBank,
                            file.variant});
        return list;
    }();
    return entries;
}

const IrFileEntry* findIrFile(const std::string& fileName)
{
    for (const auto& entry : irCatalogue())
        if (entry.fileName == fileName)
            return &entry;
    return nullptr;
}

// Unlike findIrFile(), a miss throws, as a reference cannot express "none". Decay times match
// within 1e-9 s, so callers should pass values from decayTimes(), not measured ones.
const IrFileEntry& bankFile(PlateId plate, double nominalDecaySeconds)
{
    for (const auto& entry : irCatalogue())
        if (entry.inBank && entry.plate == plate &&
            std::abs(entry.nominalDecaySeconds - nominalDecaySeconds) < 1e-9)
            return entry;
    throw std::invalid_argument("no bank file for that plate and decay time");
}

const std::vector<double>& decayTimes()
{
    static const std::vector<double> times(std::begin(ImpulseResponseFiles::decaySeconds),
                                           std::end(ImpulseResponseFiles::decaySeconds));
    return times;
}

std::vector<PlateId> allPlates()
{
    std::vector<PlateId> plates;
    for (int plate = 0; plate < plateCount; ++plate)
        plates.push_back(static_cast<PlateId>(plate));
    return plates;
}

std::string plateName(PlateId plate)
{
    return ImpulseResponseFiles::plateNames[static_cast<int>(plate)];
}

} // namespace plateir
