// The built LV2 bundle hosted through Debian's lilv with the block length (bufsz:maxBlockLength)
// in each form hosts give it: the integer types and sizes the LV2 headers allow, the form Audacity
// 3.2 uses (atom:Int with the 8 bytes of a size_t, beside its other options), and values no host
// should give. An instance that loads must process like the one given the plain 4-byte form.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>

namespace
{
// Kept as a double because lilv takes the rate in that type; audacity32Options narrows it to a
// float for its own option.
constexpr double sampleRate = 48000.0;
// One number serves as the stated maximum, the size of each audio buffer and the length of each
// run, so the three stay in step. It must not exceed 32767, because the two-byte case narrows it
// to int16_t.
constexpr int blockLength = 512;
// Enough blocks for the reverb's first reflections (tens of milliseconds) to reach the output.
constexpr int blocksToRun = 8;

// Gives URIs their numbers for the plug-in and for the options alike. Both must go through the
// same map, or the keys and types in the options would not match the ids the plug-in looks for.
class UridMap
{
  public:
    // Ids are list positions plus one, since LV2 keeps 0 for "no URID". The first URI gets 1, the
    // second 2, and asking for the first again returns 1. Entries are not removed, so an id stays
    // valid as long as the map.
    LV2_URID map(const char* uri)
    {
        for (size_t i = 0; i < uris.size(); ++i)
            if (uris[i] == uri)
                return (LV2_URID)(i + 1);
        uris.emplace_back(uri);
        return (LV2_URID)uris.size();
    }
    LV2_URID_Map* feature() { return &mapFeature; }

  private:
    // LV2 calls through a plain C function pointer, so this is static and finds its object in the
    // handle that mapFeature carries.
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri)
    {
        return static_cast<UridMap*>(handle)->map(uri);
    }
    std::vector<std::string> uris;
    // Holds the address of this object. A copy of the map would still point at the one it was
    // copied from, so pass it by reference.
    LV2_URID_Map mapFeature{this, mapUri};
};

// One option as a host states it: the atom type, the size it claims and the bytes it points at.
struct StatedOption
{
    const char* key;
    const char* type;
    // May differ from bytes.size(): the three-byte case claims 3 while eight bytes are stored.
    uint32_t size;
    std::vector<uint8_t> bytes;
};

// The size follows from the value's C++ type unless the caller states another. The bytes are
// copied in the machine's own order, as a host pointing at its variable would present them.
template <typename Value>
StatedOption stated(const char* key, const char* type, Value value, uint32_t size = sizeof(Value))
{
    std::vector<uint8_t> bytes(sizeof(Value));
    std::memcpy(bytes.data(), &value, sizeof(Value));
    return {key, type, size, bytes};
}

// Sizes 2 and 4 narrow the value so that the bytes match the claim. Other sizes keep all eight
// bytes and change only the claimed size, so a claim of 3 still has real memory behind it.
StatedOption blockLengthAs(const char* type, uint32_t size, int64_t value)
{
    switch (size)
    {
    case 2:
        return stated(LV2_BUF_SIZE__maxBlockLength, type, (int16_t)value);
    case 4:
        return stated(LV2_BUF_SIZE__maxBlockLength, type, (int32_t)value);
    default:
        return stated(LV2_BUF_SIZE__maxBlockLength, type, value, size);
    }
}

