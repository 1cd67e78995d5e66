#pragma once

// The host's LV2 options in the form the framework's LV2 wrapper reads: it takes an integer option
// only as an atom:Int of exactly 4 bytes or an atom:Long of 8, and Audacity gives its block lengths
// as 8-byte atom:Int. Every atom:Int or atom:Long is read at the size it states and handed on as a
// 4-byte atom:Int, or an 8-byte atom:Long when the value needs it; other options pass unchanged. No
// block length, or one that is not a positive int, is refused (formats/FRAMEWORK-FIXES.md, L-9).
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

extern "C"
{
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
}

class Lv2HostOptions
{
  public:
    explicit Lv2HostOptions(const LV2_Feature* const* hostFeatures)
    {
        for (auto* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        {
            if (std::strcmp((*feature)->URI, LV2_URID__map) == 0)
                map = static_cast<const LV2_URID_Map*>((*feature)->data);
            if (std::strcmp((*feature)->URI, LV2_OPTIONS__options) == 0)
                hostOptions = static_cast<const LV2_Options_Option*>((*feature)->data);
        }
        if (map != nullptr && hostOptions != nullptr)
            normalise();
        for (auto* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
            features.push_back(std::strcmp((*feature)->URI, LV2_OPTIONS__options) == 0 && normalised
                                   ? &optionsFeature
                                   : *feature);
        features.push_back(nullptr);
    }

    Lv2HostOptions(const Lv2HostOptions&) = delete;
    Lv2HostOptions& operator=(const Lv2HostOptions&) = delete;

    // The host's features with the options feature pointing at the normalised options.
    const LV2_Feature* const* forFramework() const noexcept { return features.data(); }

    // False when the host's block length is one the plug-in cannot run with (a missing one is left
    // to the framework, which refuses it).
    bool blockLengthUsable() const noexcept { return usableBlockLength; }

    // An integer option's value, read by the size it states; nothing for other types and sizes.
    static std::optional<int64_t> integerValue(const LV2_Options_Option& option, LV2_URID atomInt,
                                               LV2_URID atomLong) noexcept
    {
        if ((option.type != atomInt && option.type != atomLong) || option.value == nullptr)
            return std::nullopt;
        switch (option.size)
        {
        case 1:
            return read<int8_t>(option.value);
        case 2:
            return read<int16_t>(option.value);
        case 4:
            return read<int32_t>(option.value);
        case 8:
            return read<int64_t>(option.value);
        default:
            return std::nullopt;
        }
    }

  private:
    template <typename Integer> static int64_t read(const void* value) noexcept
    {
        Integer integer{};
        std::memcpy(&integer, value, sizeof(integer));
        return (int64_t)integer;
    }

    LV2_URID urid(const char* uri) const { return map->map(map->handle, uri); }

    void normalise()
    {
        const auto atomInt = urid(LV2_ATOM__Int);
        const auto atomLong = urid(LV2_ATOM__Long);
        const auto maxBlockLength = urid(LV2_BUF_SIZE__maxBlockLength);
        size_t count = 0;
        while (hostOptions[count].key != 0 || hostOptions[count].value != nullptr)
            ++count;
        // Reserved whole, so the options can point into them.
        intValues.reserve(count);
        longValues.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            auto option = hostOptions[i];
            if (const auto value = integerValue(option, atomInt, atomLong))
            {
                if (option.key == maxBlockLength)
                    usableBlockLength = *value >= 1 && *value <= std::numeric_limits<int>::max();
                if (*value >= std::numeric_limits<int32_t>::min() &&
                    *value <= std::numeric_limits<int32_t>::max())
                {
                    intValues.push_back((int32_t)*value);
                    option = {option.context,  option.subject, option.key,
                              sizeof(int32_t), atomInt,        &intValues.back()};
                }
                else
                {
                    longValues.push_back(*value);
                    option = {option.context,  option.subject, option.key,
                              sizeof(int64_t), atomLong,       &longValues.back()};
                }
            }
            options.push_back(option);
        }
        options.push_back({});
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        normalised = true;
    }

    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* hostOptions = nullptr;
    std::vector<int32_t> intValues;
    std::vector<int64_t> longValues;
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature{};
    std::vector<const LV2_Feature*> features;
    bool normalised = false;
    bool usableBlockLength = true;
};
