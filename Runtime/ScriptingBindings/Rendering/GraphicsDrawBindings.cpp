// The internal calls of Graphics (queued and immediate drawing, blits, render
// targets), RenderBufferHelper, GL (immediate mode, the matrix stacks, device
// state), Screen and GeometryUtility, registered by the Graphics group's
// table. None has a receiver; all address the main graphics device unless a
// call says otherwise.

#include "Runtime/ScriptingBindings/Rendering/GraphicsDrawBindings.h"

#include <cstddef>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/DrawUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/legacy-gui/DrawGUITexture.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/ScriptingBindings/Rendering/ScriptingPassState.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/Rendering/ImageFilters.h"
#include "Runtime/Rendering/IntermediateRenderer.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/RenderCommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/ComputeBuffer.h"
#include "Runtime/Shaders/GraphicsHelper.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

// The saved matrices behind GL.PushMatrix and GL.PopMatrix. Those two calls move all three stacks
// together, so one level always means a view, a world and a projection matrix saved at the same
// moment; pushing or popping just one of them would mix matrices of different levels.
MatrixStack g_WorldMatrixStack;
MatrixStack g_ViewMatrixStack;
MatrixStack g_ProjectionMatrixStack;

// Managed code passes these records by pointer and the calls read them in place, so each field has
// to sit where the managed struct has it. Here rotation takes the 16 bytes from 8 to 24 and
// position the 12 from 24 to 36. A field added or moved on one side alone stops the build here
// instead of shifting every later value.
static_assert(offsetof(MonoInternal_DrawMeshTRArguments, layer) == 0, "");
static_assert(offsetof(MonoInternal_DrawMeshTRArguments, submeshIndex) == 4, "");
static_assert(offsetof(MonoInternal_DrawMeshTRArguments, rotation) == 8, "");
static_assert(offsetof(MonoInternal_DrawMeshTRArguments, position) == 24, "");
static_assert(offsetof(MonoInternal_DrawMeshTRArguments, castShadows) == 36, "");
static_assert(offsetof(MonoInternal_DrawMeshTRArguments, receiveShadows) == 40, "");
static_assert(offsetof(MonoInternal_DrawMeshTRArguments, reflectionProbeAnchorInstanceID) == 44, "");
static_assert(sizeof(MonoInternal_DrawMeshTRArguments) == 48, "the managed record is 48 bytes");
// The same record with a whole matrix in place of rotation and position: its 64 bytes run from 8
// to 72, and the three ints after it end at 84.
static_assert(offsetof(MonoInternal_DrawMeshMatrixArguments, layer) == 0, "");
static_assert(offsetof(MonoInternal_DrawMeshMatrixArguments, submeshIndex) == 4, "");
static_assert(offsetof(MonoInternal_DrawMeshMatrixArguments, matrix) == 8, "");
static_assert(offsetof(MonoInternal_DrawMeshMatrixArguments, castShadows) == 72, "");
static_assert(offsetof(MonoInternal_DrawMeshMatrixArguments, receiveShadows) == 76, "");
static_assert(offsetof(MonoInternal_DrawMeshMatrixArguments, reflectionProbeAnchorInstanceID) == 80, "");
static_assert(sizeof(MonoInternal_DrawMeshMatrixArguments) == 84, "the managed record is 84 bytes");
// This record holds object pointers between its plain values, so the offsets hold for 8-byte
// pointers only: texture at 16 pushes sourceRect to 24, and material has to start on a multiple of
// 8, which is 64.
static_assert(offsetof(MonoInternalDrawTextureArguments, screenRect) == 0, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, texture) == 16, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, sourceRect) == 24, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, leftBorder) == 40, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, rightBorder) == 44, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, topBorder) == 48, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, bottomBorder) == 52, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, color) == 56, "");
static_assert(offsetof(MonoInternalDrawTextureArguments, material) == 64, "");
static_assert(sizeof(MonoInternalDrawTextureArguments) == 72, "the managed record is 72 bytes");
// The size matters as much as the offsets, because arrays of these buffers are walked natively:
// the third element is read at byte 32. The pointer's alignment leaves bytes 4 to 8 unused after
// the instance ID.
static_assert(offsetof(ScriptingRenderBuffer, m_RenderTextureInstanceID) == 0, "");
static_assert(offsetof(ScriptingRenderBuffer, m_BufferPtr) == 8, "");
static_assert(sizeof(ScriptingRenderBuffer) == 16, "a render buffer is 16 bytes");

