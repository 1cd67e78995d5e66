/*
 * Measures each catalogued WAV file and prints two tables, drawing a figure for selected files on
 * the way. The first table is printed while the files are read; the second needs the same
 * measurements again, so they are kept in rows until the loop is done. Those rows point into the
 * catalogue, which must therefore stay in place until the second table is out.
 */
#include "ir_report.h"

#include "ir_analysis.h"
#include "ir_catalogue.h"
#include "ir_figures.h"
#include "plate_model.h"
#include "wav_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace plateir
{
namespace
{
constexpr double figureDecaySeconds = 2.5; // the setting whose curves each plate's figure shows

void printHeader()
{
    std::printf("%-30s", "file (T30 s per octave, whitened)");
    for (const char* nominal : {"63", "125", "250", "500", "1k", "2k", "4k", "8k"})
        std::printf("%6s", nominal);
    std::printf("   Tmid  EDTmid  tilt dB/oct  IACC e/l    peak dBFS  energy dB\n");
}

void printRow(const IrFileEntry& entry, const IrMeasurement& m)
{
    std::printf("%-30s", entry.fileName.c_str());
    for (const auto& band : m.bands)
        std::printf("%6.2f", band.decay.t30);
    std::printf("  %5.2f  %5.2f   %+6.2f       %.2f/%.2f   %6.1f     %6.2f%s\n", m.tMid, m.edtMid,
                m.tiltDbPerOctave, m.iaccEarly, m.iaccLate, m.peakDbfs, m.energyDb,
                entry.inBank ? "" : "   (not in bank)");
}

void printArrivals(const IrFileEntry& entry, const IrMeasurement& m)
{
    std::printf("%-30s", entry.fileName.c_str());
    // Prints the bands from 1 kHz upwards, which must match the column titles that printReport
    // writes for this table.
    for (int b = band1k; b < octaveBandCount; ++b)
        std::printf("  %4.1f/%4.1f", m.bands[(size_t)b].arrivalMsLeft, m.bands[(size_t)b].arrivalMsRight);
    const auto& design = plateDesign(entry.plate);
    std::printf("    %6.0f\n", imageSourceEchoRate(design, 1000.0, 0.1));
}

std::string figureName(PlateId plate)
{
    std::string name = plateName(plate);
    // Spaces become underscores, so a plate called "Open Large" gives Open_Large.png.
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return name + ".png";
}

} // namespace

int printReport(const std::string& wavDirectory, const std::string& figureDirectory)
{
    std::filesystem::create_directories(figureDirectory);
    std::vector<std::pair<const IrFileEntry*, IrMeasurement>> rows;
    printHeader();
    for (const auto& entry : irCatalogue())
    {
        const auto wav = readWav(wavDirectory + "/" + entry.fileName);
        const auto m = measureIr(wav.samples, wav.sampleRate);
        printRow(entry, m);
        rows.emplace_back(&entry, m);
        // The tolerance avoids an exact comparison of doubles. Two matching entries of one plate
        // would write to the same path, and the later one would replace the earlier.
        if (entry.inBank && std::abs(entry.nominalDecaySeconds - figureDecaySeconds) < 1e-9)
        {
            const std::string path = figureDirectory + "/" + figureName(entry.plate);
            // The title is the file name without its last four characters, the length of a suffix
            // such as ".wav".
            writeDecayFigure(path, entry.fileName.substr(0, entry.fileName.size() - 4), m, wav.samples,
                             wav.sampleRate);
        }
    }
    std::printf("\nfirst arrival, ms L/R (band envelope before whitening, at 25 %% of its maximum)   echo "
                "rate 1 kHz @100 ms, 1/s\n");
    std::printf("%-30s     1k         2k         4k         8k\n", "file");
    for (const auto& [entry, m] : rows)
        printArrivals(*entry, m);
    std::printf("\nfigures: ");
    // The paths are rebuilt from the plate names rather than collected in the loop above, so both
    // places must go through figureName.
    for (auto plate : allPlates())
        std::printf("%s/%s  ", figureDirectory.c_str(), figureName(plate).c_str());
    std::printf("\n");
    return 0;
}

} // namespace plateir
