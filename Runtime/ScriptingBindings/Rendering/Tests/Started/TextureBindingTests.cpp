// The texture, reflection probe, graphics settings, LOD group and culling
// group bindings, called from C# against real engine objects on a recording
// graphics device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeRendering.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Platform/Mono/MonoExtensions.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingWrapper.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Rendering/Culling/CullingGroup.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/TextureFormats/SharedTextureData.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
// Gives the managed object that stands for an engine object, in the form the invoke helpers take
// as an argument.
MonoObject* Wrap(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}

// The cast is unchecked: T must be the class the wrapper really holds.
template<class T>
T* Native(MonoObject* wrapper)
{
    return static_cast<T*>(Scripting::GetCachedPtrFromScriptingWrapper(wrapper));
}

/// The live textures of every kind.
size_t CountTextures()
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(ClassTraits_Texture::kClassID, textures, false);
    return textures.size();
}

// Counts the entries that contain the text, each once however often the text occurs in it. Tests
// use it where other entries may sit in the same log.
int CountEntries(const LogRecorder& log, const std::string& text)
{
    int count = 0;
    for (const LogRecorder::Entry& entry : log.entries())
        count += entry.text.find(text) != std::string::npos;
    return count;
}

// Runs the script calls against a recording device with generous capabilities, so that a refusal
// comes from what the test itself changed. Global state replaced in SetUp is put back or cleared
// in TearDown, and objects registered through Made are destroyed there.
class TextureBindingTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The capabilities are a global that tests edit freely, so the copy is taken before the
        // first change.
        m_SavedCaps = gGraphicsCaps;
        GraphicsCaps& caps = gGraphicsCaps;
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        caps.has3DTexture = true;
        // Every format starts as supported; a test that wants a refusal switches off a single one.
        for (bool& format : caps.supportsRenderTextureFormat)
            format = true;
        for (bool& format : caps.supportsTextureFormat)
            format = true;
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        // The ID map is static and TearDown leaves it in place, so only the first test that finds
        // it missing initializes the class.
        if (Texture::s_TextureIDMap == nullptr)
            Texture::InitializeClass();
        m_PlayerSettings.usePlayerLog = false;
        SetPlayerSettingsPtr(&m_PlayerSettings);
        RenderTextureMap::Initialize();
        // Dropping a manager that may already exist makes each test start with an empty pool of
        // temporary buffers.
        RenderBufferManager::CleanupRenderBufferManager();
        RenderBufferManager::InitRenderBufferManager();
    }
    void TearDown() override
    {
        // Instance IDs are kept instead of pointers: an object the test has already destroyed
        // resolves to null and is skipped, where a stored pointer would dangle.
        for (int id : m_Made)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        m_Made.clear();
        // Textures and pooled buffers go while the device is still installed, since releasing them
        // may call it. The device pointers are cleared only after the base class has shut down.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        RenderTextureMap::Cleanup();
        ScriptComponentTest::TearDown();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        SetPlayerSettingsPtr(nullptr);
        gGraphicsCaps = m_SavedCaps;
        // ReadPixelsNeedsTheScreenReadFlag clears this static flag; without the reset, the refusal
        // would carry over into later tests.
        Texture2D::s_ScreenReadAllowed = true;
    }

    std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStaticString("TextureCalls", "Calls", method, arguments);
    }
    MonoObject* Invoke(const char* method, std::vector<void*> arguments = {})
    {
        return InvokeStatic("TextureCalls", "Calls", method, arguments);
    }

    /// A texture made by the script's constructor, destroyed after the test.
    Texture2D& ScriptTexture(int width, int height, TextureFormat format, bool mipmap)
    {
        // Value arguments travel by address, so each needs a local that outlives the invoke. The
        // format goes as a plain int, the form in which the binding receives it.
        int w = width, h = height, f = (int)format;
        bool m = mipmap;
        Texture2D* texture = Native<Texture2D>(Invoke("NewTexture2D", {&w, &h, &f, &m}));
        EXPECT_NE(nullptr, texture);
        Made(texture);
        return *texture;
    }
    /// Fills the store with a byte pattern.
    static void Fill(Texture2D& texture)
    {
        // Acquiring the store takes a reference, which the Release below gives back.
        SharedTextureData* store = texture.AcquireSharedTextureData();
        // Byte 0 becomes 3, byte 1 becomes 10, and the sequence repeats only after 256 bytes
        // because 7 and 256 share no factor. Misplaced or overwritten pixels therefore show up in
        // a comparison, and other tests rely on the 3 at the start.
        for (size_t i = 0; i < store->m_Data.size(); ++i)
            store->m_Data[i] = (uint8_t)(i * 7 + 3);
        store->Release();
    }
    static std::vector<uint8_t> Bytes(const Texture2D& texture)
    {
        // A copy of the pixels, so that it can be compared after later calls have changed the
        // texture.
        return std::vector<uint8_t>(texture.GetRawImageData(), texture.GetRawImageData() + texture.GetRawImageDataSize());
    }
    // Registers the object for TearDown and hands it back, so a creation can be wrapped in place.
    template<class T>
    T* Made(T* object)
    {
        m_Made.push_back(object->GetInstanceID());
        return object;
    }
    // For textures the test builds natively: the object is produced but not initialized, and the
    // test picks the Init call that follows.
    template<class T>
    T& NewTextureObject(int classID)
    {
        return *Made(static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault)));
    }

    texturetests::RenderTargetDevice device;

