/*
 * Loads the game's managed assemblies into the Mono runtime and answers lookups of classes,
 * methods and assemblies. Names, images and load errors share one index: 0 is the engine assembly,
 * 1 is a slot neither mask selects, and script assemblies start at 2. Once the names are read,
 * AwakeFromLoad runs ReloadAssembly: the begin step drops old managed references and loads slot 0,
 * the end step loads the rest and rebuilds the class tables. The global table pointers refer into
 * this object's vectors and must be set again whenever those change.
 */
#include "Runtime/Mono/MonoManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/mono-debug.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/FileIO/File.h"
#include "Runtime/FileIO/FileUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Mono/AssemblyImageCheck.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoManagerLookups.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingInvocation.h"
#include "Runtime/MonoTypes/ScriptingLog.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/SymbolFileCheck.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/PreloadManager.h"

#include "Platform/Mono/MonoExtensions.h"

// Points into the m_ClassIDToVTable of the manager that last rebuilt its tables and owns nothing.
// It is null while no table is valid.
MonoVTable** gClassIDToVTable = nullptr;

namespace
{
// Seconds on a clock that never runs backwards. Its zero is arbitrary, so only the difference of
// two readings has a meaning.
double MachineAbsoluteTime()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// The runtime reads the symbol file beside an assembly (X.dll.mdb) when the
/// assembly is loaded, and trusts its tables whenever it names the source line
/// of a managed frame. A damaged one is checked here, before the image's load,
/// and an empty one is handed to the runtime in its place: the runtime keeps
/// the first symbols given for an image, so it never reads the damaged file,
/// and exception reports from the assembly name no source lines.
void ReplaceDamagedSymbolFile(MonoImage* image, const std::string& assemblyPath)
{
    const std::string path = MdbFile(assemblyPath);
    // An assembly without a symbol file is normal and needs no replacement.
    if (!IsFileCreated(path))
        return;
    OrvelStr bytes;
    if (!ReadStringFromFile(&bytes, path))
        return; // the runtime cannot read it either
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::string damage = CheckSymbolFile(data, bytes.size());
    if (damage.empty())
        return;
    printf_console("The symbol file %s is damaged and is not used (%s): exceptions from its assembly are reported "
                   "without source lines.\n",
                   path.c_str(), damage.c_str());
    std::vector<uint8_t> empty = MakeEmptySymbolFile(data, bytes.size());
    mono_debug_open_image_from_memory(image, empty.data(), (int)empty.size());
}

/// A serialized set held as a sorted vector while it is transferred: an
/// "Array" of its elements under a field of type "set".
template<class T>
struct SerializedSet
{
    // Nothing here sorts the items or drops duplicates; the reading code does that, by a set or by
    // a sort and search.
    std::vector<T> items;
    static const char* GetTypeString() { return Orvel::CommonString::gLiteral_set; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(items);
    }
};
}

namespace
{
// The unused-asset collection keeps every loaded script asset. A scene's
// script components take their class from their script asset as they are
// made; an asset unloaded after an earlier scene would only be read again
// with the scene's objects, after they were made, and they would stay
// without a class. Called while the collection marks (it allocates nothing).
void MarkLoadedScriptAssets(GarbageCollectorThreadState& state)
{
    // Without the instance map there are no loaded objects to mark.
    if (Object::ms_IDToPointer == nullptr)
        return;
    for (InstanceIdToObjectPtrHashMap::const_iterator it = Object::ms_IDToPointer->begin();
         it != Object::ms_IDToPointer->end(); ++it)
    {
        // Compares the exact class ID, and skips map entries that hold no object.
        if (it->second != nullptr && it->second->GetClassID() == ClassTraits_MonoScript::kClassID)
            MarkInstanceIDAsRoot(it->first, state);
    }
}
}

