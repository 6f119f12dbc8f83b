/*
 * Carries the managed Camera class's calls to the native Camera. Most functions receive the
 * managed object, resolve it through Self and forward one call; engine objects travel back as
 * managed wrappers, and structs are written through a pointer. Where an argument is tested, its
 * place before or after Self decides which problem is reported first. Script-driven Render calls
 * pass through StandaloneRender, which a test can redirect. At the end the table of internal calls
 * is expanded into arrays, and the export function must register them before scripts can reach any
 * of this.
 */
#include "Runtime/ScriptingBindings/Camera/CameraBindings.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"

#include <cstdint>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>

#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/ScriptingBindings/Rendering/CommandBufferBindings.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Physics2D/RaycastHit2D.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// While this is null the camera renders for real. It is a plain global that stays set until it is
// replaced, so a test has to put null back.
CameraStandaloneRenderFunction gStandaloneRenderForTests = nullptr;

// For calls that need a camera. Where a missing object is an accepted or separately reported case,
// the functions below use GetPtr and deal with the null pointer themselves.
Camera& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<Camera>(self).GetReference();
}

/// An engine object kept by instance ID: the loaded or live object's wrapper, null for 0.
MonoObject* WrapInstanceID(int instanceID)
{
    return instanceID == 0 ? nullptr : Scripting::GetScriptingWrapperForInstanceID(instanceID);
}

// The tag may point into a string local to the caller, so a replacement function can read it
// during the call but must copy it to keep it.
void StandaloneRender(Camera& camera, unsigned flags, Shader* shader, const char* tag)
{
    if (gStandaloneRenderForTests != nullptr)
        gStandaloneRenderForTests(camera, flags, shader, tag);
    else
        camera.StandaloneRender(flags, shader, tag);
}

// Plain properties.

float Camera_Get_Custom_PropFieldOfView(MonoObject* self) { return Self(self).GetFov(); }
void Camera_Set_Custom_PropFieldOfView(MonoObject* self, float value) { Self(self).SetFov(value); }
float Camera_Get_Custom_PropNearClipPlane(MonoObject* self) { return Self(self).GetNear(); }
void Camera_Set_Custom_PropNearClipPlane(MonoObject* self, float value) { Self(self).SetNear(value); }
float Camera_Get_Custom_PropFarClipPlane(MonoObject* self) { return Self(self).GetFar(); }
void Camera_Set_Custom_PropFarClipPlane(MonoObject* self, float value) { Self(self).SetFar(value); }
int Camera_Get_Custom_PropRenderingPath(MonoObject* self) { return Self(self).GetRenderingPath(); }
// Enums cross as plain integers and are passed on without a range test here; the same holds for
// the sort modes, clear flags and camera type.
void Camera_Set_Custom_PropRenderingPath(MonoObject* self, int value) { Self(self).SetRenderingPath(value); }
// Calculated by the camera at the time of the call, whereas the property above reads back the
// setting.
int Camera_Get_Custom_PropActualRenderingPath(MonoObject* self) { return Self(self).CalculateRenderingPath(); }
// The effective state: false whenever HDR cannot be used, whatever the flag.
bool Camera_Get_Custom_PropHdr(MonoObject* self) { return Self(self).CalculateUsingHDR(); }
// A managed bool arrives as one byte, and any nonzero value counts as true. Since the getter
// reports the calculated state, a script can set true and still read false.
void Camera_Set_Custom_PropHdr(MonoObject* self, unsigned char value) { Self(self).SetHDR(value != 0); }
float Camera_Get_Custom_PropOrthographicSize(MonoObject* self) { return Self(self).GetOrthographicSize(); }
void Camera_Set_Custom_PropOrthographicSize(MonoObject* self, float value) { Self(self).SetOrthographicSize(value); }
bool Camera_Get_Custom_PropOrthographic(MonoObject* self) { return Self(self).GetOrthographic(); }
void Camera_Set_Custom_PropOrthographic(MonoObject* self, unsigned char value) { Self(self).SetOrthographic(value != 0); }
int Camera_Get_Custom_PropOpaqueSortMode(MonoObject* self) { return Self(self).GetOpaqueSortMode(); }
void Camera_Set_Custom_PropOpaqueSortMode(MonoObject* self, int value) { Self(self).SetOpaqueSortMode(value); }
int Camera_Get_Custom_PropTransparencySortMode(MonoObject* self) { return Self(self).GetTransparencySortMode(); }
void Camera_Set_Custom_PropTransparencySortMode(MonoObject* self, int value) { Self(self).SetTransparencySortMode(value); }
float Camera_Get_Custom_PropDepth(MonoObject* self) { return Self(self).GetDepth(); }
void Camera_Set_Custom_PropDepth(MonoObject* self, float value) { Self(self).SetDepth(value); }
float Camera_Get_Custom_PropAspect(MonoObject* self) { return Self(self).GetAspect(); }
void Camera_Set_Custom_PropAspect(MonoObject* self, float value) { Self(self).SetAspect(value); }
// Masks are 32 unsigned bits natively but a signed int in C#. The casts keep the bits, so a mask
// with every layer set, 0xFFFFFFFF, reads as -1 in script and converts back unchanged.
int Camera_Get_Custom_PropCullingMask(MonoObject* self) { return (int)Self(self).GetCullingMask(); }
void Camera_Set_Custom_PropCullingMask(MonoObject* self, int value) { Self(self).SetCullingMask((uint32_t)value); }
// A static property: it takes no camera and gives the same index to every caller.
int Camera_Get_Custom_PropPreviewCullingLayer() { return 31; }
int Camera_Get_Custom_PropEventMask(MonoObject* self) { return (int)Self(self).GetEventMask(); }
void Camera_Set_Custom_PropEventMask(MonoObject* self, int value) { Self(self).SetEventMask((uint32_t)value); }