namespace
{
// The modes as managed code sends them, with the numbers OpenGL gives the same primitives. They
// are not GfxPrimitiveType values and must pass through MapGLMode before they reach the device.
enum
{
    kGLLines = 1,
    kGLTriangles = 4,
    kGLTriangleStrip = 5,
    kGLQuads = 7
};

// Bit flags for GraphicsHelper::Clear. 6 is the bits 2 and 4 together, so depth and stencil are
// cleared as a pair, and since neither overlaps the color bit the flags can be added.
const int kClearColor = 1;
const int kClearDepthAndStencil = 6;
const float kOrthoNear = -1.0f;
const float kOrthoFar = 100.0f;

// The common end of both DrawMesh calls: it adds an intermediate renderer for the mesh rather than
// drawing at once, then puts the optional probe anchor and property block on it. The material
// travels as an instance ID in a PPtr, not as a resolved pointer, while mesh and camera are
// resolved here.
void QueueMesh(const Matrix4x4f& matrix, int layer, int submeshIndex, int castShadows, int receiveShadows,
               int probeAnchor, MonoObject* properties, MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    PPtr<Orvel::Material> materialReference;
    materialReference.SetInstanceID(ReadOnlyScriptingObjectOfType<Orvel::Material>(material).GetInstanceIDFromWrapper());
    MeshIntermediateRenderer* renderer = AddMeshIntermediateRenderer(
        matrix, ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetPtr(), materialReference, layer,
        (ShadowCastingMode)castShadows, receiveShadows != 0, submeshIndex,
        ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr());
    // No renderer was made for these arguments, so there is nothing to hold the anchor or the
    // properties and the call ends quietly.
    if (renderer == nullptr)
        return;
    // ID 0 means that the caller gave no anchor; the renderer then keeps the probe usage it was
    // created with. The usage is changed only together with an anchor.
    if (probeAnchor != 0)
    {
        PPtr<Transform> anchor;
        anchor.SetInstanceID(probeAnchor);
        renderer->SetReflectionProbeUsage(3);
        renderer->SetProbeAnchor(anchor);
    }
    // A call without a property block gives a null sheet and skips this. Otherwise the hash is
    // computed first, so that it matches the sheet's present contents when the renderer takes the
    // properties over.
    if (ShaderPropertySheet* sheet = ScriptingObjectWithIntPtrField<ShaderPropertySheet>(properties).GetPtr())
    {
        sheet->ComputeHash();
        renderer->CopyCustomPropertiesFrom(*sheet);
    }
}

/// The selected pass's shader is live (or loads); otherwise logs and answers
/// false. A pass that set up no channels (SetPass failed) counts as none.
bool HasScriptingPass()
{
    PPtr<Object> shader;
    shader.SetInstanceID(s_ScriptingCurrentShader);
    // The ID is tested before the PPtr is resolved, so an ID of 0 never starts a lookup. The
    // channels are tested as well because the DrawMeshNow calls dereference them right after this
    // answers true.
    if (s_ScriptingCurrentShader != 0 && (Object*)shader != nullptr && s_ScriptingCurrentChannels != nullptr)
        return true;
    ErrorString("DrawMesh requires material.SetPass before!");
    return false;
}

// Translates a GL.Begin mode and answers false for a number outside the four, such as 2 or 6. In
// that case type is left unset, so the caller must not read it.
bool MapGLMode(int mode, GfxPrimitiveType& type)
{
    switch (mode)
    {
        case kGLLines: type = kPrimitiveLines; return true;
        case kGLTriangles: type = kPrimitiveTriangles; return true;
        case kGLTriangleStrip: type = kPrimitiveTriangleStrip; return true;
        case kGLQuads: type = kPrimitiveQuads; return true;
        default: return false;
    }
}

// Unwraps a managed render texture for the blits and random write targets. The result may be null,
// and each caller decides what that means.
RenderTexture* RenderTextureArgument(MonoObject* texture)
{
    return ReadOnlyScriptingObjectOfType<RenderTexture>(texture).GetPtr();
}
}

