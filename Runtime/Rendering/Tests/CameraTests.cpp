/*
 * Checks how a camera is loaded, written, ordered, validated and measured. The loading tests build
 * a type tree of a stored camera, fill in values by field path, read the bytes into a fresh camera
 * and compare what the getters return. The others create cameras on game objects and change the
 * quality level, device caps, screen size or display list around them, since those shared settings
 * decide the results. The fixture starts with a 1024 by 768 screen, and the pixel figures follow
 * from that size until a test changes it. The final tests cover reference remapping and the
 * restoring of device matrices.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/Tests/CameraTestSupport.h"
#include "Runtime/Serialize/Tests/TypeTreeValueWriter.h"

namespace
{
/// The stored layout of a camera file: the behaviour's fields and a chosen set of the camera's.
TypeTree StoredCameraTree(int bitFieldVersion, bool withTargetEye, const char* orthographicName = "orthographic")
{
    // The nodes are added in the order their values lie in the stored bytes. The tree holds a
    // subset of the camera's fields, so a camera read through it also shows what happens to fields
    // a file lacks.
    TypeTree tree;
    SetTypeTreeRoot(tree, "Camera", "Base", 2);
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator go = AddTypeTreeNode(tree, root, "PPtr<GameObject>", "m_GameObject", -1);
    AddTypeTreeNode(tree, go, "int", "m_FileID", 4);
    AddTypeTreeNode(tree, go, "SInt64", "m_PathID", 8);
    AddTypeTreeNode(tree, root, "UInt8", "m_Enabled", 1, kAlignBytesFlag);
    AddTypeTreeNode(tree, root, "unsigned int", "m_ClearFlags", 4);
    AddTypeTreeNode(tree, root, "float", "near clip plane", 4);
    AddTypeTreeNode(tree, root, "float", "far clip plane", 4);
    // The name is a parameter because a field is matched by name: passing the older spelling tests
    // that it still reaches the same setting.
    AddTypeTreeNode(tree, root, "bool", orthographicName, 1, kAlignBytesFlag);
    // The version is recorded on the bit field node itself, apart from the camera's own version 2
    // at the root, so a test can vary how the mask is upgraded and nothing else.
    const TypeTreeIterator mask = AddTypeTreeNode(tree, root, "BitField", "m_CullingMask", -1, 0, false, bitFieldVersion);
    AddTypeTreeNode(tree, mask, "unsigned int", "m_Bits", 4);
    AddTypeTreeNode(tree, root, "int", "m_RenderingPath", 4);
    if (withTargetEye)
        AddTypeTreeNode(tree, root, "int", "m_TargetEye", 4);
    // The tree has to be finished before it is returned, because the value writer and the reader
    // both work from it.
    FinishTypeTree(tree);
    return tree;
}

class CameraLoadTest : public CameraTest
{
protected:
    // Runs the steps of a load in order. Reset comes first so that fields absent from the tree
    // have their defaults; the stored values then overwrite the rest, and CheckConsistency comes
    // last because it corrects what was read.
    Camera& LoadCamera(const TypeTree& tree, const TypeTreeValueWriter& values)
    {
        Camera* camera = NewObject<Camera>(ClassTraits_Camera::kClassID);
        camera->Reset();
        const dynamic_array<uint8_t> bytes = values.Write();
        ReadObjectSafe(tree, std::vector<uint8_t>(bytes.begin(), bytes.end()), *camera);
        camera->CheckConsistency();
        return *camera;
    }
};

TEST_F(CameraLoadTest, ConsistencyKeepsPathsAndClipPlanesInRange)
{
    struct Case
    {
        bool orthographic;
        float nearClip, farClip;
        int path;
        float expectNear, expectFar;
        int expectPath;
    };
    // The first row traces the perspective limits: near -1 is raised to 0.01, far 0.005 becomes
    // near + 0.01 = 0.02, and path 9 is cut to 3. Path -4 in the second row is raised to -1. The
    // third row is orthographic, where near 0.001 is accepted as it stands and far becomes 0.001 +
    // 0.01 = 0.011. The last row is already in range and must come through unchanged.
    const Case cases[] = {
        { false, -1.0f, 0.005f, 9, 0.01f, 0.02f, 3 },
        { false, 0.001f, 0.005f, -4, 0.01f, 0.02f, -1 },
        { true, 0.001f, 0.0f, 2, 0.001f, 0.011f, 2 },
        { false, 0.3f, 1000.0f, 1, 0.3f, 1000.0f, 1 },
    };
    const TypeTree tree = StoredCameraTree(2, true);
    for (const Case& c : cases)
    {
        TypeTreeValueWriter values(tree);
        values.Set("near clip plane", c.nearClip).Set("far clip plane", c.farClip).Set("m_RenderingPath", c.path);
        values.Set("orthographic", (int)c.orthographic).Set("m_CullingMask.m_Bits", 1);
        Camera& camera = LoadCamera(tree, values);
        EXPECT_FLOAT_EQ(c.expectNear, camera.GetNear());
        EXPECT_FLOAT_EQ(c.expectFar, camera.GetFar());
        EXPECT_EQ(c.expectPath, camera.GetRenderingPath());
    }
}

// A version 1 mask with bit 5 set gets its upper 16 bits filled on load. 37 is 32 + 4 + 1, so bit
// 5 is set and the result is 0xFFFF0000 | 0x25 = 0xFFFF0025. 16 and 257 (256 + 1) lack that bit
// and stay as stored, as does 37 in a version 2 field.
TEST_F(CameraLoadTest, OldCullingMasksWithBitFiveGainTheUpperLayers)
{
    struct Case
    {
        int version;
        uint32_t stored;
        uint32_t expected;
    };
    const Case cases[] = { { 1, 37, 0xFFFF0025u }, { 1, 32, 0xFFFF0020u }, { 1, 16, 16 }, { 1, 257, 257 },
                           { 2, 37, 37 } };
    for (const Case& c : cases)
    {
        // The tree is rebuilt for each row because the bit field's version is part of the tree,
        // not of the values.
        const TypeTree tree = StoredCameraTree(c.version, true);
        TypeTreeValueWriter values(tree);
        values.Set("near clip plane", 0.3f).Set("far clip plane", 100.0f).Set("m_CullingMask.m_Bits", (int64_t)c.stored);
        EXPECT_EQ(c.expected, LoadCamera(tree, values).GetCullingMask()) << c.version << " " << c.stored;
    }
}

TEST_F(CameraLoadTest, TheOldOrthographicNameAndMissingFieldsLoad)
{
    // Leaves out the target eye and uses the older orthographic name. The orthographic size is in
    // none of these trees, so its value of 5 also comes from Reset.
    const TypeTree tree = StoredCameraTree(2, false, "is ortho graphic");
    TypeTreeValueWriter values(tree);
    values.Set("near clip plane", 0.3f).Set("far clip plane", 100.0f).Set("is ortho graphic", 1);
    Camera& camera = LoadCamera(tree, values);
    EXPECT_TRUE(camera.GetOrthographic());
    EXPECT_EQ(3, camera.GetTargetEye()) << "a file lacking the field keeps the default";
    EXPECT_FLOAT_EQ(5.0f, camera.GetOrthographicSize());
}

TEST_F(CameraLoadTest, WrittenFieldsReadBackInBothByteOrders)
{
    Camera& source = NewCamera();
    // The fields are moved to values of their own before writing, so that a field lost in the
    // round trip does not pass by happening to equal its default.
    source.SetClearFlags(3);
    source.SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    source.SetNear(0.5f);
    source.SetFar(250.0f);
    source.SetFov(45.0f);
    source.SetOrthographic(true);
    source.SetOrthographicSize(7.0f);
    source.SetDepth(2.0f);
    source.SetCullingMask(0x1234u);
    source.SetRenderingPath(2);
    source.SetTargetDisplay(1);
    source.SetTargetEye(1);
    source.SetHDR(true);
    const std::vector<uint8_t> bytes = WriteObject(source);

    Camera* plain = NewObject<Camera>(ClassTraits_Camera::kClassID);
    ReadObject<false>(bytes, *plain);
    // Writing the copy again and comparing all the bytes covers every written field at once; the
    // getters after it confirm that a few values reached the right members.
    EXPECT_EQ(WriteObject(*plain), bytes);
    EXPECT_EQ(0x1234u, plain->GetCullingMask());
    EXPECT_FLOAT_EQ(250.0f, plain->GetFar());
    EXPECT_EQ(1, plain->GetTargetEye());

    // The swapped reader takes the same fields written in the other byte order
    // (the swapped writer has no virtual slot: the class's Transfer is called directly).
    dynamic_array<uint8_t> swapped;
    {
        MemoryCacheWriter sink(swapped);
        StreamedBinaryWrite<true> transfer;
        transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget()).InitWrite(sink);
        source.Transfer(transfer);
        // The writer is cached, so writing is completed before the buffer is read back; otherwise
        // its last bytes could still be missing.
        transfer.GetCachedWriter().CompleteWriting();
    }
    Camera* other = NewObject<Camera>(ClassTraits_Camera::kClassID);
    ReadObject<true>(ToVector(swapped), *other);
    // The copy was read from swapped bytes but is written in the ordinary order, so it must match
    // the source's ordinary bytes exactly.
    EXPECT_EQ(WriteObject(*other), bytes);
}

// The generated tree must carry the expected type and meta flags for a sample of fields. Nodes are
// searched by name over the whole tree, so a name that occurs more than once is checked at each
// occurrence unless it is filtered below.
TEST_F(CameraLoadTest, TheTypeTreeCarriesTheMetaFlags)
{
    Camera& camera = NewCamera();
    const TypeTree tree = GenerateTypeTree(camera);
    int version = 0;
    DescribeObject(camera, &version);
    EXPECT_EQ(2, version);
    struct Expect
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    const Expect expected[] = { { "m_ClearFlags", "unsigned int", 2048 },
                                { "m_BackGroundColor", "ColorRGBA", 2048 },
                                { "m_NormalizedViewPortRect", "Rectf", 0 },
                                { "field of view", "float", 2048 },
                                { "m_Bits", "unsigned int", 4194305 },
                                { "m_FileID", "int", 1 },
                                { "m_PathID", "SInt64", 1 },
                                { "m_StereoMirrorMode", "bool", 0 } };
    for (const Expect& e : expected)
    {
        // Without this flag, a field missing from the tree would run no checks at all and the test
        // would still pass.
        bool found = false;
        for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        {
            const TypeTreeIterator node(&tree, i);
            if (std::string(node.Name()) != e.name)
                continue;
            // Several references have an m_FileID child. Only the one under the render texture
            // reference is examined; m_PathID has no such filter, so each of its nodes must pass.
            if (std::string(e.name) == "m_FileID" && std::string(node.Father().Type()) != "PPtr<RenderTexture>")
                continue;
            found = true;
            EXPECT_STREQ(e.type, node.Type()) << e.name;
            // Alignment bits are masked out first, which keeps the expected numbers independent of
            // how a field is padded.
            const uint32_t flags = node.GetNode().m_MetaFlag & ~(uint32_t)(kAlignBytesFlag | kChildAlignsFlag);
            // An expected value of exactly 1 asks only for the lowest bit and tolerates others.
            // Any other value, including 4194305 with its own lowest bit set, must match in full.
            if (e.flags == 1)
                EXPECT_EQ(1u, flags & 1u) << e.name; // references add their own flags
            else
                EXPECT_EQ(e.flags, flags) << e.name;
        }
        EXPECT_TRUE(found) << e.name;
    }
}

// The manager's list is sorted by ascending depth, but a stored depth and the position in the list
// can differ for a while. SetDepth on an enabled camera moves it at once; reading the depth from
// bytes does not.
TEST_F(CameraTest, NewCamerasTakeTheirPlaceInDepthOrderAndLoadedOnesKeepIt)
{
    Camera& a = NewCamera();
    Camera& b = NewCamera();
    b.SetDepth(5.0f);
    EXPECT_EQ((std::vector<Camera*>{ &a, &b }), GetRenderManager().GetCameras());

    // A depth changed by a read is applied when the camera is awoken as new, not as loaded.
    TypeTree tree;
    SetTypeTreeRoot(tree, "Camera", "Base", 2);
    // The tree holds the depth alone, so this read gives a new depth to a camera that is already
    // registered and leaves its other settings as they were.
    AddTypeTreeNode(tree, tree.Root(), "float", "m_Depth", 4);
    FinishTypeTree(tree);
    TypeTreeValueWriter values(tree);
    values.Set("m_Depth", 10.0f);
    const dynamic_array<uint8_t> bytes = values.Write();
    ReadObjectSafe(tree, std::vector<uint8_t>(bytes.begin(), bytes.end()), a);
    EXPECT_FLOAT_EQ(10.0f, a.GetDepth());
    // Mode 3 leaves the order as a, b although a now has depth 10 and b has 5. The default mode
    // below re-sorts them to b, a.
    a.AwakeFromLoad((AwakeFromLoadMode)3);
    EXPECT_EQ((std::vector<Camera*>{ &a, &b }), GetRenderManager().GetCameras());
    a.AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ((std::vector<Camera*>{ &b, &a }), GetRenderManager().GetCameras());

    b.SetEnabled(false);
    // Changing the depth of a disabled camera must not register it again, so the list still holds
    // a alone.
    b.SetDepth(20.0f);
    EXPECT_EQ((std::vector<Camera*>{ &a }), GetRenderManager().GetCameras()) << "a disabled camera only stores it";
}

// The display is checked when the camera is enabled, so it is disabled before its display is
// changed. With one extra device listed, display 1 is accepted, while display 2 makes the camera
// switch itself off again and stay out of the manager.
TEST_F(CameraTest, ATargetDisplayBeyondTheDisplaysDisablesTheCamera)
{
    SetOrvelDisplayDevicesForTests({ OrvelDisplayDevice{ 1920, 1080 } });
    Camera& camera = NewCamera();
    camera.SetEnabled(false);
    camera.SetTargetDisplay(2);
    camera.SetEnabled(true);
    EXPECT_FALSE(camera.GetEnabled());
    EXPECT_TRUE(GetRenderManager().GetCameras().empty());

    camera.SetTargetDisplay(1);
    camera.SetEnabled(true);
    EXPECT_TRUE(camera.GetEnabled());
    EXPECT_EQ(1u, GetRenderManager().GetCameras().size());
}

TEST_F(CameraTest, ResetKeepsTheCullingMaskAndTheTargetTexture)
{
    Camera& camera = NewCamera();
    EXPECT_EQ(0xFFFFFFFFu, camera.GetCullingMask());
    EXPECT_EQ(Rectf(0, 0, 1, 1), camera.GetNormalizedViewportRect());
    EXPECT_FLOAT_EQ(49.0f / 255.0f, camera.GetBackgroundColor().r);
    EXPECT_FLOAT_EQ(5.0f / 255.0f, camera.GetBackgroundColor().a);
    camera.SetCullingMask(6);
    // An ID with no texture behind it is enough here, because only the stored number is compared.
    // It is cleared at the end of the test so that the camera does not keep a dangling reference.
    camera.SetTargetTextureID(1234);
    camera.SetFov(20.0f);
    camera.Reset();
    EXPECT_EQ(6u, camera.GetCullingMask());
    EXPECT_EQ(1234, camera.GetTargetTextureID());
    EXPECT_FLOAT_EQ(60.0f, camera.GetFieldOfView());
    camera.SetTargetTextureID(0);
}

TEST_F(CameraTest, ValidityOfViewportsAndProjections)
{
    Camera& camera = NewCamera();
    struct Case
    {
        Rectf viewport;
        bool valid;
    };
    // The viewport is clipped to the unit square and what remains must have a usable width and
    // height. Starting at y = 0.99999 leaves about 0.00001, which is accepted, while a height of
    // 0.000009 is not. Rectangles starting at x = 1 or ending at x = 0 leave no width at all.
    const Case cases[] = { { Rectf(0, 0.99999f, 1, 1), true },  { Rectf(0, 0, 1, 0.000009f), false },
                           { Rectf(0.5f, 0, 0.5f, 1), true },   { Rectf(1, 0, 0.5f, 1), false },
                           { Rectf(0, 0, 0.000005f, 1), false }, { Rectf(-1, 0, 1, 1), false } };
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        EXPECT_EQ(c.valid, camera.IsValidToRender()) << c.viewport.x << " " << c.viewport.y;
    }
    // A full viewport is put back so that the results below depend on the projection alone.
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(0.0000005f);
    EXPECT_FALSE(camera.IsValidToRender());
    camera.SetOrthographicSize(1.0f);
    EXPECT_TRUE(camera.IsValidToRender());
    // The size of 1 has just been accepted, so pulling far in to 0.2 is the only thing that can
    // make the camera invalid.
    camera.SetFar(0.2f);
    EXPECT_FALSE(camera.IsValidToRender()) << "near 0.3 is not below far";
}

// HDR is used only when all conditions hold together. The test breaks one at a time and mends it
// before breaking the next, so each false result has a single cause.
TEST_F(CameraTest, HDRNeedsTheFormatTheFlagAndAPathThatAllowsIt)
{
    Camera& camera = NewCamera();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.supportsRenderTextureFormat[device.GetDefaultHDRRTFormat()] = true;
    caps.hasMixedBitDepthMRT = false;
    QualitySettings::QualitySetting& quality = Quality();
    const int savedAntiAliasing = quality.antiAliasing;
    camera.SetHDR(true);

    camera.SetRenderingPath(3);
    EXPECT_FALSE(camera.CalculateUsingHDR()) << "deferred shading needs mixed bit depths";
    caps.hasMixedBitDepthMRT = true;
    EXPECT_TRUE(camera.CalculateUsingHDR());
    // On this path the mixed bit depth cap is not what matters: anti-aliasing of 4 rules HDR out,
    // and 0 allows it again.
    camera.SetRenderingPath(1);
    quality.antiAliasing = 4;
    EXPECT_FALSE(camera.CalculateUsingHDR());
    quality.antiAliasing = 0;
    EXPECT_TRUE(camera.CalculateUsingHDR());
    camera.SetHDR(false);
    EXPECT_FALSE(camera.CalculateUsingHDR());
    // The flag goes back on before format support is removed, so the last refusal comes from the
    // missing format.
    camera.SetHDR(true);
    caps.supportsRenderTextureFormat[device.GetDefaultHDRRTFormat()] = false;
    EXPECT_FALSE(camera.CalculateUsingHDR());
    quality.antiAliasing = savedAntiAliasing;
}

TEST_F(CameraTest, IntermediateTargetsAntiAliasingAndCompositing)
{
    Camera& camera = NewCamera();
    GraphicsCaps& caps = GetGraphicsCaps();
    QualitySettings::QualitySetting& quality = Quality();
    const int savedAntiAliasing = quality.antiAliasing;
    caps.hasMultiSample = true;

    // On path 1 neither anti-aliasing of 4 nor 0 asks for an intermediate target, so the filter
    // added next is what changes the answer.
    camera.SetRenderingPath(1);
    quality.antiAliasing = 4;
    EXPECT_FALSE(camera.CalculateNeedsToRenderIntoRT());
    quality.antiAliasing = 0;
    EXPECT_FALSE(camera.CalculateNeedsToRenderIntoRT());
    ImageFilter filter;
    filter.behaviour = &camera;
    // The callback can stay empty because nothing is rendered here; it is the presence of a filter
    // that forces the intermediate target.
    filter.callback = [](Object*, void*, void*) {};
    camera.AddImageFilter(filter);
    EXPECT_TRUE(camera.CalculateNeedsToRenderIntoRT());
    // The filter is removed before the path changes, which shows that path 2 needs an intermediate
    // target even without filters.
    camera.RemoveImageFilter(filter);
    camera.SetRenderingPath(2);
    EXPECT_TRUE(camera.CalculateNeedsToRenderIntoRT());

    camera.SetRenderingPath(1);
    camera.SetTargetTextureID(987654);
    EXPECT_EQ(1, camera.CalculateAntiAliasingForRT()) << "an unresolved target texture counts as none";
    camera.SetTargetTextureID(0);
    // A quality level of 0 is reported as 1 for a render target, so a caller gets a sample count
    // it can use directly.
    EXPECT_EQ(1, camera.CalculateAntiAliasingForRT());

    quality.antiAliasing = 0;
    // With anti-aliasing at 0, clear flags 3 composite on the screen and clear flags 2 do not.
    // Passing true turns it off even for flags 3, and anti-aliasing of 2 turns it on for flags 2.
    camera.SetClearFlags(3);
    EXPECT_TRUE(camera.GetUsesScreenForCompositing(false));
    EXPECT_FALSE(camera.GetUsesScreenForCompositing(true));
    camera.SetClearFlags(2);
    EXPECT_FALSE(camera.GetUsesScreenForCompositing(false));
    quality.antiAliasing = 2;
    EXPECT_TRUE(camera.GetUsesScreenForCompositing(false));
    quality.antiAliasing = savedAntiAliasing;
}

TEST_F(CameraTest, WithoutATargetTheBackBufferIsBound)
{
    Camera& camera = NewCamera();
    // The count is taken before binding, so the later comparison looks only at the calls made by
    // ApplyRenderTexture.
    const int viewports = device.CountCalls("SetViewport");
    EXPECT_TRUE(camera.ApplyRenderTexture());
    EXPECT_EQ(device.GetBackBufferColorSurface().object, camera.GetTargetColorBuffer(0).object);
    EXPECT_EQ(device.GetBackBufferColorSurface().object, device.lastSetup.color[0].object);
    EXPECT_EQ(device.GetBackBufferDepthSurface().object, device.lastSetup.depth.object);
    EXPECT_EQ(1, device.lastSetup.colorCount);
    EXPECT_EQ(viewports, device.CountCalls("SetViewport")) << "bound keeping the viewport (flag 1)";
    EXPECT_EQ(nullptr, camera.GetCurrentTargetTexture());
}

TEST_F(CameraTest, PixelRectanglesFromTheViewportAndTheTarget)
{
    Camera& camera = NewCamera();
    // On the 1024 by 768 screen, x is 0.25 * 1024 = 256 and the width 512. Vertically the
    // rectangle runs from -384 to 384, and the part below 0 is cut off, which leaves y = 0 and a
    // height of 384.
    camera.SetNormalizedViewportRect(Rectf(0.25f, -0.5f, 0.5f, 1.0f));
    EXPECT_EQ(Rectf(256, 0, 512, 384), camera.GetCameraRect());

    GetHeadlessScreenManagerPtr()->SetSize(640, 480);
    // The unclipped rectangle would reach from 320 to 960 across and from 240 to 720 up; both ends
    // are cut at the 640 by 480 screen, leaving 320 by 240.
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(Rectf(320, 240, 320, 240), camera.GetCameraRect());
    GetHeadlessScreenManagerPtr()->SetSize(800, 600);
    // Clipping on the left shortens the width as well as moving the edge: -400 to 400 becomes 0 to
    // 400.
    camera.SetNormalizedViewportRect(Rectf(-0.5f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(Rectf(0, 0, 400, 600), camera.GetCameraRect());

    SetOrvelDisplayDevicesForTests({ OrvelDisplayDevice{ 1920, 1080 } });
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    // Display 1 is the first entry of the device list, because display 0 stands for the main
    // screen. The pixel rectangle then takes that device's size and not the 800 by 600 screen's.
    camera.SetTargetDisplay(1);
    EXPECT_EQ(Rectf(0, 0, 1920, 1080), camera.GetCameraRect());
    camera.SetTargetDisplay(5);
    EXPECT_EQ(Rectf(0, 0, 800, 600), camera.GetCameraRect()) << "an unknown display falls back to the screen";
    camera.SetTargetDisplay(0);
    EXPECT_EQ(RectT<int>(0, 0, 800, 600), camera.GetScreenViewportRectInt());
    EXPECT_EQ(Rectf(0, 0, 800, 600), GetCameraOrWindowRect(nullptr));

    // The inverse conversion divides by the 800 by 600 screen: 200 / 800 and 150 / 600 give 0.25,
    // 400 / 800 and 300 / 600 give 0.5.
    camera.SetScreenViewportRect(Rectf(200, 150, 400, 300));
    EXPECT_EQ(Rectf(0.25f, 0.25f, 0.5f, 0.5f), camera.GetNormalizedViewportRect());
    // With a screen width of 0 that division has no answer, so the camera takes an empty rectangle
    // instead of infinite or undefined values.
    GetHeadlessScreenManagerPtr()->SetSize(0, 600);
    camera.SetScreenViewportRect(Rectf(200, 150, 400, 300));
    EXPECT_EQ(Rectf(0, 0, 0, 0), camera.GetNormalizedViewportRect());
    camera.ResetAspect();
    EXPECT_FLOAT_EQ(1.0f, camera.GetAspect()) << "a zero-height rectangle gives aspect 1";
}

TEST_F(CameraTest, TemporarySettingsComeBack)
{
    Camera& camera = NewCamera();
    CameraTemporarySettings saved;
    camera.GetTemporarySettings(saved);
    camera.SetFov(10.0f);
    // Setting an aspect makes it explicit. Restoring must therefore bring back the implicit state
    // too, not just a number, or the aspect would stop following the viewport.
    camera.SetAspect(3.0f);
    camera.SetRenderingPath(2);
    camera.SetTemporarySettings(saved);
    EXPECT_FLOAT_EQ(60.0f, camera.GetFieldOfView());
    EXPECT_TRUE(camera.GetImplicitAspect());
    EXPECT_EQ(-1, camera.GetRenderingPath());
    EXPECT_FALSE(camera.GetRenderImmediateObjects());
}
}

namespace
{
TEST_F(CameraTest, RemappingVisitsTheTargetTextureReference)
{
    Camera& camera = NewCamera();
    camera.SetTargetTextureID(5000);
    RecordingRemapFunctor functor;
    // Any reference to 5000 met during the walk is replaced by 6000, so the camera's new ID proves
    // that the field was both visited and written back.
    functor.remap.push_back(std::make_pair(5000, 6000));
    RemapObject(camera, functor, true);
    EXPECT_EQ(6000, camera.GetTargetTextureID());
    bool sawTarget = false;
    // The functor also records the flags of each visit. The target texture must be reported as a
    // hidden field, so an entry with the right ID but without that flag does not count.
    for (const std::pair<int, uint32_t>& seen : functor.seen)
        sawTarget = sawTarget || (seen.first == 5000 && (seen.second & kHiddenFieldFlag) != 0);
    EXPECT_TRUE(sawTarget);
    camera.SetTargetTextureID(0);
}

// The scope object saves both device matrices when it is built and puts them back in its
// destructor, which runs at the closing brace of the inner block.
TEST_F(CameraTest, AViewProjectionScopeRestoresProjectionThenView)
{
    Matrix4x4f view, projection;
    view.SetTranslate(Vector3f(1, 2, 3));
    projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    {
        DeviceViewProjMatricesState saved(device);
        device.SetViewMatrix(Matrix4x4f());
        device.SetProjectionMatrix(Matrix4x4f());
        // Clearing the record as the last step in the block drops the two overwriting calls, so
        // the list compared below holds only what the destructor did, in its order.
        device.calls.clear();
    }
    EXPECT_EQ((std::vector<std::string>{ "SetProjectionMatrix", "SetViewMatrix" }), device.calls);
    EXPECT_EQ(view.GetPosition(), device.GetViewMatrix().GetPosition());
    EXPECT_EQ(projection[0], device.GetProjectionMatrix()[0]);
}
}