// Structs are not returned by value: the getter fills storage supplied by the caller, and the
// setter reads through a reference. The rectangles, matrices, vectors and rays below follow the
// same pattern, so the signatures must agree with the by-reference parameters on the C# side.
void Camera_CUSTOM_INTERNAL_get_backgroundColor(MonoObject* self, ColorRGBAf* value) { *value = Self(self).GetBackgroundColor(); }
void Camera_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const ColorRGBAf& value) { Self(self).SetBackgroundColor(value); }
void Camera_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value) { *value = Self(self).GetNormalizedViewportRect(); }
void Camera_CUSTOM_INTERNAL_set_rect(MonoObject* self, const Rectf& value) { Self(self).SetNormalizedViewportRect(value); }
// Reads a rectangle in pixels, while the rect property above uses the normalised viewport. The
// setter below likewise goes through the screen viewport call and not the normalised one.
void Camera_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value) { *value = Self(self).GetCameraRect(true); }
void Camera_CUSTOM_INTERNAL_set_pixelRect(MonoObject* self, const Rectf& value) { Self(self).SetScreenViewportRect(value); }

MonoObject* Camera_Get_Custom_PropTargetTexture(MonoObject* self)
{
    // The camera stores the ID of its target and not a pointer, so an ID of 0 reads as null in
    // script.
    return WrapInstanceID(Self(self).GetTargetTextureID());
}

void Camera_Set_Custom_PropTargetTexture(MonoObject* self, MonoObject* texture)
{
    // GetPtr lets null through, so assigning null in script reaches the camera as a null texture
    // and not as an error at this point.
    Self(self).SetTargetTexture(ReadOnlyScriptingObjectOfType<RenderTexture>(texture).GetPtr());
}

void Camera_CUSTOM_SetTargetBuffersImpl(MonoObject* self, const ScriptingRenderBuffer& color,
                                        const ScriptingRenderBuffer& depth)
{
    // A single colour buffer is passed as an array of one, which lets this and the multiple-target
    // call share the same camera function.
    Self(self).SetTargetBuffersScript(1, &color, &depth);
}

void Camera_CUSTOM_SetTargetBuffersMRTImpl(MonoObject* self, MonoArray* colors, const ScriptingRenderBuffer& depth)
{
    // The count is tested before the camera; only the array's own elements are read.
    const ScriptingArrayView<ScriptingRenderBuffer> buffers(colors);
    // Accepts 1 up to and including kMaxColorBuffers. An empty or oversized array is reported and
    // the call ends, leaving the camera's targets as they were.
    if (buffers.length < 1 || buffers.length > Camera::kMaxColorBuffers)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    // One depth buffer serves all the colour buffers, so only the colours carry a count.
    Self(self).SetTargetBuffersScript((int)buffers.length, buffers.data, &depth);
}

