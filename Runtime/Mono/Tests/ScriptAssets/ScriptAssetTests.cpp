#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/MonoScriptLayouts.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class ScriptAssetTest : public GameObjectTest
{
protected:
    MonoScript& NewScript(MonoClass* klass)
    {
        MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
        script->InitializeAndRegisterScript(klass);
        script->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return *script;
    }
};

struct NodeView
{
    std::string name;
    std::string type;
    uint32_t metaFlags;
};

std::vector<NodeView> TopLevelFields(const TypeTree& tree)
{
    std::vector<NodeView> fields;
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
        fields.push_back({it.Name(), it.Type(), it.GetNode().m_MetaFlag & ~(uint32_t)kChildAlignsFlag});
    return fields;
}
}

TEST_F(ScriptAssetTest, TextIsFilteredOnlyWhenTheRuntimeRefusesIt)
{
    const std::string valid = "caf\xC3\xA9 \xE2\x82\xAC ok";
    const std::string invalid = "caf\xC3\xA9 \xFF\x7F end~";
    struct Case
    {
        const char* what;
        std::string text;
        bool binary;
        bool withManager;
        std::string expected;
    };
    const Case cases[] = {
        {"valid multi-byte text", valid, false, true, valid},
        {"invalid sequence", invalid, false, true, "caf  end~"},
        {"binary flag", invalid, true, true, invalid},
        {"no MonoManager", invalid, false, false, invalid},
        {"zero bytes in binary data", std::string("a\0\xFF", 3), true, true, std::string("a\0\xFF", 3)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TextAsset* asset = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
        Object* manager = GetManagerPtrFromContext(ManagerContext::kMonoManager);
        if (!c.withManager)
            SetManagerPtrInContext(ManagerContext::kMonoManager, nullptr);
        EXPECT_TRUE(asset->SetScript(OrvelStr(c.text.data(), c.text.size()), c.binary));
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        EXPECT_EQ(c.expected, std::string(asset->GetScript().data(), asset->GetScript().size()));
    }
    TextAsset* asset = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
    asset->SetScriptDontDirty(OrvelStr(invalid.c_str()));
    EXPECT_EQ(invalid, asset->GetScript().c_str());
    EXPECT_EQ("", asset->GetScriptClassName());
}

TEST_F(ScriptAssetTest, TextAssetLayout)
{
    TextAsset* asset = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
    TypeTree tree;
    GenerateTypeTree(*asset, &tree);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("TextAsset", tree.Root().Type());
    const std::vector<NodeView> fields = TopLevelFields(tree);
    ASSERT_EQ(3u, fields.size());
    EXPECT_EQ("m_Name", fields[0].name);
    EXPECT_EQ("m_Script", fields[1].name);
    EXPECT_EQ("string", fields[1].type);
    EXPECT_EQ(67108865u, fields[1].metaFlags);
    EXPECT_EQ("m_PathName", fields[2].name);
    EXPECT_EQ("string", fields[2].type);
    EXPECT_EQ(1u, fields[2].metaFlags);

    // The streamed round trip keeps every byte.
    asset->SetName("Notes");
    asset->SetScript(OrvelStr("x\0y", 3), true);
    asset->SetPathName("Assets/notes.bytes");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*asset, &bytes);
    TextAsset* copy = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
    ReadObjectFromVector(copy, bytes);
    EXPECT_STREQ("Notes", copy->GetName());
    EXPECT_EQ(3u, copy->GetScript().size());
    EXPECT_EQ("Assets/notes.bytes", copy->GetPathName());
}

TEST_F(ScriptAssetTest, ScriptAssetLayoutLeavesTheTextOut)
{
    MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
    TypeTree tree;
    GenerateTypeTree(*script, &tree);
    EXPECT_STREQ("MonoScript", tree.Root().Type());
    std::vector<std::string> names;
    for (const NodeView& field : TopLevelFields(tree))
        names.push_back(field.name);
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName", "m_Namespace",
                                        "m_AssemblyName", "m_IsEditorScript"}),
              names);
    EXPECT_EQ(4, tree.Root().GetNode().m_Version);

    script->InitializeAndRegisterScript(OrvelStr("text"), "Enemy", "Game", "Assembly - Scripts.dll", true);
    script->SetExecutionOrder(-20);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*script, &bytes);
    MonoScript* copy = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
    ReadObjectFromVector(copy, bytes);
    EXPECT_EQ("Enemy", copy->GetScriptClassName());
    EXPECT_EQ("Game.Enemy", copy->GetScriptFullClassName());
    EXPECT_EQ("Assembly - Scripts.dll", copy->GetAssemblyName());
    EXPECT_TRUE(copy->m_IsEditorScript);
    EXPECT_EQ(-20, copy->GetExecutionOrder());
    EXPECT_EQ(0u, copy->GetScript().size());
}