private:
    GraphicsCaps m_SavedCaps;
    PlayerSettings m_PlayerSettings;
    std::vector<int> m_Made;
};
}

TEST_F(TextureBindingTest, CreationAndItsFailures)
{
    // Seven levels come from the longer side: 64, 32, 16, 8, 4, 2, 1.
    Texture2D& texture = ScriptTexture(64, 32, kTexFormatRGBA32, true);
    EXPECT_EQ(64, texture.GetDataWidth());
    EXPECT_TRUE(texture.IsReadable());
    EXPECT_EQ(" 64x32 format 4 mips 7 ", " " + Call("Describe", {Wrap(&texture)}));

    // A failed creation leaves no object behind, whatever the class.
    LogRecorder log;
    // The valid texture above is already in the count, so the later comparison sees just what the
    // failed creations leave behind.
    const size_t before = CountTextures();
    EXPECT_EQ("OrvelException: Failed to create texture because of invalid parameters.", Call("CreateInvalid"));
    EXPECT_EQ("OrvelException: Failed to create texture because of invalid parameters.", Call("CreateInvalidCubemap"));
    // Format 4 is the RGBA32 that Describe reported above.
    int width = 0, format = 4;
    EXPECT_EQ("OrvelException: Failed to create sparse texture because of invalid parameters.",
              Call("CreateSparse", {&width, &format}));
    EXPECT_EQ(before, CountTextures());

    // Sparse textures: refused without device support, made with it.
    width = 128;
    EXPECT_EQ("OrvelException: Failed to create sparse texture because of invalid parameters.",
              Call("CreateSparse", {&width, &format}));
    EXPECT_EQ(2, CountEntries(log, "Sparse textures are not supported")) << "the zero width is tested after support";
    // With support on and the format off, the refusal moves on to the format test, which has its
    // own log text.
    gGraphicsCaps.sparseTextureSupport = 1;
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA32] = false;
    EXPECT_EQ("OrvelException: Failed to create sparse texture because of invalid parameters.",
              Call("CreateSparse", {&width, &format}));
    EXPECT_EQ(1, CountEntries(log, "SparseTexture format is not supported on this platform"));
    gGraphicsCaps.supportsTextureFormat[kTexFormatRGBA32] = true;
    EXPECT_EQ("made True 1x1", Call("CreateSparse", {&width, &format}));
}

