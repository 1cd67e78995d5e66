/*
 * Reads the built module from disk and checks its export and import tables, its version resource
 * and its manifest without running any of its code. The table checks map the file as an image and
 * follow the PE headers by relative address. The version check copies the resource into a buffer
 * and queries that, and the manifest check loads the module as data and parses the XML it holds.
 * Pointers obtained on the way point into the mapping or the buffer, so text is copied out before
 * either goes away.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <set>

#include "WindowsModule.h"
#include "tests/host-cases/HostExpectations.h"

// The module file as Windows sees it: what it exports and imports, its version resource and its
// manifest.
namespace
{
std::wstring widePath(const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

// The module mapped as an image, so that relative addresses point into memory.
class MappedModule
{
  public:
    // With this flag Windows lays out the sections as for a normal load, but neither calls DllMain
    // nor loads the imported DLLs. A load as a plain data file would not do here, since its handle
    // is not the exact base address that at() adds to.
    MappedModule()
        : handle(
              LoadLibraryExW(widePath(WindowsModule::binary()).c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES))
    {
    }
    ~MappedModule()
    {
        if (handle != nullptr)
            FreeLibrary(handle);
    }

    // Does no range check: the address must come from the module's own headers or tables, and the
    // pointer is valid only while this object lives.
    template <typename T> const T* at(DWORD relativeAddress) const
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(handle) + relativeAddress);
    }

    // The DOS header at offset 0 gives the offset of the NT headers, which are read in their
    // 64-bit layout, so the module must be a 64-bit one.
    const IMAGE_DATA_DIRECTORY& directory(int index) const
    {
        const auto* dos = at<IMAGE_DOS_HEADER>(0);
        const auto* nt = at<IMAGE_NT_HEADERS64>((DWORD)dos->e_lfanew);
        return nt->OptionalHeader.DataDirectory[index];
    }

    std::set<std::string> exportedNames() const
    {
        std::set<std::string> names;
        const auto& entry = directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
        // An absent table has size 0 and address 0, which would make the DOS header look like an
        // export table.
        if (entry.Size == 0)
            return names;
        const auto* exports = at<IMAGE_EXPORT_DIRECTORY>(entry.VirtualAddress);
        // An array of relative addresses, one for each name, so every name takes a second lookup.
        // Functions exported by ordinal alone have no entry here and do not show up in the result.
        const auto* nameAddresses = at<DWORD>(exports->AddressOfNames);
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.insert(at<char>(nameAddresses[i]));
        return names;
    }

    std::vector<std::string> importedDlls() const
    {
        std::vector<std::string> dlls;
        const auto& entry = directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
        // The table carries no count: it ends at a descriptor whose name address is 0. The size is
        // tested first, so an absent table is never read through the pointer.
        for (auto* import = at<IMAGE_IMPORT_DESCRIPTOR>(entry.VirtualAddress);
             entry.Size != 0 && import->Name != 0; ++import)
            dlls.emplace_back(at<char>(import->Name));
        // Delay-loaded DLLs are listed in a table of their own and would be missed by reading the
        // normal imports alone.
        const auto& delayed = directory(IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT);
        for (auto* import = at<IMAGE_DELAYLOAD_DESCRIPTOR>(delayed.VirtualAddress);
             delayed.Size != 0 && import->DllNameRVA != 0; ++import)
            dlls.emplace_back(at<char>(import->DllNameRVA));
        return dlls;
    }

    HMODULE handle;
};

juce::File systemFolder()
{
    wchar_t path[MAX_PATH]{};
    GetSystemDirectoryW(path, MAX_PATH);
    return juce::File(juce::String(path));
}

// The version resource's string for a key of the US English, Unicode table.
juce::String versionString(const std::vector<BYTE>& block, const juce::String& key)
{
    // The text must outlive the query: a wide pointer into a temporary would dangle.
    const juce::String query = "\\StringFileInfo\\040904b0\\" + key;
    // Receives a pointer into the block, not a copy. The returned String copies the text, so it
    // may outlive the block.
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query.toWideCharPointer(), &value, &length) || value == nullptr)
        return "<missing>";
    // The key's 040904b0 is the language 0x0409 followed by the code page 0x04b0, which is 1200,
    // the same pair the translation entry is checked for.
    return juce::String(static_cast<const wchar_t*>(value));
}

const juce::XmlElement* findDescendant(const juce::XmlElement& element, const juce::String& tag)
{
    // Goes depth first, testing a child before its own children, so the first match in document
    // order wins. The starting element itself is not tested, and the result belongs to the tree
    // that was passed in.
    for (auto* child : element.getChildIterator())
    {
        if (child->getTagName() == tag)
            return child;
        if (auto* found = findDescendant(*child, tag))
            return found;
    }
    return nullptr;
}
} // namespace

TEST(WindowsModuleFile, ExportsOnlyTheVst3EntryPoints)
{
    MappedModule module;
    ASSERT_NE(module.handle, nullptr) << GetLastError();
    // Compared as whole sets, so an additional export fails the test just as a missing one does.
    const std::set<std::string> expected{"ExitDll", "GetPluginFactory", "InitDll"};
    EXPECT_EQ(module.exportedNames(), expected);
}

TEST(WindowsModuleFile, ImportsOnlyDllsOfWindowsItself)
{
    MappedModule module;
    ASSERT_NE(module.handle, nullptr) << GetLastError();
    const auto dlls = module.importedDlls();
    // Without this, an import table that could not be read would let the loop below pass with
    // nothing checked.
    ASSERT_FALSE(dlls.empty());
    const auto system = systemFolder();
    for (const auto& dll : dlls)
        EXPECT_TRUE(system.getChildFile(dll).existsAsFile())
            << dll << " is not a DLL of " << system.getFullPathName();
}

TEST(WindowsModuleFile, VersionResourceNamesTheFileVersionAndUsEnglishStrings)
{
    const auto path = widePath(WindowsModule::binary());
    DWORD ignored = 0;
    const auto size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // Has to stay alive and unchanged to the end of the test, as the pointers queried below lead
    // into it.
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, so (0, 1) is 0x00010000: major 1 in the high word, minor
    // 0 in the low one. With the 2.0 below, this is version 1.0.2.0.
    EXPECT_EQ(fixed->dwFileVersionMS, (DWORD)MAKELONG(0, 1)) << "1.0";
    EXPECT_EQ(fixed->dwFileVersionLS, (DWORD)MAKELONG(0, 2)) << "2.0";
    EXPECT_EQ(fixed->dwProductVersionMS, 0u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_DLL);

    struct Translation
    {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes and one entry takes two words, 4 bytes, so this also proves that the
    // resource lists exactly one language.
    ASSERT_EQ(length, sizeof(Translation));
    EXPECT_EQ(translation->language, 0x0409);
    EXPECT_EQ(translation->codePage, 1200);

    const std::pair<const char*, juce::String> strings[] = {
        {"CompanyName", HostExpectations::vendor},
        {"FileDescription", HostExpectations::pluginName},
        {"ProductName", HostExpectations::pluginName},
        {"FileVersion", "1.0.2"},
        {"ProductVersion", "1.0.2"},
    };
    for (const auto& [key, value] : strings)
        EXPECT_EQ(versionString(block, key), value) << key;
}

TEST(WindowsModuleFile, ManifestRunsAsInvokerWithCommonControlsSix)
{
    const auto module = LoadLibraryExW(widePath(WindowsModule::binary()).c_str(), nullptr,
                                       LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << GetLastError();
    const auto resource =
        FindResourceW(module, MAKEINTRESOURCEW(2), MAKEINTRESOURCEW(24)); // a DLL's RT_MANIFEST
    ASSERT_NE(resource, nullptr);
    // Points into the loaded module, so the text is copied into a String before the module is
    // freed.
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    const juce::String text(juce::CharPointer_UTF8(bytes), (size_t)SizeofResource(module, resource));
    FreeLibrary(module);

    const auto manifest = juce::parseXML(text);
    ASSERT_NE(manifest, nullptr) << text;
    const auto* level = findDescendant(*manifest, "requestedExecutionLevel");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getStringAttribute("level"), "asInvoker");
    EXPECT_EQ(level->getStringAttribute("uiAccess"), "false");
    // Takes the first assemblyIdentity in the document, so an identity for the module itself
    // placed ahead of the dependency would be found instead.
    const auto* dependency = findDescendant(*manifest, "assemblyIdentity");
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(dependency->getStringAttribute("name"), "Microsoft.Windows.Common-Controls");
    EXPECT_EQ(dependency->getStringAttribute("version"), "6.0.0.0");
}
