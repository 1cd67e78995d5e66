/*
 * Command-line front end that either generates the catalogue's files or reports on existing ones.
 * The exit code is 0 on success, 1 when an exception reaches main and 2 for wrong arguments.
 */
#include "ir_catalogue.h"
#include "ir_generator.h"
#include "ir_report.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: corvane-plate-ir generate <outdir>\n"
                         "       corvane-plate-ir report <wavdir> <figuredir>\n");
    return 2;
}

int generate(const std::string& outputDirectory)
{
    std::filesystem::create_directories(outputDirectory);
    const std::clock_t start = std::clock();
    for (const auto& entry : plateir::irCatalogue())
    {
        // An exception here ends the whole run; files written before it stay on disk.
        const double peak = plateir::generateFile(entry, outputDirectory);
        std::printf("%-32s %7d frames  peak %6.1f dBFS\n", entry.fileName.c_str(), entry.frames, peak);
    }
    std::printf("generated %zu files in %.1f s CPU\n", plateir::irCatalogue().size(),
                (double)(std::clock() - start) / CLOCKS_PER_SEC);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        const std::string command = argc > 1 ? argv[1] : "";
        // argc counts the program name, so 3 means the command plus exactly one argument.
        if (command == "generate" && argc == 3)
            return generate(argv[2]);
        if (command == "report" && argc == 4)
            return plateir::printReport(argv[2], argv[3]);
        return usage();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "corvane-plate-ir: %s\n", e.what());
        return 1;
    }
}