// Owns the lilv world. Plug-in pointers from onlyPlugin belong to that world, so this must outlive
// each HostedInstance made from it.
struct Lilv
{
    Lilv()
    {
        world = lilv_world_new();
        // lilv needs a bundle URI that ends in a slash, which the joined literal adds. Only this
        // bundle is loaded, so plug-ins installed on the machine cannot change the count in
        // onlyPlugin.
        auto* bundle = lilv_new_file_uri(world, nullptr, CORVANE_LV2_BUNDLE "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
    }
    ~Lilv() { lilv_world_free(world); }
    const LilvPlugin* onlyPlugin() const
    {
        const auto* plugins = lilv_world_get_all_plugins(world);
        if (lilv_plugins_size(plugins) != 1)
            return nullptr;
        return lilv_plugins_get(plugins, lilv_plugins_begin(plugins));
    }
    LilvWorld* world = nullptr;
};

// The instance with every port connected: audio, controls at their defaults, empty atom input.
class HostedInstance
{
  public:
    // The options array points into the caller's bytes without copying them, so they must stay
    // alive while the plug-in is instantiated.
    HostedInstance(const Lilv& lilv, UridMap& urids, const std::vector<StatedOption>& statedOptions)
    {
        for (const auto& option : statedOptions)
            options.push_back({LV2_OPTIONS_INSTANCE, 0, urids.map(option.key), option.size,
                               urids.map(option.type), option.bytes.data()});
        // A zeroed entry ends the options array, as the null pointer ends the feature list below.
        options.push_back({});
        const LV2_Feature map{LV2_URID__map, urids.feature()};
        const LV2_Feature optionsFeature{LV2_OPTIONS__options, options.data()};
        // Carries no data: it is the host's promise that no run exceeds the stated maximum.
        const LV2_Feature bounded{LV2_BUF_SIZE__boundedBlockLength, nullptr};
        const LV2_Feature* features[] = {&map, &optionsFeature, &bounded, nullptr};
        plugin = lilv.onlyPlugin();
        if (plugin == nullptr)
            return;
        // A null result is the outcome the refusal cases look for, so it is kept for loaded() to
        // report and the ports are left unconnected.
        instance = lilv_plugin_instantiate(plugin, sampleRate, features);
        if (instance != nullptr)
            connectPorts(lilv, urids);
    }
    ~HostedInstance()
    {
        if (instance == nullptr)
            return;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    bool loaded() const { return instance != nullptr; }

    // Runs an impulse through the instance; returns both output channels one after the other.
    std::vector<float> impulseResponse()
    {
        std::vector<float> response;
        // The instance stays active until the destructor deactivates it, so the reverb's tail
        // carries over from block to block.
        lilv_instance_activate(instance);
        for (int block = 0; block < blocksToRun; ++block)
        {
            // Cleared before each block so that the single 1.0 set in block 0 is not played again.
            for (auto& input : audioIn)
                std::fill(input.begin(), input.end(), 0.0f);
            if (block == 0)
                for (auto& input : audioIn)
                    input[0] = 1.0f;
            resetAtomPorts();
            lilv_instance_run(instance, blockLength);
            // The channels alternate by block. With two outputs, samples 0 to 511 are the first
            // output of block 0, 512 to 1023 the second, and 1024 starts block 1; eight blocks
            // give 8192 samples.
            for (const auto& output : audioOut)
                response.insert(response.end(), output.begin(), output.end());
        }
        return response;
    }

  private:
    void connectPorts(const Lilv& lilv, UridMap& urids)
    {
        auto* audioClass = lilv_new_uri(lilv.world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri(lilv.world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri(lilv.world, LV2_ATOM__AtomPort);
        auto* inputClass = lilv_new_uri(lilv.world, LV2_CORE__InputPort);
        const uint32_t count = lilv_plugin_get_num_ports(plugin);
        // Sized once and indexed by port, because the ports keep pointers into it; resizing it
        // after connecting would leave them dangling.
        controls.assign(count, 0.0f);
        std::vector<float> defaults(count, 0.0f);
        lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
        // Counted in 64-bit elements, so 256 here means 2048 bytes.
        atomIn.resize(256);
        atomOut.resize(65536);
        sequenceType = urids.map(LV2_ATOM__Sequence);
        chunkType = urids.map(LV2_ATOM__Chunk);
        audioIn.reserve(count);
        audioOut.reserve(count);
        for (uint32_t index = 0; index < count; ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index(plugin, index);
            const bool input = lilv_port_is_a(plugin, port, inputClass);
            // A port of none of the three classes is connected to null.
            void* data = nullptr;
            if (lilv_port_is_a(plugin, port, audioClass))
            {
                auto& buffers = input ? audioIn : audioOut;
                buffers.emplace_back(blockLength, 0.0f);
                data = buffers.back().data();
            }
            else if (lilv_port_is_a(plugin, port, controlClass))
            {
                // lilv reports NaN for a port that has no default, and such a control starts at 0.
                controls[index] = std::isnan(defaults[index]) ? 0.0f : defaults[index];
                data = &controls[index];
            }
            else if (lilv_port_is_a(plugin, port, atomClass))
            {
                data = input ? atomIn.data() : atomOut.data();
            }
            lilv_instance_connect_port(instance, index, data);
        }
        for (auto* node : {audioClass, controlClass, atomClass, inputClass})
            lilv_node_free(node);
    }

    void resetAtomPorts()
    {
        // An empty sequence: the atom's size counts the body but not the atom's own header, and no
        // events follow. Both headers are rewritten before each run, because a plug-in replaces
        // the output's chunk header with what it wrote.
        auto* in = reinterpret_cast<LV2_Atom_Sequence*>(atomIn.data());
        *in = {{sizeof(LV2_Atom_Sequence_Body), sequenceType}, {0, 0}};
        auto* out = reinterpret_cast<LV2_Atom*>(atomOut.data());
        *out = {(uint32_t)(atomOut.size() - sizeof(LV2_Atom)), chunkType};
    }

    std::vector<LV2_Options_Option> options;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::vector<std::vector<float>> audioIn, audioOut;
    std::vector<float> controls;
    // 8-byte aligned, as atoms must be.
    std::vector<uint64_t> atomIn, atomOut;
    LV2_URID sequenceType = 0, chunkType = 0;
};

struct OptionsCase
{
    const char* name;
    std::vector<StatedOption> options;
    // Whether instantiation must succeed; the sound is compared only when it does.
    bool loads;
};

std::vector<StatedOption> audacity32Options()
{
    // Audacity 3.2's LV2InstanceFeaturesList: the sequence size is an int, the block lengths are
    // size_t, the rate a float; all integers typed atom:Int.
    return {stated(LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, (int32_t)8192),
            stated(LV2_BUF_SIZE__minBlockLength, LV2_ATOM__Int, (uint64_t)1),
            stated(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, (uint64_t)blockLength),
            stated(LV2_BUF_SIZE__nominalBlockLength, LV2_ATOM__Int, (uint64_t)blockLength),
            stated(LV2_PARAMETERS__sampleRate, LV2_ATOM__Float, (float)sampleRate)};
}

// The refused rows each break one thing. "Negative" states -512, "BeyondInt" 2147483648, one more
// than an int holds, and "String" the same four bytes as "Int4" under a type that is not a number.
// "Missing" gives a valid option but no maximum.
std::vector<OptionsCase> optionsCases()
{
    return {
        {"Int4", {blockLengthAs(LV2_ATOM__Int, 4, blockLength)}, true},
        {"Int8", {blockLengthAs(LV2_ATOM__Int, 8, blockLength)}, true},
        {"Int2", {blockLengthAs(LV2_ATOM__Int, 2, blockLength)}, true},
        {"Long8", {blockLengthAs(LV2_ATOM__Long, 8, blockLength)}, true},
        {"Long4", {blockLengthAs(LV2_ATOM__Long, 4, blockLength)}, true},
        {"Float4", {stated(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Float, (float)blockLength)}, true},
        {"Audacity32", audacity32Options(), true},
        {"Missing", {stated(LV2_BUF_SIZE__sequenceSize, LV2_ATOM__Int, (int32_t)8192)}, false},
        {"Int3Bytes", {blockLengthAs(LV2_ATOM__Int, 3, blockLength)}, false},
        {"Zero", {blockLengthAs(LV2_ATOM__Int, 8, 0)}, false},
        {"Negative", {blockLengthAs(LV2_ATOM__Long, 8, -blockLength)}, false},
        {"BeyondInt",
         {blockLengthAs(LV2_ATOM__Long, 8, (int64_t)std::numeric_limits<int>::max() + 1)},
         false},
        {"String", {stated(LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__String, (int32_t)blockLength)}, false},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const OptionsCase& optionsCase, std::ostream* stream)
{
    *stream << optionsCase.name;
}

class BlockLengthOption : public ::testing::TestWithParam<OptionsCase>
{
};

TEST_P(BlockLengthOption, InstantiatesExactlyWhenUsableAndProcessesAsWithTheFourByteForm)
{
    const Lilv lilv;
    ASSERT_NE(lilv.onlyPlugin(), nullptr) << "the bundle must hold exactly one plug-in: " CORVANE_LV2_BUNDLE;
    UridMap urids;
    HostedInstance instance(lilv, urids, GetParam().options);
    ASSERT_EQ(instance.loaded(), GetParam().loads);
    if (!GetParam().loads)
        return;

    // Shares the URID map, so both instances see the same ids and differ only in the options they
    // were given.
    HostedInstance reference(lilv, urids, {blockLengthAs(LV2_ATOM__Int, 4, blockLength)});
    ASSERT_TRUE(reference.loaded());
    const auto response = instance.impulseResponse();
    const auto expected = reference.impulseResponse();
    ASSERT_EQ(response.size(), expected.size());
    double energy = 0.0;
    for (size_t i = 0; i < response.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(response[i])) << "sample " << i;
        // Compared exactly, without a tolerance: the form of the option must not alter one bit of
        // arithmetic. The assertion stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(response[i], expected[i]) << "sample " << i;
        energy += (double)response[i] * response[i];
    }
    // Two silent instances would pass the comparison above, so the response must also hold some
    // sound.
    EXPECT_GT(energy, 0.0) << "the impulse never reached the output";
}

// GoogleTest accepts only unique names of letters, digits and underscores here, which limits what
// a new case may be called.
INSTANTIATE_TEST_SUITE_P(HostForms, BlockLengthOption, ::testing::ValuesIn(optionsCases()),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