MonoManager::MonoManager(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    // The result is kept so that the destructor takes the callback out only if this constructor
    // put it in.
    m_KeepsScriptAssets = GlobalCallbacks::Get().garbageCollectSharedAssets.RegisterOnce(&MarkLoadedScriptAssets);
    // The runtime's plug-in lookup goes through the fallback loader: the
    // runtime has no plug-in search hook of its own here.
    const ScriptingStartupHooks& hooks = GetScriptingStartupHooks();
    // Set before the fallback loader is registered, so the loader has its directory from the first
    // lookup on. Without the hook the directory is empty.
    SetNativeLibsDir(hooks.nativeLibsPath != nullptr ? hooks.nativeLibsPath() : std::string());
    RegisterMonoFallbackLoader();
    // Gives the common classes and the global table pointers a defined null state until the first
    // reload fills them.
    CleanupClassIDMaps();
    InstallScriptingRuntimeHooks();
}

MonoManager::~MonoManager()
{
    if (m_KeepsScriptAssets)
        GlobalCallbacks::Get().garbageCollectSharedAssets.Unregister(&MarkLoadedScriptAssets);
    // Cleared only while the global still points at this manager's table; another manager may have
    // set its own since.
    if (gClassIDToVTable == m_ClassIDToVTable.data())
        gClassIDToVTable = nullptr;
    if (gClassIDToClass == m_ClassIDToMonoClass.data())
        gClassIDToClass = nullptr;
}

void MonoManager::MainThreadCleanup()
{
    // Unlike the destructor, this clears the globals without asking whose tables they point to.
    gClassIDToVTable = nullptr;
    gClassIDToClass = nullptr;
    // Taken out before the base class cleans up, so nothing logged from there goes through the
    // preprocessor.
    RegisterLogPreprocessor(nullptr);
    Super::MainThreadCleanup();
}

// The assemblies are loaded here because their names are known only after the transfer. The result
// is dropped: failures are logged as they occur, and GetRequiredAssemblyError can be asked for
// them later.
void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ReloadAssembly();
}

// Carries the script references and the assembly names. The references pass through a vector,
// because the elements of a set cannot be changed in place. A remap pass deals with references
// alone and so ends before the names.
template<class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    MonoScriptManager::Scripts& scripts = m_Scripts.GetScripts();
    SerializedSet<PPtr<MonoScript> > scriptList;
    // When reading, the list starts empty and is filled by the transfer.
    if constexpr (!TransferFunction::IsReading())
        scriptList.items.assign(scripts.begin(), scripts.end());
    transfer.Transfer(scriptList, "m_Scripts");
    // The set is replaced only when the field was really read or the remap hands back its
    // references; otherwise data without the field would empty the set.
    bool storeScripts = false;
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        storeScripts = transfer.ReadsBack();
    else if constexpr (TransferFunction::IsReading())
        storeScripts = DidReadLastField(transfer);
    if (storeScripts)
    {
        scripts.clear();
        scripts.insert(scriptList.items.begin(), scriptList.items.end());
    }
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;

    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");

    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Version 1 kept the custom assemblies in a field of their own. Names {a, b, c} with
        // custom {d, c} become {engine, empty, c, d}: the first two slots are reset, the custom
        // names are sorted, c is already listed and d is appended.
        if (transfer.IsOldVersion(1))
        {
            if (m_AssemblyNames.size() >= 2)
            {
                m_AssemblyNames[0] = kEngineAssemblyName;
                m_AssemblyNames[1].clear();
            }
            SerializedSet<std::string> customDlls;
            transfer.Transfer(customDlls, "m_CustomDlls");
            // A set comes in its order; keep the first of equal names.
            std::sort(customDlls.items.begin(), customDlls.items.end());
            for (const std::string& name : customDlls.items)
                if (std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name) == m_AssemblyNames.end())
                    m_AssemblyNames.push_back(name);
        }
    }
}

// Assemblies.