// Width and height come from the integer viewport rectangle, whereas pixelRect hands out
// floating-point values.
int Camera_Get_Custom_PropPixelWidth(MonoObject* self) { return Self(self).GetScreenViewportRectInt().width; }
int Camera_Get_Custom_PropPixelHeight(MonoObject* self) { return Self(self).GetScreenViewportRectInt().height; }

// Matrices.

void Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetCameraToWorldMatrix(); }
void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetWorldToCameraMatrix(); }
void Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const Matrix4x4f& value) { Self(self).SetWorldToCameraMatrix(value); }
void Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self) { Self(self).ResetWorldToCameraMatrix(); }
void Camera_CUSTOM_INTERNAL_get_projectionMatrix(MonoObject* self, Matrix4x4f* value) { *value = Self(self).GetProjectionMatrix(); }
void Camera_CUSTOM_INTERNAL_set_projectionMatrix(MonoObject* self, const Matrix4x4f& value) { Self(self).SetProjectionMatrix(value); }
void Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self) { Self(self).ResetProjectionMatrix(); }
void Camera_CUSTOM_INTERNAL_CALL_ResetAspect(MonoObject* self) { Self(self).ResetAspect(); }
void Camera_CUSTOM_INTERNAL_CALL_ResetFieldOfView(MonoObject* self) { Self(self).ResetFieldOfView(); }
void Camera_CUSTOM_INTERNAL_get_velocity(MonoObject* self, Vector3f* value) { *value = Self(self).GetVelocity(); }

int Camera_Get_Custom_PropClearFlags(MonoObject* self) { return Self(self).GetClearFlags(); }
void Camera_Set_Custom_PropClearFlags(MonoObject* self, int value) { Self(self).SetClearFlags(value); }
bool Camera_Get_Custom_PropStereoEnabled(MonoObject* self) { return Self(self).GetStereoEnabled(); }
float Camera_Get_Custom_PropStereoSeparation(MonoObject* self) { return Self(self).GetStereoSeparation(); }
void Camera_Set_Custom_PropStereoSeparation(MonoObject* self, float value) { Self(self).SetStereoSeparation(value); }
float Camera_Get_Custom_PropStereoConvergence(MonoObject* self) { return Self(self).GetStereoConvergence(); }
void Camera_Set_Custom_PropStereoConvergence(MonoObject* self, float value) { Self(self).SetStereoConvergence(value); }
int Camera_Get_Custom_PropCameraType(MonoObject* self) { return Self(self).GetCameraType(); }
void Camera_Set_Custom_PropCameraType(MonoObject* self, int value) { Self(self).SetCameraType(value); }
bool Camera_Get_Custom_PropStereoMirrorMode(MonoObject* self) { return Self(self).GetStereoMirrorMode(); }
void Camera_Set_Custom_PropStereoMirrorMode(MonoObject* self, unsigned char value) { Self(self).SetStereoMirrorMode(value != 0); }

void Camera_CUSTOM_INTERNAL_CALL_SetStereoViewMatrices(MonoObject* self, const Matrix4x4f& left, const Matrix4x4f& right)
{
    Self(self).SetStereoViewMatrices(left, right);
}
void Camera_CUSTOM_ResetStereoViewMatrices(MonoObject* self) { Self(self).ResetStereoViewMatrices(); }
void Camera_CUSTOM_INTERNAL_CALL_SetStereoProjectionMatrices(MonoObject* self, const Matrix4x4f& left, const Matrix4x4f& right)
{
    Self(self).SetStereoProjectionMatrices(left, right);
}
void Camera_CUSTOM_ResetStereoProjectionMatrices(MonoObject* self) { Self(self).ResetStereoProjectionMatrices(); }

int Camera_Get_Custom_PropTargetDisplay(MonoObject* self) { return Self(self).GetTargetDisplay(); }
void Camera_Set_Custom_PropTargetDisplay(MonoObject* self, int value) { Self(self).SetTargetDisplay(value); }

// Conversions.

