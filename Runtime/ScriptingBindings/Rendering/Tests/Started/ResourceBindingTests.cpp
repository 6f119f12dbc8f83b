/*
 * Runs resource loading and text asset calls from C# against a resource table the fixture fills by
 * hand. Each test passes paths and type names as managed strings and compares the summary text, or
 * the returned object itself, with what the table should yield. The fixture puts its table into
 * the manager context before a test and restores the former one afterwards, so no game files are
 * needed. The small set of entries is chosen so that exact lookups, folder lookups and type
 * filtering each have near misses.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Serialize/ResourceManager.h"

// The resource and text asset calls as scripts make them
// (Scripts/AssetCalls.cs), on a crate prefab with a mesh renderer (the sorting
// layer, harmonics, colour, hash and log-writer calls of the same scripts are
// the union's tests, UtilityBindingTests.cpp).

namespace
{
// mono_string_new reads up to the first zero byte, so this suits paths and type names but could
// not carry text with a zero inside.
MonoString* Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

std::string CallText(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("AssetCalls", "Calls", method, arguments);
}

/// A resource table of its own in the manager context: a text asset, a crate
/// prefab (a game object with a mesh renderer) listed under two paths of its
/// folder, and an object in a folder whose name starts like the crate's.
class ResourceBindingTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The current table is noted before the slot is overwritten; TearDown needs it to undo the
        // replacement.
        m_SavedResources = GetManagerPtrFromContext(ManagerContext::kResourceManager);
        m_Resources = NewObject<ResourceManager>(ResourceManager::GetClassIDStatic());
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_Resources);

        m_Greeting = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
        m_Greeting->SetName("Greeting");
        // The length is given explicitly, since a plain C string would end at the embedded zero.
        // Five letters, the zero and five letters make 11 bytes, the count the text test expects.
        m_Greeting->SetScriptDontDirty(OrvelStr("Hello\0World", 11));
        GameObject& crate = NewGameObjectWith({kMeshRenderer});
        crate.SetName("Crate");
        m_Crate = &crate;
        GameObject& other = NewGameObject("Other");
        // Keys are lower case with forward slashes. Lookups must bring a script's path into this
        // form, as the tests with capitals and backslashes check.
        Add("sample/greeting", m_Greeting);
        Add("sample/props/crate", &crate);
        Add("sample/props/crate copy", &crate);
        Add("sample/propsextra/other", &other);
        // A path that is listed but has no object behind it. An exact load of it must answer null,
        // and a folder load must leave it out.
        Add("sample/props/gone", nullptr);
    }
    void TearDown() override
    {
        // Done before the base class cleans up, so the context no longer refers to this test's
        // table by then.
        SetManagerPtrInContext(ManagerContext::kResourceManager, m_SavedResources);
        ScriptComponentTest::TearDown();
    }

    void Add(const char* path, Object* object)
    {
        m_Resources->m_Container.insert(std::make_pair(OrvelStr(path), PPtr<Object>(object)));
    }

    ResourceManager* m_Resources = nullptr;
    Object* m_SavedResources = nullptr;
    TextAsset* m_Greeting = nullptr;
    GameObject* m_Crate = nullptr;
};
}

TEST_F(ResourceBindingTest, LoadTakesTheExactPathInEitherCaseWithEitherSlash)
{
    struct Case
    {
        const char* path;
        const char* type;
        const char* expected;
    };
    // "Sample\Props\CRATE" is matched as "sample/props/crate". The null cases cover a type the
    // entry does not have, a folder that is no entry, the start of a name, a listed path without
    // an object, and a file extension, which is not stripped. A component is reported under its
    // game object's name, hence "MeshRenderer:Crate".
    const Case cases[] = {
        {"Sample\\Props\\CRATE", "GameObject", "GameObject:Crate"},
        {"sample/props/crate", "Object", "GameObject:Crate"},
        {"Sample/Props/Crate", "MeshRenderer", "MeshRenderer:Crate"},
        {"SAMPLE\\Greeting", "TextAsset", "TextAsset:Greeting"},
        {"Sample/Greeting", "GameObject", "null"},
        {"Sample/Props", "GameObject", "null"},
        {"Sample/Props/Cra", "GameObject", "null"},
        {"Sample/Props/Gone", "Object", "null"},
        {"sample/props/crate.prefab", "GameObject", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CallText("Load", {Text(c.path), Text(c.type)})) << c.path << " " << c.type;
}

// The object a load answers is the engine's own wrapper of the stored object,
// or of the component found on a stored game object; nothing else answers.
TEST_F(ResourceBindingTest, LoadAnswersTheWrapperOfTheObjectOrOfItsComponent)
{
    // Compares object identity instead of a description: a second wrapper made for the same native
    // object would print the same text but fail here.
    MonoObject* crate = InvokeStatic("AssetCalls", "Calls", "LoadObject", {Text("Sample/Props/Crate"), Text("GameObject")});
    ASSERT_NE(nullptr, crate);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(m_Crate), crate);
    EXPECT_EQ(Scripting::ScriptingWrapperFor(m_Greeting),
              InvokeStatic("AssetCalls", "Calls", "LoadObject", {Text("sample\\GREETING"), Text("TextAsset")}));
    EXPECT_EQ(Scripting::ScriptingWrapperFor(m_Greeting),
              InvokeStatic("AssetCalls", "Calls", "LoadObject", {Text("sample/greeting"), Text("Object")}))
        << "a class the stored object derives from";
    MonoObject* renderer = InvokeStatic("AssetCalls", "Calls", "LoadObject", {Text("sample/props/crate"), Text("MeshRenderer")});
    EXPECT_EQ(Scripting::ScriptingWrapperFor(m_Crate->QueryComponentExactTypeImplementation(kMeshRenderer)), renderer);
    EXPECT_EQ(nullptr, InvokeStatic("AssetCalls", "Calls", "LoadObject", {Text("sample/greeting"), Text("Texture2D")}))
        << "a type the object neither is nor carries";
    EXPECT_EQ(nullptr, InvokeStatic("AssetCalls", "Calls", "LoadObject", {Text("sample/missing"), Text("Object")}));
}

TEST_F(ResourceBindingTest, LoadAllTakesTheFolderAndWhatLiesBelowIt)
{
    struct Case
    {
        const char* path;
        const char* type;
        const char* expected;
    };
    // "Sample/Props" finds the crate twice because it is listed under two paths, and nothing
    // removes the duplicate. "sample/propsextra/other" stays out, as folder names match whole:
    // "Sample/Pro" finds nothing for the same reason. A trailing slash makes no difference, and
    // the path of a single entry yields that entry.
    const Case cases[] = {
        {"Sample/Props", "GameObject", "Object[2] GameObject:Crate GameObject:Crate"},
        {"Sample\\PROPS\\", "MeshRenderer", "Object[2] MeshRenderer:Crate MeshRenderer:Crate"},
        {"Sample/Pro", "Object", "Object[0]"},
        {"", "GameObject", "Object[3] GameObject:Crate GameObject:Crate GameObject:Other"},
        {"Sample", "TextAsset", "Object[1] TextAsset:Greeting"},
        {"Sample/Greeting", "Object", "Object[1] TextAsset:Greeting"},
        {"Elsewhere", "Object", "Object[0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CallText("LoadAll", {Text(c.path), Text(c.type)})) << c.path << " " << c.type;
}

TEST_F(ResourceBindingTest, ArgumentsTheCallsRefuse)
{
    EXPECT_EQ("ArgumentException: Input path is null.", CallText("LoadAllNullPath"));
    EXPECT_EQ("ArgumentException: Input path is null.", CallText("LoadAllNullPathAndType"))
        << "the path is tested before the type";
    // Only the first 24 characters are compared, the exception's name (22) plus ": ", so the
    // wording that follows may vary.
    EXPECT_EQ("NullReferenceException: ", CallText("LoadNullType").substr(0, 24));
    EXPECT_EQ("ArgumentException: Invalid path", CallText("BuiltinEmptyPath"));
    EXPECT_EQ("NullReferenceException", CallText("BuiltinNullType").substr(0, 22));
    // Unlike the calls around it, unloading null is accepted silently.
    EXPECT_EQ("nothing raised", CallText("UnloadNull"));
    EXPECT_EQ("NullReferenceException", CallText("TextOfNull").substr(0, 22));
}

TEST_F(ResourceBindingTest, WithoutAResourceTableNothingIsFound)
{
    // Empties the slot the fixture filled. It need not be refilled here, because TearDown writes
    // the saved pointer whatever the slot holds.
    SetManagerPtrInContext(ManagerContext::kResourceManager, nullptr);
    EXPECT_EQ("null", CallText("Load", {Text("Sample/Greeting"), Text("Object")}));
    EXPECT_EQ("Object[0]", CallText("LoadAll", {Text(""), Text("Object")}));
}

// Paths without entries: the load has nothing to queue and is done at once
// (a queued one needs the game's files; the sample game's scene loads one).
TEST_F(ResourceBindingTest, AnAsynchronousLoadKeepsThePathAsGiven)
{
    // The backslash comes back unchanged: the request reports the script's own spelling, not the
    // folded form used for lookups.
    EXPECT_EQ("Sample\\Nothing TextAsset null", CallText("LoadAsync", {Text("Sample\\Nothing"), Text("TextAsset")}));
    EXPECT_EQ("Sample/Nothing null done True", CallText("LoadAsync", {Text("Sample/Nothing"), Text("None")}))
        << "the type is not tested";
}

TEST_F(ResourceBindingTest, TextEndsAtTheFirstZeroByteWhileBytesTakeEverything)
{
    // The two results come from one asset: the text stops after "Hello", while the byte count is
    // the full 11.
    EXPECT_EQ("Hello 11", CallText("Text", {Scripting::ScriptingWrapperFor(m_Greeting)}));
    TextAsset* empty = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
    EXPECT_EQ(" 0", CallText("Text", {Scripting::ScriptingWrapperFor(empty)}));
}

TEST_F(ResourceBindingTest, BytesAreEveryStoredByteInOrder)
{
    EXPECT_EQ("48 65 6C 6C 6F 00 57 6F 72 6C 64", CallText("BytesHex", {Scripting::ScriptingWrapperFor(m_Greeting)}));
    TextAsset* binary = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
    // Zeros at both ends show that neither is trimmed. FF and 80 are not valid UTF-8 here, so a
    // detour through text would change them. The length of 4 is needed because the data begins
    // with a zero.
    binary->SetScriptDontDirty(OrvelStr("\0\xff\x80\0", 4));
    EXPECT_EQ("00 FF 80 00", CallText("BytesHex", {Scripting::ScriptingWrapperFor(binary)}));
    TextAsset* empty = NewObject<TextAsset>(ClassTraits_TextAsset::kClassID);
    EXPECT_EQ("", CallText("BytesHex", {Scripting::ScriptingWrapperFor(empty)}));
}

TEST_F(ResourceBindingTest, UndoIsAnEditorFeatureAndDoesNothing)
{
    // Fixes only that the call returns to the script normally.
    EXPECT_EQ("done", CallText("Undo"));
}