// Graphics: queued drawing.

void Graphics_CUSTOM_Internal_DrawMeshTR(const MonoInternal_DrawMeshTRArguments* arguments, MonoObject* properties,
                                         MonoObject* material, MonoObject* mesh, MonoObject* camera)
{
    // Builds the matrix from position and rotation alone. This path has no scale, so a scaled mesh
    // has to come through the matrix variant below.
    Matrix4x4f matrix;
    matrix.SetTR(arguments->position, arguments->rotation);
    QueueMesh(matrix, arguments->layer, arguments->submeshIndex, arguments->castShadows, arguments->receiveShadows,
              arguments->reflectionProbeAnchorInstanceID, properties, material, mesh, camera);
}

void Graphics_CUSTOM_Internal_DrawMeshMatrix(const MonoInternal_DrawMeshMatrixArguments* arguments,
                                             MonoObject* properties, MonoObject* material, MonoObject* mesh,
                                             MonoObject* camera)
{
    QueueMesh(arguments->matrix, arguments->layer, arguments->submeshIndex, arguments->castShadows,
              arguments->receiveShadows, arguments->reflectionProbeAnchorInstanceID, properties, material, mesh,
              camera);
}

// Graphics: drawing now with the pass Material.SetPass selected.

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, const Vector3f* position,
                                                        const Quaternionf* rotation, int)
{
    // The pass is checked before the mesh is even unwrapped: without one the call logs and draws
    // nothing. The check also guarantees that the channels dereferenced below are not null.
    if (!HasScriptingPass())
        return;
    Mesh& drawn = ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetReference();
    // The call's last int is unnamed and goes unused; -1 stands where the matrix variant passes
    // its subMeshIndex.
    DrawUtil::DrawMesh(*s_ScriptingCurrentChannels, drawn, *position, *rotation, -1);
}

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, const Matrix4x4f* matrix,
                                                        int subMeshIndex)
{
    if (!HasScriptingPass())
        return;
    Mesh& drawn = ReadOnlyScriptingObjectOfType<Mesh>(mesh).GetReference();
    DrawUtil::DrawMesh(*s_ScriptingCurrentChannels, drawn, *matrix, subMeshIndex);
}

// Topology is cast as it comes, without MapGLMode, so the managed enum behind it has to use the
// numbers of GfxPrimitiveType. The GL.Begin modes are numbered separately and must not be passed
// here.
void Graphics_CUSTOM_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    DrawUtil::DrawProcedural((GfxPrimitiveType)topology, vertexCount, instanceCount);
}

// The instance and vertex counts come from the buffer, starting at argsOffset, instead of from
// arguments. A null buffer is logged and the draw skipped, since its handle is needed below.
void Graphics_CUSTOM_DrawProceduralIndirect(int topology, MonoObject* bufferWithArgs, int argsOffset)
{
    ComputeBuffer* buffer = ScriptingObjectWithIntPtrField<ComputeBuffer>(bufferWithArgs).GetPtr();
    if (buffer == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with null buffer");
        return;
    }
    DrawUtil::DrawProceduralIndirect((GfxPrimitiveType)topology, buffer->GetBufferHandle(), (uint32_t)argsOffset);
}

// Unpacks the record for DrawGUITexture. Nothing is checked on the way: the rectangles, borders
// and color go on unchanged, and so does a null texture or material.
void Graphics_CUSTOM_DrawTexture(const MonoInternalDrawTextureArguments* arguments)
{
    DrawGUITexture(arguments->screenRect, ReadOnlyScriptingObjectOfType<Texture>(arguments->texture).GetPtr(),
                   arguments->sourceRect, arguments->leftBorder, arguments->rightBorder, arguments->topBorder,
                   arguments->bottomBorder, arguments->color,
                   ReadOnlyScriptingObjectOfType<Orvel::Material>(arguments->material).GetPtr());
}

