/*
 * Checks how the replacement and depth passes turn visible nodes into draw records, and how those
 * records are ordered. The fixture wraps a SlotsRenderer, whose material slots the test fills by
 * hand, in a VisibleNode, and shader text built here supplies the tags and passes the cases differ
 * in. The tests read m_Records and m_Nodes after Prepare and before Release, which ends the use of
 * a pass. The sort key test needs no camera or shader and calls the packing function and the
 * sorter directly.
 */
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Rendering/ReplacementPasses.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Rendering/Tests/OwnedShaders.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"

// The replacement and depth passes: sort keys and orders, one node per renderer,
// the sub-shader under a replacement tag and the objects the depth pass skips.

namespace
{
// A renderer with as many material slots as the test pushes. The material pointers are borrowed
// and a null one still counts as a slot. GetMaterial does not check its index, which must stay
// below GetMaterialCount.
class SlotsRenderer : public BaseRenderer
{
public:
    SlotsRenderer() : BaseRenderer(kRendererMesh) { m_CastShadows = 1; }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return (int)materials.size(); }
    PPtr<Orvel::Material> GetMaterial(int index) const override { return PPtr<Orvel::Material>(materials[index]); }
    int GetStaticBatchIndex() const override { return staticBatch; }
    void UpdateTransformInfo() override {}
    std::vector<Orvel::Material*> materials;
    int staticBatch = 0;
};

const char* const kReplacementPrograms = " Program \"vp\" { SubProgram { \"v\" } } Program \"fp\" { SubProgram { \"f\" } } ";

// Builds a shader with a single sub-shader tagged with renderType. The first pass has no
// LightMode; caster adds a second pass before the closing braces, so two texts with the same name
// and type differ in that pass alone.
std::string CasterShaderText(const char* name, bool caster, const char* renderType)
{
    std::string text = std::string("Shader \"") + name + "\" {\nSubShader { Tags { \"RenderType\"=\"" + renderType +
                       "\" }\nPass {" + kReplacementPrograms + "}\n";
    if (caster)
        text += std::string("Pass { Tags { \"LightMode\"=\"ShadowCaster\" }") + kReplacementPrograms + "}\n";
    return text + "}\n}\n";
}

class ReplacementPassTest : public CameraTest, protected OwnedShaders
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        ShaderTests::EnsureShaderSystem();
        GetGraphicsCaps().npotRenderTextureSupport = 2;
        m_Factory.Install();
    }
    void TearDown() override
    {
        // Clear comes before the base TearDown, so whatever it lets go of is released while the
        // camera fixture is still up.
        Clear();
        CameraTest::TearDown();
    }
    // Wraps the renderer in a node with a unit box around centre. The matrix stays the identity
    // whatever the centre, and the fields not set here are zero. The node keeps a bare pointer, so
    // the renderer must outlive it.
    VisibleNode Visible(SlotsRenderer& renderer, const Vector3f& centre)
    {
        VisibleNode node = {};
        node.transformInfo.worldMatrix.SetIdentity();
        node.transformInfo.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
        node.renderer = &renderer;
        return node;
    }

    ShaderTests::ProgramFactory m_Factory;
};
}

TEST(ReplacementSortKey, PackedFields)
{
    EXPECT_EQ(0x08060020u, PackReplacementSortKey(1, 0, -2.0f, 4));
    // 300 & 0xFF is 44, and 66 differs from 2 only in bit 6, so both sides pack the same fields.
    EXPECT_EQ(PackReplacementSortKey(3, 44, 1.0f, 2), PackReplacementSortKey(3, 300, 1.0f, 66))
        << "only the low 8 bits of the static batch index and bits 1-5 of the material ID";
    // 33 is 32 + 1, so the keys match only because bit 5 of the first argument is dropped.
    EXPECT_EQ(PackReplacementSortKey(33, 0, 1.0f, 0), PackReplacementSortKey(1, 0, 1.0f, 0));
    EXPECT_LT(PackReplacementSortKey(0, 0, 5.0f, 0), PackReplacementSortKey(0, 0, -5.0f, 0))
        << "objects behind the camera (positive depth) sort before those in front";

    RODataReplacement a = {};
    RODataReplacement b = {};
    // a has the lower layering value but the higher key, so a sorter that read the key first would
    // put b ahead. The later checks level the field just tested and leave the next one to decide.
    a.globalLayeringData = 0x80008000u;
    b.globalLayeringData = 0x80008001u;
    a.sortKey = 9;
    b.sortKey = 1;
    EXPECT_TRUE(ROSorterReplacement()(a, b)) << "layering first";
    b.globalLayeringData = a.globalLayeringData;
    EXPECT_TRUE(ROSorterReplacement()(b, a)) << "then the key";
    b.sortKey = a.sortKey;
    a.distanceSortPriority = 2;
    EXPECT_TRUE(ROSorterReplacement()(a, b)) << "then priority, higher first";
    EXPECT_FALSE(ROSorterReplacement()(b, a));
}

