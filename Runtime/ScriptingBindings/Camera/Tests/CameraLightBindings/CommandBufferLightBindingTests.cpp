/*
 * Tests the script bindings of command buffers, rect transforms and lights, each by calling a
 * managed method and then reading the native object behind the wrapper. Command-buffer tests read
 * the recorded stream at fixed byte offsets, so they depend on the exact layout of each command
 * and need a buffer with nothing recorded before it. The light and rect-transform tests compare
 * returned values with native state. Reference counts are checked in several places, and a
 * reference a test takes for itself is given back before it ends.
 */
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Camera/Tests/CameraLightBindings/CameraLightBindingTestSupport.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
// Three empty fixtures over one base: the set-up is the same, and the separate names group the
// results into one suite for each bound class.
class CommandBufferBindingTest : public CameraLightBindingTest
{
};
class RectTransformBindingTest : public CameraLightBindingTest
{
};
class LightBindingTest : public CameraLightBindingTest
{
};

// Stream layout: the opcode, then the payload from byte 4.
const size_t kPayload = 4;
}

TEST_F(CommandBufferBindingTest, ANewBufferIsNamedAndReleasedOnce)
{
    MonoObject* buffer = Invoke("NewBuffer");
    RenderingCommandBuffer* native = Native(buffer);
    ASSERT_NE(nullptr, native);
    EXPECT_EQ(1, native->GetRefCount());
    EXPECT_EQ("Unnamed command buffer", Call("Name", {buffer}));

    native->AddRef(); // kept alive here to see the managed reference go
    // The count goes from 1 to 2 with AddRef and back to 1 here. The test's own reference is what
    // makes it valid to read native after this point.
    Invoke("Release", {buffer});
    EXPECT_EQ(nullptr, Native(buffer)) << "m_Ptr is cleared";
    EXPECT_EQ(1, native->GetRefCount());
    Invoke("Release", {buffer});
    EXPECT_EQ(1, native->GetRefCount()) << "a second release does nothing";
    native->Release();

    // The wrapper outlives its native buffer; using it afterwards raises instead of reaching a
    // freed object.
    EXPECT_EQ("NullReferenceException: GetRef", Call("Use", {buffer}));
}

// The counts 9 and 0 are refused with one log entry and nothing recorded, so the valid call that
// follows starts at byte 0 of the stream.
TEST_F(CommandBufferBindingTest, MultipleTargetsNeedOneToEightColours)
{
    MonoObject* buffer = Invoke("NewBuffer");
    RenderingCommandBuffer& native = *Native(buffer);
    for (int count : {9, 0})
    {
        LogRecorder log;
        Invoke("SetTargets", {buffer, &count});
        ASSERT_EQ(1u, log.entries().size()) << count;
        EXPECT_NE(std::string::npos, log.entries()[0].text.find("Invalid color buffer count for SetRenderTarget"));
        EXPECT_EQ(0u, native.GetSizeInBytes()) << "nothing recorded";
    }
    int three = 3;
    Invoke("SetTargets", {buffer, &three});
    ASSERT_EQ((int32_t)kRenderCommandSetRenderTargetMulti, StreamInt(native, 0));
    // Payload layout as read here: the count at 0, then three runs of eight 32-bit values at 4, 36
    // and 68, the depth identifier at 100 with its name 8 bytes in, and the cube face at 116. For
    // slot 2 the name is at 4 + 68 + 8 = 80 in the stream and reads 102. All eight slots are
    // written whatever the count.
    EXPECT_EQ(3, StreamInt(native, kPayload));
    for (int slot = 0; slot < 8; ++slot)
    {
        const int32_t instanceID = StreamInt(native, kPayload + 4 + 4 * slot);
        const int32_t nameID = StreamInt(native, kPayload + 68 + 4 * slot);
        EXPECT_EQ(0, instanceID) << slot;
        EXPECT_EQ(slot < 3 ? 100 + slot : -1, nameID) << slot << ": the named colours, then empty identifiers";
        if (slot < 3)
        {
            EXPECT_EQ(15, StreamInt(native, kPayload + 36 + 4 * slot)) << slot;
        }
    }
    EXPECT_EQ(200, StreamInt(native, kPayload + 100 + 8)) << "the depth identifier's name";
    EXPECT_EQ(-1, StreamInt(native, kPayload + 116)) << "no cube face";
    Invoke("Release", {buffer});
}

