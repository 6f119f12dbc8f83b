// Projectors: frustum clamping, the queue they are added at, the three
// matrices they hand the shaders, and which renderers and material slots they
// draw over for one camera render.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/Tests/LightingTestSupport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace lightingtests;

namespace
{
/// A shader of one pass whose sub-shader carries the given tags.
std::string ProjectorTestShader(const std::string& name, const std::string& tags, int passes = 1)
{
    // The tags go in as written, so an empty string gives an empty tag block. The same pass text
    // is repeated once per requested pass.
    std::string text = "Shader \"" + name + "\" {\nSubShader { Tags { " + tags + " } ";
    for (int i = 0; i < passes; ++i)
        text += "Pass {" + MaterialTests::Programs() + "} ";
    return text + "}\n}\n";
}

// Finds the index of a built-in matrix in the device's matrix array. Callers index with the result
// unchecked, so the name must be one that IsMatrixBuiltinParam knows; otherwise nothing guarantees
// that the slot moves off -1.
int ProjectorSlot(const char* name)
{
    int slot = -1;
    IsMatrixBuiltinParam(name, &slot);
    return slot;
}

/// A renderer that records each subset it draws with the device state at that moment.
class ProjectedRenderer : public BaseRenderer
{
public:
    // Matrices are held by value because the device state changes between draws.
    struct Draw
    {
        int subset;
        Matrix4x4f world, projector, distance, clip;
    };

    ProjectedRenderer() : BaseRenderer(kRendererMesh) { m_TransformInfo.worldMatrix.SetIdentity(); }

    void Render(int subsetIndex, const ChannelAssigns&) override
    {
        // The projector has to set the world matrix and the three projector matrices before it
        // calls Render, as they are read from the device here and not passed in.
        GfxDevice& device = GetGfxDevice();
        const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        draws.push_back({subsetIndex, device.GetWorldMatrix(), values.matrices[ProjectorSlot("_Projector")],
                         values.matrices[ProjectorSlot("_ProjectorDistance")],
                         values.matrices[ProjectorSlot("_ProjectorClip")]});
    }
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return (int)materials.size(); }
    PPtr<Orvel::Material> GetMaterial(int index) const override { return PPtr<Orvel::Material>(materials[(size_t)index]); }
    // Offset by 10 so that a subset index can't be mistaken for a material slot: slot 2 is
    // recorded as subset 12.
    int GetSubsetIndex(int index) const override { return 10 + index; }
    void UpdateTransformInfo() override
    {
        // The dirty flags are left alone here, so a test that finds them cleared knows that the
        // caller did it. The world matrix comes from refreshedWorld, which a test sets before it
        // relies on a refresh.
        ++updates;
        m_TransformInfo.worldMatrix = refreshedWorld;
    }

    int layer = 0;
    std::vector<Orvel::Material*> materials;
    std::vector<Draw> draws;
    Matrix4x4f refreshedWorld;
    int updates = 0;
};

/// The hooks a projector adds and removes its camera renderable through, recorded.
struct ProjectorHookCalls
{
    std::vector<std::string> calls;
    std::vector<int> queues;
};
// The hook lambdas capture nothing, so they reach the running fixture's record through this
// pointer. It is set in SetUp before the hooks are installed and is null outside a test.
ProjectorHookCalls* s_ProjectorHookCalls = nullptr;