TEST_F(ReplacementPassTest, ReplacementRecordsShareOneNodePerRenderer)
{
    Camera& camera = NewCamera();
    Shader* opaque = MakeShader(CasterShaderText("Test/Opaque", true, "Opaque"));
    // The matching sub-shader comes second on purpose: index 1 can only come from matching the
    // tag, not from falling back to the first entry.
    Shader* replacement = MakeShader(std::string("Shader \"Test/Replace\" {\nSubShader { Tags { \"RenderType\"=\"Transparent\" } "
                                                 "Pass {") + kReplacementPrograms + "} }\nSubShader { Tags { \"RenderType\"=\"Opaque\" } Pass {" +
                                     kReplacementPrograms + "} }\n}\n");
    SlotsRenderer renderer;
    for (int i = 0; i < 3; ++i)
        renderer.materials.push_back(MakeMaterial(opaque));
    dynamic_array<VisibleNode> nodes(kMemTempAlloc);
    nodes.push_back(Visible(renderer, Vector3f(0, 0, 5)));

    // A pass is prepared once and then released, so the further cases below allocate a new one.
    ReplacementPass* pass = ORVEL_NEW_ALIGNED(ReplacementPass, kMemTempJobAlloc, 16)();
    pass->Prepare(camera, nodes, MakeShaderReplaceData(replacement, "RenderType"));
    ASSERT_EQ(3u, pass->m_Records.size()) << "one record per material";
    EXPECT_EQ(1u, pass->m_Nodes.GetNodeCount()) << "one node for the renderer";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(0u, pass->m_Records[i].nodeIndex);
        EXPECT_EQ((uint32_t)i, pass->m_Records[i].materialIndex);
        EXPECT_EQ(1u, pass->m_Records[i].subShaderIndex) << "the sub-shader with the object's RenderType";
        EXPECT_EQ(replacement, pass->m_Records[i].shader);
    }
    pass->Release();

    // An empty tag takes sub-shader 0; a tag value the replacement lacks draws nothing.
    pass = ORVEL_NEW_ALIGNED(ReplacementPass, kMemTempJobAlloc, 16)();
    pass->Prepare(camera, nodes, MakeShaderReplaceData(replacement, ""));
    ASSERT_EQ(3u, pass->m_Records.size());
    EXPECT_EQ(0u, pass->m_Records[0].subShaderIndex);
    pass->Release();
    Shader* other = MakeShader(CasterShaderText("Test/Other", true, "Cutout"));
    // The node points at the renderer, so swapping the materials here is enough and the same node
    // list can be used again. Neither sub-shader of the replacement carries Cutout.
    renderer.materials.assign(1, MakeMaterial(other));
    pass = ORVEL_NEW_ALIGNED(ReplacementPass, kMemTempJobAlloc, 16)();
    pass->Prepare(camera, nodes, MakeShaderReplaceData(replacement, "RenderType"));
    EXPECT_EQ(0u, pass->m_Records.size());
    pass->Release();
}

TEST_F(ReplacementPassTest, DepthPassSkipsWhatCannotWriteDepth)
{
    Camera& camera = NewCamera();
    Shader* caster = MakeShader(CasterShaderText("Test/Caster", true, "Opaque"));
    Shader* noCaster = MakeShader(CasterShaderText("Test/NoCaster", false, "Opaque"));
    Orvel::Material* transparent = MakeMaterial(caster);
    // Same shader as the opaque caster, so the queue alone accounts for the missing record.
    transparent->SetCustomRenderQueue(2501);
    struct Case
    {
        const char* what;
        Orvel::Material* material;
        int castShadows;
        size_t records;
    } cases[] = {
        { "an opaque caster", MakeMaterial(caster), 1, 1 },
        { "a shadows-only renderer", MakeMaterial(caster), 3, 0 },
        { "a queue-2501 material", transparent, 1, 0 },
        { "no caster pass", MakeMaterial(noCaster), 1, 0 },
        { "no material", nullptr, 1, 0 },
    };
    for (const Case& c : cases)
    {
        SlotsRenderer renderer;
        renderer.m_CastShadows = (uint8_t)c.castShadows;
        renderer.materials.push_back(c.material);
        dynamic_array<VisibleNode> nodes(kMemTempAlloc);
        nodes.push_back(Visible(renderer, Vector3f(0, 0, 5)));
        DepthPass* pass = ORVEL_NEW_ALIGNED(DepthPass, kMemTempJobAlloc, 16)();
        pass->Prepare(camera, nodes, ShaderReplaceData(), false);
        // A non-fatal check, so a wrong count still reaches Release and the remaining cases run.
        EXPECT_EQ(c.records, pass->m_Records.size()) << c.what;
        if (!pass->m_Records.empty())
        {
            EXPECT_EQ(caster, pass->m_Records[0].shader) << "the material's own shader without replacement";
        }
        pass->Release();
    }
}
