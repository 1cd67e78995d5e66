#pragma once

#include <string>
#include <vector>

namespace plateir
{

enum class PlateId
{
    black,
    drum,
    emt,
    openLarge,
    stretchedBlack
};

constexpr int plateCount = 5;

// One impulse-response file the plug-in carries.
struct IrFileEntry
{
    std::string fileName;
    PlateId plate;
    double nominalDecaySeconds; // mid-band T60 the file name promises
    int frames;                 // exact length of the "data" chunk in frames
    bool inBank;                // false only for the superseded "EMT 3 sec.wav"
    unsigned variant;           // imperfection seed variant: 0 for the bank files
};

// Every file of resources/ImpulseResponses.cmake, in its order.
const std::vector<IrFileEntry>& irCatalogue();
const IrFileEntry* findIrFile(const std::string& fileName);
const IrFileEntry& bankFile(PlateId plate, double nominalDecaySeconds);
const std::vector<double>& decayTimes();
std::vector<PlateId> allPlates();
std::string plateName(PlateId plate);

} // namespace plateir