TEST_F(TextureBindingTest, SetPixels32WithABadMipLevelLogsAndLeavesThePixels)
{
    Texture2D& texture = ScriptTexture(8, 8, kTexFormatRGBA32, true);
    Fill(texture);
    const std::vector<uint8_t> before = Bytes(texture);
    LogRecorder log;
    // An 8x8 texture has the levels 8, 4, 2 and 1, so valid levels are 0 to 3; the 4 in the
    // message is the count.
    int mip = -1;
    EXPECT_EQ("done", Call("SetAllPixels32", {Wrap(&texture), &mip}));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("SetPixels32 failed: invalid miplevel, must be between 0 and 4", log.entries()[0].text);
    EXPECT_EQ(before, Bytes(texture));

    // A block larger than its array, or past 2^31 texels, is refused the same way.
    log.clear();
    // A 4x4 block needs 16 elements and gets 15. The second block is 65536 * 32768 = 2^31 texels,
    // which as a signed 32-bit product would turn negative and slip under the array length.
    int w = 4, h = 4, length = 15;
    EXPECT_EQ("done", Call("SetBlock", {Wrap(&texture), &w, &h, &length}));
    w = 65536, h = 32768, length = 16;
    EXPECT_EQ("done", Call("SetBlock", {Wrap(&texture), &w, &h, &length}));
    ASSERT_EQ(2u, log.entries().size());
    EXPECT_EQ("SetPixels32 failed: array of size 15 cannot contain 4x4 area", log.entries()[0].text);
    EXPECT_EQ("SetPixels32 failed: array of size 16 cannot contain 65536x32768 area", log.entries()[1].text);
    EXPECT_EQ(before, Bytes(texture));

    // A valid level last: byte 0 goes from the 3 left by Fill to 9, so the unchanged bytes above
    // were due to the refusals and not to a call that does nothing.
    mip = 0;
    EXPECT_EQ("done", Call("SetAllPixels32", {Wrap(&texture), &mip}));
    EXPECT_EQ(9, texture.GetRawImageData()[0]);
}

TEST_F(TextureBindingTest, GetPixels32SizesByMipAndRefusesBadLevels)
{
    Texture2D& texture = ScriptTexture(64, 32, kTexFormatRGBA32, true);
    // Level 1 is 32x16 = 512 elements. At level 6 the height shifts to 0 and is raised to 1, which
    // gives a single element, and level 7 equals the count and is refused.
    int mip = 1;
    EXPECT_EQ("512", Call("GetPixels32Length", {Wrap(&texture), &mip}));
    mip = 6;
    EXPECT_EQ("1", Call("GetPixels32Length", {Wrap(&texture), &mip}));
    LogRecorder log;
    mip = 7;
    EXPECT_EQ("null", Call("GetPixels32Length", {Wrap(&texture), &mip}));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("GetPixels32 failed: invalid miplevel, must be between 0 and 7", log.entries()[0].text);

    // A pixel array of 2^32 elements is refused instead of wrapping.
    EXPECT_EQ("ArgumentException: Pixel array of 4294967296 elements is too large",
              Call("HugeGetPixels", {Wrap(&texture)}));
}

