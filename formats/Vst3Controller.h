#pragma once

// The edit controller the module's factory hands to hosts: the framework's, inside a wrapper that
// takes a component state without calling back into the host (Vst3Controller.cpp).

#include <pluginterfaces/base/ipluginbase.h>

namespace Vst3Controller
{
// Whether the framework's factory lists class `cid` as its edit controller.
bool isFrameworkController(Steinberg::IPluginFactory& framework, Steinberg::FIDString cid);

// Creates the framework's edit controller of class `cid`, wrapped, and answers `queryIid` of it.
Steinberg::tresult createWrapped(Steinberg::IPluginFactory& framework, Steinberg::FIDString cid,
                                 Steinberg::FIDString queryIid, void** obj);
} // namespace Vst3Controller