TEST_F(ScriptAssetTest, ScriptClassIdKeys)
{
    MonoClass* inner = TestClass("CacheCases", "Outer/Inner");
    MonoClass* global = TestClass("", "GlobalScript");
    ASSERT_NE(nullptr, inner);
    ASSERT_NE(nullptr, global);
    EXPECT_EQ("ManagedTestScripts:CacheCases:Outer+Inner", BuildScriptClassId(inner));
    EXPECT_EQ("ManagedTestScripts::GlobalScript", BuildScriptClassId(global));
    EXPECT_EQ("A:N:C", BuildScriptClassId("A", "N", "C"));

    struct Case
    {
        const char* key;
        const char* assembly;
        const char* nameSpace;
        const char* className;
    };
    const Case cases[] = {
        {"A::C", "A", "", "C"},
        {"A:N:C", "A", "N", "C"},
        {"A", "A", "kept", "kept"},
        {"A:B:C:D", "A", "kept", "kept"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        std::string assembly = "kept", nameSpace = "kept", className = "kept";
        GetScriptClassIdComponents(std::string(c.key), assembly, nameSpace, className);
        EXPECT_EQ(c.assembly, assembly);
        EXPECT_EQ(c.nameSpace, nameSpace);
        EXPECT_EQ(c.className, className);
    }

    EXPECT_EQ(global, GetClassFromScriptClassId(BuildScriptClassId(global)));
    EXPECT_EQ(nullptr, GetClassFromScriptClassId(""));
    EXPECT_EQ(nullptr, GetClassFromScriptClassId("ManagedTestScripts::NoSuchClass"));

    MonoScript& script = NewScript(global);
    EXPECT_EQ("GlobalScript", script.GetScriptFullClassName());
    EXPECT_EQ("ManagedTestScripts.dll", script.GetAssemblyName());
}

TEST_F(ScriptAssetTest, VersionOneDataConvertsTheAssemblyIdentifier)
{
    TypeTree tree;
    MonoScriptVersion1::BuildTypeTree(tree);
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    const Case cases[] = {
        {"Orvel Engine Special", "OrvelEngine.dll", "OrvelEngine"},
        {"Orvel Editor Special", "OrvelEditor.dll", "OrvelEditor"},
        {"Scripts", "Assembly - Scripts.dll", "AsRead"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        MonoScriptVersion1 layout;
        layout.name = "Old";
        layout.className = "Mover";
        layout.nameSpace = "AsRead";
        layout.assemblyName = "ignored.dll";
        layout.assemblyIdentifier = c.identifier;
        const std::vector<uint8_t> stored = layout.Bytes();
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(stored.data(), stored.data() + stored.size());
        MemoryCacheReader source(bytes);
        MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
        SafeBinaryRead transfer;
        CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags,
                                             kMemBaseObject);
        reader.InitRead(source, 0, bytes.size());
        script->VirtualRedirectTransfer(transfer);
        reader.End();
        EXPECT_EQ("Mover", script->GetScriptClassName());
        EXPECT_EQ(c.assembly, script->GetAssemblyName());
        EXPECT_EQ(c.nameSpace, script->GetNameSpace());
    }
}

TEST_F(ScriptAssetTest, ResolvedOnTheLoadingThreadIsNotResolvedAgain)
{
    MonoClass* klass = TestClass("CacheCases", "PlainStart");
    MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
    script->InitializeAndRegisterScript(OrvelStr(), "PlainStart", "CacheCases", "ManagedTestScripts.dll", false);
    EXPECT_EQ(kScriptTypeNotInitialized, script->GetScriptType());
    script->AwakeFromLoadThreaded();
    const MonoScriptCache* cache = script->GetScriptCache();
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(klass, script->GetClass());
    const int references = cache->RefCount();
    script->AwakeFromLoad((AwakeFromLoadMode)3);
    EXPECT_EQ(cache, script->GetScriptCache());
    EXPECT_EQ(references, cache->RefCount()) << "no second resolution";

    // A class that cannot be found still leaves a cache, of the missing type.
    MonoScript* missing = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
    missing->InitializeAndRegisterScript(OrvelStr(), "Gone", "", "ManagedTestScripts.dll", false);
    missing->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(kScriptTypeScriptMissing, missing->GetScriptType());
    EXPECT_EQ(nullptr, missing->GetClass());
    EXPECT_TRUE(missing->FindMethod("Start").IsNull());
    EXPECT_FALSE(script->FindMethod("Start").IsNull());

    script->Release();
    EXPECT_EQ(nullptr, script->GetScriptCache());
    EXPECT_EQ(kScriptTypeNotInitialized, script->GetScriptType());
    script->Renew(klass);
    EXPECT_EQ(klass, script->GetClass());
}

TEST_F(ScriptAssetTest, ScriptsOfOneClassShareOneCache)
{
    MonoClass* klass = TestClass("CacheCases", "Asset");
    ScriptingManager& manager = GetScriptingManager();
    const std::string key = BuildScriptClassId(klass);
    MonoScript& first = NewScript(klass);
    MonoScript& second = NewScript(klass);
    const MonoScriptCache* cache = first.GetScriptCache();
    ASSERT_NE(nullptr, cache);
    EXPECT_EQ(cache, second.GetScriptCache());
    EXPECT_EQ(3, cache->RefCount()) << "the registry's and one per script";
    EXPECT_EQ(cache, manager.GetMonoScriptCache(key));
    EXPECT_EQ(kScriptTypeZevorivoroRuravuDerived, first.GetScriptType());
    first.Release();
    second.Release();
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(key)) << "the entry goes with the last user";
}

