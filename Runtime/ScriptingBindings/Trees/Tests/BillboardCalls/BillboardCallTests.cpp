// The billboard asset's and renderer's script calls with the scripting
// runtime started: their registration, the size, count and material
// properties, the two meshes built from an asset, the property sheet for a
// camera, the renderer's asset, and the null-reference exceptions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/Color.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Runtime/Trees/Tests/BillboardTestSupport.h"

namespace
{
// Exercises the billboard calls from the managed side: native objects are created and wrapped,
// their managed methods are invoked by name, and the results are compared with the native state.
// Call is for invocations that should succeed, while Raised captures the managed exception as text
// for those that should fail. The remaining helpers read back what a call wrote into a mesh or a
// property sheet. The registration test stands apart from the fixture and needs only a started
// runtime.
class BillboardCallTest : public billboardtests::BillboardTest
{
protected:
    static void SetUpTestSuite()
    {
        // The base class's suite setup runs before the class map is rebuilt, and the rebuild is
        // skipped when there is no scripting manager.
        BillboardTest::SetUpTestSuite();
        if (ScriptingManager* scripting = GetScriptingManagerPtr())
            scripting->RebuildClassIDToScriptingClass();
    }
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before the base setup, and the test body is then not
        // run.
        ASSERT_TRUE(ManagedRuntimeStarted());
        BillboardTest::SetUp();
    }

    static MonoObject* Wrap(Object* object) { return Scripting::ScriptingWrapperFor(object); }

    static MonoObject* Call(MonoObject* self, const char* method, std::vector<void*> arguments = {})
    {
        // Arguments follow Mono's invoke convention: a value type is passed as a pointer to the
        // value, an object as its MonoObject pointer. The pointed-to values must therefore stay
        // alive until the call returns.
        return InvokeInstance(self, method, std::move(arguments));
    }
    /// The raised exception's class and message, "" when nothing was raised.
    static std::string Raised(MonoObject* self, const char* method, std::vector<void*> arguments)
    {
        MonoObject* exception = nullptr;
        InvokeInstance(self, method, std::move(arguments), &exception);
        return ManagedExceptionText(exception);
    }
    template<class T>
    static T Unbox(MonoObject* boxed)
    {
        // T has to match the boxed type exactly, because unboxing gives a raw pointer to the value
        // and converts nothing.
        EXPECT_NE(nullptr, boxed);
        // EXPECT_NE does not stop the function, so null is tested again before unboxing; a default
        // T lets the test carry on.
        return boxed != nullptr ? *static_cast<T*>(mono_object_unbox(boxed)) : T();
    }

    Mesh& NewMesh() { return *NewObject<Mesh>(ClassTraits_Mesh::kClassID); }
    static std::vector<uint32_t> IndicesOf(const Mesh& mesh)
    {
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        mesh.GetIndices(indices, 0);
        // Copied into a standard vector so that it can be compared with the expected lists
        // directly.
        return std::vector<uint32_t>(indices.begin(), indices.end());
    }
    /// A managed MaterialPropertyBlock with its native sheet.
    static MonoObject* NewPropertyBlock()
    {
        MonoObject* block = mono_object_new(mono_domain_get(), TestClass("OrvelEngine", "MaterialPropertyBlock"));
        // mono_object_new only allocates the object; this runs the managed constructor, without
        // which the block would have no sheet.
        mono_runtime_object_init(block);
        return block;
    }
    static ShaderPropertySheet* SheetOf(MonoObject* block)
    {
        // GetPtr gives null for a block whose sheet is gone, where GetRef in the binding raises,
        // so tests can check for that state.
        return ScriptingObjectWithIntPtrField<ShaderPropertySheet>(block).GetPtr();
    }
    static Vector4f SheetVector(const ShaderPropertySheet& sheet, const char* name)
    {
        const int id = PropertyName(name);
        // Names and value offsets are parallel arrays, and this range covers the vector entries
        // alone, so a property of another type under the same name is not found.
        for (int i = sheet.GetTypeBegin(ShaderPropertySheet::kVector); i < sheet.GetTypeEnd(ShaderPropertySheet::kVector); ++i)
            if (sheet.GetNames()[i] == id)
                return *sheet.GetVectorAt(sheet.GetValueOffsets()[i]);
        ADD_FAILURE() << "no " << name;
        // ADD_FAILURE does not return, so a value is still needed.
        return Vector4f(-1, -1, -1, -1);
    }
};
}