void Camera_CUSTOM_INTERNAL_CALL_WorldToScreenPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).WorldToScreenPoint(position, nullptr);
}
void Camera_CUSTOM_INTERNAL_CALL_WorldToViewportPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).WorldToViewportPoint(position);
}
void Camera_CUSTOM_INTERNAL_CALL_ViewportToWorldPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).ViewportToWorldPoint(position);
}
void Camera_CUSTOM_INTERNAL_CALL_ScreenToWorldPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).ScreenToWorldPoint(position);
}
void Camera_CUSTOM_INTERNAL_CALL_ScreenToViewportPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).ScreenToViewportPoint(position);
}
void Camera_CUSTOM_INTERNAL_CALL_ViewportToScreenPoint(MonoObject* self, const Vector3f& position, Vector3f* value)
{
    *value = Self(self).ViewportToScreenPoint(position);
}
// Only x and y take part, so (0.5, 0.5, 0) and (0.5, 0.5, 10) give the same ray. ScreenPointToRay
// drops z in the same way.
void Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f& position, Ray* value)
{
    *value = Self(self).ViewportPointToRay(Vector2f(position.x, position.y));
}
void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f& position, Ray* value)
{
    *value = Self(self).ScreenPointToRay(Vector2f(position.x, position.y));
}

// The cameras of the scene.

MonoObject* Camera_Get_Custom_PropMain()
{
    // The search runs on each read and nothing is cached here, so scripts pay for it every time
    // they use the property.
    return Wrap(FindMainCamera());
}

MonoObject* Camera_Get_Custom_PropCurrent()
{
    return WrapInstanceID(GetRenderManager().GetCurrentCameraID());
}

// This sum sizes the arrays that FillAllCameras writes into, so both must go through the same two
// lists.
int Camera_Get_Custom_PropAllCamerasCount()
{
    const RenderManager& manager = GetRenderManager();
    return (int)(manager.GetOnscreenCameras().size() + manager.GetOffscreenCameras().size());
}

/// Writes the wrappers of the on-screen cameras, then the off-screen ones, from slot 0.
void FillAllCameras(MonoArray* array)
{
    // No bounds are tested here: the caller must supply at least as many slots as
    // Camera_Get_Custom_PropAllCamerasCount reports.
    const RenderManager& manager = GetRenderManager();
    // The index runs on across both lists. With two on-screen cameras and one off-screen, slots 0
    // and 1 take the first two and slot 2 the last.
    int index = 0;
    for (const RenderManager::CameraList* list : {&manager.GetOnscreenCameras(), &manager.GetOffscreenCameras()})
        for (int instanceID : *list)
            Scripting::SetScriptingArrayObjectElementImpl(array, index++, WrapInstanceID(instanceID));
}

MonoArray* Camera_Get_Custom_PropAllCameras()
{
    const int count = Camera_Get_Custom_PropAllCamerasCount();
    MonoArray* array = scripting_array_new(GetCoreScriptingClasses().camera, sizeof(MonoObject*), (uint32_t)count);
    FillAllCameras(array);
    return array;
}

int Camera_CUSTOM_GetAllCameras(MonoArray* cameras)
{
    // No return follows the raise, so the code depends on it leaving the function by a managed
    // exception. The other raises in these bindings are used the same way.
    if (cameras == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    const int count = Camera_Get_Custom_PropAllCamerasCount();
    const int length = (int)mono_array_length_safe(cameras);
    // Tested before anything is written, so an array that is too short keeps its old contents.
    if (length < count)
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of "
                                          "cameras. Use Camera.allCamerasCount to get the needed size.");
    FillAllCameras(cameras);
    // Clears the slots past the last camera so that a reused array shows no cameras from an
    // earlier call. With length 5 and count 3, slots 3 and 4 become null and 3 is returned.
    for (int i = count; i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(cameras, i, nullptr);
    return count;
}

// Rendering from scripts.

void Camera_CUSTOM_Render(MonoObject* self)
{
    StandaloneRender(Self(self), kRenderFlagSetRenderTarget, nullptr, "");
}

void Camera_CUSTOM_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    // The camera is resolved before the tag is converted, so a bad camera is met before a bad tag.
    Camera& camera = Self(self);
    // The local string owns the UTF-8 bytes; the pointer passed on is valid only until this
    // function returns.
    const std::string tag = ICallString(replacementTag).AsUTF8();
    StandaloneRender(camera, kRenderFlagSetRenderTarget, ReadOnlyScriptingObjectOfType<Shader>(shader).GetPtr(),
                     tag.c_str());
}