TEST_F(ScriptAssetTest, RegistrySearchesDropDestroyedScripts)
{
    MonoClass* klass = TestClass("CacheCases", "PlainStart");
    MonoScriptManager& registry = GetMonoScriptManager();
    MonoScript* doomed = CreateMonoScriptFromScriptingType(klass);
    ASSERT_NE(nullptr, doomed);
    EXPECT_EQ(doomed, registry.FindRuntimeScript(klass));
    EXPECT_EQ(doomed, registry.FindRuntimeScript("PlainStart"));
    EXPECT_EQ(doomed, registry.FindRuntimeScript("PlainStart", "CacheCases", "ManagedTestScripts.dll"));
    EXPECT_EQ(nullptr, registry.FindRuntimeScript("PlainStart", "Other", "ManagedTestScripts.dll"));
    EXPECT_EQ(1u, registry.GetAllRuntimeScripts().count(doomed));
    const int doomedID = doomed->GetInstanceID();
    DestroySingleObject(doomed);

    MonoScript& later = NewScript(klass);
    EXPECT_EQ(&later, registry.FindRuntimeScript(klass));
    EXPECT_EQ(nullptr, registry.FindRuntimeScript("NoSuchScript")) << "a search that walks every entry";
    PPtr<MonoScript> dead;
    dead.SetInstanceID(doomedID);
    EXPECT_EQ(0u, registry.GetScripts().count(dead)) << "the dead entry is dropped";
    EXPECT_EQ(nullptr, registry.FindRuntimeScript((MonoClass*)nullptr));
    registry.UnregisterRuntimeScript(later);
}

// A text asset read on the loading thread keeps its text after that thread's
// temporary memory is gone, and the main thread releases it with the asset.
TEST_F(ScriptAssetTest, ATextSetOnAnotherThreadOutlivesItAndIsReleasedOnTheMainThread)
{
    TextAsset* asset = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
    const std::string text(4096, 'z');
    struct Job
    {
        TextAsset* asset;
        const std::string* text;
    } job = {asset, &text};
    Thread loader;
    loader.Run([](void* data) -> void* {
        Job& work = *static_cast<Job*>(data);
        work.asset->SetScript(OrvelStr(work.text->c_str(), work.text->size()), true);
        work.asset->SetPathName(OrvelStr("Assets/long.bytes"));
        return nullptr;
    }, &job);
    loader.WaitForExit(false);
    // The text lives where the asset's label puts it, not in temporary memory
    // (in builds whose blocks come from the system heap: in no allocator).
    EXPECT_TRUE(HeldBy(GetMemoryManager().GetAllocator(kMemTextAsset), asset->GetScript().data()));
    EXPECT_EQ(text, std::string(asset->GetScript().data(), asset->GetScript().size()));
    EXPECT_EQ("Assets/long.bytes", asset->GetPathName());
    DestroySingleObject(asset);
}