// Each case gets a new buffer, so its command is at byte 0. Colour adds 1 and depth adds 6, so
// both give 7 and neither gives 0; the flags follow 16 bytes of other payload.
TEST_F(CommandBufferBindingTest, ClearFlagsAndTemporaryDepthFormats)
{
    const struct
    {
        bool depth, color;
        int32_t flags;
    } clears[] = {{false, true, 1}, {true, false, 6}, {true, true, 7}, {false, false, 0}};
    for (const auto& c : clears)
    {
        MonoObject* buffer = Invoke("NewBuffer");
        // Copied because the table is const and arguments are passed to the runtime as plain void
        // pointers.
        bool depth = c.depth, color = c.color;
        Invoke("Clear", {buffer, &depth, &color});
        EXPECT_EQ((int32_t)kRenderCommandClearRenderTarget, StreamInt(*Native(buffer), 0));
        EXPECT_EQ(c.flags, StreamInt(*Native(buffer), kPayload + 16)) << c.depth << c.color;
        Invoke("Release", {buffer});
    }
    // The values sit on the edges: -1 and 0 give format 0, 1 and 16 give 1, and 17 is the first to
    // give 2.
    const struct
    {
        int bits;
        int32_t format;
    } temporaries[] = {{-1, 0}, {0, 0}, {1, 1}, {16, 1}, {17, 2}, {24, 2}};
    for (const auto& t : temporaries)
    {
        MonoObject* buffer = Invoke("NewBuffer");
        int bits = t.bits;
        Invoke("GetTemporary", {buffer, &bits});
        EXPECT_EQ((int32_t)kRenderCommandGetTempRT, StreamInt(*Native(buffer), 0));
        EXPECT_EQ(5, StreamInt(*Native(buffer), kPayload));
        EXPECT_EQ(t.format, StreamInt(*Native(buffer), kPayload + 16)) << t.bits << " depth bits";
        Invoke("Release", {buffer});
    }
}

// The buffer is released beforehand, so reaching it would raise as Use does above. One log entry
// and no exception show that the null argument is tested first.
TEST_F(CommandBufferBindingTest, IndirectDrawWithoutArgumentsLogsBeforeTheBuffer)
{
    MonoObject* buffer = Invoke("NewBuffer");
    Invoke("Release", {buffer});
    LogRecorder log;
    EXPECT_EQ("no exception", Call("IndirectWithoutArguments", {buffer})) << "a released buffer raises nothing here";
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_NE(std::string::npos, log.entries()[0].text.find("CommandBuffer.DrawProceduralIndirect with null buffer"));
}

TEST_F(RectTransformBindingTest, SettersSkipApproximatelyEqualValues)
{
    Orvel::GameObject& go = NewBareGameObject("Rect");
    ASSERT_NE(nullptr, AddComponentUnchecked(go, ClassTraits_RectTransform::kClassID, nullptr, nullptr));
    go.AwakeFromLoad(kDefaultAwakeFromLoad);
    go.Activate();
    // The cast relies on the RectTransform just added being the game object's transform component.
    UI::RectTransform* rect = static_cast<UI::RectTransform*>(&go.GetComponentTransform());
    rect->SetSizeDelta(Vector2f(100.0f, 100.0f));
    rect->SetPivot(Vector2f(0.5f, 0.5f));
    const Rectf before = rect->GetRect();
    MonoObject* wrapper = Wrap(rect);

    // 0.50005 differs from the stored 0.5 by 0.00005, inside the tolerance, and is dropped. 0.5001
    // differs by 0.0001 and is stored, which moves the rect's y to -0.5001 * 100 = -50.01.
    float x = 0.5f, y = 0.50005f;
    Vector2f stored = Unbox<Vector2f>(Invoke("SetPivot", {wrapper, &x, &y}));
    EXPECT_EQ(0.5f, stored.y) << "within 8e-5: unchanged";
    EXPECT_EQ(before.y, rect->GetRect().y) << "the layout is not dirtied";
    y = 0.5001f;
    stored = Unbox<Vector2f>(Invoke("SetPivot", {wrapper, &x, &y}));
    EXPECT_EQ(0.5001f, stored.y);
    EXPECT_NEAR(-50.01f, rect->GetRect().y, 1e-3f) << "stored and laid out again";

    x = 1000000.0f;
    y = 0.0f;
    EXPECT_EQ(1000000.0f, Unbox<Vector2f>(Invoke("SetSizeDelta", {wrapper, &x, &y})).x);
    // For large values the tolerance grows with them: near 1000000 it is about 1, so a difference
    // of 0.5 is dropped. The stored value is still 1000000 afterwards, so the next step is a
    // difference of 2 and is stored.
    x = 1000000.5f;
    EXPECT_EQ(1000000.0f, Unbox<Vector2f>(Invoke("SetSizeDelta", {wrapper, &x, &y})).x) << "within 1e-6 of the larger value";
    x = 1000002.0f;
    EXPECT_EQ(1000002.0f, Unbox<Vector2f>(Invoke("SetSizeDelta", {wrapper, &x, &y})).x);
}

