// Fuzz entry of a stored flare asset (class 121) drawn by the flare manager.
// The first input byte picks the reader (even: streamed, odd: through the type
// tree the flare generates) and, with bit 1, whether the flare's texture is
// replaced by a texture that resolves (else the stored reference stays and
// the flare is skipped while its visibility still fades). The rest is the
// stored flare. It is given to an enabled lens flare in front of a fake
// camera and drawn twice on the recording device with a real geometry-job
// schedule. Properties: no crash or hang; every draw lies inside the chunk the
// manager asked for, and no job writes past its part of the chunk (guard bytes
// after the chunk stay untouched); the jobs' data is freed (the sanitizer's
// leak check sees what is not).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Lighting/Flare.h"
#include "Runtime/Lighting/FlareManager.h"
#include "Runtime/Lighting/LensFlare.h"
#include "Runtime/Lighting/LightingCameraHooks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
const size_t kFlareFuzzGuardBytes = 256;
const uint8_t kFlareFuzzGuard = 0xA5;

/// Hands out a chunk followed by guard bytes and records the draws.
class GuardedFlareVBO : public HeapDynamicVBO
{
public:
    std::vector<uint8_t> memory;
    size_t chunkBytes = 0;
    uint32_t chunkVertices = 0;
    uint32_t stride = 0;
    std::vector<DrawParams> draws;

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t, GfxPrimitiveType,
                  DynamicVBOChunkHandle* handle) override
    {
        // One chunk is held at a time. Another call reuses the memory, so a vertex pointer handed
        // out earlier must not be used after it.
        stride = vertexStride;
        chunkVertices = vertexCount;
        chunkBytes = (size_t)vertexStride * vertexCount;
        // The guard value fills the chunk as well, but DrawAndCheck compares just the bytes behind
        // it.
        memory.assign(chunkBytes + kFlareFuzzGuardBytes, kFlareFuzzGuard);
        *handle = AllocateHandle();
        handle->vertexData = memory.data();
        return true;
    }
    // Keeps the memory, because the guard bytes are read after the manager has released its chunk.
    void ReleaseChunk(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}
    void DrawChunk(const DynamicVBOChunkHandle&, const ChannelAssigns&, uint32_t, VertexDeclaration*,
                   const DrawParams* params) override
    {
        draws.push_back(*params);
    }
};

class FlareFuzzDevice : public RecordingGfxDevice
{
public:
    Matrix4x4f view = Matrix4x4f::identity;
    void SetViewMatrix(const Matrix4x4f& matrix) override { view = matrix; }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    // This override is what makes the cast in VBO() valid: the device's dynamic buffer is created
    // here as a GuardedFlareVBO.
    DynamicVBO* CreateDynamicVBO() override { return ORVEL_NEW(GuardedFlareVBO, kMemGfxDevice)(); }
    GuardedFlareVBO& VBO() { return static_cast<GuardedFlareVBO&>(GetDynamicVBO()); }
};

// There is no Camera object behind this address. It serves as an identity for the hooks below,
// which answer without reading from it, so code run with this camera must not touch its members.
alignas(16) unsigned char s_FuzzCameraStorage[16];
Camera* const kFuzzCamera = reinterpret_cast<Camera*>(s_FuzzCameraStorage);

bool FuzzCurrentCamera(LightingCameraView& view)
{
    view = LightingCameraView();
    view.camera = kFuzzCamera;
    view.nearClip = 0.3f;
    view.farClip = 100.0f;
    // With an identity view the flare at z = -5 is 5 units in front of the camera, between the
    // clip planes at 0.3 and 100.
    view.worldToCamera.SetIdentity();
    return true;
}

Camera* FuzzExactCamera(Orvel::GameObject&)
{
    return kFuzzCamera;
}

/// Every point lies in the middle of the view.
Vector3f FuzzWorldToViewport(const Camera&, const Vector3f&)
{
    return Vector3f(0.5f, 0.5f, 1.0f);
}

// Everything that is costly to set up and is shared by all inputs. What an input changes, such as
// the flare's contents, has to be set again for the next one.
struct FlareFuzzFixture
{
    FlareFuzzDevice device;
    ShaderTests::ProgramFactory factory;
    ShaderTests::ShaderObject* shader = nullptr;
    Orvel::Material* material = nullptr;
    Texture2D* texture = nullptr;
    Flare* flare = nullptr;
    LensFlare* lens = nullptr;
    TypeTree tree;
};