TEST_F(TextureBindingTest, ReadableFlagGuardsTwoDimensionalPixelsOnly)
{
    Texture2D& texture = ScriptTexture(4, 4, kTexFormatRGBA32, false);
    // The pattern's first byte is 3, which is what the script reads back as long as the flag is
    // set.
    Fill(texture);
    texture.SetName("Locked");
    EXPECT_EQ("read 3", Call("GetPixel", {Wrap(&texture)}));
    texture.SetIsReadable(false);
    EXPECT_EQ("OrvelException: Texture 'Locked' is not readable, the texture memory can not be accessed from scripts. "
              "You can make the texture readable in the Texture Import Settings.",
              Call("GetPixel", {Wrap(&texture)}));
    // 4 * 4 * 4 = 64 bytes is exactly the right amount, so only the flag can cause the refusal.
    int length = 64;
    EXPECT_EQ("OrvelException: Texture 'Locked' is not readable, the texture memory can not be accessed from scripts. "
              "You can make the texture readable in the Texture Import Settings.",
              Call("LoadRaw", {Wrap(&texture), &length}));
    // The raw data needs no readable flag.
    EXPECT_EQ("64", Call("RawLength", {Wrap(&texture)}));

    // Volume pixel calls skip the flag test. Level 0 holds 4 * 4 * 2 = 32 elements and level 1
    // holds 2 * 2 * 1 = 4.
    Texture3D& volume = NewTextureObject<Texture3D>(ClassTraits_Texture3D::kClassID);
    ASSERT_TRUE(volume.InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    EXPECT_EQ("32 4", Call("VolumePixels", {Wrap(&volume)}));
}

TEST_F(TextureBindingTest, ShortColourArraysWriteNothing)
{
    Texture2D& texture = ScriptTexture(4, 4, kTexFormatRGBA32, false);
    Fill(texture);
    Cubemap& cube = NewTextureObject<Cubemap>(ClassTraits_Cubemap::kClassID);
    ASSERT_TRUE(cube.InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask, 6));
    // Cubemap pixel calls do test the flag, so it is set here to let the call get as far as the
    // array size check.
    cube.SetIsReadable(true);
    Fill(cube);
    // Both textures are captured before the call, because a partial write would not appear in the
    // log.
    const std::vector<uint8_t> flat = Bytes(texture);
    const std::vector<uint8_t> faces = Bytes(cube);
    LogRecorder log;
    EXPECT_EQ("16 1", Call("SetShortPixels", {Wrap(&texture), Wrap(&cube)}));
    // One entry for the flat texture and one for the cube.
    EXPECT_EQ(2, CountEntries(log, "Array size must be at least width*height"));
    EXPECT_EQ(flat, Bytes(texture));
    EXPECT_EQ(faces, Bytes(cube));
}

TEST_F(TextureBindingTest, RawDataAndItsShortfall)
{
    // Produced but not initialized, so there is no pixel store to read from.
    Texture2D& empty = NewTextureObject<Texture2D>(ClassTraits_Texture2D::kClassID);
    EXPECT_EQ("0", Call("RawLength", {Wrap(&empty)})) << "an empty array, not null";

    Texture2D& texture = ScriptTexture(4, 4, kTexFormatRGBA32, false);
    // One byte short of the 64 that a 4x4 RGBA32 image holds.
    int length = 63;
    EXPECT_EQ("OrvelException: LoadRawTextureData: not enough data provided (will result in overread).",
              Call("LoadRaw", {Wrap(&texture), &length}));
    length = 64;
    EXPECT_EQ("loaded", Call("LoadRaw", {Wrap(&texture), &length}));
    EXPECT_EQ(0, texture.GetRawImageData()[0]);
}

TEST_F(TextureBindingTest, JpegQualityIsClamped)
{
    Texture2D& texture = ScriptTexture(16, 16, kTexFormatRGBA32, false);
    Fill(texture);
    // Encodes through the script binding and copies the managed bytes out for comparison.
    auto Encoded = [&](int quality) {
        MonoArray* bytes = reinterpret_cast<MonoArray*>(Invoke("EncodeToJPG", {Wrap(&texture), &quality}));
        EXPECT_NE(nullptr, bytes);
        const uint8_t* data = static_cast<const uint8_t*>(scripting_array_element_ptr(bytes, 0, 1));
        return std::vector<uint8_t>(data, data + mono_array_length_safe(bytes));
    };
    // Encodes directly with the engine, without the binding's clamping. Inside this test the
    // lambda hides the Native template above.
    auto Native = [&](int quality) {
        dynamic_array<unsigned char, 1> buffer(kMemTempAlloc);
        EXPECT_TRUE(texture.EncodeToJPG(buffer, quality));
        return std::vector<uint8_t>(buffer.begin(), buffer.end());
    };
    EXPECT_EQ(Native(100), Encoded(101));
    EXPECT_EQ(Native(0), Encoded(-1));
    // If the two qualities gave equal bytes, the comparisons above would pass even with the
    // quality ignored.
    EXPECT_NE(Native(0), Native(100));
}

TEST_F(TextureBindingTest, ReadPixelsNeedsTheScreenReadFlag)
{
    Texture2D& texture = ScriptTexture(8, 8, kTexFormatRGBA32, false);
    // The texture itself is readable, so the static flag alone raises the exception. TearDown sets
    // it again.
    Texture2D::s_ScreenReadAllowed = false;
    EXPECT_EQ("SecurityException: Reading from the screen is not allowed when you have used a downloaded texture "
              "without proper crossdomain.xml authorization",
              Call("ReadScreen", {Wrap(&texture)}));
}