// Supplies projectors, materials and node lists, and swaps the global renderable hooks for
// recording ones while a test runs. Materials and shaders made through NewMaterial belong to the
// fixture and are released in TearDown.
class ProjectorTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        ShaderTests::EnsureScriptMapper();
        m_Factory.Install();
        m_Device.MakeBackBuffers();
        // Hooks are global, so the earlier ones are kept and put back in TearDown; otherwise later
        // tests would call lambdas whose record is gone.
        m_SavedHooks = gProjectorRenderableHooks;
        s_ProjectorHookCalls = &m_HookCalls;
        gProjectorRenderableHooks = {
            [](Projector&, int queue) {
                s_ProjectorHookCalls->calls.push_back("add");
                s_ProjectorHookCalls->queues.push_back(queue);
            },
            [](Projector&) { s_ProjectorHookCalls->calls.push_back("remove"); }};
    }
    void TearDown() override
    {
        // Materials go before the shaders they were created from, and the cached passes are reset
        // in between, while the shaders still exist.
        for (Orvel::Material* material : m_Materials)
            DestroySingleObject(material);
        Orvel::Material::ResetAllMaterialsCachedPasses();
        m_Shaders.clear();
        // Restored before the base TearDown, so that a projector removed during that clean-up goes
        // through the saved hooks and not through a lambda that would follow the null pointer.
        gProjectorRenderableHooks = m_SavedHooks;
        s_ProjectorHookCalls = nullptr;
        LightingTest::TearDown();
    }

    // Builds a material on a shader of its own. The fixture destroys everything in m_Materials, so
    // a test that destroys a material itself must first take it off that list.
    Orvel::Material* NewMaterial(const std::string& tags, int passes = 1)
    {
        m_Shaders.emplace_back(new ShaderTests::ShaderObject());
        // The shader is already in the list, so numbering starts at 1 and each shader in a test
        // gets a different name.
        const std::string name = "Test/Projected" + std::to_string(m_Shaders.size());
        (*m_Shaders.back())->SetScript(OrvelStr(ProjectorTestShader(name, tags, passes).c_str()));
        Orvel::Material* material = Orvel::Material::CreateMaterial(m_Shaders.back()->get(), 0);
        m_Materials.push_back(material);
        return material;
    }

    /// A disabled projector on a new game object at position, turned by rotation.
    Projector& NewProjector(const Vector3f& position = Vector3f(0, 0, 0),
                            const Quaternionf& rotation = Quaternionf::identity())
    {
        Orvel::GameObject& go = NewGameObject("Projector");
        go.GetComponentTransform().SetPositionAndRotation(position, rotation);
        Projector* projector =
            static_cast<Projector*>(AddComponentUnchecked(go, ClassTraits_Projector::kClassID, nullptr, nullptr));
        return *projector;
    }

    /// A visible node of renderer with a world box around centre.
    static VisibleNode Node(ProjectedRenderer& renderer, const Vector3f& centre)
    {
        VisibleNode node = {};
        node.renderer = &renderer;
        node.transformInfo.worldMatrix.SetTranslate(centre);
        node.transformInfo.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        return node;
    }

    // The view borrows the vector's storage, so the vector must outlive the view and must not grow
    // while it is in use. The default mask lets every layer through.
    static ProjectorCameraView View(const std::vector<VisibleNode>& nodes, uint32_t mask = 0xFFFFFFFFu)
    {
        ProjectorCameraView view;
        view.nodes = nodes.data();
        view.nodeCount = nodes.size();
        view.cullingMask = mask;
        return view;
    }

    ShaderTests::ProgramFactory m_Factory;
    std::vector<std::unique_ptr<ShaderTests::ShaderObject> > m_Shaders;
    std::vector<Orvel::Material*> m_Materials;
    ProjectorRenderableHooks m_SavedHooks{};
    ProjectorHookCalls m_HookCalls;
    ShaderPassContext m_Context;
};