// The native list keeps the length and order of the managed array. An element that resolves to no
// light stays in its place as null rather than being dropped, so SetupVertexLights has to cope
// with gaps.
void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights)
{
    const uint32_t count = mono_array_length_safe(lights);
    std::vector<Light*> list(count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
        list[i] = ReadOnlyScriptingObjectOfType<Light>(mono_array_get(lights, MonoObject*, i)).GetPtr();
    SetupVertexLights(list, *g_SharedPassContext);
}

void Graphics_CUSTOM_ExecuteCommandBuffer(MonoObject* buffer)
{
    RenderingCommandBuffer& commands = ScriptingObjectWithIntPtrField<RenderingCommandBuffer>(buffer).GetRef();
    commands.ExecuteCommandBuffer(*g_SharedPassContext);
    // Temporary render textures are released only after the whole buffer has run, because later
    // commands may still read what earlier ones rendered into them. Releasing here also means that
    // temporaries the script did not release itself do not pile up from one execution to the next.
    commands.ReleaseTempRTs();
}

// Graphics: blits and render targets.

void Graphics_CUSTOM_Blit(MonoObject* source, MonoObject* destination)
{
    ImageFilters::Blit(ReadOnlyScriptingObjectOfType<Texture>(source).GetPtr(), RenderTextureArgument(destination));
}

void Graphics_CUSTOM_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material,
                                          int pass, bool setRT)
{
    Orvel::Material* blitMaterial = ReadOnlyScriptingObjectOfType<Orvel::Material>(material).GetPtr();
    // Raised before the blit touches any render target, so a failed call leaves the device state
    // as it was. The code below uses the material without another test and relies on the raise not
    // returning.
    if (blitMaterial == nullptr)
        Scripting::RaiseArgumentException("material is null");
    ImageFilters::Blit(ReadOnlyScriptingObjectOfType<Texture>(source).GetPtr(), RenderTextureArgument(destination),
                       blitMaterial, pass, setRT, (CubemapFace)-1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

// Blits with one tap per element of offsets; the array's length is the tap count, so three offsets
// give three taps. The material is tested before the offsets, and when both are null the material
// is the one reported.
void Graphics_CUSTOM_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material,
                                          MonoArray* offsets)
{
    Orvel::Material* blitMaterial = ReadOnlyScriptingObjectOfType<Orvel::Material>(material).GetPtr();
    if (blitMaterial == nullptr)
        Scripting::RaiseArgumentException("material is null");
    if (offsets == nullptr)
        Scripting::RaiseArgumentException("offsets is null");
    ScriptingArrayView<Vector2f> taps(offsets);
    ImageFilters::BlitMultiTap(ReadOnlyScriptingObjectOfType<Texture>(source).GetPtr(),
                               RenderTextureArgument(destination), blitMaterial, (int)taps.length, taps.data,
                               (CubemapFace)-1);
}

// Makes no render texture active, which sends rendering back to the screen. ActiveRenderTextureID
// reports this state as 0.
void Graphics_CUSTOM_Internal_SetNullRT()
{
    RenderTexture::SetActive(nullptr, 0, (CubemapFace)-1, 0);
}

// Treats the single color buffer as an array of one, so it takes the same check and set functions
// as multiple targets do. Depth is passed by reference, so the managed side must always supply a
// record, even when it describes no surface.
void Graphics_CUSTOM_Internal_SetRTSimple(const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth,
                                         int mip, int face)
{
    CheckRenderBuffersFromScript(1, color, *depth);
    SetRenderTargetFromScript(1, color, *depth, mip, (CubemapFace)face);
}

// The array's elements are handed on as consecutive native records, which the 16-byte size
// asserted at the top makes possible. The check runs before the set, so the buffers are examined
// before the current target is replaced.
void Graphics_CUSTOM_Internal_SetMRTSimple(MonoArray* colors, const ScriptingRenderBuffer* depth, int mip, int face)
{
    ScriptingArrayView<ScriptingRenderBuffer> buffers(colors);
    CheckRenderBuffersFromScript(buffers.length, buffers.data, *depth);
    SetRenderTargetFromScript((int)buffers.length, buffers.data, *depth, mip, (CubemapFace)face);
}

// Adds load and store actions to the multiple-target setup. Only the data pointers of the two
// action arrays are passed on, and the one count that goes with them is that of the colors: three
// color buffers call for three load actions and three store actions.
void Graphics_CUSTOM_Internal_SetMRTFullSetup(MonoArray* colors, const ScriptingRenderBuffer* depth, int mip,
                                             int face, MonoArray* colorLoadActions, MonoArray* colorStoreActions,
                                             int depthLoadAction, int depthStoreAction)
{
    ScriptingArrayView<ScriptingRenderBuffer> buffers(colors);
    CheckRenderBuffersFromScript(buffers.length, buffers.data, *depth);
    SetRenderTargetFromScript((int)buffers.length, buffers.data, *depth, mip, (CubemapFace)face,
                              ScriptingArrayView<int>(colorLoadActions).data,
                              ScriptingArrayView<int>(colorStoreActions).data, depthLoadAction, depthStoreAction);
}

namespace
{
// The texture in slot 0 stands for the whole target, so the color and depth buffers read back
// below carry the same ID. 0 means that no render texture is active.
int ActiveRenderTextureID()
{
    RenderTexture* active = RenderTexture::GetActive(0);
    return active != nullptr ? active->GetInstanceID() : 0;
}
}

// Fills the caller's record with two independent answers: the ID from the active texture and the
// surface from the device. With no render texture active the ID is 0, yet the surface is still the
// one the device is drawing to, and it alone identifies the buffer.
void Graphics_CUSTOM_GetActiveColorBuffer(ScriptingRenderBuffer* buffer)
{
    buffer->m_RenderTextureInstanceID = ActiveRenderTextureID();
    buffer->m_BufferPtr = GetGfxDevice().GetActiveRenderColorSurface(0).object;
}

void Graphics_CUSTOM_GetActiveDepthBuffer(ScriptingRenderBuffer* buffer)
{
    buffer->m_RenderTextureInstanceID = ActiveRenderTextureID();
    buffer->m_BufferPtr = GetGfxDevice().GetActiveRenderDepthSurface().object;
}

void Graphics_CUSTOM_ClearRandomWriteTargets()
{
    GetGfxDevice().ClearRandomWriteTargets();
}

// A null texture is a valid argument and binds texture ID 0 at that index. The buffer variant
// below has no such case and needs a live ComputeBuffer.
void Graphics_CUSTOM_Internal_SetRandomWriteTargetRT(int index, MonoObject* renderTexture)
{
    RenderTexture* texture = RenderTextureArgument(renderTexture);
    GetGfxDevice().SetRandomWriteTargetTexture(index, texture != nullptr ? texture->GetTextureID() : 0);
}

void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int index, MonoObject* uav)
{
    ComputeBuffer& buffer = ScriptingObjectWithIntPtrField<ComputeBuffer>(uav).GetRef();
    GetGfxDevice().SetRandomWriteTargetBuffer(index, buffer.GetBufferHandle());
}

