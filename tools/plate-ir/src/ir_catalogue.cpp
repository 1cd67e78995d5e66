#include "ir_catalogue.h"

#include <cmath>
#include <stdexcept>

namespace plateir
{

const std::vector<IrFileEntry>& irCatalogue()
{
    static const std::vector<IrFileEntry> entries{
        {"Black 1 sec.wav", PlateId::black, 1.0, 71337, true, 0},
        {"Black 2 sec.wav", PlateId::black, 2.0, 160619, true, 0},
        {"Black 2.5 sec.wav", PlateId::black, 2.5, 193048, true, 0},
        {"Black 3 sec.wav", PlateId::black, 3.0, 227184, true, 0},
        {"Black 4 sec.wav", PlateId::black, 4.0, 252786, true, 0},
        {"Black 6 sec.wav", PlateId::black, 6.0, 326179, true, 0},
        {"Black 8 sec.wav", PlateId::black, 8.0, 412395, true, 0},
        {"Drum 1 sec.wav", PlateId::drum, 1.0, 71337, true, 0},
        {"Drum 2 sec.wav", PlateId::drum, 2.0, 152085, true, 0},
        {"Drum 2.5 sec.wav", PlateId::drum, 2.5, 170860, true, 0},
        {"Drum 3 sec.wav", PlateId::drum, 3.0, 199875, true, 0},
        {"Drum 4 sec.wav", PlateId::drum, 4.0, 239132, true, 0},
        {"Drum 6 sec.wav", PlateId::drum, 6.0, 339834, true, 0},
        {"Drum 8 sec.wav", PlateId::drum, 8.0, 412395, true, 0},
        {"EMT 1 sec.wav", PlateId::emt, 1.0, 67115, true, 0},
        {"EMT 2 sec.wav", PlateId::emt, 2.0, 138542, true, 0},
        {"EMT 2.5 sec.wav", PlateId::emt, 2.5, 182919, true, 0},
        {"EMT 3 sec.wav", PlateId::emt, 3.0, 239244, false, 1},
        {"EMT 3 sec_V3.wav", PlateId::emt, 3.0, 239256, true, 0},
        {"EMT 4 sec.wav", PlateId::emt, 4.0, 287034, true, 0},
        {"EMT 6 sec.wav", PlateId::emt, 6.0, 329705, true, 0},
        {"EMT 8 sec.wav", PlateId::emt, 8.0, 406511, true, 0},
        {"Open Large 1 sec.wav", PlateId::openLarge, 1.0, 79437, true, 0},
        {"Open Large 2 sec.wav", PlateId::openLarge, 2.0, 184333, true, 0},
        {"Open Large 2.5 sec.wav", PlateId::openLarge, 2.5, 204595, true, 0},
        {"Open Large 3 sec.wav", PlateId::openLarge, 3.0, 216950, true, 0},
        {"Open Large 4 sec.wav", PlateId::openLarge, 4.0, 285328, true, 0},
        {"Open Large 6 sec.wav", PlateId::openLarge, 6.0, 348898, true, 0},
        {"Open Large 8 sec.wav", PlateId::openLarge, 8.0, 412507, true, 0},
        {"Stretched - Black 1 sec.wav", PlateId::stretchedBlack, 1.0, 72105, true, 0},
        {"Stretched - Black 2 sec.wav", PlateId::stretchedBlack, 2.0, 182094, true, 0},
        {"Stretched - Black 2.5 sec.wav", PlateId::stretchedBlack, 2.5, 201648, true, 0},
        {"Stretched - Black 3 sec.wav", PlateId::stretchedBlack, 3.0, 216313, true, 0},
        {"Stretched - Black 4 sec.wav", PlateId::stretchedBlack, 4.0, 279863, true, 0},
        {"Stretched - Black 6 sec.wav", PlateId::stretchedBlack, 6.0, 344635, true, 0},
        {"Stretched - Black 8 sec.wav", PlateId::stretchedBlack, 8.0, 406962, true, 0},
    };
    return entries;
}

const IrFileEntry* findIrFile(const std::string& fileName)
{
    for (const auto& entry : irCatalogue())
        if (entry.fileName == fileName)
            return &entry;
    return nullptr;
}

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
    static const std::vector<double> times{1.0, 2.0, 2.5, 3.0, 4.0, 6.0, 8.0};
    return times;
}

std::vector<PlateId> allPlates()
{
    return {PlateId::black, PlateId::drum, PlateId::emt, PlateId::openLarge, PlateId::stretchedBlack};
}

std::string plateName(PlateId plate)
{
    switch (plate)
    {
    case PlateId::black:
        return "Black";
    case PlateId::drum:
        return "Drum";
    case PlateId::emt:
        return "EMT";
    case PlateId::openLarge:
        return "Open Large";
    case PlateId::stretchedBlack:
        return "Stretched - Black";
    }
    return {};
}

} // namespace plateir
