// The headset device over a runtime whose every answer comes from the input:
// this program exports the runtime's entry points itself (the device loads
// "the plug-in" from the program's own symbols), and each answer (status
// words, buffer count, eye texture sizes, frustum, poses, the model string,
// acceptance of capabilities) takes the next bytes of the input, zeros once
// it is used up. The device is initialised, enters play mode, runs frames
// with a stereo camera, changes its render scale and leaves play mode.
// Properties: no crash, no division by zero (the sanitizer halts on it), no
// non-finite value in the camera's Transform nor in the device's node poses,
// field of view or aspect.

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceOculus.h"

namespace
{
// Input cursor and the answers the fake runtime currently gives. The bytes are borrowed from the
// fuzzer and valid for one run only. The order of reads defines the input format, so adding or
// moving a read changes what saved inputs mean.
struct FuzzedRuntime
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t used = 0;
    bool initialized = false;
    unsigned status = 0;
    int buffers = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool nullModel = false;
    std::string model;
    OVR::ovrpFrustumf frustum = {};
    OVR::ovrpPosef poses[2] = {};

    // Copies byte by byte and goes on with zeros past the end, so a short input still gives
    // defined values; used never exceeds size.
    void Take(void* out, size_t bytes)
    {
        uint8_t* to = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < bytes; ++i)
            to[i] = used < size ? data[used++] : 0;
    }
    // Fills the value from raw bytes, so T must be trivially copyable. A float read this way can
    // be NaN, infinite or negative, which is the kind of answer the device has to survive.
    template<class T>
    T Next()
    {
        T value;
        Take(&value, sizeof(value));
        return value;
    }
};
FuzzedRuntime g_FuzzedRuntime;

// Ignores the requested name: dlopen with a null path returns a handle to the running program,
// where the exported ovrp_ functions below are found.
void* LoadFuzzedRuntime(const char*)
{
    return dlopen(nullptr, RTLD_NOW);
}

// Aborts instead of returning an error, because the fuzzer records an input as failing only when
// the process dies.
void CheckOculusFuzz(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "Headset device property broken: %s\n", what);
    abort();
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool Finite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Lives across all inputs and is never freed, so whatever a run changes in it has to be put back
// at the start of the next.
struct OculusFuzzFixture
{
    RecordingGfxDevice device;
    Orvel::GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;
};

// Builds the fixture on the first call only. The object model has to be up before the camera
// object can be created, and the plug-in loader is in place before any headset device exists.
OculusFuzzFixture& GetOculusFuzzFixture()
{
    static OculusFuzzFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    fixture = new OculusFuzzFixture();
    fixture->device.MakeBackBuffers();
    SetGfxDevice(&fixture->device);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasRenderToTexture = true;
    // Lower than the largest eye size the fake runtime can report (8999), so oversized requests
    // occur as well.
    caps.maxRenderTextureSize = 4096;
    caps.npotRenderTextureSupport = 2;
    for (bool& supported : caps.supportsRenderTextureFormat)
        supported = true;
    fixture->cameraObject = &CreateGameObject("Fuzz Camera", "Transform", "Camera", nullptr);
    fixture->camera =
        static_cast<Camera*>(fixture->cameraObject->QueryComponentImplementation(ClassTraits_Camera::kClassID));
    fixture->camera->SetTargetEye(3);
    SetVRPluginLoader(&LoadFuzzedRuntime);
    SetIsWorldPlaying(true);
    return *fixture;
}

// Called before the first frame, after each frame and after play mode ends, so bad values are
// caught close to the step that produced them.
void CheckDevice(VRDeviceOculus& oculus, OculusFuzzFixture& fixture)
{
    for (int node = 0; node < kVRNodeCount; ++node)
    {
        CheckOculusFuzz(Finite(oculus.GetLocalPosition(static_cast<VRNode>(node))), "finite node positions");
        CheckOculusFuzz(Finite(oculus.GetLocalRotation(static_cast<VRNode>(node))), "finite node rotations");
    }
    // Both tests are needed: infinity is greater than zero, and zero is finite.
    CheckOculusFuzz(std::isfinite(oculus.GetFieldOfView()) && oculus.GetFieldOfView() > 0.0f, "a usable field of view");
    CheckOculusFuzz(std::isfinite(oculus.GetAspect()) && oculus.GetAspect() > 0.0f, "a usable aspect");
    Transform& t = fixture.cameraObject->GetComponentTransform();
    CheckOculusFuzz(Finite(t.GetLocalPosition()) && Finite(t.GetLocalRotation()), "a finite camera Transform");
    // The runtime can claim up to 127 buffers, so this holds only if the device limits the count
    // itself.
    CheckOculusFuzz(oculus.GetEyeTextureCount() <= 16, "no more eye textures than our bound allows");
}
} // namespace