// RenderBufferHelper: a buffer without a surface answers 0 and changes nothing.

int RenderBufferHelper_CUSTOM_GetLoadAction(ScriptingRenderBuffer* buffer)
{
    return buffer->m_BufferPtr != nullptr ? buffer->m_BufferPtr->loadAction : 0;
}

// Writes to the surface itself and not to the caller's record, so every other record that points
// to the same surface sees the new action. It is stored in one byte, so values have to stay within
// 0 to 255. SetStoreAction works the same way.
void RenderBufferHelper_CUSTOM_SetLoadAction(ScriptingRenderBuffer* buffer, int action)
{
    if (buffer->m_BufferPtr != nullptr)
        buffer->m_BufferPtr->loadAction = (uint8_t)action;
}

int RenderBufferHelper_CUSTOM_GetStoreAction(ScriptingRenderBuffer* buffer)
{
    return buffer->m_BufferPtr != nullptr ? buffer->m_BufferPtr->storeAction : 0;
}

void RenderBufferHelper_CUSTOM_SetStoreAction(ScriptingRenderBuffer* buffer, int action)
{
    if (buffer->m_BufferPtr != nullptr)
        buffer->m_BufferPtr->storeAction = (uint8_t)action;
}

// GL: immediate mode.

void GL_CUSTOM_Begin(int mode)
{
    // Stays unset when the mode is unknown; the raise below keeps it from being read.
    GfxPrimitiveType type;
    if (!MapGLMode(mode, type))
        Scripting::RaiseMonoException("Invalid mode for GL.Begin");
    // Opens the primitive with the channels of the pass that Material.SetPass selected, so the
    // pass has to be chosen before Begin. Vertices follow until GL.End closes it.
    GetGfxDevice().ImmediateBegin(type, s_ScriptingCurrentChannels);
}