TEST_F(TextureBindingTest, PackTexturesSkipsUnreadableOnes)
{
    Texture2D& atlas = ScriptTexture(4, 4, kTexFormatRGBA32, false);
    Texture2D* parts[4];
    for (int i = 0; i < 4; ++i)
    {
        parts[i] = &ScriptTexture(8, 8, kTexFormatRGBA32, false);
        Fill(*parts[i]);
    }
    // Parts 1 and 3 lose the flag and come back with empty rectangles, while 0 and 2 keep their
    // places in the result. The atlas is still packed, with one log entry for each skipped part.
    parts[1]->SetIsReadable(false);
    parts[3]->SetIsReadable(false);
    LogRecorder log;
    EXPECT_EQ("packed empty packed empty",
              Call("Pack", {Wrap(&atlas), Wrap(parts[0]), Wrap(parts[1]), Wrap(parts[2]), Wrap(parts[3])}));
    EXPECT_EQ(2, CountEntries(log, "Texture atlas needs textures to have Readable flag set!"));
}

TEST_F(TextureBindingTest, RenderTextureDepthBuffersAndActivation)
{
    EXPECT_EQ("16 24 0 16 24 0 pow2 True", Call("Depths"));
    EXPECT_EQ("0 0", Call("ColorBufferOfDestroyed")) << "a destroyed texture writes zeros and raises nothing";

    // No Create is called here, so the buffer read has to bring the surface into being itself.
    RenderTexture& texture = NewTextureObject<RenderTexture>(ClassTraits_RenderTexture::kClassID);
    texture.SetWidth(16);
    texture.SetHeight(16);
    texture.AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    EXPECT_EQ("True True True", Call("ColorBuffer", {Wrap(&texture)})) << "the surface is created before it is read";

    // Clearing the recorded setups makes the last one belong to the script's call: a null active
    // texture must select the back buffer.
    device.setups.clear();
    EXPECT_EQ("active True", Call("SetActiveNull"));
    ASSERT_FALSE(device.setups.empty());
    EXPECT_EQ(GetGfxDevice().GetBackBufferColorSurface().object, device.setups.back().color[0].object);

    EXPECT_EQ("64x32 depth 24", Call("Temporary"));
}

// ---------------------------------------------------------------- probes, settings, LODs, culling

TEST_F(TextureBindingTest, ReflectionProbeCallsAndTheStaticBlend)
{
    Orvel::GameObject& go = NewGameObject("Probe");
    ReflectionProbe* probe = static_cast<ReflectionProbe*>(
        AddComponentUnchecked(go, ClassTraits_ReflectionProbe::kClassID, nullptr, nullptr));
    ASSERT_NE(nullptr, probe);
    Texture2D& texture = ScriptTexture(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ("True True 250 200 64 3", Call("ProbeTextures", {Wrap(probe), Wrap(&texture)}));
    EXPECT_EQ(0, probe->GetBakedTexture().GetInstanceID()) << "null passes instance ID 0";
    EXPECT_FLOAT_EQ(2.5f, probe->GetIntensityMultiplier());
    EXPECT_EQ(Vector3f(1, 2, 3), probe->GetBoxSize());

    // The expected answer comes from calling the engine directly, so the test compares the binding
    // with the engine and assumes nothing about whether this device can blend.
    const bool answer = CubemapGPUBlend(nullptr, nullptr, 0.5f, nullptr);
    EXPECT_EQ(std::string("blend ") + (answer ? "True" : "False"), Call("Blend"));
}

TEST_F(TextureBindingTest, GraphicsSettingsCustomShader)
{
    GraphicsSettings* settings = NewObject<GraphicsSettings>(GraphicsSettings::GetClassIDStatic());
    settings->Reset();
    // The bindings find the settings through the manager context, so the object has to be
    // installed there first. It is taken out again at the end, or later tests would find it.
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, settings);
    int type = 1;
    EXPECT_EQ("True 2", Call("CustomShader", {&type}));
    // The shader stays unset, ID 0, while the mode is stored under the same type index.
    EXPECT_EQ(0, settings->GetBuiltinShaderSettings(1).m_Shader.GetInstanceID());
    EXPECT_EQ(2, settings->GetBuiltinShaderSettings(1).m_Mode);
    SetManagerPtrInContext(ManagerContext::kGraphicsSettings, nullptr);
}