// The runtime's entry points, answering from the input: "ovrp_Initialize"
// takes its result, the log level, the status bits, the buffer count, the eye
// texture size and the model string; every "ovrp_Update" new status bits,
// frustum and eye poses; each capability request and window its acceptance.
#define OVRP_FUZZ_EXPORT extern "C" __attribute__((visibility("default")))
OVRP_FUZZ_EXPORT int ovrp_Initialize(int, OVR::ovrpLogCallback log)
{
    FuzzedRuntime& r = g_FuzzedRuntime;
    // Only the lowest bit decides, so about half of all inputs start successfully; an empty input
    // reads 0 and fails.
    r.initialized = (r.Next<uint8_t>() & 1) != 0;
    const uint8_t level = r.Next<uint8_t>();
    r.status = r.Next<uint16_t>();
    // Signed on purpose of range: the count runs from -128 to 127, so zero and negative counts
    // reach the device.
    r.buffers = r.Next<int8_t>();
    // Gives 0 to 8999; a raw 10000 becomes 1000. Zero stays possible, which exercises divisions by
    // the texture size.
    r.width = r.Next<uint16_t>() % 9000;
    r.height = r.Next<uint16_t>() % 9000;
    const uint8_t length = r.Next<uint8_t>();
    // Length 255 stands for a null model string; other values give 0 to 15 characters, for example
    // 35 % 16 = 3.
    r.nullModel = length == 0xFF;
    r.model.assign(r.nullModel ? 0 : length % 16, '\0');
    // Setting the lowest bit keeps each character non-zero, so the C string is not cut short: 0x00
    // becomes 0x01 and 0x20 becomes 0x21.
    for (char& c : r.model)
        c = (char)(r.Next<uint8_t>() | 1);
    if (log != nullptr)
        log(level, "fuzzed runtime");
    return r.initialized ? 1 : 0;
}
OVRP_FUZZ_EXPORT void ovrp_Shutdown() { g_FuzzedRuntime.initialized = false; }
OVRP_FUZZ_EXPORT int ovrp_PreInitialize() { return 1; }
OVRP_FUZZ_EXPORT int ovrp_SetupDistortionWindow() { return g_FuzzedRuntime.Next<uint8_t>() & 1; }
OVRP_FUZZ_EXPORT void ovrp_DestroyDistortionWindow() {}
OVRP_FUZZ_EXPORT int ovrp_RecreateEyeTexture(int, int, void*, int, int, int, int, void*) { return 0; }
OVRP_FUZZ_EXPORT void ovrp_ReleaseEyeTexture(int, int) {}
// Any index other than 0 gets the second pose, so an unexpected eye number cannot read outside the
// array.
OVRP_FUZZ_EXPORT OVR::ovrpPosef ovrp_GetEyePose(int eye) { return g_FuzzedRuntime.poses[eye != 0 ? 1 : 0]; }
OVRP_FUZZ_EXPORT OVR::ovrpFrustumf ovrp_GetEyeFrustum(int) { return g_FuzzedRuntime.frustum; }
OVRP_FUZZ_EXPORT uint64_t ovrp_GetEyeTextureSize(int)
{
    // Width goes in the low 32 bits and height in the high 32, the way one 64-bit result carries
    // two sizes.
    return (uint64_t)g_FuzzedRuntime.width | ((uint64_t)g_FuzzedRuntime.height << 32);
}
OVRP_FUZZ_EXPORT void* ovrp_GetNativePointer() { return &g_FuzzedRuntime; }
OVRP_FUZZ_EXPORT int ovrp_GetBufferCount() { return g_FuzzedRuntime.buffers; }
OVRP_FUZZ_EXPORT void ovrp_Update(unsigned)
{
    FuzzedRuntime& r = g_FuzzedRuntime;
    // Once the input is used up the last status, frustum and poses stay in force instead of
    // turning to zeros. If it runs out within this update, the remaining fields do become zero.
    if (r.used >= r.size)
        return;
    r.status = r.Next<uint16_t>();
    r.frustum = r.Next<OVR::ovrpFrustumf>();
    r.poses[0] = r.Next<OVR::ovrpPosef>();
    r.poses[1] = r.Next<OVR::ovrpPosef>();
}
OVRP_FUZZ_EXPORT void ovrp_BeginFrame(unsigned) {}
OVRP_FUZZ_EXPORT void ovrp_EndEye(int) {}
OVRP_FUZZ_EXPORT void ovrp_EndFrame(unsigned) {}
OVRP_FUZZ_EXPORT const char* ovrp_GetString(int)
{
    // The pointer refers to the global string and stays valid until the next ovrp_Initialize
    // assigns it.
    return g_FuzzedRuntime.nullModel ? nullptr : g_FuzzedRuntime.model.c_str();
}
OVRP_FUZZ_EXPORT float ovrp_GetFloat(int) { return 0.0f; }
OVRP_FUZZ_EXPORT void ovrp_SetFloat(int, float) {}
OVRP_FUZZ_EXPORT unsigned ovrp_GetCaps() { return g_FuzzedRuntime.status; }
// Refuses only when both low bits are clear, one byte value in four. An exhausted input reads 0
// and so refuses.
OVRP_FUZZ_EXPORT int ovrp_SetCaps(unsigned) { return (g_FuzzedRuntime.Next<uint8_t>() & 3) != 0 ? 1 : 0; }
OVRP_FUZZ_EXPORT unsigned ovrp_GetStatus() { return g_FuzzedRuntime.status; }
OVRP_FUZZ_EXPORT int ovrp_GetStatus2(unsigned mask)
{
    // Initialised as the runtime said; the other bits as the input says.
    if (mask == kOVRStatusInitialized)
        return g_FuzzedRuntime.initialized ? 1 : 0;
    // One shared bit is enough: status 6 with mask 4 answers 1, with mask 1 it answers 0.
    return (g_FuzzedRuntime.status & mask) != 0 ? 1 : 0;
}
OVRP_FUZZ_EXPORT void ovrp_RecenterPose() {}
OVRP_FUZZ_EXPORT int ovrp_GetAdapterId() { return 0; }