// Built on the first call and not freed. The static pointer keeps it reachable, so the leak check
// does not report it and shows leaks from the drawing instead.
FlareFuzzFixture& GetFlareFuzzFixture()
{
    static FlareFuzzFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    new PersistentManagerDouble();
    fixture = new FlareFuzzFixture();
    // The flare's geometry jobs need a queue with workers. One may already exist in the process,
    // and then it is used as it is.
    if (!JobQueueCreated())
        CreateJobQueueWithWorkerCountForTests(2);
    ShaderTests::EnsureShaderSystem();
    fixture->factory.Install();
    fixture->device.MakeBackBuffers();
    SetGfxDevice(&fixture->device);
    GetGraphicsCaps().needsToSwizzleVertexColors = false;
    gLightingCameraHooks = {&FuzzExactCamera, &FuzzCurrentCamera, &FuzzWorldToViewport};
    SetRaycastInterface(nullptr);

    fixture->shader = new ShaderTests::ShaderObject();
    (*fixture->shader)->SetScript(OrvelStr(MaterialTests::PlainShaderText("Test/FuzzFlare").c_str()));
    fixture->material = Orvel::Material::CreateMaterial(fixture->shader->get(), 0);
    GetFlareManager().SetMaterialForTests(fixture->material);
    GetFlareManager().AddCamera(*kFuzzCamera);

    fixture->texture = static_cast<Texture2D*>(
        Object::Produce(ClassTraits_Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fixture->texture->InitTexture(16, 16, kTexFormatRGBA32, 0);
    fixture->flare = static_cast<Flare*>(
        Object::Produce(ClassTraits_Flare::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fixture->flare->Reset();
    // The tree describes the stored layout of the type, so one made from a freshly reset flare
    // serves all inputs that are read through it.
    GenerateTypeTree(*fixture->flare, &fixture->tree);

    Orvel::GameObject& go = CreateGameObject("Fuzz Flare", "Transform", "LensFlare", nullptr);
    go.GetComponentTransform().SetPosition(Vector3f(0.2f, 0.1f, -5.0f));
    fixture->lens = static_cast<LensFlare*>(go.QueryComponentImplementation(ClassTraits_LensFlare::kClassID));
    // An input gets just two draws, so the fade has to be fast for the flare to show within them.
    fixture->lens->SetFadeSpeed(1000.0f);
    return *fixture;
}

// Aborting makes the fuzzer keep the input as a crash, and unlike an assert it also works in
// builds with NDEBUG.
void CheckFlareFuzz(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Flare draw property broken: %s\n", what);
    abort();
}

void DrawAndCheck(FlareFuzzFixture& fixture)
{
    GuardedFlareVBO& vbo = fixture.device.VBO();
    // A flare that is skipped may ask for no chunk at all. Without this reset the checks would
    // then run on the draws and guard bytes of the call before. With it, both loops have nothing
    // to do.
    vbo.draws.clear();
    vbo.chunkBytes = 0;
    vbo.chunkVertices = 0;
    vbo.memory.clear();
    // The guard bytes are read as soon as this returns, so the check relies on the vertex jobs
    // being finished by then.
    GetFlareManager().RenderFlares();
    for (size_t i = vbo.chunkBytes; i < vbo.memory.size(); ++i)
        CheckFlareFuzz(vbo.memory[i] == kFlareFuzzGuard, "no vertex written past the chunk");
    for (const DynamicVBO::DrawParams& draw : vbo.draws)
    {
        // firstVertex is an offset in bytes: with a stride of 24, a value of 96 means vertex 4,
        // and 100 would start inside a vertex.
        CheckFlareFuzz(vbo.stride != 0 && draw.firstVertex % vbo.stride == 0, "draws start on a vertex");
        const uint64_t first = vbo.stride != 0 ? draw.firstVertex / vbo.stride : 0;
        // The sum is taken in 64 bits, so a huge start or count cannot wrap round to a small value
        // and pass.
        CheckFlareFuzz(first + draw.vertexCount <= vbo.chunkVertices, "draws inside the chunk");
        // A quad has four vertices and two triangles, so 8 vertices go with 12 indices.
        CheckFlareFuzz(draw.indexCount == draw.vertexCount / 4 * 6, "six indices a quad");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FlareFuzzFixture& fixture = GetFlareFuzzFixture();
    // The first byte must exist before it is read. An input of one byte is allowed and gives the
    // reader an empty stored flare.
    if (size == 0)
        return 0;
    Flare& flare = *fixture.flare;
    // The flare is shared between inputs, so it is cleared first. Otherwise a read that stops
    // early would leave elements of the previous input, and a finding could not be repeated from
    // its input alone.
    flare.Reset();
    flare.m_FlareTexture = PPtr<Texture>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    FuzzEntrySupport::ReadObject(flare, (data[0] & 1) == 0, fixture.tree, bytes);
    // Done after the read, which would otherwise overwrite the reference.
    if ((data[0] & 2) != 0)
        flare.m_FlareTexture = PPtr<Texture>(fixture.texture);
    fixture.lens->SetFlare(&flare);
    DrawAndCheck(fixture);
    DrawAndCheck(fixture);
    return 0;
}

// Writes the starting inputs. Each is the form byte followed by a stored flare, just as
// LLVMFuzzerTestOneInput takes them apart, so the two must change together.
extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    FlareFuzzFixture& fixture = GetFlareFuzzFixture();
    Flare& flare = *fixture.flare;
    auto write = [folder](const std::string& name, uint8_t form, const dynamic_array<uint8_t>& stored) {
        dynamic_array<uint8_t> seed(kMemTempAlloc);
        seed.push_back(form);
        seed.insert(seed.end(), stored.begin(), stored.end());
        FuzzEntrySupport::WriteSeed(folder, name, seed);
    };
    // Bit 0 picks the reader and bit 1 the texture: 2 is streamed with a texture that resolves, 3
    // is the same through the type tree, and 0 is streamed with the stored reference kept.
    const uint8_t kStreamedDrawn = 2, kTreeDrawn = 3, kStreamedUnresolved = 0;
    // Resets the flare first, so changes made for one seed do not leak into the next. Positions go
    // up in steps of 0.25 and odd elements rotate, so both kinds occur from two elements on.
    auto elements = [&flare](size_t count, int layout) {
        flare.Reset();
        flare.m_Elements.resize(count);
        flare.m_TextureLayout = layout;
        flare.m_UseFog = false;
        for (size_t i = 0; i < count; ++i)
        {
            flare.m_Elements[i].m_ImageIndex = (unsigned)i;
            flare.m_Elements[i].m_Position = (float)i * 0.25f;
            flare.m_Elements[i].m_Rotate = i % 2 == 1;
        }
    };

    elements(2, 2);
    const dynamic_array<uint8_t> two = FuzzEntrySupport::WriteStreamed(flare);
    write("two-elements", kStreamedDrawn, two);
    // The bytes are the same as for the streamed seed; just the form byte sends them through the
    // other reader.
    write("two-elements-tree", kTreeDrawn, two);
    write("two-elements-unresolved", kStreamedUnresolved, two);
    dynamic_array<uint8_t> cut(two);
    // Shrinking only drops the tail, so no uninitialized bytes get into the seed. The reader runs
    // out of data part way through the flare.
    cut.resize_uninitialized(cut.size() / 2);
    write("truncated", kStreamedDrawn, cut);

    elements(70, 0);
    write("seventy-elements", kStreamedDrawn, FuzzEntrySupport::WriteStreamed(flare));
    // At four vertices a quad this is up to 40000 vertices and 60000 indices.
    elements(10000, 3);
    write("ten-thousand-elements", kStreamedDrawn, FuzzEntrySupport::WriteStreamed(flare));

    // Image indices past the layout, and NaN sizes and positions.
    elements(4, 1);
    flare.m_Elements[0].m_ImageIndex = 0xFFFFFFFFu;
    flare.m_Elements[1].m_Size = std::numeric_limits<float>::quiet_NaN();
    flare.m_Elements[2].m_Position = std::numeric_limits<float>::quiet_NaN();
    // Infinity is a case of its own: it passes a test such as size > 0, which NaN fails.
    flare.m_Elements[3].m_Size = std::numeric_limits<float>::infinity();
    write("odd-elements", kStreamedDrawn, FuzzEntrySupport::WriteStreamed(flare));
    // A layout below zero lies outside any list of layouts, so it tries the path for unknown
    // values, here through the type tree.
    elements(3, -5);
    write("negative-layout", kTreeDrawn, FuzzEntrySupport::WriteStreamed(flare));
    // Leaves the shared flare without the elements of the last seed.
    flare.Reset();
}