TEST(BillboardCallRegistration, SixteenCallsOneByOneEachDeclared)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    // Comparing the whole recorded list checks the order and catches a missing, extra or repeated
    // name at once.
    const std::vector<std::string> names = registrationtests::RecordRegistration(&ExportBillboardRendererBindings);
    const std::string asset = "OrvelEngine.BillboardAsset::";
    EXPECT_EQ((std::vector<std::string>{
                  asset + "get_width", asset + "set_width", asset + "get_height", asset + "set_height",
                  asset + "get_bottom", asset + "set_bottom", asset + "get_imageCount", asset + "get_vertexCount",
                  asset + "get_indexCount", asset + "get_material", asset + "set_material", asset + "MakeRenderMesh",
                  asset + "MakePreviewMesh", asset + "MakeMaterialProperties",
                  "OrvelEngine.BillboardRenderer::get_billboard", "OrvelEngine.BillboardRenderer::set_billboard"}),
              names);
    // A name can be registered and still have no managed method behind it, which the list
    // comparison above would not notice.
    for (const std::string& name : names)
        EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name;
}

TEST_F(BillboardCallTest, SizesAndCountsReachTheAsset)
{
    // Seven indices are deliberately not a multiple of three: the count must come back as stored,
    // not rounded to whole triangles.
    BillboardAsset& asset = NewAsset(1.0f, 2.0f, 0.5f, 5, {0, 1, 2, 2, 3, 4, 0}, 3);
    MonoObject* wrapper = Wrap(&asset);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_FLOAT_EQ(1.0f, Unbox<float>(Call(wrapper, "get_width")));
    EXPECT_FLOAT_EQ(2.0f, Unbox<float>(Call(wrapper, "get_height")));
    EXPECT_FLOAT_EQ(0.5f, Unbox<float>(Call(wrapper, "get_bottom")));
    EXPECT_EQ(3, Unbox<int>(Call(wrapper, "get_imageCount")));
    EXPECT_EQ(5, Unbox<int>(Call(wrapper, "get_vertexCount")));
    EXPECT_EQ(7, Unbox<int>(Call(wrapper, "get_indexCount")));

    struct Case
    {
        const char* setter;
        float value;
        float (BillboardAsset::*getter)() const;
    };
    // Each value differs from the one the asset was created with, so a setter that did nothing
    // would fail.
    for (const Case& c : {Case{"set_width", 1.5f, &BillboardAsset::GetWidth}, Case{"set_height", 3.0f, &BillboardAsset::GetHeight},
                          Case{"set_bottom", -0.25f, &BillboardAsset::GetBottom}})
    {
        // A mutable copy, because the argument list takes void* and c is const.
        float value = c.value;
        Call(wrapper, c.setter, {&value});
        // Read through the native getter, so a managed setter and getter that agreed only with
        // each other would not pass.
        EXPECT_FLOAT_EQ(c.value, (asset.*c.getter)()) << c.setter;
    }
    // A user renderer hears of the new width through the asset.
    BillboardRenderer& renderer = NewRenderer(nullptr);
    renderer.SetBillboard(PPtr<BillboardAsset>(&asset));
    // The renderer's transform data is brought up to date before its bounds are asked for.
    renderer.UpdateTransformInfo();
    float wide = 4.0f;
    Call(wrapper, "set_width", {&wide});
    AABB local;
    renderer.GetLocalAABB(local);
    // Extent is half the size, so a width of 4 gives 2; the width of 1.5 left by the loop would
    // give 0.75.
    EXPECT_FLOAT_EQ(2.0f, local.GetExtent().x);
}

