// corvane-artwork: draws the editor's images.
//   corvane-artwork generate <outdir>                    writes every image as PNG
//   corvane-artwork contact-sheet <imagedir> <out.png>   one review picture of all of them
//   corvane-artwork icon <size> <out.png>                the standalone app's icon, size x size

#include "AppIcon.h"
#include "Catalogue.h"
#include "ContactSheet.h"

#include <cstdio>

using namespace juce;

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: corvane-artwork generate <outdir>\n"
                         "       corvane-artwork contact-sheet <imagedir> <out.png>\n"
                         "       corvane-artwork icon <size> <out.png>\n");
    return 2;
}

int report(bool ok, const String& error)
{
    if (ok)
        return 0;
    std::fprintf(stderr, "corvane-artwork: %s\n", error.toRawUTF8());
    return 1;
}

File absolute(const char* path)
{
    return File::getCurrentWorkingDirectory().getChildFile(path);
}
} // namespace

int main(int argc, char* argv[])
{
    const String command = argc > 1 ? argv[1] : "";
    String error;

    if (command == "generate" && argc == 3)
        return report(writeAllImages(absolute(argv[2]), error), error);

    if (command == "contact-sheet" && argc == 4)
        return report(writeContactSheet(absolute(argv[2]), absolute(argv[3]), error), error);

    if (command == "icon" && argc == 4)
        return report(writeAppIcon(String(argv[2]).getIntValue(), absolute(argv[3]), error), error);

    return usage();
}