dynamic_bitset MonoManager::GetSystemAssemblyMask(bool load) const
{
    // One bit each for slots 0 and 1. Bit 1 stays clear, so LoadAssemblies leaves that slot
    // without an image.
    dynamic_bitset mask(2);
    mask.set(0, load);
    return mask;
}

dynamic_bitset MonoManager::GetAvailableDllAssemblyMask() const
{
    dynamic_bitset mask(m_AssemblyNames.size());
    if (m_AssemblyNames.empty())
        return mask;
    // The engine assembly is selected without a look at the disk, so that a missing file becomes a
    // load error and is not silently passed over.
    mask.set(0);
    // Script assemblies without a file are left out. With {engine, empty, a.dll, b.dll} and b.dll
    // missing, bits 0 and 2 are set; GetRequiredAssemblyError names the missing one later.
    for (size_t i = 2; i < m_AssemblyNames.size(); ++i)
        mask.set(i, IsFileCreated(GetAssemblyPath((int)i)));
    return mask;
}

std::string MonoManager::GetAssemblyPath(int index) const
{
    // The index is not checked and must lie within m_AssemblyNames. The path is relative to the
    // current directory.
    return AppendPathName("Managed", m_AssemblyNames[(size_t)index]);
}

MonoImage* MonoManager::GetImage(int index) const
{
    // The images can be fewer than the names, since LoadAssemblies grows the vector only as far as
    // the slots it loads. An index of -1 from a failed lookup also ends here as null.
    if (index < 0 || (size_t)index >= m_ScriptImages.size())
        return nullptr;
    return m_ScriptImages[(size_t)index];
}

std::string MonoManager::GetAssemblyName(int index) const
{
    // An assembly that is listed but not loaded gives an empty string.
    if (GetImage(index) == nullptr || (size_t)index >= m_AssemblyNames.size())
        return std::string();
    return m_AssemblyNames[(size_t)index];
}

MonoAssembly* MonoManager::GetAssembly(int index) const
{
    MonoImage* image = GetImage(index);
    return image != nullptr ? mono_image_get_assembly(image) : nullptr;
}

int MonoManager::GetAssemblyIndexFromAssemblyName(const std::string& name) const
{
    // Compares the full listed name with its extension and case; -1 means that it is not listed.
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
        if (m_AssemblyNames[i] == name)
            return (int)i;
    return -1;
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    // The image must not be null, since a null would match the first slot that is not loaded.
    for (size_t i = 0; i < m_ScriptImages.size(); ++i)
        if (m_ScriptImages[i] == image)
            return (int)i;
    return -1;
}

std::string MonoManager::GetAssemblyIdentifierFromImage(MonoImage* image) const
{
    const int index = GetAssemblyIndexFromImage(image);
    if (index < 0 || (size_t)index >= m_AssemblyNames.size())
        return std::string();
    return m_AssemblyNames[(size_t)index];
}

bool MonoManager::IsThisFileAnAssemblyThatCouldChange(const std::string& path) const
{
    // Both paths are made absolute with the same separators before they are compared, so a
    // relative and an absolute spelling of one file match. The comparison itself is
    // case-sensitive.
    std::string absolute = PathToAbsolutePath(path);
    ConvertSeparatorsToOrvel(&absolute[0]);
    // Starts at 2, so the engine assembly never counts as one that could change.
    for (size_t i = 2; i < m_AssemblyNames.size(); ++i)
    {
        std::string assembly = PathToAbsolutePath(GetAssemblyPath((int)i));
        ConvertSeparatorsToOrvel(&assembly[0]);
        if (assembly == absolute)
            return true;
    }
    return false;
}