void GL_CUSTOM_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_CUSTOM_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    GetGfxDevice().ImmediateVertex(v->x, v->y, v->z);
}

// Sets the current color, which the vertices sent after it pick up. Color and texture coordinates
// therefore have to come before the vertex they belong to.
void GL_CUSTOM_INTERNAL_CALL_Color(const ColorRGBAf* c)
{
    GetGfxDevice().ImmediateColor(c->r, c->g, c->b, c->a);
}

// The TexCoord calls set the coordinate for all texture units at once, while the MultiTexCoord
// calls set it for the given unit only. A TexCoord after a MultiTexCoord therefore overwrites it.
// The two-component forms send 0 as z.
void GL_CUSTOM_INTERNAL_CALL_TexCoord(const Vector3f* v)
{
    GetGfxDevice().ImmediateTexCoordAll(v->x, v->y, v->z);
}

void GL_CUSTOM_TexCoord3(float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, z);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

void GL_CUSTOM_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* v)
{
    GetGfxDevice().ImmediateTexCoord(unit, v->x, v->y, v->z);
}

void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, z);
}

void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

// GL: matrices.

void GL_CUSTOM_LoadOrtho()
{
    LoadFullScreenOrthoMatrix(kOrthoNear, kOrthoFar, false, GetGfxDevice());
}

// Uses the rectangle of the camera being rendered, found by its ID through a PPtr. Outside camera
// rendering, or when that camera is gone, nothing is loaded and the matrices stay as they are.
void GL_CUSTOM_LoadPixelMatrix()
{
    PPtr<Camera> current;
    current.SetInstanceID(GetRenderManager().GetCurrentCameraID());
    Camera* camera = current;
    if (camera != nullptr)
        LoadPixelMatrix(camera->GetCameraRect(true), GetGfxDevice(), true, true);
}

void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns four edges into an origin and a size. Left 0, right 640, bottom 480, top 0 gives the
    // origin (0, 480) and the size 640 by -480; the negative height is deliberately kept, as it is
    // what makes y run downwards.
    LoadPixelMatrix(RectT<float>(left, bottom, right - left, top - bottom), GetGfxDevice(), true, true);
}

void GL_CUSTOM_INTERNAL_CALL_Viewport(const RectT<float>* rect)
{
    SetGLViewport(*rect);
}

void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetProjectionMatrix(*matrix);
}

// Sets the identity as the view matrix; the projection is not part of this call. SetIdentity
// returns the matrix it filled, so it can be passed straight on.
void GL_CUSTOM_LoadIdentity()
{
    Matrix4x4f identity;
    GetGfxDevice().SetViewMatrix(identity.SetIdentity());
}

// Reads the world and view matrices combined, whereas the setter below puts its whole value into
// the view matrix.
void GL_CUSTOM_INTERNAL_get_modelview(Matrix4x4f* value)
{
    *value = GetGfxDevice().GetWorldViewMatrix();
}

void GL_CUSTOM_INTERNAL_set_modelview(const Matrix4x4f* value)
{
    GetGfxDevice().SetViewMatrix(*value);
}

// Replaces the world matrix and does not multiply it with the present one: after two calls in a
// row only the second matrix counts. Scripts that want to combine transforms have to multiply them
// first.
void GL_CUSTOM_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetWorldMatrix(*matrix);
}

void GL_CUSTOM_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    g_ViewMatrixStack.Push(device.GetViewMatrix());
    g_WorldMatrixStack.Push(device.GetWorldMatrix());
    g_ProjectionMatrixStack.Push(device.GetProjectionMatrix());
}

