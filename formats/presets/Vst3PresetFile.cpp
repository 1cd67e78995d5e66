// The VST3 SDK's own preset-file writer, compiled on its own: its sources and the framework's
// headers do not mix in one translation unit.
#include "Vst3PresetFile.h"

#include <base/source/baseiids.cpp>
#include <base/source/fbuffer.cpp>
#include <base/source/fdebug.cpp>
#include <base/source/fobject.cpp>
#include <base/source/fstring.cpp>
#include <base/source/updatehandler.cpp>
#include <base/thread/source/flock.cpp>
#include <pluginterfaces/base/conststringtable.cpp>
#include <pluginterfaces/base/coreiids.cpp>
#include <pluginterfaces/base/funknown.cpp>
#include <pluginterfaces/base/ustring.cpp>
#include <public.sdk/source/common/memorystream.cpp>
#include <public.sdk/source/vst/vstpresetfile.cpp>

namespace Steinberg::Vst
{
// Defines the static iid member that the SDK headers only declare for each interface; code that
// refers to one would not link without it.
DEF_CLASS_IID(IComponent)
DEF_CLASS_IID(IEditController)
DEF_CLASS_IID(IUnitInfo)
DEF_CLASS_IID(IProgramListData)
DEF_CLASS_IID(IUnitData)
} // namespace Steinberg::Vst

// Copies the state into one memory stream, then has the SDK wrap it with the class ID in a second.
// A failed step yields an empty vector, on which writeVst3 stops.
std::vector<char> vst3PresetFile(const std::array<uint32_t, 4>& componentClassId, const void* componentState,
                                 size_t size)
{
    using namespace Steinberg;
    // Passing false adopts the new object's initial reference instead of adding another, so the
    // stream is freed on return.
    IPtr<MemoryStream> component(new MemoryStream(), false);
    int32 written = 0;
    // A short write counts as failure. The rewind matters because savePreset copies from the
    // current position, which writing left at the end.
    if (component->write(const_cast<void*>(componentState), (int32)size, &written) != kResultOk ||
        written != (int32)size || component->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk)
        return {};

    IPtr<MemoryStream> file(new MemoryStream(), false);
    const FUID classId(componentClassId[0], componentClassId[1], componentClassId[2], componentClassId[3]);
    if (!Vst::PresetFile::savePreset(file, classId, component))
        return {};
    // Copied out because the stream's buffer is released with it.
    return std::vector<char>(file->getData(), file->getData() + file->getSize());
}