void Camera_CUSTOM_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    Camera& camera = Self(self);
    const std::string tag = ICallString(replacementTag).AsUTF8();
    // Stores the replacement on the camera, whereas RenderWithShader hands its shader to a single
    // render. The tag's characters disappear with the local string after the call.
    camera.SetReplacementShader(ReadOnlyScriptingObjectOfType<Shader>(shader).GetPtr(), tag.c_str());
}

void Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    Self(self).SetReplacementShader(nullptr, "");
}

bool Camera_Get_Custom_PropUseOcclusionCulling(MonoObject* self) { return Self(self).GetUseOcclusionCulling(); }
void Camera_Set_Custom_PropUseOcclusionCulling(MonoObject* self, unsigned char value) { Self(self).SetUseOcclusionCulling(value != 0); }

void Camera_CUSTOM_RenderDontRestore(MonoObject* self)
{
    // Differs from Render only by the second flag, which is combined bitwise with the first.
    StandaloneRender(Self(self), kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState, nullptr, "");
}

void Camera_CUSTOM_SetupCurrent(MonoObject* camera)
{
    // Null is a valid argument here, so the camera is fetched with GetPtr and not through Self.
    Camera* current = ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr();
    if (current != nullptr)
    {
        current->StandaloneSetup(*g_SharedPassContext);
        return;
    }
    // Without a camera there is nothing to set up, so the current camera and the active render
    // texture are both cleared.
    GetRenderManager().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
}

// Shared by the two script entry points below. A null texture is reported and gives false before
// the camera is resolved, so that message comes first even when the camera is also missing.
bool RenderToCubemap(MonoObject* self, Texture* texture, int faceMask)
{
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    return Self(self).StandaloneRenderToCubemap(texture, faceMask, nullptr, nullptr);
}

bool Camera_CUSTOM_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    return RenderToCubemap(self, ReadOnlyScriptingObjectOfType<Texture>(cubemap).GetPtr(), faceMask);
}

// Resolves its argument as the base Texture type, exactly like the cubemap version, because the
// shared function takes either kind.
bool Camera_CUSTOM_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    return RenderToCubemap(self, ReadOnlyScriptingObjectOfType<Texture>(cubemap).GetPtr(), faceMask);
}

// Per-layer cull distances.

MonoArray* Camera_Get_Custom_PropLayerCullDistances(MonoObject* self)
{
    // One distance for each of the 32 layers. The script gets a new array, so changing an element
    // does nothing to the camera until the whole array is assigned back.
    const float* distances = Self(self).GetLayerCullDistances();
    float* elements = nullptr;
    // The call also sets elements to the new array's storage, which the loop then fills directly.
    MonoArray* array = CreateScriptingArray(mono_get_single_class(), 32, elements);
    for (int i = 0; i < 32; ++i)
        elements[i] = distances[i];
    return array;
}

void Camera_Set_Custom_PropLayerCullDistances(MonoObject* self, MonoArray* distances)
{
    // Both argument tests come before the camera.
    if (distances == nullptr)
        Scripting::RaiseNullExceptionObject(nullptr);
    const ScriptingArrayView<float> values(distances);
    // The camera is given a bare pointer without a length, so the count has to be exactly 32; with
    // a shorter array it would read past the end.
    if (values.length != 32)
        Scripting::RaiseMonoException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    Self(self).SetLayerCullDistances(values.data);
}

bool Camera_Get_Custom_PropLayerCullSpherical(MonoObject* self) { return Self(self).GetLayerCullSpherical(); }
void Camera_Set_Custom_PropLayerCullSpherical(MonoObject* self, unsigned char value) { Self(self).SetLayerCullSpherical(value != 0); }

void Camera_CUSTOM_CopyFrom(MonoObject* self, MonoObject* other)
{
    // The argument is the source and self the destination. A null source is reported before self
    // is resolved, and nothing is copied.
    Camera* source = ReadOnlyScriptingObjectOfType<Camera>(other).GetPtr();
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    Self(self).CopyFrom(*source);
}