TEST_F(BillboardCallTest, MaterialIsReadByInstanceIDAndStoredOnlyWhenItDiffers)
{
    BillboardAsset& asset = NewQuadAsset();
    MonoObject* wrapper = Wrap(&asset);
    // A new quad asset has no material, so ID 0 must arrive as a null reference and not as a
    // wrapper.
    EXPECT_EQ(nullptr, Call(wrapper, "get_material"));
    Orvel::Material& material = *NewObject<Orvel::Material>(ClassTraits_Material::kClassID);
    MonoObject* managed = Wrap(&material);
    ASSERT_NE(nullptr, managed);
    Call(wrapper, "set_material", {managed});
    EXPECT_EQ(material.GetInstanceID(), asset.GetMaterial().GetInstanceID());
    // Pointer equality: the getter must hand back the wrapper that already exists for the
    // material, not a second one.
    EXPECT_EQ(managed, Call(wrapper, "get_material"));
    // The same material again leaves the data unshared by anyone and unchanged.
    const SharedBillboardData* data = asset.GetSharedData();
    Call(wrapper, "set_material", {managed});
    EXPECT_EQ(data, asset.GetSharedData());
    EXPECT_EQ(material.GetInstanceID(), asset.GetMaterial().GetInstanceID());
    // This is a list holding one null argument, not an empty argument list.
    Call(wrapper, "set_material", {nullptr});
    EXPECT_EQ(0, asset.GetMaterial().GetInstanceID());
    EXPECT_EQ(nullptr, Call(wrapper, "get_material"));
}

TEST_F(BillboardCallTest, RenderMeshCarriesTheCutoutAndThePerInstanceValues)
{
    BillboardAsset& asset = NewQuadAsset();
    Mesh& mesh = NewMesh();
    // Three different values, so that swapped components would show.
    float a = 2.0f, b = 3.0f, c = 0.75f;
    Call(Wrap(&asset), "MakeRenderMesh", {Wrap(&mesh), &a, &b, &c});
    ASSERT_EQ(4u, mesh.GetVertexData().GetVertexCount());
    std::vector<Vector3f> positions(4);
    mesh.ExtractVertexArray(positions.data());
    // Sized for four vertices: two floats each for the first coordinates, four each for the
    // second.
    std::vector<float> first(8), second(16);
    mesh.ExtractUvArray(0, first.data(), 2);
    mesh.ExtractUvArray(1, second.data(), 4);
    std::vector<ColorRGBA32> colors(4);
    mesh.ExtractColorArray(colors.data());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Vector3f(0, 0, 0), positions[i]) << i;
        EXPECT_EQ(asset.GetVertices()[i].x, first[2 * i]) << i;
        EXPECT_EQ(asset.GetVertices()[i].y, first[2 * i + 1]) << i;
        // The floats of vertex i start at 4 * i, so vertex 2 occupies elements 8 to 11.
        EXPECT_EQ((std::vector<float>{a, b, c, 0.0f}), std::vector<float>(second.begin() + 4 * i, second.begin() + 4 * i + 4))
            << i;
        EXPECT_EQ(0u, colors[i].GetUInt32()) << i;
    }
    // The render mesh keeps the asset's index order and adds no back faces, unlike the preview
    // mesh.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 2, 3}), IndicesOf(mesh));
}