TEST_F(TextureBindingTest, SetLODsClampsOrdersAndKeepsRenderers)
{
    Orvel::GameObject& go = NewGameObject("Group");
    LODGroup& group =
        *static_cast<LODGroup*>(AddComponentUnchecked(go, ClassTraits_LODGroup::kClassID, nullptr, nullptr));
    Orvel::GameObject& rendered = NewGameObject("Rendered");
    Renderer* renderer =
        static_cast<Renderer*>(AddComponentUnchecked(rendered, ClassTraits_MeshRenderer::kClassID, nullptr, nullptr));
    MonoClass* single = mono_get_single_class();
    // Builds a managed float array with one element for each LOD and passes it with the group and
    // the renderer.
    auto Heights = [&](std::vector<float> values) {
        MonoArray* array = mono_array_new(mono_domain_get(), single, values.size());
        for (size_t i = 0; i < values.size(); ++i)
            mono_array_set(array, float, i, values[i]);
        return Call("SetHeights", {Wrap(&group), array, Wrap(renderer)});
    };

    LogRecorder log;
    // Nine heights go in and the first eight are kept, so the 0.1 is dropped with a single log
    // entry.
    EXPECT_EQ("8: 90 80 70 60 50 40 30 20", Heights({0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("SetLODs: Attempting to set more then the maximum number of LODS (8) clamping", log.entries()[0].text);
    EXPECT_EQ(512, log.entries()[0].mode);

    log.clear();
    // 1.5 is clamped to 1, which prints as 100.
    EXPECT_EQ("2: 100 90", Heights({1.5f, 0.9f})) << "heights are clamped to 0..1";
    // The second 0.3 equals the one before it, and heights must fall strictly. The refusal covers
    // the whole call, so the 100 and 90 of the previous one stay.
    EXPECT_EQ("2: 100 90", Heights({0.7f, 0.3f, 0.3f})) << "an order error keeps the old LODs";
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("SetLODs: Attempting to set LOD where the screen relative size is greater then or equal to a higher "
              "detail LOD level.",
              log.entries()[0].text);
    // Each LOD received two slots, the renderer and a null, which is why the text below lists four
    // names for two LODs.
    EXPECT_EQ(renderer->GetInstanceID(), group.GetLOD(0).renderers[0].renderer.GetInstanceID());
    EXPECT_EQ(0, group.GetLOD(0).renderers[1].renderer.GetInstanceID()) << "a null element stores 0";

    EXPECT_EQ("MeshRenderer null MeshRenderer null", Call("Renderers", {Wrap(&group)})) << "each renderer as its own class";
    // The LODs still refer to the renderer by instance ID, and after its destruction that ID
    // resolves to nothing.
    DestroyObjectHighLevel(renderer, true);
    EXPECT_EQ("null null null null", Call("Renderers", {Wrap(&group)})) << "a destroyed renderer reads as null";
}

TEST_F(TextureBindingTest, CrossFadeDurationMustBePositive)
{
    // The manager outlives the test, so its duration is saved here and put back at the end.
    const float before = GetLODGroupManager().GetCrossFadeAnimationDuration();
    float seconds = -1.0f;
    EXPECT_EQ("ArgumentException: Duration must be positive.", Call("CrossFade", {&seconds}));
    // Zero is refused like a negative value: the duration has to be strictly positive.
    seconds = 0.0f;
    EXPECT_EQ("ArgumentException: Duration must be positive.", Call("CrossFade", {&seconds}));
    EXPECT_EQ(before, GetLODGroupManager().GetCrossFadeAnimationDuration());
    seconds = 0.25f;
    EXPECT_EQ("set 25", Call("CrossFade", {&seconds}));
    GetLODGroupManager().SetCrossFadeAnimationDuration(before);
}

// No camera culls the group here, so every sphere reads invisible in distance
// band 0: the queries' range checks and what they return for never-culled
// spheres (culled ones: CullingGroupEventTests.cpp).
TEST_F(TextureBindingTest, CullingGroupQueriesOfNeverCulledSpheresAndDisposal)
{
    // A baseline instead of an assumed zero, so groups listed from elsewhere do not disturb the
    // check.
    const int listed = CullingGroupManager::GetCullingGroupCount();
    EXPECT_EQ("True False 0"
              " | IndexOutOfRangeException: Sphere index is out of range."
              " | IndexOutOfRangeException: Sphere index is out of range."
              " | 2 0 1 | 0 | False"
              " | IndexOutOfRangeException: firstIndex must not be negative."
              " | IndexOutOfRangeException: Sphere index is out of range."
              " | NullReferenceException: GetRef"
              " | True",
              Call("Culling"));
    EXPECT_EQ(listed, CullingGroupManager::GetCullingGroupCount()) << "a disposed group is unlisted";

    LogRecorder log;
    // Abandon lets a group go without Dispose. The error is logged once, and the count below shows
    // that the group still leaves the list.
    EXPECT_EQ("True", Call("Abandon"));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
              "likely result in a crash.",
              log.entries()[0].text);
    EXPECT_EQ(listed, CullingGroupManager::GetCullingGroupCount());
}

TEST_F(TextureBindingTest, CullingGroupKeepsItsSphereArrayThroughACollection)
{
    MonoObject* group = Invoke("KeepSpheres");
    ASSERT_NE(nullptr, group);
    // A managed object of 64-bit Mono starts with a header of two pointers, 16 bytes, so this
    // reads the first field behind it, the native group.
    CullingGroup* native = *reinterpret_cast<CullingGroup**>(reinterpret_cast<char*>(group) + 16);
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(group, native->GetScriptingObject());
    // Clears the local so that this variable no longer refers to the group during the collection.
    group = nullptr;
    CollectGarbageThoroughly();
    MonoObject* spheres = Invoke("KeptSpheres");
    ASSERT_NE(nullptr, spheres) << "the group's handle keeps the array alive";
    EXPECT_EQ(reinterpret_cast<MonoArray*>(spheres), native->GetBoundingSphereArray()) << "the same managed array";
    EXPECT_EQ(64, native->GetBoundingSphereCount());
    // Elements are 16 bytes, four floats each; w of element 5 must still hold the script's 7 after
    // the collection.
    const Vector4f* data = static_cast<const Vector4f*>(scripting_array_element_ptr((MonoArray*)spheres, 0, 16));
    EXPECT_EQ(7.0f, data[5].w);
    // The script kept the group across several calls, so it also has to be the one to let it go.
    EXPECT_EQ("released", Call("ReleaseKept"));
}

TEST_F(TextureBindingTest, RegistrationOfTheGroups)
{
    struct Group
    {
        void (*registration)();
        const char* name;
        size_t count;
    };
    // The counts pin the size of each call table, so a call added to or dropped from one of them
    // must be changed here too; 112 also stands in the static_assert of TextureBindings.cpp.
    const Group groups[] = {
        {&ExportTextureBindings, "Texture", 112},
        {&ExportReflectionProbeBindings, "ReflectionProbe", 45},
        {&ExportRenderingClassesBindings, "RenderingClasses", 4},
        {&ExportLODBindings, "LOD", 17},
        {&ExportCullingGroupBindings, "CullingGroup", 16},
    };
    for (const Group& group : groups)
    {
        // Runs the registration against a recorder that collects the names. Each one must match a
        // declared internal call, since a misspelt name would register without any script reaching
        // it.
        const std::vector<std::string> names = registrationtests::RecordRegistration(group.registration);
        EXPECT_EQ(group.count, names.size()) << group.name;
        for (const std::string& name : names)
            EXPECT_TRUE(registrationtests::IsDeclaredInternalCall(name)) << name << " is an internal call";
    }
}