// Needs an earlier PushMatrix. All three stacks are popped before anything is read, and the device
// then gets what each stack answers after its pop.
void GL_CUSTOM_PopMatrix()
{
    GfxDevice& device = GetGfxDevice();
    g_WorldMatrixStack.Pop();
    g_ViewMatrixStack.Pop();
    g_ProjectionMatrixStack.Pop();
    device.SetViewMatrix(g_ViewMatrixStack.GetMatrix());
    device.SetWorldMatrix(g_WorldMatrixStack.GetMatrix());
    device.SetProjectionMatrix(g_ProjectionMatrixStack.GetMatrix());
}

void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, bool renderIntoTexture,
                                                   Matrix4x4f* result)
{
    // Works on a copy, because the device converts the matrix in place and the caller's projection
    // is const.
    Matrix4x4f matrix = *projection;
    const bool openGL = GetGraphicsCaps().usesOpenGLTextureCoords;
    // The last flag is true only when rendering into a texture on a device without OpenGL texture
    // coordinates. With OpenGL coordinates it is false whatever renderIntoTexture says.
    GetUncheckedRealGfxDevice().CalculateDeviceProjectionMatrix(matrix, openGL, renderIntoTexture && !openGL);
    *result = matrix;
}

// GL: device state.

bool GL_Get_Custom_PropWireframe()
{
    return GetGfxDevice().GetWireframe();
}

void GL_Set_Custom_PropWireframe(bool value)
{
    GetGfxDevice().SetWireframe(value);
}

bool GL_Get_Custom_PropSRGBWrite()
{
    return GetGfxDevice().GetSRGBWrite();
}

void GL_Set_Custom_PropSRGBWrite(bool value)
{
    GetGfxDevice().SetSRGBWrite(value);
}

bool GL_Get_Custom_PropInvertCulling()
{
    return GetGfxDevice().GetUserBackfaceMode();
}

void GL_Set_Custom_PropInvertCulling(bool value)
{
    GetGfxDevice().SetUserBackfaceMode(value);
}

// Writes the same device flag as the invertCulling property, so each overrides the other and the
// property's getter also reports what was set here.
void GL_CUSTOM_SetRevertBackfacing(bool revertBackFaces)
{
    GetGfxDevice().SetUserBackfaceMode(revertBackFaces);
}

void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBAf* backgroundColor,
                                           float depth)
{
    // Color and depth together give 1 + 6 = 7, depth alone 6, and neither gives 0. The background
    // color is dereferenced below in each case, so the pointer must be valid even when color is
    // not cleared.
    const int flags = (clearColor ? kClearColor : 0) + (clearDepth ? kClearDepthAndStencil : 0);
    GraphicsHelper::Clear(flags, *backgroundColor, depth, 0, *g_SharedPassContext);
}

void GL_CUSTOM_ClearWithSkybox(bool clearDepth, MonoObject* camera)
{
    ClearWithSkybox(clearDepth, ReadOnlyScriptingObjectOfType<Camera>(camera).GetPtr());
}

// Resets the device's state but keeps the script's matrices: they are pushed before the reset and
// restored after it. Push and pop balance, so levels the script itself has saved are not
// disturbed.
void GL_CUSTOM_InvalidateState()
{
    GL_CUSTOM_PushMatrix();
    GetGfxDevice().InvalidateState();
    GL_CUSTOM_PopMatrix();
}

void GL_CUSTOM_IssuePluginEvent(int eventID)
{
    GetGfxDevice().InsertCustomMarker(eventID);
}

// The callback arrives as a bare address, and the cast fixes its signature: it has to be a native
// function that takes one int, the event ID, and returns nothing.
void GL_CUSTOM_IssuePluginEventInternal(void* callback, int eventID)
{
    GetGfxDevice().InsertCustomMarkerCallback(reinterpret_cast<void (*)(int)>(callback), eventID);
}

void GL_CUSTOM_RenderTargetBarrier()
{
    GetGfxDevice().RenderTargetBarrier();
}

// Screen.

MonoArray* Screen_Get_Custom_PropResolutions()
{
    // The native resolutions are assigned straight into the managed array's elements, so
    // ScreenManager::Resolution must have the layout of the managed struct. An empty list gives an
    // empty array, not null.
    const ScreenManager::Resolutions resolutions = GetScreenManager().GetResolutions(0, false);
    ScreenManager::Resolution* elements = nullptr;
    MonoArray* array =
        CreateScriptingArray(GetCoreScriptingClasses().resolution, (uint32_t)resolutions.size(), elements);
    for (size_t i = 0; i < resolutions.size(); ++i)
        elements[i] = resolutions[i];
    return array;
}