TEST_F(BillboardCallTest, PreviewMeshIsTwoSidedAndKeepsWholeTrianglesOnly)
{
    struct Case
    {
        std::vector<uint16_t> indices;
        std::vector<uint32_t> expected;
    };
    // The back copy starts at vertex 4, so triangle 0, 2, 3 is expected as 7, 6, 4. All front
    // triangles come before the back ones.
    const Case cases[] = {
        {{0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3, 6, 5, 4, 7, 6, 4}},
        // A seventh index fills no triangle and is dropped.
        {{0, 1, 2, 0, 2, 3, 1}, {0, 1, 2, 0, 2, 3, 6, 5, 4, 7, 6, 4}},
        {{0, 1}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        BillboardAsset& asset = NewAsset(2.0f, 4.0f, 1.0f, 4, c.indices);
        Mesh& mesh = NewMesh();
        Call(Wrap(&asset), "MakePreviewMesh", {Wrap(&mesh)});
        // Vertices do not depend on the indices, so eight are expected even without a triangle.
        // The check is fatal because the arrays below hold exactly eight elements.
        ASSERT_EQ(8u, mesh.GetVertexData().GetVertexCount()) << c.indices.size();
        EXPECT_EQ(c.expected, IndicesOf(mesh)) << c.indices.size();
        std::vector<Vector3f> positions(8), normals(8);
        mesh.ExtractVertexArray(positions.data());
        mesh.ExtractNormalArray(normals.data());
        for (int i = 0; i < 8; ++i)
        {
            // Elements 4 to 7 repeat the source vertices 0 to 3, with only the normal turned
            // round.
            const Vector2f v = asset.GetVertices()[i % 4];
            // The sizes given to NewAsset are 2, 4 and 1, so the vertex (0, 0) is expected at (-1,
            // 1, 0).
            EXPECT_EQ(Vector3f((v.x - 0.5f) * 2.0f, v.y * 4.0f + 1.0f, 0.0f), positions[i]) << i;
            EXPECT_EQ(Vector3f(0, 0, i < 4 ? 1.0f : -1.0f), normals[i]) << i;
        }
    }
}

TEST_F(BillboardCallTest, MaterialPropertiesFillTheBlockForTheCamera)
{
    BillboardAsset& asset = NewAsset(1.0f, 2.0f, 0.5f, 4, {0, 1, 2, 0, 2, 3}, 2);
    Orvel::GameObject& go = NewGameObject("Camera");
    // All three coordinates differ, so a mixed-up component in the camera parameters would be
    // seen.
    go.GetComponentTransform().SetPosition(Vector3f(1.0f, 2.0f, -10.0f));
    Camera& camera = *static_cast<Camera*>(AddComponentUnchecked(go, ClassTraits_Camera::kClassID, nullptr, nullptr));
    MonoObject* block = NewPropertyBlock();
    ASSERT_NE(nullptr, SheetOf(block));
    // Were this entry to survive the call, the vector count below would be 8 instead of 7.
    SheetOf(block)->SetVector(PropertyName("_Leftover"), Vector4f(1, 1, 1, 1), false);
    Call(Wrap(&asset), "MakeMaterialProperties", {block, Wrap(&camera)});
    const ShaderPropertySheet& sheet = *SheetOf(block);
    // The sheet was cleared first: two images, info, size and the three camera values.
    EXPECT_EQ(7, sheet.GetTypeEnd(ShaderPropertySheet::kVector) - sheet.GetTypeBegin(ShaderPropertySheet::kVector));
    // The second component is the image count divided by a full turn in radians: 2 / 6.2831855 is
    // about 0.318 images per radian.
    EXPECT_EQ(Vector4f(2.0f, 2.0f / 6.2831855f, 0, 0), SheetVector(sheet, "orvel_BillboardInfo"));
    EXPECT_EQ(Vector4f(1.0f, 2.0f, 0.5f, 0.0f), SheetVector(sheet, "orvel_BillboardSize"));
    // The image's index is appended to the property name, so the suffix 1 belongs to the second
    // image.
    EXPECT_EQ(asset.GetImages()[1], SheetVector(sheet, "orvel_BillboardImageTexCoords1"));
    // The camera's values as the batch manager works them out from its view.
    Vector3f tangent, normal;
    float angle;
    // The expected values come from the same function and matrix that the call uses, which is why
    // exact comparison works below.
    BillboardBatchManager::CalculateBillboardProperties(camera.GetWorldToCameraMatrix(), tangent, normal, angle);
    EXPECT_EQ(Vector4f(tangent.x, tangent.y, tangent.z, 0.0f), SheetVector(sheet, "orvel_BillboardTangent"));
    EXPECT_EQ(Vector4f(normal.x, normal.y, normal.z, 0.0f), SheetVector(sheet, "orvel_BillboardNormal"));
    // Only the magnitude is checked; either direction along x is accepted.
    EXPECT_NEAR(1.0f, std::fabs(tangent.x), 1e-5f) << "looking along z, the tangent runs along x";
    const Vector4f params = SheetVector(sheet, "orvel_BillboardCameraParams");
    // The first three components are the camera's position, and the fourth carries the angle.
    EXPECT_EQ(Vector3f(1.0f, 2.0f, -10.0f), Vector3f(params.x, params.y, params.z));
    EXPECT_EQ(angle, params.w);

    // A block without its sheet is refused before the camera is looked at.
    MonoObject* disposed = NewPropertyBlock();
    // Dispose leaves the managed block alive but without its native sheet.
    Call(disposed, "Dispose");
    ASSERT_EQ(nullptr, SheetOf(disposed));
    EXPECT_EQ("NullReferenceException: GetRef", Raised(Wrap(&asset), "MakeMaterialProperties", {disposed, nullptr}));
    EXPECT_EQ("NullReferenceException: GetRef", Raised(Wrap(&asset), "MakeMaterialProperties", {nullptr, Wrap(&camera)}));
    // The block is usable here, so the exception has to come from the camera; only the class is
    // compared, not the message.
    EXPECT_EQ(0u, Raised(Wrap(&asset), "MakeMaterialProperties", {block, nullptr}).find("NullReferenceException"));
}

TEST_F(BillboardCallTest, RendererBillboardLinksTheAsset)
{
    BillboardAsset& asset = NewQuadAsset();
    BillboardRenderer& renderer = NewRenderer(nullptr);
    MonoObject* managed = Wrap(&renderer);
    ASSERT_NE(nullptr, managed);
    EXPECT_EQ(nullptr, Call(managed, "get_billboard"));
    MonoObject* wrapper = Wrap(&asset);
    Call(managed, "set_billboard", {wrapper});
    // Assigning through the script resolves the asset at once: the cached pointer is set without
    // any further update step.
    EXPECT_EQ(&asset, renderer.GetCachedBillboard());
    EXPECT_TRUE(renderer.IsLinked());
    EXPECT_EQ(wrapper, Call(managed, "get_billboard"));
    // Assigning null must drop both the cached pointer and the link, not just the stored
    // reference.
    Call(managed, "set_billboard", {nullptr});
    EXPECT_EQ(nullptr, renderer.GetCachedBillboard());
    EXPECT_FALSE(renderer.IsLinked());
    EXPECT_EQ(nullptr, Call(managed, "get_billboard"));
}

TEST_F(BillboardCallTest, DestroyedObjectsRaiseTheNullReferenceException)
{
    BillboardAsset& asset = NewQuadAsset();
    BillboardRenderer& renderer = NewRenderer(nullptr);
    // The wrappers are taken while the native objects still exist; the calls below go through
    // these after the destruction.
    MonoObject* deadAsset = Wrap(&asset);
    MonoObject* deadRenderer = Wrap(&renderer);
    Mesh& mesh = NewMesh();
    MonoObject* meshWrapper = Wrap(&mesh);
    DestroySingleObject(&asset);
    // The renderer is a component, so it is destroyed together with its game object.
    DestroyObjectHighLevel(&renderer.GetGameObject());
    float value = 1.0f;
    struct Case
    {
        MonoObject* self;
        const char* method;
        std::vector<void*> arguments;
    };
    // The mesh passed in these cases is alive, so an exception from the mesh builders can only be
    // about the dead asset.
    const Case cases[] = {
        {deadAsset, "get_width", {}},
        {deadAsset, "set_height", {&value}},
        {deadAsset, "get_bottom", {}},
        {deadAsset, "get_imageCount", {}},
        {deadAsset, "get_vertexCount", {}},
        {deadAsset, "get_indexCount", {}},
        {deadAsset, "get_material", {}},
        {deadAsset, "set_material", {nullptr}},
        {deadAsset, "MakeRenderMesh", {meshWrapper, &value, &value, &value}},
        {deadAsset, "MakePreviewMesh", {meshWrapper}},
        {deadRenderer, "get_billboard", {}},
        {deadRenderer, "set_billboard", {nullptr}},
    };
    // A find result of 0 means that the text starts with the class name; a call that raises
    // nothing fails this too.
    for (const Case& c : cases)
        EXPECT_EQ(0u, Raised(c.self, c.method, c.arguments).find("NullReferenceException")) << c.method;

    // A live asset with a dead or missing mesh: the mesh is refused.
    BillboardAsset& live = NewQuadAsset();
    EXPECT_EQ(0u, Raised(Wrap(&live), "MakePreviewMesh", {nullptr}).find("NullReferenceException"));
    EXPECT_EQ(0u, Raised(Wrap(&live), "MakeRenderMesh", {nullptr, &value, &value, &value}).find("NullReferenceException"));
}