// Runs one device through its whole life: start, play mode, four frames, pause, exit and deletion.
// A fresh device is made for each input, while camera and graphics device are shared.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OculusFuzzFixture& fixture = GetOculusFuzzFixture();
    g_FuzzedRuntime.data = data;
    g_FuzzedRuntime.size = size;
    g_FuzzedRuntime.used = 0;
    g_FuzzedRuntime.initialized = false;
    g_FuzzedRuntime.status = 0;
    // The camera is shared between inputs, so its pose is reset; otherwise a value from an earlier
    // run could fail the checks of this one.
    fixture.cameraObject->GetComponentTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    fixture.cameraObject->GetComponentTransform().SetLocalRotation(Quaternionf::identity());

    VRDeviceOculus* oculus = static_cast<VRDeviceOculus*>(CreateOculusVRDevice());
    SetIVRDevice(oculus);
    // A refused start skips to the teardown, so deleting a device that never came up is covered
    // too.
    if (oculus->Initialize())
    {
        oculus->InitializeGfxResources();
        oculus->EnterPlayMode();
        CheckDevice(*oculus, fixture);
        for (int frame = 0; frame < 4; ++frame)
        {
            oculus->BeginFrame();
            oculus->Update();
            oculus->SetActiveCameraPreRender(fixture.camera);
            for (int eye = 0; eye < 2; ++eye)
            {
                oculus->SetStereoRenderTarget(eye);
                oculus->EndEye(eye);
            }
            oculus->SetStereoRenderTarget(0);
            // Clears the target of the shared camera, which outlives this headset device.
            fixture.camera->SetTargetTexture(nullptr);
            oculus->PostRender();
            oculus->EndFrame();
            Matrix4x4f view, projection;
            float separation = 0.0f;
            // The results of this and the next three calls are not checked; they run only to show
            // up crashes. The view matrix alternates between eyes 0 and 1.
            oculus->GetCullingParameters(view, projection, separation);
            oculus->GetViewMatrix(frame & 1);
            oculus->GetDeviceModel();
            oculus->GetNativePtr();
            CheckDevice(*oculus, fixture);
            // Changes the scale after the second frame, so two frames run before it and two after.
            // The raw float may be NaN, zero or negative.
            if (frame == 1)
                oculus->SetRenderScale(g_FuzzedRuntime.Next<float>());
        }
        oculus->SetPause(true);
        oculus->SetPause(false);
        oculus->ExitPlayMode();
        CheckDevice(*oculus, fixture);
    }
    // Unregisters the device before deleting it, so the global pointer never refers to freed
    // memory.
    SetIVRDevice(nullptr);
    ORVEL_DELETE(oculus, kMemVR);
    return 0;
}