TEST_F(ProjectorTest, ConsistencyKeepsTheFrustumOpen)
{
    // Negative zero is tested on its own because it compares equal to zero yet carries a sign bit;
    // the table expects it to become positive 1e-8.
    const float kNegZero = -0.0f;
    const struct
    {
        const char* what;
        bool orthographic;
        float near, far, fov;
        // In perspective, near is at least 0.01 and far at least near + 0.01, so 5 and 2 become 5
        // and 5.01. An orthographic far plane may lie behind near but not within 0.01 of it, and
        // it is pushed out on its own side: with near 10, 9.995 becomes 9.99 and 10.005 becomes
        // 10.01. A field of view closer to zero than 1e-8 moves to that size and keeps its sign,
        // so -1e-9 becomes -1e-8 while -3 stays.
        float expectedNear, expectedFar, expectedFov;
    } cases[] = {
        {"perspective near 0", false, 0.0f, 100.0f, 60.0f, 0.01f, 100.0f, 60.0f},
        {"perspective near = far", false, 5.0f, 5.0f, 60.0f, 5.0f, 5.01f, 60.0f},
        {"perspective far behind near", false, 5.0f, 2.0f, 60.0f, 5.0f, 5.01f, 60.0f},
        {"orthographic far just below near", true, 10.0f, 9.995f, 60.0f, 10.0f, 9.99f, 60.0f},
        {"orthographic far just above near", true, 10.0f, 10.005f, 60.0f, 10.0f, 10.01f, 60.0f},
        {"orthographic near 0 stays", true, 0.0f, 5.0f, 60.0f, 0.0f, 5.0f, 60.0f},
        {"field of view 0", false, 1.0f, 10.0f, 0.0f, 1.0f, 10.0f, 1e-8f},
        {"field of view -0", false, 1.0f, 10.0f, kNegZero, 1.0f, 10.0f, 1e-8f},
        {"field of view -1e-9", false, 1.0f, 10.0f, -1e-9f, 1.0f, 10.0f, -1e-8f},
        {"field of view -3 stays", false, 1.0f, 10.0f, -3.0f, 1.0f, 10.0f, -3.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Projector& projector = NewProjector();
        projector.m_Orthographic = c.orthographic;
        projector.m_NearClipPlane = c.near;
        projector.m_FarClipPlane = c.far;
        projector.m_FieldOfView = c.fov;
        // Aspect ratio and orthographic size get the same zero inputs in every case, to show that
        // they are corrected in both projection modes.
        projector.m_AspectRatio = 0.0f;
        projector.m_OrthographicSize = -0.0f;
        projector.CheckConsistency();
        EXPECT_FLOAT_EQ(c.expectedNear, projector.m_NearClipPlane);
        EXPECT_FLOAT_EQ(c.expectedFar, projector.m_FarClipPlane);
        // The comparison allows a few units in the last place relative to the values, so it still
        // tells 1e-8 from 0 and from -1e-8.
        EXPECT_FLOAT_EQ(c.expectedFov, projector.m_FieldOfView);
        EXPECT_FLOAT_EQ(1e-8f, projector.m_AspectRatio);
        EXPECT_FLOAT_EQ(1e-8f, projector.m_OrthographicSize);
    }
}

TEST_F(ProjectorTest, ResetKeepsTheMaterial)
{
    Projector& projector = NewProjector();
    Orvel::Material* material = NewMaterial("");
    // The material is set before Reset and compared by instance ID afterwards, since it is the one
    // field here that must survive while the others return to their defaults.
    projector.m_Material = PPtr<Orvel::Material>(material);
    projector.m_NearClipPlane = 3.0f;
    projector.m_IgnoreLayers.m_Bits = 5u;
    projector.m_Orthographic = true;
    projector.Reset();
    EXPECT_EQ(0.1f, projector.m_NearClipPlane);
    EXPECT_EQ(100.0f, projector.m_FarClipPlane);
    EXPECT_EQ(60.0f, projector.m_FieldOfView);
    EXPECT_EQ(1.0f, projector.m_AspectRatio);
    EXPECT_FALSE(projector.m_Orthographic);
    EXPECT_EQ(10.0f, projector.m_OrthographicSize);
    EXPECT_EQ(0u, projector.m_IgnoreLayers.m_Bits);
    EXPECT_EQ(material->GetInstanceID(), projector.m_Material.GetInstanceID());
}

TEST_F(ProjectorTest, TheQueueFollowsTheMaterialWhenAdded)
{
    const struct
    {
        const char* tags;
        bool withMaterial;
        // A Geometry material ends up at 2501, the same as no material, while AlphaTest gives 2450
        // and Transparent 3000. As 2450 is below 2501, the rule is not a plain lower limit of
        // 2501.
        int expected;
    } cases[] = {
        {"\"Queue\"=\"Geometry\"", true, 2501},
        {"\"Queue\"=\"Transparent\"", true, 3000},
        {"\"Queue\"=\"AlphaTest\"", true, 2450},
        {"", false, 2501},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tags);
        m_HookCalls = ProjectorHookCalls();
        Projector& projector = NewProjector();
        // Added once when it joined its active game object, at the queue of no material.
        EXPECT_EQ((std::vector<std::string>{"remove", "add"}), m_HookCalls.calls);
        EXPECT_EQ(2501, m_HookCalls.queues.back());
        // Clears what joining the game object recorded, so the checks below see only the explicit
        // AddToManager call.
        m_HookCalls = ProjectorHookCalls();
        if (c.withMaterial)
            projector.m_Material = PPtr<Orvel::Material>(NewMaterial(c.tags));
        // Assigning the material calls no hook, so the queue is picked up only when the projector
        // is added again. AddToManager removes before it adds, which keeps a projector that is
        // already registered from being listed twice.
        projector.AddToManager();
        EXPECT_EQ((std::vector<std::string>{"remove", "add"}), m_HookCalls.calls);
        ASSERT_EQ(1u, m_HookCalls.queues.size());
        EXPECT_EQ(c.expected, m_HookCalls.queues[0]);
        projector.RemoveFromManager();
        EXPECT_EQ("remove", m_HookCalls.calls.back());
    }
}