int Camera_Get_Custom_PropDepthTextureMode(MonoObject* self) { return (int)Self(self).GetDepthTextureMode(); }
void Camera_Set_Custom_PropDepthTextureMode(MonoObject* self, int value) { Self(self).SetDepthTextureMode((uint32_t)value); }
bool Camera_Get_Custom_PropClearStencilAfterLightingPass(MonoObject* self) { return Self(self).GetClearStencilAfterLightingPass(); }
void Camera_Set_Custom_PropClearStencilAfterLightingPass(MonoObject* self, unsigned char value)
{
    Self(self).SetClearStencilAfterLightingPass(value != 0);
}

bool Camera_CUSTOM_IsFiltered(MonoObject*, MonoObject*)
{
    return true;
}

// Command buffers.

void Camera_CUSTOM_RemoveCommandBuffers(MonoObject* self, int event) { Self(self).GetRenderEventsContext().RemoveCommandBuffers(event); }
void Camera_CUSTOM_RemoveAllCommandBuffers(MonoObject* self) { Self(self).GetRenderEventsContext().RemoveAllCommandBuffers(); }

void Camera_CUSTOM_AddCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    // The event is the managed enum's integer, passed on without a range test. The managed buffer
    // is turned into its native counterpart first, here and in the removal below.
    Self(self).GetRenderEventsContext().AddCommandBuffer(event, CommandBufferPtr(buffer));
}

void Camera_CUSTOM_RemoveCommandBuffer(MonoObject* self, int event, MonoObject* buffer)
{
    Self(self).GetRenderEventsContext().RemoveCommandBuffer(event, CommandBufferPtr(buffer));
}

MonoArray* Camera_CUSTOM_GetCommandBuffers(MonoObject* self, int event)
{
    return CommandBuffersToScripting(Self(self).GetRenderEventsContext().GetCommandBuffers(event));
}

int Camera_Get_Custom_PropCommandBufferCount(MonoObject* self)
{
    // Takes no event, so the count is not limited to a single one as GetCommandBuffers is.
    return Self(self).GetRenderEventsContext().GetCommandBufferCount();
}

// Raycasts for mouse events.

const float kRaycastMinDistance = 1.1920929e-07f;
// Compared with the direction's length, not its square. A direction at or below it would make the
// division in NormalizedRay unreliable.
const float kRaycastMinDirection = 1e-05f;

/// The ray with its direction normalised; false for a direction too short to normalise.
bool NormalizedRay(const Ray& ray, Ray& normalized)
{
    // A direction of (0, 0, 4) has length 4 and becomes (0, 0, 1). On false the output ray is left
    // untouched, so callers must test the result before using it.
    const float length = Magnitude(ray.GetDirection());
    if (length <= kRaycastMinDirection)
        return false;
    normalized = Ray(ray.GetOrigin(), ray.GetDirection() / length);
    return true;
}

/// Culling mask and event mask together, without the ignore-raycast layer (2).
int MouseEventMask(const Camera& camera)
{
    // The layer must be in both masks. With a culling mask of 0xFFFFFFFF and an event mask of 0x7,
    // the common bits are 0x7, and clearing bit 2 leaves 0x3, layers 0 and 1.
    return (int)(camera.GetCullingMask() & camera.GetEventMask() & ~(1u << 2));
}

// Finds the object under a mouse ray in 3D physics, or null when nothing is hit. The unnamed int
// is not read: the layer mask comes from the camera itself.
MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry(MonoObject* self, const Ray& ray, float distance, int,
                                                   int queryTriggerInteraction)
{
    IRaycast* raycast = GetRaycastInterface();
    // A zero, negative or tiny distance cannot hit anything, and without a 3D physics interface
    // there is nothing to ask. Both cases give null quietly.
    if (distance < kRaycastMinDistance || raycast == nullptr)
        return nullptr;
    // Normalising makes distance a true length along the ray: a direction of (0, 0, 2) with
    // distance 10 reaches 10 units, not 20.
    Ray normalized;
    if (!NormalizedRay(ray, normalized))
        return nullptr;
    // The camera is resolved only after the early exits, so a missing camera goes unnoticed when
    // the distance or direction has already ruled out a hit.
    const int mask = MouseEventMask(Self(self));
    RaycastHit hit;
    if (!raycast->Raycast(normalized, distance, mask, queryTriggerInteraction, hit))
        return nullptr;
    return Wrap(raycast->GetGameObjectForRaycastHit(hit));
}