// The values -1 and 3 are refused by both setters, while 2 for shadows and 1 for the render mode
// are accepted and read back.
TEST_F(LightBindingTest, InvalidShadowsAndRenderModesRaise)
{
    Light& light = NewLight(kLightPoint, "Point");
    MonoObject* wrapper = Wrap(&light);
    const struct
    {
        const char* method;
        int value;
        const char* result;
    } cases[] = {
        {"SetShadows", -1, "ArgumentException: Invalid value for shadows"},
        {"SetShadows", 3, "ArgumentException: Invalid value for shadows"},
        {"SetShadows", 2, "shadows 2"},
        {"SetRenderMode", 3, "ArgumentException: Invalid value for renderMode"},
        {"SetRenderMode", -1, "ArgumentException: Invalid value for renderMode"},
        {"SetRenderMode", 1, "mode 1"},
    };
    for (const auto& c : cases)
    {
        int value = c.value;
        EXPECT_EQ(c.result, Call(c.method, {wrapper, &value})) << c.method << " " << c.value;
    }
}

// A negative range is stored as 0 without an exception; 7.5 passes through unchanged.
TEST_F(LightBindingTest, RangeIsNeverNegative)
{
    Light& light = NewLight(kLightPoint, "Point");
    float value = -0.5f;
    EXPECT_EQ(0.0f, Unbox<float>(Invoke("SetRange", {Wrap(&light), &value})));
    value = 7.5f;
    EXPECT_EQ(7.5f, Unbox<float>(Invoke("SetRange", {Wrap(&light), &value})));
}

TEST_F(LightBindingTest, WritesUnshareTheLightData)
{
    Light& light = NewLight(kLightSpot, "Spot");
    // Gives the light a record of its own first, so the AddRef below is what makes it shared
    // again.
    light.UnshareLightData();
    SharedLightData* shared = light.GetSharedLightData();
    const uint32_t mask = shared->m_CullingMask;
    shared->AddRef(); // another holder of the same record
    int newMask = 5;
    // The write finds a second holder and moves the light to a new record. The test's reference
    // keeps the old one alive for the checks that follow, until the Release at the end.
    Invoke("SetCullingMask", {Wrap(&light), &newMask});
    EXPECT_EQ(mask, shared->m_CullingMask) << "the other holder's mask is unchanged";
    EXPECT_NE(shared, light.GetSharedLightData());
    EXPECT_EQ(5u, light.GetCullingMask());
    EXPECT_EQ(5, Unbox<int>(Invoke("CullingMask", {Wrap(&light)})));
    shared->Release();
}

TEST_F(LightBindingTest, ShadowSoftnessNeedsNoLight)
{
    // The engine's side with a null light (managed code tests the receiver first).
    auto softness = NativeFunction<float (*)(MonoObject*)>("OrvelEngine", "Light", "get_shadowSoftness", 0);
    auto fade = NativeFunction<float (*)(MonoObject*)>("OrvelEngine", "Light", "get_shadowSoftnessFade", 0);
    ASSERT_TRUE(softness != nullptr && fade != nullptr);
    // Both getters return fixed values without touching the light; reading one through this null
    // receiver would crash.
    EXPECT_EQ(4.0f, softness(nullptr));
    EXPECT_EQ(1.0f, fade(nullptr));
}

TEST_F(LightBindingTest, EveryCommandBufferObjectHoldsItsOwnReference)
{
    Light& light = NewLight(kLightDirectional, "Sun");
    EXPECT_EQ("1 1 1 False", Call("LightCommandBuffers", {Wrap(&light)}));
    const dynamic_array<RenderingCommandBuffer*>& held = light.GetLightData().m_RenderEvents.GetCommandBuffers(1);
    ASSERT_EQ(1u, held.size());
    // 3 is one reference for the light and two for managed objects. Each wrapper therefore has to
    // release its own, and none of them can free the buffer while the light holds it.
    EXPECT_EQ(3, held[0]->GetRefCount()) << "the light's and one per managed object";
}

TEST_F(LightBindingTest, GetLightsMatchesTypeAndLayerBit)
{
    Light& a = NewLight(kLightPoint, "A");
    Light& b = NewLight(kLightPoint, "B");
    NewLight(kLightSpot, "C");
    // Both lights get their own record before their masks are written, so that A's mask does not
    // end up in B.
    a.UnshareLightData();
    a.GetWritableLightData().m_CullingMask = 1u << 2;
    b.UnshareLightData();
    b.GetWritableLightData().m_CullingMask = 1u << 1;
    int point = kLightPoint;
    // The layer is taken modulo 32: 34 is bit 2 and finds A like layer 2, 33 is bit 1 and finds B,
    // and bit 3 is in neither mask. C is a spot light and must not appear in any of the results.
    for (const auto& c : {std::make_pair(34, "A"), std::make_pair(2, "A"), std::make_pair(33, "B"), std::make_pair(3, "")})
    {
        int layer = c.first;
        EXPECT_EQ(c.second, Call("Lights", {&point, &layer})) << "layer " << c.first;
    }
}