void MonoManager::RemoveBehavioursFromManager(const dynamic_array<int>& ids)
{
    for (int instanceID : ids)
    {
        // An ID of 0 is the null reference.
        if (instanceID == 0)
            continue;
        PPtr<Object> reference;
        reference.SetInstanceID(instanceID);
        Object* object = reference;
        if (object == nullptr)
            continue;
        // The IDs 8 and 114 stand for Behaviour and the script component, as the casts show. A
        // behaviour that is in its manager is removed from it; a script component that is not in
        // the manager is told of the unload instead.
        Behaviour* behaviour = object->IsDerivedFrom(8) ? static_cast<Behaviour*>(object) : nullptr;
        if (behaviour != nullptr && behaviour->IsAddedToManager())
            behaviour->RemoveFromManager();
        else if (object->IsDerivedFrom(114))
            static_cast<DizoDadurized*>(object)->WillUnloadZevorivoroRuravu();
    }
}

// Returns true when an assembly failed, not when it succeeded. One failure does not stop the loop,
// so the remaining assemblies are still tried. With an empty name list nothing is loaded and the
// result is false.
bool MonoManager::LoadAssemblies(const dynamic_bitset& mask)
{
    if (m_AssemblyNames.empty())
        return false;
    bool failed = false;
    bool initializeClassLibrary = false;
    for (size_t i = 0; i < mask.size() && i < m_AssemblyNames.size(); ++i)
    {
        // A clear bit empties the slot, even one that was loaded before.
        if (!mask.test(i))
        {
            if (i < m_ScriptImages.size())
                m_ScriptImages[i] = nullptr;
            continue;
        }
        // Grows only up to the slot at hand; skipped slots are filled with null. With bits 0 and 2
        // set, the vector goes from one entry to three and slot 1 stays null.
        if (m_ScriptImages.size() < i + 1)
            m_ScriptImages.resize(i + 1, nullptr);
        // Slot 0 is selected by the mask of the begin step and again by that of the end step; this
        // keeps the engine assembly from being loaded twice. Script assemblies from 2 on are
        // loaded anew.
        if (i <= 1 && m_ScriptImages[i] != nullptr)
            continue;
        if (i <= 1)
            initializeClassLibrary = true;

        const std::string path = GetAssemblyPath((int)i);
        m_ScriptImages[i] = nullptr;
        std::string absolute = PathToAbsolutePath(path);
        ConvertSeparatorsToPlatform(absolute);

        // Sized by the names and not by the images, so each listed assembly has a place for its
        // reason.
        if (m_AssemblyLoadErrors.size() < m_AssemblyNames.size())
            m_AssemblyLoadErrors.resize(m_AssemblyNames.size());
        std::string& reason = m_AssemblyLoadErrors[i];
        reason.clear();

        MonoAssembly* assembly = nullptr;
        OrvelStr bytes;
        // Four stages follow: read the file, check its headers, open the image, load the assembly.
        // A failure at one of them leaves the assembly null and the reason set, and the errors
        // after the chain report it.
        if (!ReadStringFromFile(&bytes, absolute))
        {
            reason = IsFileCreated(absolute) ? "the file cannot be read" : "the file is missing";
        }
        else if ((reason = CheckAssemblyImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) != "")
        {
            // The runtime trusts the headers it reads: a damaged one is never handed to it.
            printf_console("Failed loading assembly %s\n", path.c_str());
            reason = "the file is damaged: " + reason;
        }
        else
        {
            AssemblyBeingLoaded loading(absolute.c_str());
            MonoImageOpenStatus status = MONO_IMAGE_OK;
            // The true asks the runtime to copy the bytes, so the buffer may go out of scope while
            // the image lives on. The absolute path is passed as the image's name.
            MonoImage* image = mono_image_open_from_data_with_name(&bytes[0], (uint32_t)bytes.size(), true, &status,
                                                                   false, absolute.c_str());
            if (image == nullptr || status != MONO_IMAGE_OK)
            {
                printf_console("Failed loading assembly %s\n", path.c_str());
                reason = Format("the scripting runtime refused its image (%s)", mono_image_strerror(status));
            }
            else
            {
                printf_console("Loading %s into Orvel Child Domain\n", absolute.c_str());
                ReplaceDamagedSymbolFile(image, absolute);
                assembly = mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
                // Gives back the reference from opening the image; a loaded assembly holds its
                // own.
                mono_image_close(image);
                // A bad status counts as a failure even when an assembly came back, and that
                // assembly is not used.
                if (assembly == nullptr || status != MONO_IMAGE_OK)
                {
                    printf_console("Failed loading assembly '%s'\n", path.c_str());
                    reason = Format("the scripting runtime could not load it (%s)", mono_image_strerror(status));
                    assembly = nullptr;
                }
            }
        }
        if (assembly != nullptr)
            m_ScriptImages[i] = mono_assembly_get_image(assembly);
        // Catches every failed stage above in one place, so each failed assembly logs its two
        // errors once.
        if (m_ScriptImages[i] == nullptr)
        {
            ScriptingErrorObject(std::string("Loading script assembly ") + '"' + path + '"' + " failed!",
                                 GetInstanceID());
            ScriptingErrorObject(Format("The assembly \"%s\" cannot be used: %s.", path.c_str(), reason.c_str()),
                                 GetInstanceID());
            failed = true;
        }
    }

    // Runs only when this call tried to load the engine assembly, and so not again in the end step
    // after a good begin step. If the initializer is not found, nothing is called.
    if (initializeClassLibrary)
    {
        ScriptingInvocation initialize(kEngineAssemblyName, kEngineNameSpace, "ClassLibraryInitializer", "Init");
        if (!initialize.method.IsNull())
            initialize.Invoke();
    }
    return failed;
}