TEST_F(ProjectorTest, TheMatricesMapDepthAndTheAxis)
{
    // A quarter turn about x looks down -y from (1, 4, 2): "ahead" is -y.
    const Quaternionf down(0.70710678f, 0.0f, 0.0f, 0.70710678f);
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic);
        Projector& projector = NewProjector(Vector3f(1, 4, 2), down);
        projector.m_NearClipPlane = 1.0f;
        projector.m_FarClipPlane = 11.0f;
        projector.m_Orthographic = orthographic;
        projector.m_OrthographicSize = 2.0f;
        ProjectorRenderSettings settings;
        projector.SetupProjectorSettings(nullptr, settings);
        EXPECT_EQ(0, settings.passCount);

        // Six units ahead of the projector. The clip matrix maps near to far onto 0 to 1, so x is
        // (6 - 1) / (11 - 1) = 0.5; the distance matrix measures from the projector itself, so x
        // is 6 / 11.
        const Vector3f ahead = Vector3f(1, 4, 2) + Vector3f(0, -6, 0);
        EXPECT_NEAR(0.5f, settings.clipMatrix.MultiplyPoint3(ahead).x, 1e-5f);
        EXPECT_NEAR(6.0f / 11.0f, settings.distanceMatrix.MultiplyPoint3(ahead).x, 1e-5f);

        for (float depth : {2.0f, 6.0f, 10.0f})
        {
            const Vector3f onAxis = Vector3f(1, 4, 2) + Vector3f(0, -depth, 0);
            const Matrix4x4f& m = settings.projectorMatrix;
            // MultiplyPoint3 doesn't divide by w, so w is worked out from the bottom row and the
            // division is done below. A point on the axis must then land at (0.5, 0.5), the middle
            // of the projected image, at any depth and in both modes.
            const float w = m.Get(3, 0) * onAxis.x + m.Get(3, 1) * onAxis.y + m.Get(3, 2) * onAxis.z + m.Get(3, 3);
            const Vector3f p = m.MultiplyPoint3(onAxis);
            EXPECT_NEAR(0.5f, p.x / w, 1e-5f) << depth;
            EXPECT_NEAR(0.5f, p.y / w, 1e-5f) << depth;
        }
        const Matrix4x4f expectedFrustum = projector.GetProjectorToPerspectiveMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(expectedFrustum[i], settings.frustumMatrix[i]) << i;
    }
}

