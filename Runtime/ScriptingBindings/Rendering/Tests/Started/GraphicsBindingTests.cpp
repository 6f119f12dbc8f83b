/*
 * Drives methods of the managed GraphicsCalls classes with native objects and checks both sides:
 * the value or text that comes back, and what the call left in the engine object, the shared pass
 * context or the log. The two registration tests instead install an observer, run a registration
 * function and compare the names it saw with names expanded from the same table. Many managed
 * methods pack several observations into one string, so a change to such a method needs the
 * expected text here changed with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Rendering/GraphicsMeshBindings.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptingPassState.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/ScriptingBindings/Rendering/Tests/Started/GraphicsCallFixture.h"

// The shader, material and mesh internal calls called from C# against real
// engine objects, and their registration.

namespace
{
// The mesh rows register with the Graphics group's table; the test registers
// them the same way (one scripting_add_internal_call per row, in order).
void RegisterMeshRowsForTests()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/GraphicsMeshBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}

// A static object, so the callback is handed over during static initialisation, before any test
// body runs.
ManagedTestInternalCalls gMeshRows(&RegisterMeshRowsForTests);

// Expands the shader table for 0 and the mesh table for any other value. The names come from the
// .inc rows themselves, so there is no second list to keep in step.
std::vector<std::string> TableNames(int which)
{
    std::vector<std::string> names;
    if (which == 0)
    {
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/ShaderBindings.inc"
// The entry macro keeps the name and drops the function, so the same rows that register calls
// elsewhere just fill a list here, in row order.
#define ORVEL_ICALL_ENTRY(name, function) names.push_back(name);
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
#undef ORVEL_ICALL_TABLE
    }
    else
    {
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/GraphicsMeshBindings.inc"
#define ORVEL_ICALL_ENTRY(name, function) names.push_back(name);
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
#undef ORVEL_ICALL_TABLE
    }
    return names;
}

std::vector<std::string> gRecorded;
// The observer is a plain function and cannot capture a local, so the names go to a global list
// that both registration tests clear first.
void Record(const char* name, const void*)
{
    gRecorded.push_back(name);
}

// Arguments follow Mono's invoke convention: objects are passed as they are, value types by
// address, as in {wrapper, &pass}. A caller that expects a managed exception passes a pointer to
// receive it.
MonoObject* Call(const char* className, const char* method, std::vector<void*> arguments = {},
                 MonoObject** exception = nullptr)
{
    return InvokeStatic("GraphicsCalls", className, method, std::move(arguments), exception);
}

// Fits only managed methods that return a string, because the result is cast without a check.
std::string CallString(const char* className, const char* method, std::vector<void*> arguments = {})
{
    return MonoStringToCpp(reinterpret_cast<MonoString*>(Call(className, method, std::move(arguments))));
}

using graphicscalltest::Logged;
using graphicscalltest::Unbox;

class GraphicsBindingTest : public graphicscalltest::GraphicsCallTest
{
protected:
    template<class T>
    T* NativeOf(MonoObject* wrapper)
    {
        // The cast is unchecked as well: T has to be the real type of the native object behind the
        // wrapper.
        return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
    }
    Mesh* NewMesh(const char* name = "Probe")
    {
        Mesh* mesh = static_cast<Mesh*>(Produce(ClassTraits_Mesh::kClassID));
        mesh->Reset();
        mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
        mesh->SetName(name);
        return mesh;
    }
    // Makes a new shader on every call. A test whose materials must share one shader has to build
    // them itself, as the Lerp test does.
    Orvel::Material* LitMaterial() { return MakeMaterial(MakeShader(MaterialTests::LitShaderText())); }
};
}

// ---------------------------------------------------------------------------
// Registration.

// Registering a group binds exactly its table's names, in table order; that
// every table name is an extern of the engine assembly and every extern is
// bound is GeneratedBindings' check over all tables.
TEST(GraphicsBindingRegistration, ShaderGroupRegistersItsTableInOrder)
{
    gRecorded.clear();
    SetInternalCallObserver(&Record);
    ExportShaderBindings();
    // The observer is removed before the first assertion, because a failing ASSERT leaves the
    // function at once and would keep it installed.
    SetInternalCallObserver(nullptr);
    const std::vector<std::string> names = TableNames(0);
    // The fixed count is needed beside the comparison of names. Both lists come from the same
    // table, so a row lost from it would shorten both and they would still agree.
    ASSERT_EQ(64u, gRecorded.size());
    EXPECT_EQ(names, gRecorded);
    EXPECT_EQ("OrvelEngine.Shader::Find", gRecorded.front());
    EXPECT_EQ("OrvelEngine.ShaderVariantCollection/ShaderVariant::Internal_CheckVariant", gRecorded.back());
}

TEST(GraphicsBindingRegistration, MeshRowsRegisterInTableOrder)
{
    gRecorded.clear();
    SetInternalCallObserver(&Record);
    RegisterMeshRowsForTests();
    SetInternalCallObserver(nullptr);
    // As with the shader table, adding or removing a row means changing this number too.
    EXPECT_EQ(87u, gRecorded.size());
    EXPECT_EQ(TableNames(1), gRecorded);
    EXPECT_EQ("OrvelEngine.Mesh::Internal_Create", gRecorded.front());
}

// ---------------------------------------------------------------------------
// Shader and material.

TEST_F(GraphicsBindingTest, SetPassChecksThePassAndSelectsItForTheDrawingCalls)
{
    Orvel::Material* material = LitMaterial();
    material->SetName("Lit");
    MonoObject* wrapper = W(material);
    // Read through the binding rather than written as a number, so the limits below follow the
    // shader text.
    const int passCount = Unbox<int>(Call("Shaders", "PassCount", {wrapper}));
    ASSERT_GT(passCount, 0);
    {
        LogRecorder log;
        // Valid passes run from 0 to passCount - 1. With one pass, for example, 2, -1 and 1 are
        // refused and 0 is accepted. Each refusal logs once, which gives the three entries counted
        // at the end of this block.
        int pass = passCount + 1;
        EXPECT_FALSE(Unbox<bool>(Call("Shaders", "SetPass", {wrapper, &pass})));
        const std::string expected = "Trying to access pass " + std::to_string(pass) + ", but material 'Lit' subshader (0) has only " +
                                     std::to_string(passCount) + " valid passes.";
        EXPECT_TRUE(Logged(log, expected)) << (log.entries().empty() ? "" : log.entries()[0].text);
        int negative = -1;
        EXPECT_FALSE(Unbox<bool>(Call("Shaders", "SetPass", {wrapper, &negative})));
        int equal = passCount;
        EXPECT_FALSE(Unbox<bool>(Call("Shaders", "SetPass", {wrapper, &equal})));
        EXPECT_EQ(3u, log.entries().size());
    }
    // The refused calls must not have selected anything. The fixture clears the shader ID and the
    // channels after each test, so a null here does not depend on test order.
    EXPECT_EQ(nullptr, s_ScriptingCurrentChannels);
    int first = 0;
    EXPECT_TRUE(Unbox<bool>(Call("Shaders", "SetPass", {wrapper, &first})));
    EXPECT_EQ(material->GetShader()->GetInstanceID(), s_ScriptingCurrentShader);
    EXPECT_NE(nullptr, s_ScriptingCurrentChannels);
}

TEST_F(GraphicsBindingTest, GlobalKeywordsRegisterNewNamesAndSetTheirBits)
{
    // Has to be a name nothing else in the process uses, or the test would no longer cover the
    // registration of a new keyword.
    const std::string name = "GRAPHICS_BINDING_FRESH_KEYWORD";
    MonoString* managed = scripting_string_new(name.c_str());
    EXPECT_EQ("off on off", CallString("Shaders", "KeywordAfterDisable", {managed}));
    // The index maps the name to its bit in the shared pass context. That bit must be clear again,
    // matching the last "off" the script saw.
    const int index = keywords::Create(name.c_str());
    EXPECT_STREQ(name.c_str(), keywords::GetKeywordName(index));
    EXPECT_FALSE(g_SharedPassContext->keywords.IsEnabled(index));
}

TEST_F(GraphicsBindingTest, GlobalSettersWriteTheSharedSheet)
{
    // 0.625 is 5/8 and exact in binary, so the value can be compared below without a tolerance.
    float value = 0.625f;
    Call("Shaders", "SetGlobals", {&value});
    const ShaderPropertySheet& sheet = g_SharedPassContext->properties;
    const int gloss = MaterialTests::Prop("_GlobalGloss");
    bool found = false;
    // The sheet keeps its properties grouped by type, so the search covers just the float range.
    // Names and value offsets are parallel: the index that matches the name also finds the value.
    for (int i = sheet.GetTypeBegin(ShaderPropertySheet::kFloat); i < sheet.GetTypeEnd(ShaderPropertySheet::kFloat); ++i)
        if (sheet.GetNames()[i] == gloss)
        {
            found = true;
            EXPECT_EQ(0.625f, *sheet.GetFloatAt(sheet.GetValueOffsets()[i]));
        }
    EXPECT_TRUE(found);
    MonoString* id = scripting_string_new("_GlobalGloss");
    // Managed and native code must get the same ID for a name, otherwise a value set by one could
    // not be found by the other.
    EXPECT_EQ(gloss, Unbox<int>(Call("Shaders", "PropertyToID", {id})));
}

TEST_F(GraphicsBindingTest, LerpClampsTAndReadsBothEnds)
{
    Shader* shader = MakeShader(MaterialTests::LitShaderText());
    Orvel::Material* start = MakeMaterial(shader);
    Orvel::Material* end = MakeMaterial(shader);
    Orvel::Material* target = MakeMaterial(shader);
    const int gloss = MaterialTests::Prop("_Gloss");
    start->SetFloat(gloss, 0.2f);
    end->SetFloat(gloss, 0.6f);
    struct Case
    {
        float t, expected;
    };
    // From 0.2 to 0.6, t = 0.5 gives 0.2 + 0.4 * 0.5 = 0.4. The outer cases show the clamp:
    // without it, -1 would give -0.2 and 2 would give 1.0, instead of the two ends.
    for (Case c : {Case{-1.0f, 0.2f}, Case{0.5f, 0.4f}, Case{2.0f, 0.6f}})
    {
        Call("Shaders", "Lerp", {W(target), W(start), W(end), &c.t});
        EXPECT_NEAR(c.expected, target->GetFloat(gloss), 1e-5f) << c.t;
    }
    // The managed method hands the exception back as text, type first, so no exception pointer is
    // passed here.
    EXPECT_EQ("System.NullReferenceException: ", CallString("Shaders", "LerpWithNull", {W(target), W(start)}));
}

TEST_F(GraphicsBindingTest, TextureScaleAndOffsetEachKeepTheOtherHalf)
{
    // Scale and offset are two halves of one set of four numbers. Setting the scale to 2 3 leaves
    // the offset at 0.25 0.5, and setting the offset to 0.75 1 then leaves the scale at 2 3.
    EXPECT_EQ("2 3 0.25 0.5 | 2 3 0.75 1", CallString("Shaders", "ScaleThenOffset", {W(LitMaterial())}));
}

TEST_F(GraphicsBindingTest, PropertiesKeywordsTagsAndQueues)
{
    Orvel::Material* material = LitMaterial();
    EXPECT_EQ("0.5 0.25 1 1 | 0.75 | 2 3 4 7 | True False", CallString("Shaders", "Properties", {W(material)}));
    EXPECT_EQ("A_ON,B_ON True False 1", CallString("Shaders", "Keywords", {W(material)}));
    EXPECT_EQ("Custom fallback", CallString("Shaders", "Tags", {W(material)}));
    EXPECT_EQ("3000 2450", CallString("Shaders", "Queues", {W(material)}));
    // Compares object identity: the getter has to return the existing wrapper of the shader, not a
    // second managed object for it.
    EXPECT_EQ(W(material->GetShader()), Call("Shaders", "GetShader", {W(material)}));
}

TEST_F(GraphicsBindingTest, CopyFromNullLogsAndCreationNullChecksItsSource)
{
    Orvel::Material* material = LitMaterial();
    {
        LogRecorder log;
        // A null source is handled in two ways: copying properties only logs and lets the script
        // go on, while the constructors below raise.
        EXPECT_EQ("nothing raised", CallString("Shaders", "CopyFromNull", {W(material)}));
        EXPECT_TRUE(Logged(log, "Trying to copy properties from null material."));
    }
    EXPECT_EQ("System.NullReferenceException: ", CallString("Shaders", "CreateWithNullShader"));
    EXPECT_EQ("System.NullReferenceException: ", CallString("Shaders", "CreateWithNullMaterial"));
    EXPECT_EQ("System.NullReferenceException: ", CallString("Shaders", "CreateWithNullString"));

    // Changed before the copy is made, so the check on the copy proves that property values are
    // carried over and not just the shader. The value is copied, not computed, so exact equality
    // holds.
    material->SetFloat(MaterialTests::Prop("_Gloss"), 0.9f);
    MonoObject* copy = Call("Shaders", "CreateWithMaterial", {W(material)});
    Orvel::Material* native = Track(NativeOf<Orvel::Material>(copy));
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(copy, native->GetCachedScriptingObject()) << "the fresh managed object is the wrapper";
    EXPECT_EQ(0.9f, native->GetFloat(MaterialTests::Prop("_Gloss")));
    MonoObject* fromShader = Call("Shaders", "CreateWithShader", {W(material->GetShader())});
    Orvel::Material* second = Track(NativeOf<Orvel::Material>(fromShader));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(material->GetShader(), second->GetShader());
}

TEST_F(GraphicsBindingTest, ShaderLevelsOfDetailAndVariantCollections)
{
    Shader* shader = MakeShader(MaterialTests::LitShaderText());
    EXPECT_EQ("-1 300 250 True 3000", CallString("Shaders", "Lod", {W(shader)}));
    EXPECT_EQ("True False 1 1 True False True 0 0 False", CallString("Shaders", "Variants", {W(shader)}));
}

// ---------------------------------------------------------------------------
// Mesh.

TEST_F(GraphicsBindingTest, ArrayGettersAreNeverNullAndRefusedAccessLogsTheMeshName)
{
    Mesh* mesh = NewMesh();
    // The mesh has three vertices but no normals. The script still gets an array of the right
    // element type with length 0, so it can read the length without a null check.
    EXPECT_EQ("Vector3[] 0 3", CallString("Meshes", "NormalsOfVerticesOnly", {W(mesh)}));

    Mesh* locked = NewMesh("Locked");
    // A mesh that is not readable refuses the access, but the getter keeps the same promise: an
    // empty array plus a log line that names the mesh.
    locked->SetIsReadable(false);
    LogRecorder log;
    EXPECT_EQ("Color32[] 0", CallString("Meshes", "Colors32", {W(locked)}));
    EXPECT_TRUE(Logged(log, "Not allowed to access colors on mesh 'Locked'"));
}

TEST_F(GraphicsBindingTest, TheMeshLayersOwnMessagesPassThrough)
{
    Mesh* mesh = NewMesh();
    LogRecorder log;
    // The oversized array is refused as a whole. The mesh keeps 0 vertices instead of the part
    // that would fit.
    EXPECT_EQ(0, Unbox<int>(Call("Meshes", "TooManyVertices", {W(mesh)})));
    EXPECT_TRUE(Logged(log, "Mesh.vertices is too large. A mesh may not have more than 65000 vertices."));
}

TEST_F(GraphicsBindingTest, ChannelsRoundTripAndANullUvArrayRemovesTheData)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ("3 5 6 | 0 0 | 255 0", CallString("Meshes", "ChannelsRoundTrip", {W(mesh)}));
    // Checks the vertex layout itself. An empty array on the managed side would not show whether
    // the channel was really removed.
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kShaderChannelTexCoord2));
}

TEST_F(GraphicsBindingTest, TrianglesLeaveOneSubMeshAndTopologyChecksTheIndex)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ("2 1 0,2,1 0", CallString("Meshes", "TrianglesCollapseSubMeshes", {W(mesh)}));
    LogRecorder log;
    // Used as an index, the count is the first value past the end: with one sub-mesh, 0 is valid
    // and 1 is not.
    int count = (int)mesh->GetSubMeshCount();
    EXPECT_EQ(0, Unbox<int>(Call("Meshes", "GetTopology", {W(mesh), &count})));
    int negative = -1;
    EXPECT_EQ(0, Unbox<int>(Call("Meshes", "GetTopology", {W(mesh), &negative})));
    // Both refused calls return 0 without raising, so the log is what shows that they were
    // refused: one entry for each.
    EXPECT_EQ(2u, log.entries().size());
    EXPECT_TRUE(Logged(log, "Failed getting topology. Submesh index is out of bounds."));
}

TEST_F(GraphicsBindingTest, NegativeSubMeshCountOnlyLogsEvenWithoutReceiver)
{
    Mesh* mesh = NewMesh();
    MonoObject* wrapper = W(mesh);
    // Breaks the link from the wrapper to the mesh while the mesh itself stays alive, so the link
    // can be restored at the end.
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, nullptr); // as destroying the mesh does
    {
        LogRecorder log;
        int count = -4;
        MonoObject* exception = nullptr;
        // The sign of the count is checked before the receiver. That is why -4 on a wrapper with
        // no mesh logs and raises nothing.
        Call("Meshes", "SetSubMeshCount", {wrapper, &count}, &exception);
        EXPECT_EQ(nullptr, exception);
        EXPECT_TRUE(Logged(log, "subMeshCount can't be set to negative value"));
        // Called directly with no receiver at all.
        Mesh_Set_Custom_PropSubMeshCount(nullptr, -4);
        EXPECT_EQ(2u, log.entries().size());
        int two = 2;
        // A count that passes the check goes on to the receiver, and the missing mesh now raises.
        Call("Meshes", "SetSubMeshCount", {wrapper, &two}, &exception);
        ASSERT_NE(nullptr, exception);
        EXPECT_STREQ("NullReferenceException", mono_class_get_name(mono_object_get_class(exception)));
    }
    // Links the wrapper and the mesh again before the fixture tears them down.
    Scripting::SetCachedPtrOnScriptingWrapper(wrapper, mesh);
}

TEST_F(GraphicsBindingTest, ASubMeshCountPastTheBoundOnlyLogs)
{
    // int.MaxValue sub-meshes would ask for 100 GB: refused like a negative count.
    Mesh* mesh = NewMesh();
    // Kept to show that the refused call leaves the count as it was.
    const unsigned before = mesh->GetSubMeshCount();
    LogRecorder log;
    int huge = 2147483647;
    MonoObject* exception = nullptr;
    Call("Meshes", "SetSubMeshCount", {W(mesh), &huge}, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_TRUE(Logged(log, "subMeshCount can't be set to more than 65536"));
    EXPECT_EQ(before, mesh->GetSubMeshCount());
    // The bound is inclusive: 65536 is accepted and 65537 would be the first refused. The log
    // still holds one entry afterwards, so the accepted call added none.
    int most = 65536;
    Call("Meshes", "SetSubMeshCount", {W(mesh), &most}, &exception);
    EXPECT_EQ(65536u, mesh->GetSubMeshCount());
    EXPECT_EQ(1u, log.entries().size());
}

TEST_F(GraphicsBindingTest, BlendShapeFramesFollowTheChannelRules)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ("1:1 1:2 2:1 Blink 1 80 100"
              " | System.ArgumentException: Blend shape frame weight must be greather than previous frame weight"
              " | System.ArgumentException: Blend shape name already exists"
              " | System.ArgumentException: AddBlendShape() input arrays size must match mesh vertex count"
              " | System.ArgumentException: AddBlendShape() input arrays size must match mesh vertex count"
              " | 2:2:2 | 2 1 0",
              CallString("Meshes", "BlendShapes", {W(mesh)}));
    // The refused frames changed nothing.
    const BlendShapeData& data = mesh->GetBlendShapeData();
    // Frames of all channels lie one after another in shared arrays, and a channel is a start
    // index plus a count. The first covers 0 and 1, the second starts at 2 with two frames, so 2 +
    // 2 = 4 shapes and as many weights.
    ASSERT_EQ(2u, data.channels.size());
    EXPECT_EQ(0, data.channels[0].frameIndex);
    EXPECT_EQ(2, data.channels[1].frameIndex);
    EXPECT_EQ(2, data.channels[1].frameCount);
    EXPECT_EQ(4u, data.shapes.size());
    EXPECT_EQ(4u, data.fullWeights.size());
    // Index 3 is the last frame of the second channel: start 2 plus count 2, minus 1.
    EXPECT_EQ(120.0f, data.fullWeights[3]);

    // Bad shape indices, frame indices and array sizes raise ArgumentException here, unlike a bad
    // sub-mesh count, which is only logged.
    EXPECT_EQ("System.ArgumentException: Blend shape index out of range."
              " | System.ArgumentException: Blend shape index out of range."
              " | System.ArgumentException: Blend shape frame index out of range."
              " | System.ArgumentException: Blend shape frame index out of range."
              " | System.ArgumentException: GetBlendShapeFrameVertices() output arrays size must match mesh vertex count"
              " | System.ArgumentException: GetBlendShapeFrameVertices() output arrays size must match mesh vertex count",
              CallString("Meshes", "BlendShapeBadIndices", {W(mesh)}));
    Call("Meshes", "ClearBlendShapes", {W(mesh)});
    EXPECT_EQ(0, Unbox<int>(Call("Meshes", "BlendShapeCount", {W(mesh)})));
}

TEST_F(GraphicsBindingTest, CombineMeshesResolvesRecordMeshes)
{
    Mesh* source = NewMesh("Source");
    // Called for its side effect: it gives the source mesh vertices and triangles to combine. The
    // returned text is ignored.
    Call("Meshes", "TrianglesCollapseSubMeshes", {W(source)});
    Mesh* target = NewMesh("Target");
    EXPECT_EQ("True 6 6", CallString("Meshes", "Combine", {W(source), W(target)}));
    Mesh* empty = NewMesh("Empty");
    LogRecorder log;
    // A record without a mesh does not raise, and the target ends up with nothing in it.
    EXPECT_EQ("null 0", CallString("Meshes", "CombineWithNullMesh", {W(empty)}));
}

TEST_F(GraphicsBindingTest, ShortCallerArraysRaiseBeforeAnyWrite)
{
    Mesh* mesh = NewMesh();
    EXPECT_EQ("3 1 0 | 0 3", CallString("Meshes", "UVLists", {W(mesh)})) << "index 7 wrote and read nothing";
    Mesh* other = NewMesh();
    const std::string text = CallString("Meshes", "ShortArrays", {W(other)});
    // Matches only the fixed parts, so the wording of the messages is free to change. Position 0
    // means the text has to begin with an exception, and the two searches below require the 0 and
    // the 3 each to be followed by another one.
    EXPECT_EQ(0u, text.find("System.ArgumentException: ")) << text;
    EXPECT_NE(std::string::npos, text.find(" 0 | System.ArgumentException: ")) << text;
    EXPECT_NE(std::string::npos, text.find(" 3 | System.ArgumentException: ")) << text;
    // The native mesh confirms it: the three vertices are still there after the refused arrays.
    EXPECT_EQ(3u, other->GetVertexData().GetVertexCount());
}

TEST_F(GraphicsBindingTest, RootBoneAndBonesStoreTheirReferenceForms)
{
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(Produce(ClassTraits_SkinnedMeshRenderer::kClassID));
    Transform* bone = static_cast<Transform*>(Produce(ClassTraits_Transform::kClassID));
    Transform* other = static_cast<Transform*>(Produce(ClassTraits_Transform::kClassID));
    MonoObject* boneWrapper = W(bone);
    MonoObject* otherWrapper = W(other);
    ASSERT_NE(nullptr, boneWrapper);

    Call("Meshes", "SetRootBone", {W(renderer), boneWrapper});
    EXPECT_EQ(bone->GetInstanceID(), renderer->GetRootBone().GetInstanceID());
    // The wrapper now looks like that of a destroyed bone, although the native object is still
    // alive.
    Scripting::SetCachedPtrOnScriptingWrapper(boneWrapper, nullptr); // as destroying the bone does
    Call("Meshes", "SetRootBone", {W(renderer), boneWrapper});
    // As root bone, a wrapper without a native object is stored as ID 0, the same as no bone.
    EXPECT_EQ(0, renderer->GetRootBone().GetInstanceID());

    // The three slots cover three cases: a live bone, a wrapper whose native link is cut, and a
    // slot left null.
    MonoArray* bones = scripting_array_new(mono_object_get_class(otherWrapper), sizeof(MonoObject*), 3);
    // mono_array_setref stores the reference through the garbage collector's write barrier, which
    // a plain memory write would skip.
    mono_array_setref(bones, 0, otherWrapper);
    mono_array_setref(bones, 1, boneWrapper);
    Call("Meshes", "SetBones", {W(renderer), bones});
    ASSERT_EQ(3u, renderer->GetBones().size());
    EXPECT_EQ(other->GetInstanceID(), renderer->GetBones()[0].GetInstanceID());
    // Here the bones array differs from the root bone: the same cut wrapper keeps its old ID
    // instead of becoming 0.
    EXPECT_EQ(bone->GetInstanceID(), renderer->GetBones()[1].GetInstanceID()) << "the former instance ID";
    // Slot 2 was not written. New managed arrays start out null, and null is stored as ID 0.
    EXPECT_EQ(0, renderer->GetBones()[2].GetInstanceID());
    // Restores the link, so the wrapper and the bone match again when the fixture cleans up.
    Scripting::SetCachedPtrOnScriptingWrapper(boneWrapper, bone);
}
