#pragma once

#include <string>

namespace plateir
{

// Measures every catalogued file in wavDirectory, prints the table and writes one figure per plate.
int printReport(const std::string& wavDirectory, const std::string& figureDirectory);

} // namespace plateir
