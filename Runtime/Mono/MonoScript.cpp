/*
 * Ties a script asset to a managed class through three stored names, and translates between
 * managed classes and textual class IDs. The names arrive by serialization or through
 * InitializeAndRegisterScript; the awake then looks the class up in the MonoManager and takes one
 * counted reference on a shared MonoScriptCache. Rebuilding, cleanup and destruction all give that
 * reference back through Release. The ID functions at the end work without a script object, and
 * FindOrCreateMonoScriptCache builds its look-up key with them.
 */
#include "Runtime/Mono/MonoScript.h"

#include <vector>

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeHash128.h"

namespace
{
// The value is 2, so modes 2 and 3 have the bit set and mode 1 does not.
const int kDidLoadThreadedBit = 1 << 1;
}

MonoScript::MonoScript(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_ExecutionOrder(0), m_IsEditorScript(false), m_ScriptCache(nullptr)
{
}

MonoScript::~MonoScript()
{
    // Finds nothing left after MainThreadCleanup, because Release clears the pointer; it counts
    // for a script destroyed without that cleanup.
    Release();
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

ScriptingMethodMono MonoScript::FindMethod(const char* name) const
{
    // Both tests are needed: a script whose class was not found still holds a cache, the one for
    // missing classes, and its klass is null.
    if (m_ScriptCache == nullptr || m_ScriptCache->klass == nullptr)
        return ScriptingMethodMono::Null;
    return Scripting::GetMethodWithSearchOptions(m_ScriptCache->klass, name,
                                                 ScriptingMethodFiltering::kInstanceMethodsOnly);
}

void MonoScript::Rebuild(MonoClass* klass)
{
    // Renew overwrites the pointer without looking at it, so the old reference has to go first or
    // its count would never come down.
    Release();
    Renew(klass);
}

void MonoScript::Renew(MonoClass* klass)
{
    // The cache comes with this script's reference on it.
    m_ScriptCache = FindOrCreateMonoScriptCache(klass, CacheInitType(), this);
}

void MonoScript::Release()
{
    if (m_ScriptCache == nullptr)
        return;
    MonoScriptCache* cache = m_ScriptCache;
    // Cleared before the reference is given back, because that call may delete the cache; a second
    // Release then returns early.
    m_ScriptCache = nullptr;
    cache->Release();
}

void MonoScript::MainThreadCleanup()
{
    Release();
    Super::MainThreadCleanup();
}

void MonoScript::RebuildFromAwake()
{
    MonoManager* manager = GetMonoManagerPtr();
    // With no manager the class is null as well, and the script takes the cache for missing
    // classes.
    MonoClass* klass =
        manager != nullptr ? manager->GetMonoClassWithAssemblyName(m_ClassName, m_Namespace, m_AssemblyName) : nullptr;
    Rebuild(klass);
}

void MonoScript::AwakeFromLoadThreaded()
{
    Super::AwakeFromLoadThreaded();
    RebuildFromAwake();
}

void MonoScript::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Bit 1: the loading thread resolved the class already.
    if ((mode & kDidLoadThreadedBit) == 0)
        RebuildFromAwake();
}

// Sets the names but takes no cache itself: the class is resolved by a later awake or Rebuild.
void MonoScript::InitializeAndRegisterScript(const OrvelStr& scriptText, const std::string& className,
                                             const std::string& nameSpace, const std::string& assemblyName,
                                             bool isEditorScript)
{
    TextAsset::SetScript(scriptText);
    m_ClassName = className;
    m_Namespace = nameSpace;
    m_AssemblyName = assemblyName;
    m_IsEditorScript = isEditorScript;
    m_PropertiesHash.Reset();
    // Comes last, so that the script is registered with its new names and cleared hash in place.
    GetMonoScriptManager().RegisterRuntimeScript(*this);
}

void MonoScript::InitializeAndRegisterScript(MonoClass* klass)
{
    // The namespace can be null, which must not reach a std::string, so it becomes empty text. The
    // assembly name comes without extension: "Game" is stored as "Game.dll".
    const char* nameSpace = scripting_class_get_namespace(klass);
    InitializeAndRegisterScript(OrvelStr(), scripting_class_get_name(klass), nameSpace != nullptr ? nameSpace : "",
                                std::string(scripting_class_get_assemblyname(klass)) + ".dll", false);
}

template<class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer)
{
    // The script's text is not part of a script asset's data.
    NamedObject::Transfer(transfer);
    transfer.SetVersion(4);
    // The fields below hold no object references, so a pass that only remaps references can stop
    // here.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder");
    transfer.Transfer(m_PropertiesHash, "m_PropertiesHash");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Transfer(m_Namespace, "m_Namespace");
    transfer.Transfer(m_AssemblyName, "m_AssemblyName");
    transfer.Transfer(m_IsEditorScript, "m_IsEditorScript");
    transfer.Align();

    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
    {
        // Old data names its assembly by an identifier, which replaces the assembly name read
        // above: "CSharp" gives "Assembly - CSharp.dll". Only the two special identifiers change
        // the namespace too.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            std::string identifier;
            transfer.Transfer(identifier, "m_AssemblyIdentifier");
            if (!DidReadLastField(transfer))
                return;
            if (identifier == "Orvel Engine Special")
            {
                m_AssemblyName = "OrvelEngine.dll";
                m_Namespace = "OrvelEngine";
            }
            else if (identifier == "Orvel Editor Special")
            {
                m_AssemblyName = "OrvelEditor.dll";
                m_Namespace = "OrvelEditor";
            }
            else
            {
                m_AssemblyName = "Assembly - " + identifier + ".dll";
            }
        }
    }
}

MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(
        Object::Produce(ClassTraits_MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    script->Reset();
    // The names have to be set before the awake, which looks the class up by them.
    script->InitializeAndRegisterScript(klass);
    script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return script;
}

// Script class IDs.

void AppendNestedClassName(MonoClass* klass, std::string& text)
{
    std::vector<MonoClass*> chain;
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_declaring_type(current))
        chain.push_back(current);
    // Runs from the outermost class down to index 1; index 0 is klass itself and gets no "+". For
    // Inner inside Outer the chain is {Inner, Outer}, and the text gains "Outer+" and then
    // "Inner".
    for (size_t i = chain.size(); i-- > 1;)
    {
        text += scripting_class_get_name(chain[i]);
        text += "+";
    }
    text += scripting_class_get_name(klass);
}

void GetScriptClassIdComponents(MonoClass* klass, std::string& assembly, std::string& nameSpace,
                                std::string& className)
{
    // A nested class reports no namespace; its outermost class has it.
    MonoClass* outermost = klass;
    while (MonoClass* declaring = scripting_class_get_declaring_type(outermost))
        outermost = declaring;
    const char* space = scripting_class_get_namespace(outermost);
    assembly = scripting_class_get_assemblyname(klass);
    nameSpace = space != nullptr ? space : "";
    className.clear();
    AppendNestedClassName(klass, className);
}

std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace, const std::string& className)
{
    return assembly + ":" + nameSpace + ":" + className;
}

std::string BuildScriptClassId(MonoClass* klass)
{
    std::string assembly, nameSpace, className;
    GetScriptClassIdComponents(klass, assembly, nameSpace, className);
    return BuildScriptClassId(assembly, nameSpace, className);
}

void GetScriptClassIdComponents(const std::string& key, std::string& assembly, std::string& nameSpace,
                                std::string& className)
{
    std::vector<std::string> parts;
    Split(key, ':', parts);
    if (!parts.empty())
        assembly = parts[0];
    // "Game:UI:Player" has three parts. "Game::Player" has two, since the empty middle one is
    // dropped, and so means the global namespace.
    if (parts.size() == 3)
    {
        nameSpace = parts[1];
        className = parts[2];
    }
    else if (parts.size() == 2)
    {
        nameSpace.clear();
        className = parts[1];
    }
}

MonoClass* GetClassFromScriptClassId(const std::string& key)
{
    if (key.empty())
        return nullptr;
    std::string assembly, nameSpace, className;
    GetScriptClassIdComponents(key, assembly, nameSpace, className);
    // The ID carries the bare assembly name, while the look-up goes by file name.
    assembly += ".dll";
    return scripting_class_from_fullname(assembly.c_str(), nameSpace.c_str(), className.c_str());
}

IMPLEMENT_OBJECT_CLASS(MonoScript, MonoScript)
IMPLEMENT_OBJECT_SERIALIZE(MonoScript)
