#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>

#include "HostPlatform.h"

// The VST3 module opened as a host opens it before it hosts anything, for what the framework's
// hosting does not show (the factory's bytes, the module functions): the library loaded, its entry
// function called, then GetPluginFactory.
class Vst3Library
{
  public:
    Vst3Library()
    {
        if (!library.open(HostPlatform::vst3Library().getFullPathName()))
        {
            loadError = HostPlatform::whyTheLibraryDidNotOpen();
            return;
        }
        opened = true;
        initialised = HostPlatform::enterModule(library);
        using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*)();
        if (auto getFactory = reinterpret_cast<FactoryFunction>(library.getFunction("GetPluginFactory")))
            factory = getFactory();
    }

    // The library itself closes with its member.
    ~Vst3Library()
    {
        releaseFactory();
        exitModule();
    }

    Vst3Library(const Vst3Library&) = delete;
    Vst3Library& operator=(const Vst3Library&) = delete;

    void releaseFactory()
    {
        if (factory != nullptr)
            factory->release();
        factory = nullptr;
    }

    // The exit function's answer; false when the module was not initialised or has none.
    bool exitModule()
    {
        const bool result = initialised && HostPlatform::exitModule(library);
        initialised = false;
        return result;
    }

    bool opened = false;
    juce::String loadError;
    bool initialised = false;
    Steinberg::IPluginFactory* factory = nullptr;

  private:
    juce::DynamicLibrary library;
};