// The 2D counterpart, with the same order of tests and the same camera mask, but no trigger option
// to pass on.
MonoObject* Camera_CUSTOM_INTERNAL_CALL_RaycastTry2D(MonoObject* self, const Ray& ray, float distance, int)
{
    IPhysics2D* physics = GetIPhysics2D();
    if (distance < kRaycastMinDistance || physics == nullptr)
        return nullptr;
    Ray normalized;
    if (!NormalizedRay(ray, normalized))
        return nullptr;
    const int mask = MouseEventMask(Self(self));
    RaycastHit2D hit;
    if (!physics->Raycast(normalized, distance, mask, hit))
        return nullptr;
    return Wrap(physics->GetGameObjectForRaycastHit(hit));
}

// Zero stays zero instead of counting as positive, so a plane with no x or y part picks the middle
// of that axis in the oblique matrix below and not one of its sides.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// Changes the projection so that its near plane coincides with the given plane, which is expected
// in camera space with clip depth running from -w to w. Only the third row is replaced, so x, y
// and w, and with them the position on screen, stay the same; just depth changes.
void Camera_CUSTOM_INTERNAL_CALL_CalculateObliqueMatrix(MonoObject* self, const Vector4f& plane, Matrix4x4f* value)
{
    const Matrix4x4f projection = Self(self).GetProjectionMatrix();
    Matrix4x4f inverse;
    InvertMatrix4x4_Full(projection.GetPtr(), inverse.GetPtr());
    // The clip-space point on the far side towards which the plane faces. Multiplying it by the
    // inverse projection gives q, the same point in camera space.
    const float corner[4] = {Sign(plane.x), Sign(plane.y), 1.0f, 1.0f};
    float q[4];
    for (int row = 0; row < 4; ++row)
    {
        q[row] = 0.0f;
        for (int column = 0; column < 4; ++column)
            q[row] += inverse.Get(row, column) * corner[column];
    }
    const float planeValues[4] = {plane.x, plane.y, plane.z, plane.w};
    const float dot = planeValues[0] * q[0] + planeValues[1] * q[1] + planeValues[2] * q[2] + planeValues[3] * q[3];
    // The fourth row of the projection times q gives back the corner's w, which is 1. With the
    // scale 2 / dot, the new depth at q is 2 - 1 = 1, equal to w, so the far plane passes through
    // q.
    const float scale = 2.0f / dot;
    Matrix4x4f result = projection;
    // New depth plus w equals the scaled plane equation, so a point on the plane gets depth -w,
    // the near limit. For the plane (0, 0, -1, -5), a point at z = -5 gives 5 - 5 = 0 and lands
    // exactly there.
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = planeValues[column] * scale - projection.Get(3, column);
    *value = result;
}

MonoArray* Camera_CUSTOM_GetHDRWarnings(MonoObject* self)
{
    const std::vector<std::string> warnings = Self(self).GetHDRWarnings();
    // Without warnings the script receives an array of length zero, not null.
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoString*), (uint32_t)warnings.size());
    for (size_t i = 0; i < warnings.size(); ++i)
        Scripting::SetScriptingArrayStringElementImpl(array, (int)i, scripting_string_new(warnings[i].c_str()));
    return array;
}
}

// Passing null brings back real rendering. It affects Render, RenderWithShader and
// RenderDontRestore, but not the cubemap calls, which go straight to the camera.
void SetCameraStandaloneRenderForTests(CameraStandaloneRenderFunction function)
{
    gStandaloneRenderForTests = function;
}

// Both macros must be defined before the include below, which reads them. The group name becomes
// part of the generated identifiers, such as kOrvelEngineCamera_IcallCount, so renaming it means
// changing their uses too.
#define ORVEL_ICALL_GROUP OrvelEngineCamera
// The arrays refer to functions in the unnamed namespace above, so they have to be generated in
// this source file.
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Camera/CameraBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"
// Stops the build when the table gains or loses an entry without this number being changed along
// with it.
static_assert(kOrvelEngineCamera_IcallCount == 110, "110 internal calls");

void ExportOrvelEngineCameraBindings()
{
    // Names and functions are parallel arrays sharing one count, so each name must stand at the
    // same index as its function.
    RegisterInternalCallTable(s_OrvelEngineCamera_IcallNames, s_OrvelEngineCamera_IcallFuncs, kOrvelEngineCamera_IcallCount);
}