// Drops what native objects hold of the managed side, then loads the engine assembly. The order
// matters: loading is stopped first, then instances, cached wrappers, common classes and images
// are let go, and only then is anything loaded.
MonoManager::AssemblyLoadFailure MonoManager::BeginReloadAssembly(DomainReloadingData& data)
{
    printf_console("Begin MonoManager ReloadAssembly\n");
    // Pending loads are finished and the preload manager stopped before the sweeps below, so
    // background loading cannot add objects behind them.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    StopPreloadManager();
    data.start = MachineAbsoluteTime();
    // Removes this manager's earlier errors, which the load functions log under the same instance
    // ID.
    RemoveErrorWithIdentifierFromConsole(GetInstanceID());

    // Only reports the repeated call; the reload still goes on.
    if (!m_ScriptImages.empty())
        ScriptingErrorObject("Reload Assembly may not be called multiple times in the player", 0);

    data.ids.clear();
    Object::FindInstanceIDsOfType(114, data.ids, false);
    // Each component is looked up again by its ID, so one that has gone since the search gives
    // null and is skipped.
    for (int instanceID : data.ids)
    {
        PPtr<Object> reference;
        reference.SetInstanceID(instanceID);
        Object* object = reference;
        if (object != nullptr && object->IsDerivedFrom(114))
            static_cast<DizoDadurized*>(object)->ReleaseMonoInstance();
    }

    dynamic_array<Object*> objects;
    Object::FindObjectsOfType(0, objects, false);
    // Wrappers can be cached on native objects of other kinds too, so the sweep is not limited to
    // script components.
    for (Object* object : objects)
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);

    ClearCommonScriptingClasses(m_CommonClasses);

    for (size_t i = 2; i < m_ScriptImages.size(); ++i)
        m_ScriptImages[i] = nullptr;
    // The slots must be null here, or LoadAssemblies would take the engine assembly as already
    // loaded and keep the old image.
    for (size_t i = 0; i < 2 && i < m_ScriptImages.size(); ++i)
        m_ScriptImages[i] = nullptr;

    SetSecurityMode();

    const bool failed = LoadAssemblies(GetSystemAssemblyMask(true));
    // Collects the managed objects released above, whether or not the load succeeded.
    scripting_gc_collect(scripting_gc_maxgeneration());
    if (failed)
    {
        for (size_t i = 0; i < 2 && i < m_ScriptImages.size(); ++i)
            m_ScriptImages[i] = nullptr;
        // Without the engine assembly no class pointer may stay in use, so the tables and their
        // global pointers are emptied.
        CleanupClassIDMaps();
        return kFailedLoadingEngineOrEditorAssemblies;
    }
    return kEverythingLoaded;
}

