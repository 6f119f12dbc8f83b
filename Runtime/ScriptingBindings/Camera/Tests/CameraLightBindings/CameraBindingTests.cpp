/*
 * Drives the camera's script bindings through three routes: managed callers that return text or
 * boxed values, engine methods invoked by name, and registered native functions called directly
 * with a null receiver. Fakes for 3D and 2D physics and a render recorder take the place of the
 * real services and note what the bindings pass on. A test installs its fake, makes the call, then
 * compares the notes or the native camera's state. The fixture's TearDown removes the render hook
 * and puts the earlier physics modules back, but the file-level vectors live on between tests, so
 * their users clear them first.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Camera/Tests/CameraLightBindings/CameraLightBindingTestSupport.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics2D/RaycastHit2D.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"

namespace
{
// Filled only while RecordRegistration is installed as the internal-call observer; cleared before
// each group so that the size is that group's own count.
std::vector<std::string> gRegistered;
void RecordRegistration(const char* name, const void*)
{
    gRegistered.push_back(name);
}

/// A 3D physics module that sees every ray and hits one game object.
class FakeRaycast : public IRaycast
{
public:
    // Leaves the RaycastHit unfilled: the answer depends on the hit field alone, and
    // GetGameObjectForRaycastHit ignores its argument and hands back the same object.
    bool Raycast(const Ray& ray, float distance, int mask, int queryTriggerInteraction, RaycastHit&) override
    {
        ++calls;
        seenMask = mask;
        seenDistance = distance;
        seenDirection = ray.GetDirection();
        seenQuery = queryTriggerInteraction;
        return hit != nullptr;
    }
    Orvel::GameObject* GetGameObjectForRaycastHit(const RaycastHit&) override { return hit; }

    int calls = 0;
    int seenMask = 0;
    // Starts at -1, so a query value of 2 or 0 seen later can only come from a call.
    int seenQuery = -1;
    float seenDistance = 0.0f;
    Vector3f seenDirection;
    Orvel::GameObject* hit = nullptr;
};

// The 2D counterpart: it keeps only the mask and the number of calls, which is enough to tell
// whether the binding reached the module and with which layers.
class FakePhysics2D : public IPhysics2D
{
public:
    bool Raycast(const Ray&, float, int mask, RaycastHit2D&) override
    {
        ++calls;
        seenMask = mask;
        return hit != nullptr;
    }
    Orvel::GameObject* GetGameObjectForRaycastHit(const RaycastHit2D&) override { return hit; }

    int calls = 0;
    int seenMask = 0;
    Orvel::GameObject* hit = nullptr;
};

// One recorded render. The camera and shader are borrowed pointers for comparing addresses; the
// tag is copied, so it stays valid after the call that passed it.
struct RenderCall
{
    Camera* camera;
    unsigned flags;
    Shader* shader;
    std::string tag;
};
std::vector<RenderCall> gRenders;

// Has the signature of CameraStandaloneRenderFunction and renders nothing. The tag must not be
// null, because a std::string is built from it.
void RecordRender(Camera& camera, unsigned flags, Shader* shader, const char* tag)
{
    gRenders.push_back({&camera, flags, shader, tag});
}

class CameraBindingTest : public CameraLightBindingTest
{
};
}

// Each of the four groups registers its own names, every one of them an
// internal call of the engine assembly, and every extern of their classes is bound.
TEST_F(CameraBindingTest, GroupsRegisterTheirCountsAndEveryExternIsBound)
{
    // The counts are exact: adding or removing an internal call in a group means changing its
    // number here, 197 in all four together.
    const struct
    {
        void (*registration)();
        const char* name;
        size_t count;
    } groups[] = {
        {&ExportOrvelEngineCameraBindings, "Camera", 110},
        {&ExportRenderingCommandBufferBindings, "CommandBuffer", 25},
        {&ExportRectTransformBindings, "RectTransform", 15},
        {&ExportOrvelEngineLightBindings, "Light", 47},
    };
    for (const auto& group : groups)
    {
        gRegistered.clear();
        // The observer is set only around the one registration call, so nothing registered
        // elsewhere enters the count.
        SetInternalCallObserver(&RecordRegistration);
        group.registration();
        SetInternalCallObserver(nullptr);
        EXPECT_EQ(group.count, gRegistered.size()) << group.name;
        for (const std::string& name : gRegistered)
        {
            // Splits a name such as OrvelEngine.Rendering.CommandBuffer::X: the colons are at 35
            // and the last dot before them at 21, which gives the namespace OrvelEngine.Rendering,
            // the class CommandBuffer and, from 37 on, the method. Searching backwards from the
            // colons keeps a dot in the method's name from being taken for the separator.
            const size_t colons = name.find("::");
            const size_t dot = name.rfind('.', colons);
            ASSERT_TRUE(dot != std::string::npos && colons != std::string::npos) << name;
            EXPECT_EQ(group.name, name.substr(dot + 1, colons - dot - 1)) << name;
            MonoClass* klass = TestClass(name.substr(0, dot).c_str(), group.name);
            ASSERT_NE(nullptr, klass) << name;
            bool internalCall = false;
            // Mono keeps its place in this pointer; it has to start as null for each walk over the
            // methods, which ends when null is returned.
            void* iterator = nullptr;
            while (MonoMethod* candidate = mono_class_get_methods(klass, &iterator))
            {
                uint32_t implementation = 0;
                mono_method_get_flags(candidate, &implementation);
                // Overloads share a name, so the results are or-ed: one overload with the
                // internal-call bit 0x1000 is enough. The loop has no early exit and looks at
                // every method.
                internalCall |= name.substr(colons + 2) == mono_method_get_name(candidate) && (implementation & 0x1000u) != 0;
            }
            EXPECT_TRUE(internalCall) << name << " is an internal call";
        }
    }
    // Every extern of the four classes has its function.
    for (const auto& type : {std::make_pair("OrvelEngine", "Camera"), std::make_pair("OrvelEngine", "Light"),
                             std::make_pair("OrvelEngine", "RectTransform"), std::make_pair("OrvelEngine.Rendering", "CommandBuffer")})
    {
        // The opposite direction of the loop above: it starts from the managed methods and asks
        // the runtime for each one's function, so an extern that no group registers is found here
        // even when the counts agree.
        MonoClass* klass = TestClass(type.first, type.second);
        ASSERT_NE(nullptr, klass) << type.second;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implementation = 0;
            mono_method_get_flags(method, &implementation);
            if ((implementation & 0x1000u) != 0)
            {
                EXPECT_NE(nullptr, mono_lookup_internal_call(method)) << type.second << "::" << mono_method_get_name(method);
            }
        }
    }
}

// The depths 1 and 3 identify the two cameras in the returned text. Array lengths 0, 2 and 4 cover
// too small, exact and too large; in the last case the count stays 2 and the two spare slots stay
// null.
TEST_F(CameraBindingTest, GetAllCamerasFillsTheCallersArray)
{
    Camera& first = NewCamera();
    first.SetDepth(1.0f);
    Camera& second = NewCamera();
    second.SetDepth(3.0f);
    int zero = 0, two = 2, four = 4;
    EXPECT_EQ("ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. "
              "Use Camera.allCamerasCount to get the needed size.",
              Call("AllCameras", {&zero}));
    EXPECT_EQ("2 of 2: 1 3", Call("AllCameras", {&two}));
    EXPECT_EQ("2 of 2: 1 3 null null", Call("AllCameras", {&four}));
    EXPECT_EQ("NullReferenceException: ", Call("AllCamerasNull"));
    EXPECT_EQ("1 3 no main", Call("AllCamerasProperty")) << "neither camera's game object is tagged MainCamera";
}

// The expected mask is 0xFF & 0x0F = 0x0F, less bit 2 (0x04), which leaves 0x0B. The script passes
// 0x4, a value that cannot be mistaken for that result.
TEST_F(CameraBindingTest, MouseRaycastsUseCullingAndEventMasksWithoutLayerTwo)
{
    Camera& camera = NewCamera();
    camera.SetCullingMask(0xFFu);
    camera.SetEventMask(0x0Fu);
    Orvel::GameObject& target = NewGameObject("Target");
    FakeRaycast raycast;
    raycast.hit = &target;
    // The fake is a local, so the interface points into this stack frame until it is replaced
    // further down.
    SetRaycastInterface(&raycast);

    // The direction has length 4 on purpose: the module must see length 1.
    Ray ray(Vector3f(0, 0, 0), Vector3f(0, 0, 4));
    float distance = 10.0f;
    int mask = 0x4;
    int query = 2;
    MonoObject* cameraWrapper = Wrap(&camera);
    MonoObject* exception = nullptr;
    MonoObject* hit = InvokeEngine("OrvelEngine", "Camera", "INTERNAL_CALL_RaycastTry",
                                   {cameraWrapper, &ray, &distance, &mask, &query}, &exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_EQ(Wrap(&target), hit);
    EXPECT_EQ(0x0B, raycast.seenMask) << "culling & event, bit 2 cleared, the script's mask unused";
    EXPECT_EQ(2, raycast.seenQuery);
    EXPECT_FLOAT_EQ(1.0f, Magnitude(raycast.seenDirection)) << "the direction is normalised";

    // Distance below epsilon, or a direction too short: null before the camera.
    struct Case
    {
        const char* what;
        Vector3f direction;
        float distance;
    } cases[] = {
        {"zero distance", Vector3f(0, 0, 1), 0.0f},
        {"zero direction", Vector3f(0, 0, 0), 10.0f},
        {"tiny direction", Vector3f(0, 0, 1e-6f), 10.0f},
    };
    for (const Case& c : cases)
    {
        // The receiver is null in these cases. Had the binding gone on to the camera, a
        // NullReferenceException would show, and had it gone on to the module, the call count
        // would have moved.
        Ray shortRay(Vector3f(0, 0, 0), c.direction);
        float shortDistance = c.distance;
        const int before = raycast.calls;
        EXPECT_EQ(nullptr, InvokeEngine("OrvelEngine", "Camera", "INTERNAL_CALL_RaycastTry",
                                        {nullptr, &shortRay, &shortDistance, &mask, &query}, &exception)) << c.what;
        // InvokeEngineOn resets the exception to null before it invokes, so this reads the result
        // of this case and not of an earlier one.
        EXPECT_EQ("", ExceptionClass(exception)) << c.what << ": no camera needed";
        EXPECT_EQ(before, raycast.calls) << c.what;
    }
    // A good ray on a null camera reaches the camera.
    InvokeEngine("OrvelEngine", "Camera", "INTERNAL_CALL_RaycastTry", {nullptr, &ray, &distance, &mask, &query}, &exception);
    // The control for the cases above: with the same null camera and a ray that passes the tests,
    // the exception does appear.
    EXPECT_EQ("NullReferenceException", ExceptionClass(exception));

    // Without the module: null, nothing raised.
    SetRaycastInterface(nullptr);
    // The camera is null here too, so the missing module has to be noticed before the camera is
    // used.
    EXPECT_EQ(nullptr, InvokeEngine("OrvelEngine", "Camera", "INTERNAL_CALL_RaycastTry",
                                    {nullptr, &ray, &distance, &mask, &query}, &exception));
    EXPECT_EQ("", ExceptionClass(exception));
}

// With both camera masks full, what remains is every bit but bit 2, which is -5 as an int. The
// script's mask is 0, so using it would give a different value.
TEST_F(CameraBindingTest, MouseRaycasts2D)
{
    Camera& camera = NewCamera();
    camera.SetCullingMask(0xFFFFFFFFu);
    camera.SetEventMask(0xFFFFFFFFu);
    Orvel::GameObject& target = NewGameObject("Target2D");
    FakePhysics2D physics;
    physics.hit = &target;
    SetIPhysics2D(&physics);

    Ray zero(Vector3f(1, 1, 0), Vector3f(0, 0, 0));
    float distance = 5.0f;
    int mask = 0;
    MonoObject* exception = nullptr;
    EXPECT_EQ(nullptr, InvokeEngine("OrvelEngine", "Camera", "INTERNAL_CALL_RaycastTry2D",
                                    {nullptr, &zero, &distance, &mask}, &exception));
    EXPECT_EQ("", ExceptionClass(exception)) << "a zero direction returns before the null camera";
    EXPECT_EQ(0, physics.calls);

    Ray ray(Vector3f(1, 1, -5), Vector3f(0, 0, 1));
    EXPECT_EQ(Wrap(&target), InvokeEngine("OrvelEngine", "Camera", "INTERNAL_CALL_RaycastTry2D",
                                          {Wrap(&camera), &ray, &distance, &mask}, &exception));
    EXPECT_EQ((int)~(1u << 2), physics.seenMask);
}

// Lengths 33 and 31 lie on either side of the one accepted length. Each refusal must leave the
// stored distances alone, which is sampled at slot 0.
TEST_F(CameraBindingTest, LayerCullDistancesNeedExactly32Floats)
{
    Camera& camera = NewCamera();
    MonoObject* wrapper = Wrap(&camera);
    const float before = camera.GetLayerCullDistances()[0];
    for (int length : {33, 31})
    {
        bool nullArray = false;
        // Compared as a whole, including the second blank after the colon, which belongs to the
        // expected text.
        EXPECT_EQ("OrvelException:  Array needs to contain exactly 32 floats for layerCullDistances.",
                  Call("SetLayerCullDistances", {wrapper, &length, &nullArray}))
            << length;
        EXPECT_EQ(before, camera.GetLayerCullDistances()[0]) << "unchanged";
    }
    int length = 32;
    bool nullArray = true;
    // The first 22 characters are exactly the exception's class name; whatever message follows is
    // left out of the comparison.
    EXPECT_EQ("NullReferenceException", Call("SetLayerCullDistances", {wrapper, &length, &nullArray}).substr(0, 22));
    nullArray = false;
    EXPECT_EQ("set", Call("SetLayerCullDistances", {wrapper, &length, &nullArray}));
    // Index 31 is the last slot, so this shows that the copy ran to the end of the array.
    EXPECT_EQ(131.0f, camera.GetLayerCullDistances()[31]);
    EXPECT_EQ("32 100 131", Call("LayerCullDistances", {wrapper}));
}

// A null receiver cannot come from managed code, so the registered functions are fetched and
// called directly. The number given to NativeFunction counts the managed parameters without the
// receiver, one fewer than in the C++ signature, and each signature must match the registered
// function because the pointer is simply cast.
TEST_F(CameraBindingTest, ArgumentsTestedBeforeTheCameraLogAndChangeNothing)
{
    // The engine's side of the calls with a null camera: the argument is
    // tested first, logged, and the camera is never needed.
    auto targetBuffers = NativeFunction<void (*)(MonoObject*, MonoArray*, const ScriptingRenderBuffer&)>(
        "OrvelEngine", "Camera", "SetTargetBuffersMRTImpl", 2);
    auto cubemap = NativeFunction<bool (*)(MonoObject*, MonoObject*, int)>("OrvelEngine", "Camera",
                                                                          "Internal_RenderToCubemapTexture", 2);
    auto cubemapRT = NativeFunction<bool (*)(MonoObject*, MonoObject*, int)>("OrvelEngine", "Camera",
                                                                            "Internal_RenderToCubemapRT", 2);
    auto copyFrom = NativeFunction<void (*)(MonoObject*, MonoObject*)>("OrvelEngine", "Camera", "CopyFrom", 1);
    ASSERT_TRUE(targetBuffers != nullptr && cubemap != nullptr && cubemapRT != nullptr && copyFrom != nullptr);
    const ScriptingRenderBuffer depth = {};
    struct Case
    {
        const char* what;
        // The managed arrays are made inside the lambdas, when a case runs, so the table itself
        // holds no managed references.
        std::function<void()> call;
        const char* logged;
    } cases[] = {
        {"9 colour buffers", [&] { targetBuffers(nullptr, EngineArray("OrvelEngine", "RenderBuffer", 9), depth); },
         "Invalid color buffer count for SetTargetBuffers"},
        {"no colour buffer", [&] { targetBuffers(nullptr, EngineArray("OrvelEngine", "RenderBuffer", 0), depth); },
         "Invalid color buffer count for SetTargetBuffers"},
        {"null cubemap", [&] { EXPECT_FALSE(cubemap(nullptr, nullptr, 63)); }, "Cubemap must not be null"},
        {"null cube render texture", [&] { EXPECT_FALSE(cubemapRT(nullptr, nullptr, 63)); }, "Cubemap must not be null"},
        {"null camera to copy", [&] { copyFrom(nullptr, nullptr); }, "Camera to copy from must not be null"},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case, so the single expected entry belongs to that call alone.
        // The text is searched rather than compared whole.
        LogRecorder log;
        c.call();
        ASSERT_EQ(1u, log.entries().size()) << c.what;
        EXPECT_NE(std::string::npos, log.entries()[0].text.find(c.logged)) << log.entries()[0].text;
    }
    // From a script on a live camera: logged, false, nothing raised; the copy changes nothing.
    Camera& camera = NewCamera();
    camera.SetDepth(4.0f);
    LogRecorder log;
    EXPECT_EQ("refused", Call("RenderToCubemap", {Wrap(&camera)}));
    EXPECT_EQ("no exception", Call("CopyFromNull", {Wrap(&camera)}));
    // One entry from each of the two script calls.
    EXPECT_EQ(2u, log.entries().size());
    EXPECT_EQ(4.0f, camera.GetDepth());
}

// Between the two reads only the device's support for the HDR format changes, so the switch from
// true to false comes from that. The camera's own flag is still set at the end: the script
// property reports the combined state, GetHDR the stored one.
TEST_F(CameraBindingTest, HdrReadsTheEffectiveState)
{
    Camera& camera = NewCamera();
    camera.SetRenderingPath(1);
    Quality().antiAliasing = 0;
    const RenderTextureFormat format = GetGfxDevice().GetDefaultHDRRTFormat();
    bool on = true;
    GetGraphicsCaps().supportsRenderTextureFormat[format] = true;
    EXPECT_TRUE(Unbox<bool>(Invoke("Hdr", {Wrap(&camera), &on})));
    GetGraphicsCaps().supportsRenderTextureFormat[format] = false;
    EXPECT_FALSE(Unbox<bool>(Invoke("Hdr", {Wrap(&camera), &on}))) << "the flag is set but HDR cannot be used";
    EXPECT_TRUE(camera.GetHDR());
}

// Recomputes the oblique matrix independently. The corner (0, 0, 1, 1) is taken back through the
// inverse projection to q, and scale is 2 / dot(plane, q). Row 2 becomes plane * scale minus row
// 3; the other rows stay. If row 3 is (0, 0, -1, 0), the new row 2 is (0, 0, 1 - scale, 2 *
// scale).
TEST_F(CameraBindingTest, ObliqueMatrixReplacesTheThirdRow)
{
    Camera& camera = NewCamera();
    const Matrix4x4f m = camera.GetProjectionMatrix();
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4_Full(m.GetPtr(), inverse.GetPtr()));
    // The corner's first two entries are the signs of this plane's x and y, so a plane with other
    // signs needs another corner.
    const float plane[4] = {0.0f, 0.0f, -1.0f, 2.0f};
    const float corner[4] = {0.0f, 0.0f, 1.0f, 1.0f}; // sgn(0) is 0
    float q[4] = {};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            q[row] += inverse.Get(row, column) * corner[column];
    const float scale = 2.0f / (plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3] * q[3]);

    float x = plane[0], y = plane[1], z = plane[2], w = plane[3];
    const Matrix4x4f result = Unbox<Matrix4x4f>(Invoke("Oblique", {Wrap(&camera), &x, &y, &z, &w}));
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            const float expected = row == 2 ? plane[column] * scale - m.Get(3, column) : m.Get(row, column);
            EXPECT_NEAR(expected, result.Get(row, column), 1e-5f) << row << "," << column;
        }
}

TEST_F(CameraBindingTest, ScriptedRendersPassTheirFlags)
{
    Camera& camera = NewCamera();
    SetCameraStandaloneRenderForTests(&RecordRender);
    // The recorder's list is shared by the whole process; without this the count of two below
    // would depend on earlier tests.
    gRenders.clear();
    Invoke("Render", {Wrap(&camera)});
    Invoke("RenderDontRestore", {Wrap(&camera)});
    ASSERT_EQ(2u, gRenders.size());
    EXPECT_EQ(&camera, gRenders[0].camera);
    EXPECT_EQ(2u, gRenders[0].flags);
    EXPECT_EQ(nullptr, gRenders[0].shader);
    EXPECT_EQ("", gRenders[0].tag);
    // 10 is 2 + 8: the second call carries the same flag as Render and one more bit.
    EXPECT_EQ(10u, gRenders[1].flags);
}

TEST_F(CameraBindingTest, SetupCurrentWithNullClearsTheCurrentCamera)
{
    Camera& camera = NewCamera();
    // A current camera is set first; otherwise an ID of 0 at the end would prove nothing.
    GetRenderManager().SetCurrentCamera(&camera);
    EXPECT_EQ("cleared", Call("SetupCurrentNull"));
    EXPECT_EQ(0, GetRenderManager().GetCurrentCameraID());
}

TEST_F(CameraBindingTest, CommandBufferReleasedFromScriptKeepsWorkingForTheCamera)
{
    Camera& camera = NewCamera();
    // The managed caller gives the buffer to the camera and then releases its own reference. The
    // camera's reference has to keep the native buffer and its recorded commands alive.
    EXPECT_EQ("1 1 kept True", Call("CameraCommandBuffers", {Wrap(&camera)}));
    const dynamic_array<RenderingCommandBuffer*>& held = camera.GetRenderEventsContext().GetCommandBuffers(15);
    ASSERT_EQ(1u, held.size());
    EXPECT_EQ(1, held[0]->GetRefCount()) << "only the camera holds it now";
    EXPECT_STREQ("kept", held[0]->GetName().c_str());
    EXPECT_LT(0u, held[0]->GetSizeInBytes()) << "its commands are still there";
}

TEST_F(CameraBindingTest, WorldToScreenRoundTrip)
{
    Camera& camera = NewCamera();
    float x = 1.0f, y = 2.0f, z = 10.0f;
    // 13 is 1 + 2 + 10: the point comes back as a single float, which must match the sum of the
    // coordinates to within 0.001.
    EXPECT_NEAR(13.0f, Unbox<float>(Invoke("ScreenRoundTrip", {Wrap(&camera), &x, &y, &z})), 1e-3f);
}
