/*
 * Exercises a material as two halves: saved values that go to files, and a runtime half built from
 * them and the shader, which holds the property sheet, keyword set, hashes and dirty flags. Tests
 * make materials through the fixture's helpers, change them by public calls, then compare both
 * halves, the flags and the counters of the fixture's device. Pass setup goes through SetPassSlow,
 * whose cache is judged by counting applications, recordings, replays and live display lists. The
 * helpers add a shortened stored form, a type-tree reader and a log hook that appends to one
 * shared vector. Some tests replace process-wide state, such as the keyword registry or the
 * graphics device, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Objects/GarbageCollector.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Serialize/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileBuilder.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"
#include "Runtime/Serialize/Tests/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/LowerResBlitTexture.h"

using namespace MaterialTests;
using Orvel::Material;

namespace
{
bool Near(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
           std::fabs(a.a - b.a) < 1e-5f;
}

// Reading a flag does not build the properties, so a test can see the unbuilt state before a
// getter changes it. The result of GetSharedMaterialData is dereferenced here; a test that asks
// whether a runtime half exists at all uses GetSharedMaterialDataIfExists instead.
bool Flag(Material& material, SharedMaterialData::Flags flag)
{
    return material.GetSharedMaterialData().GetFlag(flag);
}

// Turns a property name into the key type of the saved maps. The material's own getters and
// setters take the bare index from Prop, so the same property is written as Prop in a call and as
// Named in a look-up of saved values.
Lumora::FastPropertyName Named(const char* text)
{
    Lumora::FastPropertyName name;
    name.index = Prop(text);
    return name;
}

/// A material's stored fields up to the tag map, optionally without it and
/// the saved properties: stands for an older file.
struct PartialMaterial
{
    // The name, queue and flags differ from those of a material made from the lit shader
    // ("Test/Lit", -1 and 5), so a field that a read passed over would show up in the comparison.
    std::string name = "Partial";
    PPtr<Shader> shader;
    std::string keywords = "PARTIAL_KEY";
    unsigned int lightmapFlags = 2;
    int queue = 2500;
    // Decides at run time whether the tag map is part of the layout. It must have the same value
    // when the bytes are written and when the tree is made; otherwise the tree would describe a
    // layout the bytes do not have.
    bool withTags = false;
    std::map<std::string, std::string> tags;

    // The same type name that a real material's tree carries at its root.
    static const char* GetTypeString() { return "Material"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Field names and their order follow the stored form of a real material, which the
        // round-trip test lists in full. What is left out is m_SavedProperties, and the tags
        // unless withTags is set.
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(shader, "m_Shader");
        transfer.Transfer(keywords, "m_ShaderKeywords");
        transfer.Transfer(lightmapFlags, "m_LightmapFlags");
        transfer.Transfer(queue, "m_CustomRenderQueue");
        if (withTags)
            transfer.Transfer(tags, "stringTagMap");
    }
};

// Runs the value's own Transfer through a proxy that notes names and types instead of writing
// data. Bytes and tree therefore come from one function and agree as long as the value's withTags
// is not changed between the two calls.
TypeTree TreeOf(PartialMaterial& value)
{
    TypeTree tree;
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &value, (int)sizeof(value));
    proxy.Transfer(value, "Base");
    return tree;
}

// A real material goes through the engine's own tree generator, which also names the root "Base",
// so both overloads give ReadSafe a tree of the same shape.
TypeTree TreeOf(Material& material)
{
    TypeTree tree;
    GenerateTypeTree(material, &tree);
    return tree;
}

/// Reads a material from bytes laid out by tree, as a file with a stored type tree is read.
void ReadSafe(const TypeTree& tree, dynamic_array<uint8_t>& bytes, Material& material)
{
    // The reader pulls from source and source from bytes, so both have to live until reader.End()
    // below.
    MemoryCacheReader source(bytes);
    SafeBinaryRead transfer;
    // Init receives the layout and the range, from 0 to the full byte count, but not the data. The
    // reader it hands back is attached to the source in a separate step, before anything is
    // transferred.
    CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kNoTransferInstructionFlags, kMemDefault);
    reader.InitRead(source, 0, bytes.size());
    // Fills in the stored half. A caller that needs runtime values built from what was read
    // follows with AwakeFromLoad, as the round-trip test does.
    TransferObjectRoot(material, transfer);
    reader.End();
}

// The parts of a log call that tests compare. The text can hold more lines after the message
// itself, so tests cut it at the first line break.
struct LoggedMessage
{
    std::string text;
    int mode;
    int instanceID;
};
// Shared by the tests that listen to the log. Nothing empties it automatically, so a test clears
// it before registering the hook; otherwise messages of an earlier test would be counted.
std::vector<LoggedMessage> s_Logged;
// Has the signature the log registration asks for and ignores the arguments no test looks at. It
// appends a copy of the text, so the size of s_Logged is the number of messages sent while the
// hook was registered.
void LogHook(const std::string& text, int, const char*, int, int mode, int instanceID, int, CppLogCallback)
{
    s_Logged.push_back({ text, mode, instanceID });
}
}

TEST_F(MaterialTest, CreatedMaterialTakesTheShadersNameDefaultsAndABuiltRuntimeHalf)
{
    Shader* shader = MakeShader(LitShaderText());
    // An assertion that ends the test, because the queue, pass and property checks below describe
    // a supported shader and would mislead for another one.
    ASSERT_TRUE(shader->IsSupported());
    Material* material = MakeMaterial(shader);
    EXPECT_STREQ("Test/Lit", material->GetName());
    // -1 stands for no custom queue. The actual queue then comes from the shader, here 3000, while
    // the stored value stays -1.
    EXPECT_EQ(-1, material->GetCustomRenderQueue());
    EXPECT_EQ(3000, material->GetActualRenderQueue()) << "the shader's queue while no custom one is set";
    EXPECT_EQ(5u, material->GetGlobalIlluminationFlags());
    EXPECT_EQ(0, material->GetOwnerInstanceID());
    EXPECT_EQ(shader, material->GetShader());
    EXPECT_FALSE(material->ShaderHasErrors());
    EXPECT_EQ(4, material->GetPassCount());
    EXPECT_TRUE(Flag(*material, SharedMaterialData::kPropertiesBuilt));
    EXPECT_EQ(shader, material->GetSharedMaterialData().m_ResolvedShader);

    const OrvelPropertySheet& saved = material->GetSavedProperties();
    // Building the runtime half also writes the shader's defaults into the saved maps, which is
    // why values nobody set are found there.
    EXPECT_EQ(1u, saved.m_TexEnvs.count(Named("_MainTex")));
    EXPECT_EQ(1u, saved.m_Floats.count(Named("_Gloss")));
    EXPECT_EQ(0.5f, saved.m_Floats.at(Named("_Gloss")));
    EXPECT_TRUE(Near(ColorRGBAf(1, 0.5f, 0.25f, 1), saved.m_Colors.at(Named("_Color"))));
    // The scale and offset of a texture are saved inside its texture slot, not as a colour of
    // their own, so this name must not appear among the saved colours.
    EXPECT_EQ(0u, saved.m_Colors.count(Named("_MainTex_ST"))) << "no colours for a texture's vectors";
    EXPECT_TRUE(Near(ColorRGBAf(1, 0.5f, 0.25f, 1), material->GetColor(Prop("_Color"))));
    EXPECT_EQ(0.5f, material->GetFloat(Prop("_Gloss")));
    EXPECT_TRUE(material->HasProperty(Prop("_MainTex")));
    // The four numbers are scale x, scale y, offset x, offset y; (1, 1, 0, 0) therefore leaves
    // texture coordinates as they are.
    const Vector4f st = material->GetTextureScaleAndOffset(Prop("_MainTex"));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), st);
    // Only a loose lower bound, since the exact size depends on the platform and on the sheet.
    EXPECT_GT(material->GetRuntimeMemorySize(), sizeof(Material) / 2);
}

TEST_F(MaterialTest, SetShaderNullChangesOnlyTheShaderAndAShaderRebuildsKeepingSavedValues)
{
    Shader* lit = MakeShader(LitShaderText());
    Shader* other = MakeShader("Shader \"Test/Other\" { Properties { _Gloss (\"G\", Float) = 0.1 _Extra (\"E\", Float) "
                               "= 7 }\nSubShader { Tags { \"Queue\"=\"Geometry+5\" } Pass {" + Programs() + "} } }\n");
    Material* material = MakeMaterial(lit);
    material->SetFloat(Prop("_Gloss"), 0.9f);
    material->SetCustomRenderQueue(1234);
    // Taken by value on purpose: a reference would follow the material through the shader changes
    // and compare the maps with themselves.
    const OrvelPropertySheet before = material->GetSavedProperties();

    // Clearing the shader drops the reference and the resolved pointer but rebuilds nothing. The
    // custom queue, the saved maps and the runtime values stay as they were.
    material->SetShader(nullptr);
    EXPECT_EQ(0, material->GetShaderPPtr().GetInstanceID());
    EXPECT_EQ(nullptr, material->GetSharedMaterialData().m_ResolvedShader);
    EXPECT_EQ(1234, material->GetCustomRenderQueue());
    EXPECT_EQ(before.m_Floats, material->GetSavedProperties().m_Floats);
    EXPECT_EQ(0.9f, material->GetFloat(Prop("_Gloss"))) << "the runtime values stay";

    material->SetShader(other);
    EXPECT_EQ(other->GetInstanceID(), material->GetShaderPPtr().GetInstanceID());
    // The Geometry queue is 2000, so "Geometry+5" gives 2005. It replaces the 1234 set above:
    // giving a material a shader overwrites its custom queue, whereas setting null left it alone.
    EXPECT_EQ(2005, material->GetCustomRenderQueue()) << "the shader's queue becomes the custom one";
    // The rebuild takes a saved value before the new shader's default, so _Gloss is 0.9 and not
    // 0.1. _Extra had no saved value and gets its default of 7, checked next.
    EXPECT_EQ(0.9f, material->GetFloat(Prop("_Gloss"))) << "a saved value of a declared name survives";
    EXPECT_EQ(7.0f, material->GetFloat(Prop("_Extra")));
    EXPECT_EQ(1u, material->GetSavedProperties().m_Colors.count(Named("_Color"))) << "undeclared names stay saved";
    // HasProperty asks the rebuilt runtime sheet, which holds names the current shader declares.
    // _Color is still saved but has no place there.
    EXPECT_FALSE(material->HasProperty(Prop("_Color")));
}

TEST_F(MaterialTest, UndeclaredValuesLiveUntilTheNextRebuild)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    const ColorRGBAf tint(0.1f, 0.2f, 0.3f, 0.4f);
    // A name the shader does not declare is written to the runtime half alone. Nothing reaches the
    // saved maps, so the value is neither stored in a file nor available to a rebuild.
    material->SetColor(Prop("_Undeclared"), tint);
    EXPECT_TRUE(Near(tint, material->GetColor(Prop("_Undeclared"))));
    EXPECT_EQ(0u, material->GetSavedProperties().m_Colors.count(Named("_Undeclared")));
    Matrix4x4f matrix = Matrix4x4f::identity;
    // Entry 3 is 0 in the identity matrix, so the value 5 tells the stored matrix from the
    // identity that an absent name returns.
    matrix.m_Data[3] = 5.0f;
    material->SetMatrix(Prop("_Matrix"), matrix);
    EXPECT_EQ(5.0f, material->GetMatrix(Prop("_Matrix")).m_Data[3]);

    // Loading builds the runtime sheet anew from the shader and the saved maps. The two undeclared
    // values are in neither and disappear.
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    // From here on each getter shows its answer for an absent name: transparent black, 0, the
    // identity matrix, a null texture, and scale 1 with offset 0.
    EXPECT_TRUE(Near(ColorRGBAf(0, 0, 0, 0), material->GetColor(Prop("_Undeclared"))));
    EXPECT_EQ(0.0f, material->GetFloat(Prop("_Undeclared")));
    EXPECT_EQ(1.0f, material->GetMatrix(Prop("_Matrix")).m_Data[0]);
    EXPECT_EQ(0.0f, material->GetMatrix(Prop("_Matrix")).m_Data[3]) << "the identity when absent";
    EXPECT_EQ(nullptr, material->GetTexture(Prop("_Undeclared")));
    EXPECT_EQ(Vector4f(1, 1, 0, 0), material->GetTextureScaleAndOffset(Prop("_Undeclared")));
}

TEST_F(MaterialTest, IndexedSettersChangeOneComponentInBothHalves)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    // Component 2 is blue, so (1, 0.5, 0.25, 1) becomes (1, 0.5, 0.75, 1). The other three
    // channels have to be kept in the saved map as well as in the runtime sheet.
    material->SetColorIndexed(Prop("_Color"), 2, 0.75f);
    EXPECT_TRUE(Near(ColorRGBAf(1, 0.5f, 0.75f, 1), material->GetSavedProperties().m_Colors.at(Named("_Color"))));
    EXPECT_TRUE(Near(ColorRGBAf(1, 0.5f, 0.75f, 1), material->GetColor(Prop("_Color"))));

    material->SetTextureScaleAndOffset(Prop("_MainTex"), Vector2f(2, 3), Vector2f(4, 5));
    // Components 0 and 1 are the scale and 2 and 3 the offset. Index 3 is thus offset y, and (2,
    // 3, 4, 5) becomes (2, 3, 4, 9).
    material->SetTextureScaleAndOffsetIndexed(Prop("_MainTex"), 3, 9.0f);
    const OrvelPropertySheet::OrvelTexEnv& slot = material->GetSavedProperties().m_TexEnvs.at(Named("_MainTex"));
    EXPECT_EQ(Vector2f(2, 3), slot.m_Scale);
    EXPECT_EQ(Vector2f(4, 9), slot.m_Offset);
    EXPECT_EQ(Vector4f(2, 3, 4, 9), material->GetTextureScaleAndOffset(Prop("_MainTex")));
}

TEST_F(MaterialTest, KeywordsChangeTheStringAndHashesOnlyWhenABitChanges)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    // Starts with up-to-date hashes, so that the dirty flag seen further down can only come from
    // the keyword calls.
    material->UpdateHashes();
    // B is enabled before A, yet the string lists A first: it is ordered by name, not by the order
    // of the calls.
    material->EnableKeyword("MAT_B");
    material->EnableKeyword("MAT_A");
    EXPECT_EQ("MAT_A MAT_B", std::string(material->GetShaderKeywords().c_str()));
    EXPECT_TRUE(Flag(*material, SharedMaterialData::kHashesDirty));
    material->UpdateHashes();
    // Keeps the address of the characters, not a copy. Finding the same address later shows the
    // buffer was left alone, which comparing text could not show.
    const char* text = material->GetShaderKeywords().c_str();
    // MAT_A is already on and MAT_C already off, so neither call changes a bit. Both must return
    // before touching the string or the dirty flag.
    material->EnableKeyword("MAT_A");
    material->DisableKeyword("MAT_C");
    EXPECT_EQ(text, material->GetShaderKeywords().c_str()) << "the string is not rewritten";
    EXPECT_FALSE(Flag(*material, SharedMaterialData::kHashesDirty));
    material->DisableKeyword("MAT_B");
    EXPECT_EQ("MAT_A", std::string(material->GetShaderKeywords().c_str()));
    EXPECT_TRUE(material->IsKeywordEnabled("MAT_A"));

    EXPECT_FALSE(material->IsKeywordEnabled("MAT_NEVER_SEEN"));
    const int index = keywords::Create("MAT_NEVER_SEEN");
    EXPECT_STREQ("MAT_NEVER_SEEN", keywords::GetKeywordName(index)) << "the name was registered";

    // Replaces the whole set instead of adding to it: MAT_A, still enabled until now, is gone
    // afterwards. The names come back sorted although D was given first.
    material->SetShaderKeywordNames({ "MAT_D", "MAT_C" });
    std::vector<std::string> names;
    material->GetShaderKeywordNames(names);
    EXPECT_EQ((std::vector<std::string>{ "MAT_C", "MAT_D" }), names);
    EXPECT_EQ("MAT_C MAT_D", std::string(material->GetShaderKeywords().c_str()));
}

TEST_F(MaterialTest, AFullKeywordRegistryGivesBit127)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    char name[32];
    // Keyword bits end at 127, so 130 new names fill the registry no matter how many earlier tests
    // registered.
    for (int i = 0; i < 130; ++i)
    {
        std::snprintf(name, sizeof(name), "MAT_FILL_%d", i);
        keywords::Create(name);
    }
    // With no free index left, an unknown name is given bit 127, as is each further one. Such
    // names share one bit: enabling the first makes the second test as enabled, and disabling the
    // second also clears the first.
    material->EnableKeyword("MAT_ONE_TOO_MANY");
    EXPECT_TRUE(material->GetShaderKeywordSet().IsEnabled(127));
    EXPECT_TRUE(material->IsKeywordEnabled("MAT_ANOTHER_TOO_MANY")) << "every further name tests bit 127";
    material->DisableKeyword("MAT_ANOTHER_TOO_MANY");
    EXPECT_FALSE(material->GetShaderKeywordSet().IsEnabled(127));
    // The registry is shared by the whole process. Without emptying it here, later tests would
    // find it full and all their new keywords would fall on bit 127.
    keywords::Cleanup();
    keywords::Initialize();
}

TEST_F(MaterialTest, TagOverridesFallBackToTheShaderThenTheDefault)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    // No override yet, so the shader's own tag answers. The third argument comes back only when
    // neither the material nor the shader has the tag, as for MatMissingTag.
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    EXPECT_EQ("none", material->GetTag("MatMissingTag", false, "none"));
    material->SetOverrideTag("RenderType", "MatCutout");
    EXPECT_EQ("MatCutout", material->GetTag("RenderType", false, "none"));
    // Overrides hold tag IDs for both the name and the value, so the expected value has to be
    // turned into an ID too.
    EXPECT_EQ(shadertag::GetShaderTagID("MatCutout"), material->GetOverrideTag(shadertag::GetShaderTagID("RenderType")));
    // An empty value removes the override instead of storing an empty tag. The ID look-up then
    // gives -1, the map is empty, and the text look-up reaches the shader's "Opaque" again.
    material->SetOverrideTag("RenderType", "");
    EXPECT_EQ(-1, material->GetOverrideTag(shadertag::GetShaderTagID("RenderType")));
    EXPECT_EQ("Opaque", material->GetTag("RenderType", false, "none"));
    EXPECT_TRUE(material->GetOverrideTags().empty());
}

TEST_F(MaterialTest, AMaterialWithoutAShaderUsesTheDefaultShader)
{
    Shader* error = InstallErrorShader();
    // ProduceMaterial, unlike MakeMaterial, sets no shader and does not awaken the object, so
    // AwakeFromLoad has to be called for the default shader to be used.
    Material* material = ProduceMaterial();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(error, material->GetShader());
    EXPECT_TRUE(material->ShaderHasErrors());
    EXPECT_EQ(2000, material->GetActualRenderQueue());
    EXPECT_EQ(1, material->GetPassCount());
    EXPECT_TRUE(Flag(*material, SharedMaterialData::kPropertiesBuilt)) << "built from the default shader";
    // Both hashes are 0 here even though the properties were built from the default shader.
    EXPECT_EQ(0u, material->GetSharedMaterialData().m_ShadowCasterHash);
    EXPECT_EQ(0u, material->GetSharedMaterialData().m_StateKeyHash);
    // By ID, a tag that neither an override nor the shader supplies is reported as -1. An override
    // is found the same way even though the material has no shader of its own.
    EXPECT_EQ(-1, material->GetTag(shadertag::GetShaderTagID("RenderType"), false));
    material->SetOverrideTag("RenderType", "Mine");
    EXPECT_EQ(shadertag::GetShaderTagID("Mine"), material->GetTag(shadertag::GetShaderTagID("RenderType"), false));
}

TEST_F(MaterialTest, WithoutAnyParsedShaderTheRuntimeHalfStaysUnbuilt)
{
    // No error shader is installed in this test, so there is no default to fall back on and
    // GetShader returns null.
    Material* material = ProduceMaterial();
    material->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(nullptr, material->GetShader());
    EXPECT_FALSE(Flag(*material, SharedMaterialData::kPropertiesBuilt));
    EXPECT_EQ(0, material->GetPassCount());
    // With nothing built, a setter must leave the runtime sheet empty. An entry added now would
    // belong to a sheet that no shader has laid out.
    material->SetTexture(Prop("_MainTex"), nullptr);
    EXPECT_EQ(0, material->GetSharedMaterialData().m_Properties.GetPropertyCount()) << "the runtime sheet is skipped";
    ShaderPassContext context;
    EXPECT_EQ(nullptr, material->SetPassSlow(0, context, 0));
}

TEST_F(MaterialTest, StreamedFormsRoundTripAndAgreeWithTheTypeTreeRead)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* material = MakeMaterial(shader);
    material->SetFloat(Prop("_Gloss"), 0.25f);
    material->EnableKeyword("MAT_STORED");
    material->SetCustomRenderQueue(2450);
    material->SetGlobalIlluminationFlags(3);
    material->SetOverrideTag("RenderType", "MatStoredTag");
    material->SetOverrideTag("AQueueTag", "MatOther");

    // The same material is written once in the machine's byte order and once swapped, and each
    // form is read back by the matching reader. A field that is not swapped on one side would
    // differ in the loop below.
    dynamic_array<uint8_t> native = WriteStreamed(*material);
    dynamic_array<uint8_t> swapped = WriteStreamed<true>(*material);
    Material* fromNative = ProduceMaterial();
    Material* fromSwapped = ProduceMaterial();
    Material* fromTree = ProduceMaterial();
    // The read returns the number of bytes it consumed. Equality with the size shows that nothing
    // was left over and that no field was read with the wrong width.
    EXPECT_EQ(native.size(), ReadStreamed(native, *fromNative));
    EXPECT_EQ(swapped.size(), ReadStreamed<true>(swapped, *fromSwapped));
    const TypeTree tree = TreeOf(*material);
    EXPECT_STREQ("Base", tree.Root().Name());
    EXPECT_STREQ("Material", tree.Root().Type());
    // The version is part of the stored form, as are the names, types and order checked below.
    // Changing any of these affects how existing files are read.
    EXPECT_EQ(6, tree.Root().GetNode().m_Version);
    std::vector<std::string> fields, types;
    // Walks the direct children of the root, so the fields inside the tag map or the property
    // sheet are not part of the two lists.
    for (TypeTreeIterator field = tree.Root().Children(); !field.IsNull(); field = field.Next())
    {
        fields.push_back(field.Name());
        types.push_back(field.Type());
    }
    EXPECT_EQ((std::vector<std::string>{ "m_Name", "m_Shader", "m_ShaderKeywords", "m_LightmapFlags",
                                         "m_CustomRenderQueue", "stringTagMap", "m_SavedProperties" }),
              fields);
    EXPECT_EQ((std::vector<std::string>{ "string", "PPtr<Shader>", "string", "unsigned int", "int", "map",
                                         "OrvelPropertySheet" }),
              types);
    // Uses the bytes in native order, the ones the plain streamed read also took. The two ways of
    // reading can thus be compared on identical input.
    ReadSafe(tree, native, *fromTree);
    for (Material* read : { fromNative, fromSwapped, fromTree })
    {
        EXPECT_STREQ("Test/Lit", read->GetName());
        EXPECT_EQ(shader->GetInstanceID(), read->GetShaderPPtr().GetInstanceID());
        EXPECT_EQ("MAT_STORED", std::string(read->GetShaderKeywords().c_str()));
        EXPECT_EQ(2450, read->GetCustomRenderQueue());
        EXPECT_EQ(3u, read->GetGlobalIlluminationFlags());
        EXPECT_EQ(material->GetOverrideTags(), read->GetOverrideTags());
        EXPECT_EQ(material->GetSavedProperties().m_Floats, read->GetSavedProperties().m_Floats);
        EXPECT_EQ(material->GetSavedProperties().m_Colors.size(), read->GetSavedProperties().m_Colors.size());
        EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.size(), read->GetSavedProperties().m_TexEnvs.size());
        // Reading restores the keyword string but not the bit set made from it. That, like the
        // runtime properties and the CRC checked after it, needs the awake step.
        read->AwakeFromLoad(kDefaultAwakeFromLoad);
        EXPECT_TRUE(read->IsKeywordEnabled("MAT_STORED")) << "loading rebuilds the keyword set";
        EXPECT_EQ(0.25f, read->GetFloat(Prop("_Gloss")));
        EXPECT_EQ(material->ComputeCRC(), read->ComputeCRC());
    }
    // The tag map is written by name: "AQueueTag" before "RenderType".
    const std::string bytes((const char*)native.data(), native.size());
    // "AQueueTag" was set after "RenderType" above, so finding it first shows that the order of
    // writing does not follow the order of the calls.
    EXPECT_LT(bytes.find("AQueueTag"), bytes.find("RenderType"));
}

TEST_F(MaterialTest, WritingAnUnbuiltMaterialFirstAddsTheShaderDefaults)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    // Empties the saved maps directly, behind the setters' backs. The runtime half still counts as
    // built, so the first write takes the empty maps as they are.
    material->GetSavedProperties().m_Floats.clear();
    material->GetSavedProperties().m_Colors.clear();
    material->GetSavedProperties().m_TexEnvs.clear();
    material->UpdateHashes();
    WriteStreamed(*material);
    EXPECT_TRUE(material->GetSavedProperties().m_Floats.empty()) << "a built material writes what it has";
    // Marks the properties as not built. The next write therefore builds them first, which puts
    // the shader's defaults, such as _Gloss at 0.5, back into the saved maps before they are
    // stored.
    material->ClearProperties();
    dynamic_array<uint8_t> bytes = WriteStreamed(*material);
    EXPECT_EQ(0.5f, material->GetSavedProperties().m_Floats.at(Named("_Gloss")));
    EXPECT_EQ(1u, material->GetSavedProperties().m_TexEnvs.count(Named("_MainTex")));
    Material* read = ProduceMaterial();
    ReadStreamed(bytes, *read);
    EXPECT_EQ(material->GetSavedProperties().m_Floats, read->GetSavedProperties().m_Floats);
}

TEST_F(MaterialTest, SafeReadWithoutTagsClearsOverridesAndWithoutSavedPropertiesKeepsThem)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    material->SetOverrideTag("RenderType", "MatBefore");
    // A copy taken before the read, to compare with the floats afterwards.
    const auto savedBefore = material->GetSavedProperties().m_Floats;

    PartialMaterial partial;
    dynamic_array<uint8_t> bytes = WriteStreamed(partial);
    const TypeTree tree = TreeOf(partial);
    // The tree, not the class, says which fields the bytes hold. A field the tree lacks is handled
    // case by case: missing tags empty the overrides, while missing saved properties leave the
    // maps alone.
    ReadSafe(tree, bytes, *material);
    EXPECT_STREQ("Partial", material->GetName());
    EXPECT_EQ("PARTIAL_KEY", std::string(material->GetShaderKeywords().c_str()));
    EXPECT_EQ(2500, material->GetCustomRenderQueue());
    EXPECT_EQ(2u, material->GetGlobalIlluminationFlags());
    EXPECT_TRUE(material->GetOverrideTags().empty()) << "a file without tags leaves no overrides";
    EXPECT_EQ(savedBefore, material->GetSavedProperties().m_Floats) << "a file without saved properties keeps them";

    // Changes the layout, so bytes and tree are both made again below; the earlier tree has no
    // node for the tag map.
    partial.withTags = true;
    partial.tags["RenderType"] = "MatFromFile";
    dynamic_array<uint8_t> tagged = WriteStreamed(partial);
    const TypeTree taggedTree = TreeOf(partial);
    ReadSafe(taggedTree, tagged, *material);
    EXPECT_EQ(shadertag::GetShaderTagID("MatFromFile"), material->GetOverrideTag(shadertag::GetShaderTagID("RenderType")));
}

TEST_F(MaterialTest, CRCFollowsSavedValuesShaderAndKeywords)
{
    Shader* lit = MakeShader(LitShaderText());
    Shader* other = MakeShader(PlainShaderText("Test/CrcOther"));
    Material* a = MakeMaterial(lit);
    Material* b = MakeMaterial(lit);
    // Two separate materials with the same content give the same CRC, so neither their addresses
    // nor their instance IDs take part in it.
    EXPECT_EQ(a->ComputeCRC(), b->ComputeCRC());
    const uint32_t base = a->ComputeCRC();
    a->SetFloat(Prop("_Gloss"), 0.75f);
    EXPECT_NE(base, a->ComputeCRC());
    b->SetFloat(Prop("_Gloss"), 0.75f);
    EXPECT_EQ(a->ComputeCRC(), b->ComputeCRC());
    const uint32_t withFloat = a->ComputeCRC();
    a->SetColor(Prop("_Color"), ColorRGBAf(0, 0, 0, 1));
    EXPECT_NE(withFloat, a->ComputeCRC());
    // Puts the original colour back. The CRC returns to its earlier value, which shows that it
    // depends on the present values and not on how many writes led to them.
    a->SetColor(Prop("_Color"), ColorRGBAf(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(withFloat, a->ComputeCRC());
    a->EnableKeyword("MAT_CRC");
    EXPECT_NE(withFloat, a->ComputeCRC());
    // The keyword has to be off again before the next comparison; otherwise the difference could
    // come from it and not from the texture scale.
    a->DisableKeyword("MAT_CRC");
    a->SetTextureScaleAndOffsetIndexed(Prop("_MainTex"), 0, 2.0f);
    EXPECT_NE(withFloat, a->ComputeCRC());
    // At this point b has the same saved floats as a had when withFloat was taken, which leaves
    // the change of shader to explain the new CRC.
    b->SetShader(other);
    EXPECT_NE(withFloat, b->ComputeCRC());
}

TEST_F(MaterialTest, AnAcquiredRuntimeHalfIsNeverChangedBySetters)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    // Adds a reference: one is the material's and one is the test's, hence the count of 2. While
    // the half is shared, a setter has to copy it before writing.
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    EXPECT_EQ(2, held->GetRefCount());
    EXPECT_EQ(held, material->GetSharedMaterialDataIfExists());
    // Refers into the held half and does not extend its life, so it may not be used after
    // held->Release() below.
    const ShaderPropertySheet& heldSheet = held->m_Properties;
    const int gloss = heldSheet.FindPropertyIndex(Prop("_Gloss"), ShaderPropertySheet::kFloat);
    ASSERT_GE(gloss, 0);

    // The first of these calls makes the private copy and the others work on it. If one of them
    // wrote without that step, one of the checks on the held half would see its change.
    material->SetFloat(Prop("_Gloss"), 0.9f);
    material->EnableKeyword("MAT_HELD");
    material->SetOverrideTag("RenderType", "X");
    material->ClearProperties();
    EXPECT_NE(held, material->GetSharedMaterialDataIfExists()) << "the material took a private copy";
    // The material gave up its reference when it took the copy, leaving the test's reference as
    // the last one.
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(0.5f, heldSheet.GetFloatValueInsRGBSpace(gloss));
    EXPECT_FALSE(held->m_ShaderKeywordSet.IsEnabled(keywords::Create("MAT_HELD")));
    // ClearProperties above marked the material's copy as unbuilt; the held one must still count
    // as built.
    EXPECT_TRUE(held->GetFlag(SharedMaterialData::kPropertiesBuilt));
    // Releases the last reference, after which neither held nor heldSheet may be touched.
    held->Release();
    // The material's copy was unbuilt by ClearProperties, so this getter builds it again and finds
    // the 0.9 that SetFloat had saved.
    EXPECT_EQ(0.9f, material->GetFloat(Prop("_Gloss")));
}

TEST_F(MaterialTest, DefaultMaterialsAreMadeOnceUntilClassCleanup)
{
    Shader* error = InstallErrorShader();
    Material* first = Material::GetDefault();
    Material* diffuse = Material::GetDefaultDiffuseMaterial();
    Track(first);
    Track(diffuse);
    // A second call returns the stored pointer instead of making another material.
    EXPECT_EQ(first, Material::GetDefault());
    EXPECT_EQ(diffuse, Material::GetDefaultDiffuseMaterial());
    EXPECT_EQ(61, first->GetHideFlags());
    EXPECT_EQ(61, diffuse->GetHideFlags());
    // The plain default material keeps an empty shader reference and an empty name, while the
    // diffuse one below is given an actual shader.
    EXPECT_EQ(0, first->GetShaderPPtr().GetInstanceID());
    EXPECT_STREQ("", first->GetName());
    EXPECT_EQ(error->GetInstanceID(), diffuse->GetShaderPPtr().GetInstanceID()) << "no \"Standard\": the default shader";
    // CleanupClass forgets the stored defaults, and InitializeClass has to follow before they are
    // asked for again. The pair at the end does the same, so that later tests do not receive this
    // test's materials.
    Material::CleanupClass();
    Material::InitializeClass();
    Material* again = Track(Material::GetDefault());
    EXPECT_NE(nullptr, again);
    EXPECT_EQ(again, Material::GetDefault());
    Material::CleanupClass();
    Material::InitializeClass();
}

TEST_F(MaterialTest, OnlyNamesThatHashesReadFlagTheHashes)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* material = MakeMaterial(shader);
    ASSERT_NE(nullptr, shader->GetShadowCasterPass());
    const int casterRef = Prop("_CasterRef");
    // A precondition of the test: unless the shadow caster pass names this property, writing it
    // would have no reason to flag the hashes.
    ASSERT_EQ(1u, shader->GetShadowCasterPass()->GetPropertyNames().count(casterRef));
    EXPECT_FALSE(Flag(*material, SharedMaterialData::kHashesDirty));
    material->SetFloat(Prop("_Gloss"), 0.3f);
    EXPECT_FALSE(Flag(*material, SharedMaterialData::kHashesDirty)) << "nothing reads _Gloss";
    material->SetFloat(casterRef, 3.0f);
    EXPECT_TRUE(Flag(*material, SharedMaterialData::kHashesDirty)) << "the shadow caster reads it";
    // Brings the hashes up to date and lowers the flag, so that the next write has to raise it
    // again on its own.
    material->UpdateHashes();
    const uint32_t stateKey = material->GetSharedMaterialData().m_StateKeyHash;
    material->SetFloat(Prop("_ZW"), 0.0f);
    EXPECT_TRUE(Flag(*material, SharedMaterialData::kHashesDirty)) << "a render state reads it";
    material->UpdateHashes();
    // The flag alone could be raised for nothing; the changed hash shows that the value of _ZW
    // really enters the render-state key.
    EXPECT_NE(stateKey, material->GetSharedMaterialData().m_StateKeyHash);
}

TEST_F(MaterialTest, CopiesTakeSettingsAndProperties)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* source = MakeMaterial(shader);
    source->SetFloat(Prop("_Gloss"), 0.125f);
    source->EnableKeyword("MAT_COPY");
    source->SetOverrideTag("RenderType", "MatCopied");
    source->SetCustomRenderQueue(2100);
    Material* copy = Track(Material::CreateMaterial(*source, 0));
    EXPECT_STREQ("Test/Lit", copy->GetName());
    EXPECT_EQ(0.125f, copy->GetFloat(Prop("_Gloss")));
    EXPECT_TRUE(copy->IsKeywordEnabled("MAT_COPY"));
    EXPECT_EQ(2100, copy->GetCustomRenderQueue());
    EXPECT_EQ(source->GetOverrideTags(), copy->GetOverrideTags());

    Material* target = MakeMaterial(MakeShader(PlainShaderText("Test/Target")));
    // Takes the values into an existing material, as opposed to CreateMaterial above, which makes
    // a new one. The saved maps become equal to the source's while the target keeps its own
    // shader.
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(0.125f, target->GetFloat(Prop("_Gloss")));
    EXPECT_EQ(source->GetSavedProperties().m_Floats, target->GetSavedProperties().m_Floats);
    // The copied values make old hashes and old recordings out of date, so both flags must be
    // raised.
    EXPECT_TRUE(Flag(*target, SharedMaterialData::kHashesDirty));
    EXPECT_TRUE(Flag(*target, SharedMaterialData::kDisplayListsDirty));
    EXPECT_NE(source->GetShaderPPtr(), target->GetShaderPPtr()) << "the shader is not copied";
}

TEST_F(MaterialTest, ACopyTakesTheSourcesValuesOverThoseOfTheDefaultShader)
{
    // A new material starts from the default shader and saves its values; a
    // copy of a material must still end with the source's.
    Shader::SetDefault(MakeShader(PlainShaderText("Hidden/Error", "_Color (\"C\", Color) = (1, 1, 1, 1) "
                                                                   "_Gloss (\"G\", Float) = 9")));
    // The source's values differ from the default shader's on purpose. A copy that saved the
    // defaults last would read _Gloss as 9 and _Color as white instead of 0.125 and the colour set
    // here.
    Material* source = MakeMaterial(MakeShader(LitShaderText()));
    source->SetColor(Prop("_Color"), ColorRGBAf(0.75f, 0.25f, 0.5f, 1.0f));
    source->SetFloat(Prop("_Gloss"), 0.125f);
    Material* copy = Track(Material::CreateMaterial(*source, 0));
    EXPECT_EQ(ColorRGBAf(0.75f, 0.25f, 0.5f, 1.0f), copy->GetColor(Prop("_Color")));
    EXPECT_EQ(0.125f, copy->GetFloat(Prop("_Gloss")));
    EXPECT_EQ(source->GetSavedProperties().m_Colors, copy->GetSavedProperties().m_Colors);
    EXPECT_EQ(source->GetSavedProperties().m_Floats, copy->GetSavedProperties().m_Floats);
}

TEST_F(MaterialTest, ReleasingAllPropertySheetsUnbuildsEveryMaterial)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* a = MakeMaterial(shader);
    Material* b = MakeMaterial(shader);
    // Acts on materials that exist, without being given them. The saved values stay, so the getter
    // below builds again and finds 0.5.
    Material::ReleaseAllMaterialsPropertySheets();
    EXPECT_FALSE(Flag(*a, SharedMaterialData::kPropertiesBuilt));
    EXPECT_FALSE(Flag(*b, SharedMaterialData::kPropertiesBuilt));
    EXPECT_EQ(0.5f, a->GetFloat(Prop("_Gloss"))) << "a getter builds again";
}

TEST_F(MaterialTest, StateHashInvalidationTouchesOnlyMaterialsOfTheShaderWithARuntimeHalf)
{
    Shader* lit = MakeShader(LitShaderText());
    Shader* other = MakeShader(PlainShaderText("Test/Unrelated"));
    Material* mine = MakeMaterial(lit);
    Material* unrelated = MakeMaterial(other);
    // A loaded material of the shader that was never awakened has no runtime half.
    dynamic_array<uint8_t> bytes = WriteStreamed(*mine);
    // ReadStreamed fills in the stored half and AwakeFromLoad is left out, which keeps the runtime
    // half from being created.
    Material* unbuilt = ProduceMaterial();
    ReadStreamed(bytes, *unbuilt);
    ASSERT_EQ(nullptr, unbuilt->GetSharedMaterialDataIfExists());
    // The extra reference makes the half shared, so the invalidation has to give the material its
    // own copy before it raises the flag.
    SharedMaterialData* held = mine->AcquireSharedMaterialData();

    InvalidateStateHashesOnMaterialsWithShader(lit);
    EXPECT_NE(held, mine->GetSharedMaterialDataIfExists()) << "unshared before the flag is set";
    EXPECT_FALSE(held->GetFlag(SharedMaterialData::kHashesDirty));
    EXPECT_TRUE(Flag(*mine, SharedMaterialData::kHashesDirty));
    EXPECT_FALSE(Flag(*unrelated, SharedMaterialData::kHashesDirty));
    // Asking for invalidation must not create a runtime half where there was none: a material
    // without one has no stored hash to renew.
    EXPECT_EQ(nullptr, unbuilt->GetSharedMaterialDataIfExists());
    // A null shader is accepted as an argument; it matches none of the materials made here.
    InvalidateStateHashesOnMaterialsWithShader(nullptr);
    held->Release();
}

// ---------------------------------------------------------------------------
// Pass setup and the pass cache.

TEST_F(MaterialTest, ASecondIdenticalPassSetupReplaysTheRecording)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    ShaderPassContext context;
    // The arguments are the pass, the context and the subshader. The first setup finds no
    // recording, so it applies the pass and records it at the same time: one application and one
    // recording.
    const ChannelAssigns* first = material->SetPassSlow(0, context, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(1, device.Applications());
    EXPECT_EQ(1, device.beginRecordings);
    EXPECT_EQ(1, Material::GetAllCachedMaterialsCount());
    EXPECT_TRUE(material->IsInCachedMaterialsList());
    // Same pass, same keywords and no change in between, so the recording is played back. The
    // returned channels come from the cache, and the setup is still counted in setPassStats.
    const ChannelAssigns* second = material->SetPassSlow(0, context, 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(1, device.Applications()) << "the pass was not applied again";
    EXPECT_EQ(1, device.replays);
    EXPECT_EQ(2, device.setPassStats);
    EXPECT_EQ(1, device.CountCalls("replay SetShadersThreadable"));
    ASSERT_EQ(1u, material->GetCachedPassKeys().size());

    // A property write between setups empties the caches; the next one records again.
    material->SetFloat(Prop("_Gloss"), 0.8f);
    // The channels are the same pointer as before, although the pass was applied and recorded
    // anew.
    EXPECT_EQ(first, material->SetPassSlow(0, context, 0));
    EXPECT_EQ(2, device.Applications());
    EXPECT_EQ(2, device.beginRecordings);
    EXPECT_EQ(1, device.liveLists) << "the old recording was released";
    material->SetPassSlow(0, context, 0);
    EXPECT_EQ(2, device.Applications());
    EXPECT_EQ(2, device.replays);
}

TEST_F(MaterialTest, AFifthKeywordCombinationEvictsTheLeastRecentlyUsed)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    ShaderPassContext contexts[5];
    // Five contexts that differ by one keyword bit each, 100 to 104, give five different cache
    // keys for the same pass.
    for (int i = 0; i < 5; ++i)
        contexts[i].keywords.Enable(100 + i);
    // Fills the four entries a pass can keep, with entry 0 as the oldest.
    for (int i = 0; i < 4; ++i)
        material->SetPassSlow(0, contexts[i], 0);
    EXPECT_EQ(4, device.Applications());
    // A hit renews entry 0, so entry 1 is now the least recently used and the one the fifth
    // combination replaces.
    material->SetPassSlow(0, contexts[0], 0);
    EXPECT_EQ(4, device.Applications()) << "a hit on the oldest entry protects it";
    material->SetPassSlow(0, contexts[4], 0);
    EXPECT_EQ(5, device.Applications());
    // The recording of the replaced entry is released with it; five live lists here would mean a
    // leak.
    EXPECT_EQ(4, device.liveLists);
    material->SetPassSlow(0, contexts[0], 0);
    EXPECT_EQ(5, device.Applications());
    // Entry 1 was replaced, so its keywords are applied a sixth time. The hit on entry 0 just
    // before left the count at 5.
    material->SetPassSlow(0, contexts[1], 0);
    EXPECT_EQ(6, device.Applications()) << "the least recently used entry was evicted";
}

TEST_F(MaterialTest, ContextKeywordsAreCombinedAndRestoredOnBothPaths)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    material->EnableKeyword("MAT_OWN");
    ShaderPassContext context;
    context.keywords.Enable(120);
    // A copy of the caller's set, to show that SetPassSlow gives it back unchanged. It merges the
    // material's keywords into the set for the setup, and leaving MAT_OWN behind would switch it
    // on for the next material drawn with this context.
    const ShaderKeywordSet before = context.keywords;
    material->SetPassSlow(0, context, 0);
    EXPECT_EQ(before, context.keywords) << "apply path";
    material->SetPassSlow(0, context, 0);
    EXPECT_EQ(before, context.keywords) << "hit path";
    EXPECT_EQ(1, device.Applications());
    ShaderKeywordSet combined = before;
    combined.Enable(keywords::Create("MAT_OWN"));
    // The key is the union of both sets, here bit 120 and MAT_OWN. The context's bits alone would
    // let a recording be replayed after the material's own keywords had changed.
    EXPECT_EQ(combined, material->GetCachedPasses()[0]->GetSlot(0).m_KeywordSet) << "the cache key";

    ShaderPassContext plain;
    material->SetPassSlow(0, plain, 0);
    EXPECT_EQ(2, device.Applications()) << "other global keywords are another entry";
}

TEST_F(MaterialTest, WithoutTheCacheNothingIsRecordedOrStored)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    ShaderPassContext context;
    context.keywords.Enable(110);
    const ShaderKeywordSet before = context.keywords;
    // The last argument turns the cache off for this call. Each setup is then applied directly and
    // leaves neither a pass key nor a cache behind, but the caller's keywords are still restored.
    material->SetPassSlow(0, context, 0, false);
    material->SetPassSlow(0, context, 0, false);
    EXPECT_EQ(2, device.Applications());
    EXPECT_EQ(0, device.beginRecordings);
    EXPECT_TRUE(material->GetCachedPassKeys().empty());
    EXPECT_TRUE(material->GetCachedPasses().empty());
    EXPECT_EQ(before, context.keywords);
}

TEST_F(MaterialTest, GrabAndStateReadingPassesAreAppliedEveryTime)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    ShaderPassContext context;
    // Pass 2 reads a property that the shader does not declare. A recording would hold the value
    // of one moment, so the pass is applied on each setup.
    material->SetPassSlow(2, context, 0);
    material->SetPassSlow(2, context, 0);
    EXPECT_EQ(2, device.Applications()) << "the pass reading an undeclared property";
    material->SetPassSlow(3, context, 0);
    material->SetPassSlow(3, context, 0);
    EXPECT_EQ(0, device.beginRecordings);
    EXPECT_EQ(0, device.replays);
    // Both passes still have their key and their cache object; what is missing is a display list
    // in the slot. Being in the list of cached materials depends on a recording, not on a key.
    EXPECT_EQ(2u, material->GetCachedPassKeys().size());
    for (const Material::CachedShaderPass* cache : material->GetCachedPasses())
        EXPECT_EQ(nullptr, cache->GetSlot(0).m_DisplayList);
    EXPECT_FALSE(material->IsInCachedMaterialsList());
}

TEST_F(MaterialTest, AFailedRecordingStillAppliesAndCachesNothing)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    ShaderPassContext context;
    // The device accepts the start of a recording and fails at its end. The pass must be applied
    // once per setup all the same, with no entry left that a later setup could try to replay.
    device.failEndRecording = true;
    EXPECT_NE(nullptr, material->SetPassSlow(0, context, 0));
    EXPECT_EQ(1, device.Applications());
    material->SetPassSlow(0, context, 0);
    EXPECT_EQ(2, device.Applications());
    EXPECT_EQ(0, device.liveLists);
    EXPECT_FALSE(material->IsInCachedMaterialsList());
    // Lets recordings succeed again, so that the next two setups depend on canRecord alone. They
    // bring the count from 2 to 4.
    device.failEndRecording = false;
    device.canRecord = false;
    material->SetPassSlow(0, context, 0);
    material->SetPassSlow(0, context, 0);
    EXPECT_EQ(4, device.Applications()) << "a device that cannot record";
}

TEST_F(MaterialTest, ResettingAllCachedPassesEmptiesEveryCacheAndTheList)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* a = MakeMaterial(shader);
    Material* b = MakeMaterial(shader);
    ShaderPassContext context;
    a->SetPassSlow(0, context, 0);
    b->SetPassSlow(0, context, 0);
    // A second pass of b adds a live list but no material to the count: three recordings belong to
    // two materials.
    b->SetPassSlow(1, context, 0);
    EXPECT_EQ(2, Material::GetAllCachedMaterialsCount());
    EXPECT_EQ(3, device.liveLists);
    Material::ResetAllMaterialsCachedPasses();
    EXPECT_EQ(0, Material::GetAllCachedMaterialsCount());
    EXPECT_EQ(0, device.liveLists);
    EXPECT_FALSE(a->IsInCachedMaterialsList());
    a->SetPassSlow(0, context, 0);
    // Three applications came before the reset, and this one is the fourth. Had a stale entry
    // survived, the pass would have been replayed and the count left at 3.
    EXPECT_EQ(4, device.Applications()) << "nothing left to replay";

    // A destroyed material leaves the list.
    EXPECT_EQ(1, Material::GetAllCachedMaterialsCount());
    // The fixture has to let go of the material before it is destroyed here, so that it does not
    // handle the object again afterwards.
    Forget(a);
    DestroySingleObject(a);
    EXPECT_EQ(0, Material::GetAllCachedMaterialsCount());
    EXPECT_EQ(0, device.liveLists);
}

TEST_F(MaterialTest, SetPassSlowRefusesIndicesOutsideTheShader)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    ShaderPassContext context;
    // The shader has one subshader with four passes, so 3 is the last pass and 0 the only
    // subshader. Both indices are tried just past the end and at -1.
    EXPECT_EQ(nullptr, material->SetPassSlow(4, context, 0));
    EXPECT_EQ(nullptr, material->SetPassSlow(-1, context, 0));
    EXPECT_EQ(nullptr, material->SetPassSlow(0, context, 1));
    EXPECT_EQ(nullptr, material->SetPassSlow(0, context, -1));
    // The indices are rejected before the device is reached: nothing is applied and the setup is
    // not counted.
    EXPECT_EQ(0, device.Applications());
    EXPECT_EQ(0, device.setPassStats);
}

// ---------------------------------------------------------------------------
// Instantiated materials.

TEST_F(MaterialTest, InstantiatedMaterialsArePrivateCopiesPerOwner)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* shared = MakeMaterial(shader);
    shared->SetName("Shared");
    shared->EnableKeyword("MAT_INST");
    shared->SetFloat(Prop("_Gloss"), 0.3f);
    ShaderPassContext context;
    // Gives the source a recorded pass before it is copied; without one, the check that the copy's
    // caches are empty would say nothing.
    shared->SetPassSlow(0, context, 0);
    // Any object can own an instance, because its instance ID is what gets stored. Another
    // material serves here.
    Object* owner = ProduceMaterial();
    SetIsWorldPlaying(true);

    // The last argument withholds permission to instantiate in edit mode. The world is marked as
    // playing around the call, so that it is not needed.
    Material* copy = Track(Material::GetInstantiatedMaterial(shared, *owner, false));
    SetIsWorldPlaying(false);
    EXPECT_NE(shared, copy);
    EXPECT_STREQ("Shared (Instance)", copy->GetName());
    EXPECT_EQ(owner->GetInstanceID(), copy->GetOwnerInstanceID());
    EXPECT_EQ(shared->GetShaderPPtr(), copy->GetShaderPPtr());
    EXPECT_NE(shared->GetSharedMaterialDataIfExists(), copy->GetSharedMaterialDataIfExists());
    // The copy has a runtime half of its own with a single reference, so writing to it cannot show
    // through in the source.
    EXPECT_EQ(1, copy->GetSharedMaterialDataIfExists()->GetRefCount());
    EXPECT_EQ(0.3f, copy->GetFloat(Prop("_Gloss")));
    EXPECT_TRUE(copy->IsKeywordEnabled("MAT_INST"));
    EXPECT_EQ(shared->GetSavedProperties().m_Floats, copy->GetSavedProperties().m_Floats);
    EXPECT_TRUE(copy->GetCachedPasses().empty()) << "the copy's pass caches are empty";
    EXPECT_EQ(0, shared->GetOwnerInstanceID()) << "the source is unchanged";

    // The owner ID stored in the copy matches, so the same material comes back and repeated calls
    // do not pile up instances.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, *owner, true)) << "already the owner's instance";
    // The shared material does not carry this owner's ID, so passing it in once more makes another
    // copy even though the owner already has one.
    Material* further = Track(Material::GetInstantiatedMaterial(shared, *owner, true));
    EXPECT_NE(copy, further);
    copy->SetFloat(Prop("_Gloss"), 0.6f);
    EXPECT_EQ(0.3f, shared->GetFloat(Prop("_Gloss")));
}

TEST_F(MaterialTest, InstantiatingNullCopiesTheDefaultDiffuseMaterialAndEditModeLogs)
{
    InstallErrorShader();
    Object* owner = ProduceMaterial();
    s_Logged.clear();
    RegisterLogToConsole(&LogHook);
    SetIsWorldPlaying(false);
    // A null source stands for the default diffuse material, whose name with " (Instance)" added
    // is expected below. The call has no permission and the world is not playing, which is the
    // case that logs.
    Material* copy = Track(Material::GetInstantiatedMaterial(nullptr, *owner, false));
    Material* allowed = Track(Material::GetInstantiatedMaterial(nullptr, *owner, true));
    UnregisterLogToConsole(&LogHook);
    // Asked for only now; since defaults are made once, this is the material the two calls above
    // were copied from.
    Material* diffuse = Track(Material::GetDefaultDiffuseMaterial());
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(std::string(diffuse->GetName()) + " (Instance)", copy->GetName());
    EXPECT_EQ(diffuse->GetShaderPPtr(), copy->GetShaderPPtr());
    ASSERT_EQ(1u, s_Logged.size()) << "only the call without permission logs";
    EXPECT_EQ("Instantiating material due to calling renderer.material during edit mode. This will leak materials "
              "into the scene. You most likely want to use renderer.sharedMaterial instead.",
              s_Logged[0].text.substr(0, s_Logged[0].text.find('\n')));
    EXPECT_EQ(1, s_Logged[0].mode);
    EXPECT_EQ(owner->GetInstanceID(), s_Logged[0].instanceID);
    EXPECT_NE(nullptr, allowed);
    // Drops the default diffuse material, which refers to this test's error shader, so that a
    // later test makes its own.
    Material::CleanupClass();
    Material::InitializeClass();
}

// ---------------------------------------------------------------------------
// The screen's blit material.

TEST_F(MaterialTest, TheBlitMaterialDrawsTheBlitTextureWithTheBuiltinCopyShader)
{
    Shader* copyShader = MakeShader("Shader \"Hidden/BlitCopy\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
                                    "SubShader { Pass {" + Programs() + "} } }");
    // The blit material looks its shader up by this built-in name, so it has to be registered
    // before SetBlitMaterial is first called.
    GetBuiltinResourceManager().RegisterResource(ClassTraits_Shader::kClassID, "Internal-BlitCopy.shader",
                                                 copyShader->GetInstanceID());
    HeadlessScreenManager screen;
    screen.SetSize(320, 200);
    const ChannelAssigns* channels = screen.SetBlitMaterial();
    EXPECT_NE(nullptr, channels);
    Material* material = Track(screen.GetBlitMaterial());
    LowerResBlitTexture* texture = Track(screen.GetBlitTexture());
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(copyShader->GetInstanceID(), material->GetShaderPPtr().GetInstanceID());
    EXPECT_EQ(61, material->GetHideFlags());
    EXPECT_EQ(texture, (Object*)material->GetTexture(Prop("_MainTex")));
    EXPECT_EQ(1, device.Applications());
    EXPECT_EQ(0, device.beginRecordings) << "applied at once, not recorded";

    // A new screen size keeps the material and its texture but changes the texel size: at 640 wide
    // it is 1/640, or 0.0015625.
    screen.SetSize(640, 400);
    EXPECT_EQ(channels, screen.SetBlitMaterial());
    EXPECT_EQ(material, screen.GetBlitMaterial()) << "made once";
    // Each call to SetBlitMaterial sets the pass up again, even when the material already exists.
    EXPECT_EQ(2, device.Applications());
    EXPECT_FLOAT_EQ(1.0f / 640.0f, texture->GetTexelSizeX());
    // Registrations outlive the test, so the entry is set back to 0 instead of leaving the ID of
    // this test's shader under the built-in name.
    GetBuiltinResourceManager().RegisterResource(ClassTraits_Shader::kClassID, "Internal-BlitCopy.shader", 0);
}

TEST_F(MaterialTest, TheDefaultDiffuseMaterialUsesTheStandardShaderWhenThereIsOne)
{
    // With the default shader also installed, the checks show that "Standard" is preferred when it
    // can be found.
    InstallErrorShader();
    Shader* standard = MakeShader(PlainShaderText("Standard", "_Color (\"C\", Color) = (1, 1, 1, 1)"));
    // The look-up by name goes through the script mapper; having made the shader is not enough for
    // it to be found.
    ShaderTests::EnsureScriptMapper().AddShader(*standard);
    Material* diffuse = Track(Material::GetDefaultDiffuseMaterial());
    EXPECT_EQ(standard->GetInstanceID(), diffuse->GetShaderPPtr().GetInstanceID());
    EXPECT_STREQ("Standard", diffuse->GetName());
    EXPECT_TRUE(diffuse->HasProperty(Prop("_Color")));
    Material::CleanupClass();
    Material::InitializeClass();
}

TEST_F(MaterialTest, AMaterialFromSourceTextOwnsANewShader)
{
    const std::string text = PlainShaderText("Test/FromString", "_Gloss (\"G\", Float) = 0.75");
    // The hide flags given here go to the new shader as well as to the material, as the checks for
    // 4 on both show.
    Material* material = Track(Material::CreateMaterialFromString(text.c_str(), 4));
    Shader* shader = material->GetShader();
    ASSERT_NE(nullptr, shader);
    // The shader was made along with the material and is an object of its own, so it is tracked
    // separately.
    Track(shader);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ("Test/FromString", shader->GetName());
    EXPECT_EQ(4, shader->GetHideFlags());
    EXPECT_STREQ("Test/FromString", material->GetName());
    EXPECT_EQ(4, material->GetHideFlags());
    EXPECT_EQ(0.75f, material->GetFloat(Prop("_Gloss")));
}

TEST_F(MaterialTest, RuntimeMemoryCountsTheBuiltSheet)
{
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    const size_t built = material->GetRuntimeMemorySize();
    // Measured while the sheet is built, because ClearProperties empties it. The total must then
    // fall by the sheet's serialized size and a constant 176 bytes.
    const size_t sheet = material->GetSharedMaterialData().m_Properties.GetSerializeSize();
    material->ClearProperties();
    EXPECT_EQ(built - sheet - 176, material->GetRuntimeMemorySize());
}

TEST_F(MaterialTest, TheCollectorReachesTheShaderAndEverySavedTexture)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* material = MakeMaterial(shader);
    Texture* texture = static_cast<Texture*>(Produce(ClassTraits_Texture2D::kClassID));
    // Never assigned to the material. It shows that marking follows references and does not simply
    // mark each candidate.
    Texture* unused = static_cast<Texture*>(Produce(ClassTraits_Texture2D::kClassID));
    material->SetTexture(Prop("_MainTex"), texture);
    ASSERT_EQ(texture, material->GetTexture(Prop("_MainTex")));

    GarbageCollectorState state(false);
    for (Object* object : std::vector<Object*>{ shader, material, texture, unused })
        state.AddCandidate(object);
    // Has to come after the last AddCandidate, as the look-up by instance ID in FindCandidateIndex
    // works on this mapping.
    state.CreateObjectMapping();
    GarbageCollectorThreadState thread(state);
    // Marks what the material refers to and not the material itself, which is why the last check
    // expects its own bit to be clear.
    material->MarkDependencies(thread);
    // Objects passed in have to be among the candidates added above, because the index found is
    // used directly.
    auto marked = [&state](Object* object) {
        return (state.candidates[state.FindCandidateIndex(object->GetInstanceID())].word &
                kGarbageCollectorMarkedBit) != 0;
    };
    EXPECT_TRUE(marked(shader));
    EXPECT_TRUE(marked(texture));
    EXPECT_FALSE(marked(unused));
    EXPECT_FALSE(marked(material));
}

TEST_F(MaterialTest, ChangingAShadersScriptDropsEveryRecording)
{
    Shader* shader = MakeShader(LitShaderText());
    Material* material = MakeMaterial(shader);
    ShaderPassContext context;
    material->SetPassSlow(0, context, 0);
    ASSERT_EQ(1, device.liveLists);
    // The text is the same as before, but parsing it makes new passes. Recordings are tied to the
    // old ones and must go, even though they would draw the same.
    shader->SetScript(OrvelStr(LitShaderText().c_str()));
    EXPECT_EQ(0, device.liveLists);
    EXPECT_EQ(0, Material::GetAllCachedMaterialsCount());
    material->SetPassSlow(0, context, 0);
    EXPECT_EQ(2, device.Applications()) << "the new passes are applied and recorded afresh";
    EXPECT_EQ(1, device.liveLists);
}

TEST_F(MaterialTest, NoPassKeyOrRecordingOutlivesTheShaderPassesItNames)
{
    // Keys name passes by address: once a pass is gone, a new pass at the same
    // address would meet the old key (and any recording kept under it).
    Shader* first = MakeShader(LitShaderText());
    // Made from the same text as the first, so the two differ in the addresses of their passes and
    // not in content.
    Shader* second = MakeShader(LitShaderText());
    Material* material = MakeMaterial(first);
    ShaderPassContext context;
    material->SetPassSlow(0, context, 0);
    material->SetPassSlow(1, context, 0);
    ASSERT_EQ(2u, material->GetCachedPassKeys().size());

    material->SetShader(second);
    EXPECT_TRUE(material->GetCachedPassKeys().empty()) << "another shader";
    EXPECT_TRUE(material->GetCachedPasses().empty());
    EXPECT_EQ(0, device.liveLists);
    material->SetPassSlow(0, context, 0);
    ASSERT_EQ(1u, material->GetCachedPassKeys().size());
    // Checks the address itself: the key must name the pass of the shader now in use, not that of
    // the first one.
    EXPECT_EQ(second->GetParsedShader()->GetSubShaders()[0]->GetPass(0), material->GetCachedPassKeys()[0]);

    second->SetScript(OrvelStr(LitShaderText().c_str()));
    EXPECT_TRUE(material->GetCachedPassKeys().empty()) << "the shader parsed again";

    // Owns its shader and can destroy it at a chosen moment, so the check below can run while the
    // material still refers to it.
    ShaderTests::ShaderObject doomed;
    doomed->SetScript(OrvelStr(LitShaderText().c_str()));
    material->SetShader(doomed.get());
    material->SetPassSlow(0, context, 0);
    ASSERT_EQ(1, device.liveLists);
    doomed.Destroy();
    EXPECT_EQ(0, device.liveLists) << "the shader destroyed";
    EXPECT_TRUE(material->GetCachedPassKeys().empty());

    // A material that never recorded (a grab pass) is not in the list of
    // cached materials: its keys go at its next setup.
    Shader* third = MakeShader(LitShaderText());
    Material* grabbing = MakeMaterial(third);
    grabbing->SetPassSlow(3, context, 0);
    ASSERT_FALSE(grabbing->IsInCachedMaterialsList());
    third->SetScript(OrvelStr(LitShaderText().c_str()));
    grabbing->SetPassSlow(3, context, 0);
    // One key and not two: the key of the old pass was dropped when the setup met the newly parsed
    // shader.
    ASSERT_EQ(1u, grabbing->GetCachedPassKeys().size());
    EXPECT_EQ(third->GetParsedShader()->GetSubShaders()[0]->GetPass(3), grabbing->GetCachedPassKeys()[0]);
}

TEST_F(MaterialTest, TheRecordingClientDeviceReplaysTheCachedPass)
{
    // The client stands between the material and the fixture's device and does the recording
    // itself. The commands it plays back reach the device, where they can be counted.
    GfxDeviceClient client(false, 0);
    client.SetRealGfxDevice(&device);
    SetGfxDevice(&client);
    Material* material = MakeMaterial(MakeShader(LitShaderText()));
    ShaderPassContext context;
    // Discards calls logged while the material and shader were made, so that the counts below
    // belong to the two setups.
    device.calls.clear();
    const ChannelAssigns* first = material->SetPassSlow(0, context, 0);
    const int afterFirst = device.CountCalls("SetShadersThreadable");
    const ChannelAssigns* second = material->SetPassSlow(0, context, 0);
    client.FinishRendering();
    const int afterSecond = device.CountCalls("SetShadersThreadable");
    EXPECT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(1, afterFirst) << "the recording was played once as it ended";
    EXPECT_EQ(2, afterSecond) << "the second setup replayed it";
    EXPECT_TRUE(material->IsInCachedMaterialsList());
    EXPECT_EQ(0, device.beginRecordings) << "the client records, not the device below it";
    // The recordings belong to the client, which ends with this scope. They are released while it
    // is still the current device, and after that the fixture's device is put back.
    Material::ResetAllMaterialsCachedPasses();
    SetGfxDevice(&device);
}

// A loaded material whose shader reference names a path ID its (loaded) file
// does not hold draws with the error shader and says so once, naming the
// material and the reference; a reference into a file not loaded yet (it may
// still come) and a shader that is there say nothing.
TEST_F(MaterialTest, AShaderTheLoadedFileDoesNotHoldIsNamedWithTheMaterial)
{
    Shader* error = InstallErrorShader();
    Shader* real = MakeShader(PlainShaderText("Test/Real"));
    PathNamePersistentManager persistent(2);
    // Restores the previous manager in its destructor, so an assertion that leaves the test early
    // restores it too. It is declared after persistent and is therefore destroyed first, before
    // the manager it replaced the old one with.
    struct Installed
    {
        PersistentManager* previous;
        explicit Installed(PersistentManager& manager) : previous(GetPersistentManagerPtr())
        {
            SetPersistentManager(&manager);
        }
        ~Installed() { SetPersistentManager(previous); }
    } installed(persistent);
    TemporaryFolder folder;
    const std::string path = folder.File("sharedassets9.assets");
    // The file is written without adding any object, so a path ID such as 77 cannot be found in
    // it.
    ASSERT_TRUE(SerializedFileBuilder(15, false).WriteToFile(path));
    ASSERT_TRUE(persistent.LoadFileStream(path, path, kNoTransferInstructionFlags));
    struct Case
    {
        const char* what;
        int shaderID;
        bool logs;
    };
    // Case one has a loaded file without the object, case two a file that was never written, and
    // case three a shader in memory. Only the first is certain to be missing, so it is the one
    // that logs.
    const Case cases[] = {
        {"a path ID the loaded file lacks", persistent.GetInstanceIDFromPathAndFileID(path, 77), true},
        {"a file not loaded", persistent.GetInstanceIDFromPathAndFileID(folder.File("later.assets"), 5), false},
        {"a live shader", real->GetInstanceID(), false},
    };
    for (const Case& c : cases)
    {
        Material* material = Track(Material::CreateMaterial(real, 0));
        material->SetName("Box Paint");
        RecordingRemapFunctor remap;
        remap.remap.push_back(std::make_pair(real->GetInstanceID(), c.shaderID));
        // SetShader takes a live shader, so a reference to one that does not exist is made by
        // remapping: the ID of the real shader is exchanged for the one of the case.
        RemapObject(*material, remap, true);
        ASSERT_EQ(c.shaderID, material->GetShaderPPtr().GetInstanceID()) << c.what;
        s_Logged.clear();
        // The hook is in place just for the awake step, so messages from making or remapping the
        // material are not counted.
        RegisterLogToConsole(&LogHook);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        UnregisterLogToConsole(&LogHook);
        if (!c.logs)
        {
            EXPECT_TRUE(s_Logged.empty()) << c.what << ": " << (s_Logged.empty() ? "" : s_Logged[0].text);
            continue;
        }
        EXPECT_EQ(error, material->GetShader()) << c.what;
        ASSERT_EQ(1u, s_Logged.size()) << c.what;
        // Only the first line of the logged text is compared. Where there is no line break, find
        // gives npos and substr returns the whole text.
        EXPECT_EQ("The material \"Box Paint\" refers to a shader the build does not hold (path ID 77 of \"" + path +
                      "\"): it draws with the error shader.",
                  s_Logged[0].text.substr(0, s_Logged[0].text.find('\n')));
        EXPECT_EQ(1, s_Logged[0].mode);
        EXPECT_EQ(material->GetInstanceID(), s_Logged[0].instanceID);
    }
}

namespace
{
/// Closes every file's stream right after each object read, as the loading
/// thread's unload of unused files does when it runs between a material's
/// look-up of its shader (which opens the shader's file) and its report.
class StreamsClosedAfterEachRead : public PathNamePersistentManager
{
public:
    using PathNamePersistentManager::PathNamePersistentManager;
    // The object returned by the base class is complete at this point. Closing the streams changes
    // what the material can learn about the file afterwards, not the result of the read.
    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override
    {
        Object* object = PathNamePersistentManager::ReadObject(instanceID, mode);
        UnloadStreams();
        return object;
    }
};
}

TEST_F(MaterialTest, AShaderItsFileDoesNotHoldIsNamedThoughTheFilesStreamClosesMeanwhile)
{
    InstallErrorShader();
    Shader* real = MakeShader(PlainShaderText("Test/Real"));
    StreamsClosedAfterEachRead persistent(2);
    const PersistentManager* previous = GetPersistentManagerPtr();
    SetPersistentManager(&persistent);
    TemporaryFolder folder;
    const std::string path = folder.File("sharedassets11.assets");
    ASSERT_TRUE(SerializedFileBuilder(15, false).WriteToFile(path));
    // A scene's shared assets, opened when an object of theirs is read and
    // closed again by the loading thread (the reference is mapped, the file not open).
    const int shaderID = persistent.GetInstanceIDFromPathAndFileID(path, 900000);
    // This file is never written, so the reference could still be met later and has to stay
    // silent, unlike the one into the existing file.
    const int missingFileID = persistent.GetInstanceIDFromPathAndFileID(folder.File("later.assets"), 5);
    for (const int id : {shaderID, missingFileID})
    {
        Material* material = Track(Material::CreateMaterial(real, 0));
        material->SetName("Box Paint");
        RecordingRemapFunctor remap;
        remap.remap.push_back(std::make_pair(real->GetInstanceID(), id));
        // As in the test before, remapping plants the ID of a shader that cannot be found. The
        // file was not loaded beforehand here, so the look-up during the awake step has to open
        // it.
        RemapObject(*material, remap, true);
        s_Logged.clear();
        RegisterLogToConsole(&LogHook);
        material->AwakeFromLoad(kDefaultAwakeFromLoad);
        UnregisterLogToConsole(&LogHook);
        if (id == missingFileID)
        {
            // A file the data folder does not hold (yet) may still bring the shader.
            EXPECT_TRUE(s_Logged.empty());
            continue;
        }
        ASSERT_EQ(1u, s_Logged.size());
        EXPECT_EQ("The material \"Box Paint\" refers to a shader the build does not hold (path ID 900000 of \"" + path +
                      "\"): it draws with the error shader.",
                  s_Logged[0].text.substr(0, s_Logged[0].text.find('\n')));
    }
    // The manager installed above is a local object, so the global pointer has to be put back
    // before it goes out of scope. The cast is needed because the old pointer was kept as const.
    SetPersistentManager(const_cast<PersistentManager*>(previous));
}

TEST_F(MaterialTest, EverySetterOfSavedValuesAndAShaderChangeMoveTheSheetsWriteCount)
{
    Shader* lit = MakeShader(LitShaderText());
    Shader* other = MakeShader(LitShaderText("Test/OtherLit"));
    Material* material = MakeMaterial(lit);
    Material* source = MakeMaterial(lit);
    source->SetFloat(Prop("_Gloss"), 0.125f);
    // Written before the loop, while source has _Gloss at 0.125; the last entry of the table reads
    // these bytes back.
    dynamic_array<uint8_t> stored = WriteStreamed(*source);
    // The entries run in order on one material and build on each other: the shader is changed,
    // removed and set again, and the properties are copied, reset and then read. Reordering them
    // changes the state each later entry starts from.
    const struct
    {
        const char* name;
        std::function<void()> write;
    } writes[] = {
        {"a float", [&] { material->SetFloat(Prop("_Gloss"), 0.75f); }},
        {"a colour", [&] { material->SetColor(Prop("_Color"), ColorRGBAf(0, 1, 0, 1)); }},
        {"a colour's component", [&] { material->SetColorIndexed(Prop("_Color"), 1, 0.5f); }},
        {"a texture", [&] { material->SetTexture(Prop("_MainTex"), nullptr); }},
        {"a texture's scale and offset", [&] { material->SetTextureScaleAndOffset(Prop("_MainTex"), Vector2f(2, 2), Vector2f(1, 0)); }},
        {"a texture's offset component", [&] { material->SetTextureScaleAndOffsetIndexed(Prop("_MainTex"), 2, 0.5f); }},
        {"another shader", [&] { material->SetShader(other); }},
        {"no shader", [&] { material->SetShader(nullptr); }},
        {"the shader again", [&] { material->SetShader(lit); }},
        {"the properties of another material", [&] { material->CopyPropertiesFromMaterial(*source); }},
        {"reset", [&] { material->Reset(); }},
        {"read from the stored form", [&] { ReadStreamed(stored, *material); }},
    };
    for (const auto& w : writes)
    {
        const uint32_t before = material->GetSavedProperties().GetWriteCount();
        w.write();
        // The count is read through a const view, so the accessor for writing plays no part in the
        // difference. It is compared for inequality because one call may move it by more than one.
        EXPECT_NE(before, std::as_const(*material).GetSavedProperties().GetWriteCount()) << w.name;
    }

    // Reads leave the count (the runtime half built first: building adds any
    // default the saved values lack).
    material->GetProperties();
    const uint32_t before = std::as_const(*material).GetSavedProperties().GetWriteCount();
    material->GetFloat(Prop("_Gloss"));
    material->GetColor(Prop("_Color"));
    material->GetTexture(Prop("_MainTex"));
    material->GetTextureScaleAndOffset(Prop("_MainTex"));
    material->ComputeCRC();
    EXPECT_EQ(before, std::as_const(*material).GetSavedProperties().GetWriteCount());
    // The float comes from the last write of the table, the read of the stored form: 0.75 was set
    // first, then replaced by the copy, the reset and finally the stored 0.125.
    EXPECT_EQ(0.125f, material->GetSavedProperties().m_Floats.at(Named("_Gloss")));
}