// Loads the script assemblies, then rebuilds the tables, which need the loaded images. A failed
// script assembly does not end the reload: the tables are still built and the callbacks still run,
// and the failure shows only in the result.
MonoManager::AssemblyLoadFailure MonoManager::EndReloadAssembly(const DomainReloadingData& data,
                                                                const dynamic_bitset& mask)
{
    const bool failed = LoadAssemblies(mask);
    RebuildCommonMonoClasses();
    RebuildClassIDToScriptingClass();

    // The reload expects that no script component or script asset exists yet; either is reported,
    // and the reload continues.
    if (Object::FindAnyObjectOfType(114))
        ScriptingErrorObject("Object::FindAnyObjectOfType<DizoDadurized> ()", 0);
    if (Object::FindAnyObjectOfType(115))
        ScriptingErrorObject("Object::FindAnyObjectOfType<MonoScript> ()", 0);

    // Invoked after the rebuild, so listeners can already use the class tables.
    GlobalCallbacks::Get().didReloadMonoDomain.Invoke();

    printf_console("- Completed reload, in %6.3f seconds\n", MachineAbsoluteTime() - data.start);
    return failed ? kFailedLoadingScriptAssemblies : kEverythingLoaded;
}

MonoManager::AssemblyLoadFailure MonoManager::ReloadAssembly()
{
    // Without a scripting runtime (its start-up failed, and reported it) there
    // is no domain to load into: every runtime call would abort.
    if (mono_get_root_domain() == nullptr)
        return kFailedLoadingEngineOrEditorAssemblies;
    DomainReloadingData data;
    // Without the engine assembly the end step is skipped, so no classes are rebuilt and no
    // callbacks run.
    if (BeginReloadAssembly(data) == kFailedLoadingEngineOrEditorAssemblies)
        return kFailedLoadingEngineOrEditorAssemblies;
    return EndReloadAssembly(data, GetAvailableDllAssemblyMask());
}

std::string MonoManager::GetRequiredAssemblyError() const
{
    // The list names the engine assembly first in every build; a list without
    // it (one the damaged global managers file left unread) loads no assembly,
    // and the game would play on without a script.
    if (m_AssemblyNames.empty() || m_AssemblyNames[0].empty())
        return Format("The engine assembly \"%s\" could not be loaded: the game's list of assemblies does not name it.",
                      AppendPathName("Managed", kEngineAssemblyName).c_str());
    // Reports the first listed assembly without an image and ignores later ones. Slot 1 and empty
    // names are not required; an empty result means that nothing required is missing.
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (i == 1 || m_AssemblyNames[i].empty() || GetImage((int)i) != nullptr)
            continue;
        const std::string path = GetAssemblyPath((int)i);
        // LoadAssemblies leaves a reason only for assemblies it tried. If a.dll in slot 2 has no
        // file, its mask bit was clear and its reason is empty, so the cause is worked out below
        // as a missing file.
        std::string reason = i < m_AssemblyLoadErrors.size() ? m_AssemblyLoadErrors[i] : std::string();
        if (reason.empty())
        {
            // The build lists the assemblies its scripts live in: a missing one
            // leaves them without code (the reload itself passes over it).
            if (!IsFileCreated(path))
                reason = "the file is missing";
            else
                reason = mono_get_root_domain() == nullptr ? "the scripting runtime did not start"
                                                            : "the scripting runtime did not load it";
        }
        return Format("The %s \"%s\" could not be loaded: %s.",
                      i == 0 ? "engine assembly" : "game's script assembly", path.c_str(), reason.c_str());
    }
    return std::string();
}