TEST_F(ProjectorTest, RenderingSkipsIgnoredLayersAndSlotsThatIgnoreProjectors)
{
    Projector& projector = NewProjector(Vector3f(0, 0, 0));
    // Two passes, so each slot that is drawn shows up twice in the records.
    projector.m_Material = PPtr<Orvel::Material>(NewMaterial("", 2));
    projector.m_IgnoreLayers.m_Bits = 1u << 4;
    Orvel::Material* plain = NewMaterial("");
    Orvel::Material* ignoring = NewMaterial("\"IgnoreProjector\"=\"TRUE\"");

    ProjectedRenderer slots, ignoredLayer, outside, dirty;
    // Slot 1 must be skipped because its shader ignores projectors. The null slot has no shader
    // that could say so, and it is still drawn.
    slots.materials = {plain, ignoring, nullptr};
    ignoredLayer.layer = 4;
    ignoredLayer.materials = {plain};
    outside.materials = {plain};
    dirty.materials = {plain};
    for (ProjectedRenderer* clean : {&slots, &ignoredLayer, &outside})
        clean->m_TransformDirty = clean->m_BoundsDirty = false;
    dirty.m_TransformDirty = true;
    dirty.m_BoundsDirty = false;
    dirty.refreshedWorld.SetTranslate(Vector3f(0, 0, 7));
    // The projector sits at the origin and looks along +z, so the box at z = -5 is behind it and
    // fails the frustum test, while those at 5 and 7 pass.
    std::vector<VisibleNode> nodes = {Node(slots, Vector3f(0, 0, 5)), Node(ignoredLayer, Vector3f(0, 0, 5)),
                                      Node(outside, Vector3f(0, 0, -5)), Node(dirty, Vector3f(0, 0, 7))};
    // The node above already holds this position; the renderer's own copy is set to match it.
    slots.m_TransformInfo.worldMatrix.SetTranslate(Vector3f(0, 0, 5));

    const Matrix4x4f savedView = m_Device.GetViewMatrix();
    Matrix4x4f savedWorld;
    // A position that none of the renderers uses, so a world matrix left over from a draw would
    // show up in the check at the end.
    savedWorld.SetTranslate(Vector3f(9, 9, 9));
    m_Device.SetWorldMatrix(savedWorld);
    projector.RenderRenderable(View(nodes), m_Context);

    // Two passes each draw the two slots that do not ignore projectors, in slot order.
    ASSERT_EQ(4u, slots.draws.size());
    // Slots 0 and 2 in the first pass, then again in the second: passes are the outer loop and
    // slots the inner one.
    const int expectedSubsets[] = {10, 12, 10, 12};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(expectedSubsets[i], slots.draws[i].subset) << i;
    EXPECT_TRUE(ignoredLayer.draws.empty());
    EXPECT_TRUE(outside.draws.empty());

    ASSERT_EQ(2u, dirty.draws.size());
    // One refresh serves both passes, because the flags are cleared once the transform is up to
    // date.
    EXPECT_EQ(1, dirty.updates);
    EXPECT_FALSE(dirty.m_TransformDirty);
    EXPECT_FALSE(dirty.m_BoundsDirty);
    EXPECT_FLOAT_EQ(7.0f, dirty.draws[0].world.GetPosition().z);

    // Each renderer's matrices are the projector's times its object-to-world matrix.
    ProjectorRenderSettings settings;
    // The settings are built again from the unchanged projector, to get the base matrices that the
    // drawn ones are compared with.
    projector.SetupProjectorSettings(projector.m_Material, settings);
    const ProjectedRenderer::Draw& draw = slots.draws[0];
    EXPECT_FLOAT_EQ(5.0f, draw.world.GetPosition().z);
    const Vector3f local(0.25f, -0.5f, 1.0f);
    // The renderer's matrix only moves by 5 along z, so the local point (0.25, -0.5, 1) is (0.25,
    // -0.5, 6) in the world. The drawn matrix applied to the first must equal the base matrix
    // applied to the second.
    const Vector3f world = local + Vector3f(0, 0, 5);
    const struct
    {
        const Matrix4x4f& drawn;
        const Matrix4x4f& base;
    } products[] = {{draw.projector, settings.projectorMatrix},
                    {draw.distance, settings.distanceMatrix},
                    {draw.clip, settings.clipMatrix}};
    for (const auto& product : products)
    {
        const Vector3f a = product.drawn.MultiplyPoint3(local);
        const Vector3f b = product.base.MultiplyPoint3(world);
        EXPECT_NEAR(b.x, a.x, 1e-5f);
        EXPECT_NEAR(b.y, a.y, 1e-5f);
        EXPECT_NEAR(b.z, a.z, 1e-5f);
    }

    for (int i = 0; i < 16; ++i)
    {
        // Compared exactly, bit rounding included: the device must get its earlier matrices back,
        // not recomputed ones.
        EXPECT_EQ(savedView[i], m_Device.GetViewMatrix()[i]) << i;
        EXPECT_EQ(savedWorld[i], m_Device.GetWorldMatrix()[i]) << i;
    }
}

TEST_F(ProjectorTest, NothingIsDrawnWithoutMaterialUnderReplacementOrOutsideTheCullingMask)
{
    Orvel::Material* plain = NewMaterial("");
    ProjectedRenderer renderer;
    renderer.materials = {plain};
    std::vector<VisibleNode> nodes = {Node(renderer, Vector3f(0, 0, 5))};
    Projector& projector = NewProjector();
    // The projector is on layer 3 while the renderer stays on layer 0, which lets the mask checks
    // below tell the two apart.
    projector.GetGameObject().SetLayer(3);

    projector.RenderRenderable(View(nodes), m_Context);
    EXPECT_TRUE(renderer.draws.empty()) << "no material";

    projector.m_Material = PPtr<Orvel::Material>(NewMaterial(""));
    ProjectorCameraView replaced = View(nodes);
    replaced.replacementShader = true;
    projector.RenderRenderable(replaced, m_Context);
    EXPECT_TRUE(renderer.draws.empty()) << "replacement shader";

    projector.RenderRenderable(View(nodes, ~(1u << 3)), m_Context);
    EXPECT_TRUE(renderer.draws.empty()) << "culling mask without the projector's layer";

    // The mask holds only layer 3 and the layer 0 renderer is still drawn, so the camera mask is
    // tested against the projector's layer. The draw also shows that the empty results above came
    // from their conditions and not from the set-up.
    projector.RenderRenderable(View(nodes, 1u << 3), m_Context);
    EXPECT_EQ(1u, renderer.draws.size());

    Orvel::Material* gone = NewMaterial("");
    projector.m_Material = PPtr<Orvel::Material>(gone);
    // NewMaterial appended it last, so this drops exactly that entry and TearDown won't destroy it
    // a second time. The projector keeps its reference, which no longer leads to a material.
    m_Materials.pop_back();
    DestroySingleObject(gone);
    projector.RenderRenderable(View(nodes), m_Context);
    EXPECT_EQ(1u, renderer.draws.size()) << "a destroyed material draws nothing";
}

