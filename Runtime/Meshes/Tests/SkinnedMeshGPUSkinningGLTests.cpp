/*
 * Skins one tube mesh twice in the same pose, once with the player setting for device skinning on
 * and once with it off, and compares the bytes of the two vertex buffers. SetUp brings up a real
 * GL device and makes it the current one, NewTube and NewRenderer build the mesh and its posed
 * bones, and Skinned reads a result back. The test drives both through UpdateAllSkinnedMeshes,
 * changing m_Settings before each pass. A renderer must be made visible to be skinned and
 * invisible again before the next one, or later passes would skin it too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Platform/CGL/CGL.h"
#include "Runtime/Core/Tests/JobQueueTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/gles/DataBufferGLES.h"
#include "Runtime/GfxDevice/gles/DrawBufferGLES.h"
#include "Runtime/GfxDevice/gles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/gles/TransformFeedbackSkinningGLES.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshBuffers.h"
#include "Runtime/Meshes/MeshTopology.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/PlayerSettings.h"

// A skinned mesh renderer on the GL core device over Mesa's software
// rasteriser with device skinning switched on (the player setting and the
// capability, which the GL core device leaves off): the vertices the device
// writes through transform feedback equal those the CPU skinning writes for
// the same mesh and pose, in each bone storage and each form of influences.

namespace
{
// Three bones against four influence slots: slots 0 to 2 name each bone once, so slot 3 repeats
// one of them and that bone's weight is split over two slots.
const int kBones = 3;
// Vertices in one ring; five rings give 120 vertices, and the four bands between them give 4 * 24
// * 6 = 576 indices.
const int kRing = 24;

class SkinnedMeshGPUSkinningGLTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // Skipping here leaves m_Device null and the base fixture not set up, which is the state
        // TearDown tests for before it undoes anything.
        if (!CGLIsDisplayAvailable())
            GTEST_SKIP() << "no surfaceless EGL display";
        GameObjectTest::SetUp();
        // The capabilities are global, so they go back to their defaults before Init fills in what
        // this device reports.
        gGraphicsCaps = GraphicsCaps();
        m_Device.reset(new GfxDeviceGLES());
        ASSERT_TRUE(m_Device->Init(kGfxLevelCore45));
        SetRealGfxDevice(m_Device.get());
        SetGfxDevice(m_Device.get());
        // Formats an earlier test made hold its device's declarations: this device makes its own.
        GetMeshVertexFormatManager().ReleaseAll();
        if (GetGraphicsCaps().gles.maxTransformFeedbackBuffers < 1)
            GTEST_SKIP() << "no transform feedback";
        // m_Settings dies with the fixture, so the settings in use before are kept here for
        // TearDown to put back.
        m_PreviousSettings = GetPlayerSettingsPtr();
        SetPlayerSettingsPtr(&m_Settings);
        GetGraphicsCaps().hasGPUSkinning = true;
    }
    void TearDown() override
    {
        // googletest calls TearDown after a skipped SetUp too; without a device there is nothing
        // to undo.
        if (m_Device == nullptr)
            return;
        // The renderers finish their skinning and give up their buffers while the device that made
        // those buffers is still alive and installed. The list is emptied before the base fixture
        // takes its objects down.
        for (SkinnedMeshRenderer* r : m_Renderers)
        {
            r->EndCurrentSkinningInstance();
            r->UnloadFromGfxDevice();
        }
        m_Renderers.clear();
        SetPlayerSettingsPtr(m_PreviousSettings);
        GameObjectTest::TearDown();
        // The vertex formats hold declarations made by this device, so they are released before
        // m_Device is destroyed.
        GetMeshVertexFormatManager().ReleaseAll();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        m_Device.reset();
        gGraphicsCaps = GraphicsCaps();
    }

    /// A ring of quads around the y axis, from y = 0 to 2, with normals and
    /// tangents; each vertex weighted to the three bones by its height.
    Mesh* NewTube()
    {
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        std::vector<Vector3f> positions, normals;
        std::vector<Vector4f> tangents;
        std::vector<BoneInfluence> influences;
        std::vector<uint32_t> indices;
        for (int level = 0; level <= 4; ++level)
            for (int i = 0; i < kRing; ++i)
            {
                // The angle runs over a full turn without repeating the start: i = 6 gives a
                // quarter turn and the position (0, y, 1), and i = 23 stops one step short of i =
                // 0.
                const float a = 6.2831853f * (float)i / (float)kRing;
                const float y = 0.5f * (float)level;
                positions.push_back(Vector3f(std::cos(a), y, std::sin(a)));
                normals.push_back(Vector3f(std::cos(a), 0.0f, std::sin(a)));
                // The sign in w alternates around the ring, so a path that wrote one constant sign
                // would fail the comparison.
                tangents.push_back(Vector4f(-std::sin(a), 0.0f, std::cos(a), i % 2 ? 1.0f : -1.0f));
                BoneInfluence b = {};
                b.weight[0] = 0.5f - 0.1f * (float)level;
                b.weight[1] = 0.3f;
                b.weight[2] = 0.1f + 0.05f * (float)level;
                // The last weight takes the remainder, so the four add up to 1: level 0 has 0.5,
                // 0.3, 0.1, 0.1 and level 4 has 0.1, 0.3, 0.3, 0.3.
                b.weight[3] = 1.0f - b.weight[0] - b.weight[1] - b.weight[2];
                b.boneIndex[0] = level % kBones;
                b.boneIndex[1] = (level + 1) % kBones;
                b.boneIndex[2] = (level + 2) % kBones;
                b.boneIndex[3] = i % kBones;
                influences.push_back(b);
                // The top ring has no ring above it, so quads start from levels 0 to 3 only.
                if (level < 4)
                {
                    // The modulo closes the ring: at level 0, i = 23 joins vertex 23 to vertex 0,
                    // giving the triangles 23, 47, 24 and 23, 24, 0.
                    const uint32_t here = (uint32_t)(level * kRing + i), next = (uint32_t)(level * kRing + (i + 1) % kRing);
                    const uint32_t quad[6] = {here, here + kRing, next + kRing, here, next + kRing, next};
                    indices.insert(indices.end(), quad, quad + 6);
                }
            }
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        mesh->SetTangents(tangents.data(), tangents.size());
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        Matrix4x4f bindPoses[kBones];
        // Each bind pose takes away the height 0.75 * b at which NewRenderer puts bone b. What is
        // left of the pose is the turn about that height and the shift in x and z.
        for (int b = 0; b < kBones; ++b)
            bindPoses[b].SetTranslate(Vector3f(0.0f, -0.75f * (float)b, 0.0f));
        mesh->SetBindposes(bindPoses, kBones);
        mesh->SetBoneWeights(influences.data(), (int)influences.size());
        return mesh;
    }

    /// A renderer of mesh whose bones are turned and moved game objects.
    SkinnedMeshRenderer& NewRenderer(Mesh* mesh, int quality)
    {
        Orvel::GameObject& go = NewGameObject("Tube");
        AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr);
        SkinnedMeshRenderer& r =
            *static_cast<SkinnedMeshRenderer*>(go.QueryComponentExactTypeImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
        dynamic_array<PPtr<Transform> > bones;
        for (int b = 0; b < kBones; ++b)
        {
            Orvel::GameObject& bone = NewGameObject("Bone");
            // Bones turn by 0.4, 0.8 and 1.2 radians about z. Bone 0 sits at the origin but turns
            // as well, so vertices bound to it alone still move.
            const float angle = 0.4f * (float)(b + 1);
            bone.GetComponentTransform().SetPosition(Vector3f(0.2f * (float)b, 0.75f * (float)b, -0.1f * (float)b));
            bone.GetComponentTransform().SetRotation(Quaternionf(0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)));
            bones.push_back(PPtr<Transform>(&bone.GetComponentTransform()));
        }
        r.SetMesh(mesh);
        r.SetBones(bones);
        r.SetQuality(quality);
        r.SetUpdateWhenOffscreen(true);
        // Device resources are made before the renderer becomes visible, since becoming visible
        // puts it on the list that the next UpdateAllSkinnedMeshes call walks.
        r.ReloadToGfxDevice();
        r.BecameVisible();
        m_Renderers.push_back(&r);
        return r;
    }

    /// The skinned buffer's bytes.
    std::vector<uint8_t> Skinned(SkinnedMeshRenderer& r)
    {
        // CPU skinning writes the buffer from jobs; they have to be finished before the bytes are
        // mapped and read.
        r.EndCurrentSkinningInstance();
        GfxBuffer* buffer = r.GetSkinnedVertexBuffer();
        std::vector<uint8_t> bytes;
        if (buffer == nullptr)
            return bytes;
        DataBufferGLES* data = static_cast<VertexBufferGLES*>(buffer)->GetDataBuffer();
        bytes.resize((size_t)buffer->GetBufferSize());
        const void* mapped = data->Map(0, (int)bytes.size(), GL_MAP_READ_BIT);
        if (mapped != nullptr)
            std::memcpy(bytes.data(), mapped, bytes.size());
        data->Unmap();
        return bytes;
    }

    // Declared first, so it is destroyed last of these members and the job threads outlive the
    // device and the settings.
    ScopedJobQueue m_Jobs{2};
    std::unique_ptr<GfxDeviceGLES> m_Device;
    PlayerSettings m_Settings;
    PlayerSettings* m_PreviousSettings = nullptr;
    // Pointers to components that belong to their game objects; kept so that TearDown can release
    // their device resources.
    std::vector<SkinnedMeshRenderer*> m_Renderers;
};
} // namespace

// Runs nine combinations, three bone storages by three influence counts, with a new pair of
// renderers for each.
TEST_F(SkinnedMeshGPUSkinningGLTest, TheDeviceSkinsAsTheCPUDoes)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The loop overwrites the device's limits, so they are restored from this copy before each
    // combination and once more at the end.
    const GraphicsCapsGLES saved = caps.gles;
    // The rows steer the storage through the limits: the first keeps the device's own uniform
    // limit, the other two cut it to 64, and the third also switches uniform buffers for bones
    // off.
    const struct
    {
        const char* storage;
        int vertexUniforms; // 0: the device's own
        bool uniformBuffer;
        TFMethod::Kind kind;
    } storages[] = {
        {"uniforms", 0, true, TFMethod::kUniform},
        {"a uniform buffer", 64, true, TFMethod::kUniformBuffer},
        {"a texture", 64, false, TFMethod::kTexture},
    };
    Mesh* mesh = NewTube();
    for (const auto& storage : storages)
        for (int quality : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << storage.storage << ", " << quality << " bones a vertex");
            caps.gles = saved;
            if (storage.vertexUniforms != 0)
                caps.gles.maxVertexUniforms = storage.vertexUniforms;
            caps.gles.useUniformBufferBones = storage.uniformBuffer;

            m_Settings.gpuSkinning = true;
            SkinnedMeshRenderer& onDevice = NewRenderer(mesh, quality);
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
            // Without this check a fall back to the CPU would compare CPU results with CPU results
            // and pass.
            ASSERT_EQ(onDevice.GetSkinnedVertexBuffer()->GetMode(), (GfxBufferMode)3) << "skinned on the device";
            const std::vector<uint8_t> gpu = Skinned(onDevice);
            // Takes the renderer off the active list, so the second pass skins only the CPU
            // renderer.
            onDevice.BecameInvisible();

            m_Settings.gpuSkinning = false;
            SkinnedMeshRenderer& onCPU = NewRenderer(mesh, quality);
            SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateNonCloth, nullptr);
            ASSERT_NE(onCPU.GetSkinnedVertexBuffer()->GetMode(), (GfxBufferMode)3) << "skinned on the CPU";
            const std::vector<uint8_t> cpu = Skinned(onCPU);
            onCPU.BecameInvisible();
            ASSERT_EQ(m_Device->GetApi().glGetError(), (GLenum)GL_NO_ERROR);

            ASSERT_EQ(gpu.size(), cpu.size());
            const size_t stride = mesh->GetVertexData().GetStream(0).stride;
            // Three floats, three floats and four floats are 40 bytes, exactly what the
            // ten-element arrays below hold.
            ASSERT_EQ(stride, 40u) << "position, normal and tangent";
            // Positions alike; the device renormalises the blended normals and
            // tangents, the CPU leaves their length: the same directions.
            float largest = 0.0f;
            for (size_t v = 0; v + stride <= gpu.size(); v += stride)
            {
                float a[10], b[10];
                std::memcpy(a, gpu.data() + v, sizeof(a));
                std::memcpy(b, cpu.data() + v, sizeof(b));
                for (int k = 0; k < 3; ++k)
                    largest = std::max(largest, std::fabs(a[k] - b[k]));
                // Float 3 starts the normal and float 6 the tangent's direction; float 9, the
                // tangent's sign, is compared separately.
                for (int first : {3, 6})
                {
                    const Vector3f direction(b[first], b[first + 1], b[first + 2]);
                    // Only the CPU side is divided by its length: a blended normal of (0, 0, 0.5)
                    // has to match (0, 0, 1) from the device.
                    const Vector3f unit = direction / Magnitude(direction);
                    for (int k = 0; k < 3; ++k)
                        largest = std::max(largest, std::fabs(a[first + k] - unit[k]));
                }
                EXPECT_EQ(a[9], b[9]) << "the tangent's sign";
            }
            EXPECT_LT(largest, 1e-4f);
            // The pose moved the vertices: the comparison is not of two copies of the mesh.
            Vector3f first;
            std::memcpy(&first, gpu.data(), sizeof(first));
            // Vertex 0 starts at (1, 0, 0). With one bone it turns by 0.4 radians to about (0.92,
            // 0.39, 0), a distance of about 0.4, well over the limit.
            EXPECT_GT(Magnitude(first - Vector3f(1.0f, 0.0f, 0.0f)), 0.1f);
        }
    caps.gles = saved;
}