ScreenManager::Resolution Screen_Get_Custom_PropCurrentResolution()
{
    return GetScreenManager().GetCurrentResolution();
}

void Screen_CUSTOM_SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate)
{
    GetScreenManager().RequestResolution(width, height, fullscreen, preferredRefreshRate);
}

int Screen_Get_Custom_PropWidth()
{
    return GetScreenManager().GetWidth();
}

int Screen_Get_Custom_PropHeight()
{
    return GetScreenManager().GetHeight();
}

float Screen_Get_Custom_PropDpi()
{
    return GetScreenManager().GetDPI();
}

bool Screen_Get_Custom_PropFullScreen()
{
    return GetScreenManager().IsFullScreen();
}

// Compares the value with the mode last asked for, not just the one in effect, because a requested
// change may still be waiting. Take a windowed player where SetResolution has just asked for
// fullscreen: the request reads 1, so setting false differs and is passed on. Compared with
// IsFullScreen alone, it would look unchanged and be lost.
void Screen_Set_Custom_PropFullScreen(bool value)
{
    ScreenManager& screen = GetScreenManager();
    int width, height, requestedFullscreen, refreshRate;
    screen.GetRequestedResolution(width, height, requestedFullscreen, refreshRate);
    // -1 means that no fullscreen change is pending, and only then does the present state decide.
    const bool current = requestedFullscreen != -1 ? requestedFullscreen == 1 : screen.IsFullScreen();
    if (value != current)
        screen.RequestSetFullscreen(value);
}

// Makes the getter and setter of one autorotation property, both working on a single bit of the
// screen manager's orientation mask. With a mask of 5 the properties for bits 1 and 4 read true
// and the other two false.
#define ORVEL_SCREEN_ORIENTATION(Name, bit)                                 \
    bool Screen_Get_Custom_Prop##Name()                                    \
    {                                                                      \
        return (GetScreenManager().GetEnabledOrientations() & (bit)) != 0; \
    }                                                                      \
    void Screen_Set_Custom_Prop##Name(bool value)                          \
    {                                                                      \
        GetScreenManager().SetIsOrientationEnabled((bit), value);          \
    }
// The bits have to be distinct powers of two and agree with the screen manager's mask; a shared
// bit would make two properties switch together.
ORVEL_SCREEN_ORIENTATION(AutorotateToPortrait, 1)
ORVEL_SCREEN_ORIENTATION(AutorotateToPortraitUpsideDown, 2)
ORVEL_SCREEN_ORIENTATION(AutorotateToLandscapeLeft, 4)
ORVEL_SCREEN_ORIENTATION(AutorotateToLandscapeRight, 8)
#undef ORVEL_SCREEN_ORIENTATION

int Screen_Get_Custom_PropOrientation()
{
    return GetScreenManager().GetScreenOrientation();
}

void Screen_Set_Custom_PropOrientation(int value)
{
    GetScreenManager().RequestOrientation(value);
}

int Screen_Get_Custom_PropSleepTimeout()
{
    return GetScreenManager().GetScreenTimeout();
}

void Screen_Set_Custom_PropSleepTimeout(int value)
{
    GetScreenManager().SetScreenTimeout(value);
}

// GeometryUtility: the caller's array is checked before anything is read or written.

void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToProjection)
{
    ScriptingArrayView<Plane> view(planes);
    // A view volume has six sides and the extraction writes one plane for each into the caller's
    // array, so an array of five raises before any element is touched.
    if (view.length < 6)
        Scripting::RaiseArgumentException("Planes array must hold 6 planes");
    ExtractProjectionPlanes(*worldToProjection, view.data);
}

// Takes its plane count from the array, so unlike the extraction it is not tied to six: a script
// may test bounds against fewer planes or add its own.
bool GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    ScriptingArrayView<Plane> view(planes);
    return TestPlanesAABB(view.data, (int)view.length, *bounds);
}