TEST_F(ProjectorTest, StoredFormsRoundTripAndReadOlderNames)
{
    Projector& source = NewProjector();
    // The values differ from the defaults that Reset gives, so a field that was not read back
    // would be noticed.
    source.m_NearClipPlane = 0.5f;
    source.m_FarClipPlane = 20.0f;
    source.m_Orthographic = true;
    source.m_OrthographicSize = 3.0f;
    source.m_IgnoreLayers.m_Bits = 0x30u;
    Orvel::Material* material = NewMaterial("");
    source.m_Material = PPtr<Orvel::Material>(material);
    dynamic_array<uint8_t> bytes = WriteStreamed(source);
    Projector* copy = NewObject<Projector>(ClassTraits_Projector::kClassID);
    // Reading must consume exactly as many bytes as were written; a difference would mean that the
    // two directions disagree on the layout.
    EXPECT_EQ(bytes.size(), ReadStreamed(bytes, *copy));
    EXPECT_EQ(0.5f, copy->m_NearClipPlane);
    EXPECT_EQ(20.0f, copy->m_FarClipPlane);
    EXPECT_TRUE(copy->m_Orthographic);
    EXPECT_EQ(3.0f, copy->m_OrthographicSize);
    EXPECT_EQ(0x30u, copy->m_IgnoreLayers.m_Bits);
    EXPECT_EQ(material->GetInstanceID(), copy->m_Material.GetInstanceID());

    TypeTree current;
    GenerateTypeTree(source, &current);
    EXPECT_EQ(2, current.GetNode(0).m_Version);
    // The material is stored before the layer mask.
    std::vector<std::string> order;
    for (TypeTreeIterator child = current.Root().Children(); !child.IsNull(); child = child.Next())
        order.push_back(child.Name());
    // Stops here if there are fewer than two fields, since size() - 2 is unsigned and would wrap
    // to a huge index.
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ("m_Material", order[order.size() - 2]);
    EXPECT_EQ("m_IgnoreLayers", order.back());

    // An older layout is imitated by renaming two fields in a copy of the current tree and
    // lowering the layer mask's version to 1. The writer then produces data in that layout, and
    // ReadSafe has to match it to today's fields.
    TypeTree renamed(current);
    renamed.AssignNameString(FindField(renamed, "m_Orthographic"), "m_IsOrthoGraphic");
    renamed.AssignNameString(FindField(renamed, "m_OrthographicSize"), "m_OrthoGraphicSize");
    renamed.GetNode(FindField(renamed, "m_IgnoreLayers").GetIndex()).m_Version = 1;
    TypeTreeValueWriter writer(renamed);
    writer.Set("m_IsOrthoGraphic", 1).Set("m_OrthoGraphicSize", 4.5f).Set("m_IgnoreLayers.m_Bits", (int64_t)0x21)
        .Set("m_FarClipPlane", 30.0f);
    dynamic_array<uint8_t> stored = writer.Write();
    Projector* read = NewObject<Projector>(ClassTraits_Projector::kClassID);
    Fields<Projector> fields{read};
    EXPECT_EQ(stored.size(), ReadSafe(renamed, stored, fields));
    EXPECT_TRUE(read->m_Orthographic);
    EXPECT_EQ(4.5f, read->m_OrthographicSize);
    EXPECT_EQ(30.0f, read->m_FarClipPlane);
    // A version 1 mask comes back with its upper 16 bits all set, so the stored 0x21 reads as
    // 0xFFFF0021.
    EXPECT_EQ(0xFFFF0021u, read->m_IgnoreLayers.m_Bits);
}
} // namespace