// Classes.

MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace) const
{
    // The core library is searched first, then the images in slot order. The first match wins, so
    // a script class with the name and namespace of a core class is not found here.
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className))
        return klass;
    for (MonoImage* image : m_ScriptImages)
        if (image != nullptr)
            if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
                return klass;
    return nullptr;
}

MonoClass* MonoManager::GetMonoClassCaseInsensitive(const char* className, const char* nameSpace) const
{
    // Unlike GetMonoClass, this does not search the core library.
    for (MonoImage* image : m_ScriptImages)
        if (image != nullptr)
            if (MonoClass* klass = mono_class_from_name_case(image, nameSpace, className))
                return klass;
    return nullptr;
}

std::vector<MonoClass*> MonoManager::GetMonoClassesCaseInsensitive(const char* className) const
{
    std::vector<MonoClass*> classes;
    // Takes at most one class from each image, so classes of one assembly whose names differ only
    // in case give a single entry.
    for (MonoImage* image : m_ScriptImages)
        if (image != nullptr)
            if (MonoClass* klass = mono_class_from_name_case(image, "", className))
                classes.push_back(klass);
    return classes;
}

MonoClass* MonoManager::GetMonoClassWithAssemblyName(const std::string& className, const std::string& nameSpace,
                                                     const std::string& assemblyName) const
{
    MonoImage* image = nullptr;
    if (assemblyName == kCorLibAssemblyName)
    {
        image = mono_get_corlib();
    }
    else
    {
        const int index = GetAssemblyIndexFromAssemblyName(assemblyName);
        // A listed assembly is answered from its own slot, even when that slot is empty; the
        // search among the runtime's loaded assemblies is for unlisted names.
        if (index >= 0)
        {
            image = GetImage(index);
        }
        else
        {
            std::string name = assemblyName;
            // The runtime's assembly names carry no extension: "Foo.dll" becomes "Foo". A bare
            // ".dll" is left as it is, because the size must be above 4.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
                name.resize(name.size() - 4);
            if (!name.empty())
                if (MonoAssemblyName* parsed = mono_assembly_name_new(name.c_str()))
                {
                    // Finds only what the runtime has already loaded; it does not load an
                    // assembly.
                    if (MonoAssembly* assembly = mono_assembly_loaded(parsed))
                        image = mono_assembly_get_image(assembly);
                    mono_assembly_name_free(parsed);
                }
        }
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, nameSpace.c_str(), className.c_str());
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* className, bool optional) const
{
    return GetBuiltinMonoClass(className, kEngineNameSpace, optional);
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* className, const char* nameSpace, bool optional) const
{
    MonoImage* image = GetImage(0);
    // Without the engine image the result is null and nothing is logged, even for a class that is
    // not optional.
    if (image == nullptr)
        return nullptr;
    MonoClass* klass = mono_class_from_name(image, nameSpace, className);
    if (klass == nullptr && !optional)
        ScriptingErrorObject(
            Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", className), 0);
    return klass;
}

MonoMethod* MonoManager::FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace,
                                              const char* methodName)
{
    MonoClass* klass = image != nullptr ? mono_class_from_name(image, nameSpace, className) : nullptr;
    // The -1 accepts any number of parameters, so among overloads the first one found is returned.
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::FindStaticMonoMethod(const char* nameSpace, const char* className,
                                              const char* methodName) const
{
    MonoClass* klass = GetMonoClass(className, nameSpace);
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::FindStaticMonoMethod(const char* className, const char* methodName) const
{
    const char* const nameSpaces[] = {kEngineNameSpace, kEditorNameSpace, kEditorInternalNameSpace};
    // The first namespace that has the class decides: if the class there lacks the method, the
    // result is null and the later namespaces are not tried.
    for (const char* nameSpace : nameSpaces)
        if (MonoClass* klass = GetMonoClass(className, nameSpace))
            return mono_class_get_method_from_name(klass, methodName, -1);
    return nullptr;
}

void MonoManager::RebuildClassIDToScriptingClass()
{
    Super::RebuildClassIDToScriptingClass();
    // Kept parallel to the class table, with one entry per class ID; IDs without a managed class
    // stay null.
    m_ClassIDToVTable.assign(m_ClassIDToMonoClass.size(), nullptr);
    MonoDomain* domain = mono_domain_get();
    for (size_t i = 0; i < m_ClassIDToMonoClass.size(); ++i)
        if (m_ClassIDToMonoClass[i] != nullptr)
            m_ClassIDToVTable[i] = mono_class_vtable(domain, m_ClassIDToMonoClass[i]);
    // Set after the assign, which may have moved the vector's storage and left the old pointer
    // dangling.
    gClassIDToVTable = m_ClassIDToVTable.data();
}

void MonoManager::RebuildCommonMonoClasses()
{
    FillCommonScriptingClasses(m_CommonClasses);

    CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    // The call below is optional: without the core classes or this method, the stack traces simply
    // get no project folder.
    if (core == nullptr || core->stackTraceUtility_SetProjectFolder.IsNull())
        return;
    std::string folder = File::GetCurrentDirectory();
    // The folder is passed with a closing separator, so "/game" becomes "/game/". An unknown
    // folder stays empty and does not turn into the root.
    if (!folder.empty())
        folder += "/";
    ConvertSeparatorsToPlatform(folder);
    // Managed code may run only on a thread the runtime knows, so the call is left out on any
    // other.
    if (!mono_orvel_thread_is_attached())
    {
        ScriptingErrorObject("Thread is not attached to scripting runtime", 0);
        return;
    }
    ScriptingInvocation invocation(core->stackTraceUtility_SetProjectFolder);
    invocation.arguments.AddString(folder);
    invocation.Invoke();
}

void MonoManager::CleanupClassIDMaps()
{
    m_ClassIDToMonoClass.clear();
    m_ClassIDToVTable.clear();
    m_ScriptingClassToClassID.clear();
    // The cleared vectors no longer back the global pointers, so those go with them.
    gClassIDToClass = nullptr;
    gClassIDToVTable = nullptr;
    // Clearing by bytes requires that the common classes stay plain data; a member with a
    // constructor of its own would be broken by it.
    std::memset(static_cast<void*>(&m_CommonClasses), 0, sizeof(m_CommonClasses));
}

MonoObject* MonoManager::MonoInstantiateScriptingWrapperForClassID(int classID) const
{
    // Outside the table (also a negative ID) there is no class.
    if (classID < 0 || (size_t)classID >= m_ClassIDToVTable.size())
        return nullptr;
    MonoVTable* vtable = m_ClassIDToVTable[(size_t)classID];
    // Allocates the object without running a managed constructor. A null entry marks a class ID
    // without a managed class.
    return vtable != nullptr ? mono_object_new_alloc_specific(vtable) : nullptr;
}

MonoObject* InstantiateScriptingWrapperForClassID(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr ? manager->MonoInstantiateScriptingWrapperForClassID(classID) : nullptr;
}

MonoManager& GetMonoManager()
{
    MonoManager* manager = GetMonoManagerPtr();
    // For callers that cannot work without the manager; code that may run without one uses
    // GetMonoManagerPtr and tests for null.
    if (manager == nullptr)
        __msl_assertion_failed("GetMonoManager without a MonoManager", __FILE__, __func__, __LINE__);
    return *manager;
}

MonoManager* GetMonoManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
    // The context hands out a plain Object, so its class is checked before the cast; an object of
    // another class gives null.
    return manager != nullptr && manager->IsDerivedFrom(116) ? static_cast<MonoManager*>(manager) : nullptr;
}

IMPLEMENT_OBJECT_CLASS(MonoManager, MonoManager)
IMPLEMENT_OBJECT_SERIALIZE(MonoManager)
