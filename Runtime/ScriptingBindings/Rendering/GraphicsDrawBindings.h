/*
 * Declares the native entry points that Mono calls for drawing, render targets, immediate-mode GL,
 * screen settings and frustum tests. Managed objects arrive as raw MonoObject and MonoArray
 * pointers, while math structs and argument records arrive by pointer: const where the call reads
 * them, non-const where it writes a result back. Three matrix stacks are shared, as globals, with
 * whatever includes this header. Mono binds an internal call by name and does not compare
 * signatures, so a parameter changed here has to change in the managed declaration as well.
 */
#pragma once

// The native side of the Graphics, GL, RenderBufferHelper, Screen and
// GeometryUtility internal calls, defined in GraphicsDrawBindings.cpp and
// registered by the Graphics group's table.
// One declaration per internal call, in the order of the definitions.

#include "Runtime/MonoTypes/ScriptingTypes.h"

// Types used through pointers alone, such as AABB, need no more than these names. The ones stored
// by value in the records below (Quaternionf, Matrix4x4f, RectT) must be complete, which is why
// the math headers are included as well.
class AABB;
class Matrix4x4f;
class Quaternionf;
class SphericalHarmonicsL2;
class Vector3f;
class Vector4f;
struct ColorRGBAf;
template<class T>
class RectT;
struct ScriptingRenderBuffer;
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Textures/RenderTargetsFromScript.h"

// An extern declaration may use an incomplete type, so code that calls into the stacks has to
// include the definition of MatrixStack itself.
class MatrixStack;

/// The script matrix stacks of GL.PushMatrix / GL.PopMatrix, one identity each at start.
extern MatrixStack g_WorldMatrixStack;
extern MatrixStack g_ViewMatrixStack;
extern MatrixStack g_ProjectionMatrixStack;

/// The managed records of the queued-drawing and texture-drawing calls, laid
/// out as the managed side lays them out (offsets checked in the source).
struct MonoInternal_DrawMeshTRArguments
{
    // Field order is the contract with the managed struct. With four-byte floats and no gaps,
    // rotation starts at 8, position at 24 and castShadows at 36, and the record ends at 48.
    int32_t layer;
    int32_t submeshIndex;
    Quaternionf rotation;
    Vector3f position;
    int32_t castShadows;
    int32_t receiveShadows;
    int32_t reflectionProbeAnchorInstanceID;
};

struct MonoInternal_DrawMeshMatrixArguments
{
    int32_t layer;
    int32_t submeshIndex;
    // Takes the place of rotation and position in the record above. Its 64 bytes start at 8, so
    // castShadows moves to 72 and the record ends at 84.
    Matrix4x4f matrix;
    int32_t castShadows;
    int32_t receiveShadows;
    int32_t reflectionProbeAnchorInstanceID;
};

struct MonoInternalDrawTextureArguments
{
    RectT<float> screenRect;
    // A managed reference inside the record, so the offsets after it depend on pointer size:
    // sourceRect starts at 24 with 8-byte pointers and at 20 with 4-byte ones.
    MonoObject* texture;
    RectT<float> sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBA32 color;
    // Follows the four-byte color. With 8-byte pointers it covers bytes 60 to 63, so material
    // lands on its natural boundary at 64.
    int32_t padding;
    MonoObject* material;
};

// The object references travel as separate parameters and not in the record, unlike DrawTexture,
// whose record holds its texture and material.
void Graphics_CUSTOM_Internal_DrawMeshTR(const MonoInternal_DrawMeshTRArguments* arguments, MonoObject* properties, MonoObject* material, MonoObject* mesh, MonoObject* camera);
void Graphics_CUSTOM_Internal_DrawMeshMatrix(const MonoInternal_DrawMeshMatrixArguments* arguments, MonoObject* properties, MonoObject* material, MonoObject* mesh, MonoObject* camera);
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* mesh, const Vector3f* position, const Quaternionf* rotation, int);
void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* mesh, const Matrix4x4f* matrix, int subMeshIndex);
void Graphics_CUSTOM_DrawProcedural(int topology, int vertexCount, int instanceCount);
void Graphics_CUSTOM_DrawProceduralIndirect(int topology, MonoObject* bufferWithArgs, int argsOffset);
void Graphics_CUSTOM_DrawTexture(const MonoInternalDrawTextureArguments* arguments);
void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights);
void Graphics_CUSTOM_ExecuteCommandBuffer(MonoObject* buffer);
void Graphics_CUSTOM_Blit(MonoObject* source, MonoObject* destination);
void Graphics_CUSTOM_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* material, int pass, bool setRT);
void Graphics_CUSTOM_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* material, MonoArray* offsets);
void Graphics_CUSTOM_Internal_SetNullRT();
void Graphics_CUSTOM_Internal_SetRTSimple(const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth, int mip, int face);
void Graphics_CUSTOM_Internal_SetMRTSimple(MonoArray* colors, const ScriptingRenderBuffer* depth, int mip, int face);
// The color actions come as arrays beside colors, the depth actions as single ints because there
// is one depth buffer. Array lengths travel inside the MonoArray, hence no count parameter.
void Graphics_CUSTOM_Internal_SetMRTFullSetup(MonoArray* colors, const ScriptingRenderBuffer* depth, int mip, int face, MonoArray* colorLoadActions, MonoArray* colorStoreActions, int depthLoadAction, int depthStoreAction);
// The buffer is non-const because the result is written into the caller's struct; nothing is
// returned.
void Graphics_CUSTOM_GetActiveColorBuffer(ScriptingRenderBuffer* buffer);
void Graphics_CUSTOM_GetActiveDepthBuffer(ScriptingRenderBuffer* buffer);
void Graphics_CUSTOM_ClearRandomWriteTargets();
void Graphics_CUSTOM_Internal_SetRandomWriteTargetRT(int index, MonoObject* renderTexture);
void Graphics_CUSTOM_Internal_SetRandomWriteTargetBuffer(int index, MonoObject* uav);
int RenderBufferHelper_CUSTOM_GetLoadAction(ScriptingRenderBuffer* buffer);
void RenderBufferHelper_CUSTOM_SetLoadAction(ScriptingRenderBuffer* buffer, int action);
int RenderBufferHelper_CUSTOM_GetStoreAction(ScriptingRenderBuffer* buffer);
void RenderBufferHelper_CUSTOM_SetStoreAction(ScriptingRenderBuffer* buffer, int action);
// Immediate mode depends on call order: Begin opens a batch, color and texture coordinates set
// current values that the following vertex takes, and End closes the batch. A color set after a
// vertex applies to later ones.
void GL_CUSTOM_Begin(int mode);
void GL_CUSTOM_End();
void GL_CUSTOM_Vertex3(float x, float y, float z);
void GL_CUSTOM_INTERNAL_CALL_Vertex(const Vector3f* v);
void GL_CUSTOM_INTERNAL_CALL_Color(const ColorRGBAf* c);
void GL_CUSTOM_INTERNAL_CALL_TexCoord(const Vector3f* v);
void GL_CUSTOM_TexCoord3(float x, float y, float z);
void GL_CUSTOM_TexCoord2(float x, float y);
void GL_CUSTOM_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* v);
void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z);
void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y);
void GL_CUSTOM_LoadOrtho();
void GL_CUSTOM_LoadPixelMatrix();
void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top);
void GL_CUSTOM_INTERNAL_CALL_Viewport(const RectT<float>* rect);
void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix);
void GL_CUSTOM_LoadIdentity();
void GL_CUSTOM_INTERNAL_get_modelview(Matrix4x4f* value);
void GL_CUSTOM_INTERNAL_set_modelview(const Matrix4x4f* value);
void GL_CUSTOM_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix);
// Push and Pop have to be balanced, since the stacks are global and a leftover entry would outlast
// the script that pushed it.
void GL_CUSTOM_PushMatrix();
void GL_CUSTOM_PopMatrix();
void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, bool renderIntoTexture, Matrix4x4f* result);
bool GL_Get_Custom_PropWireframe();
void GL_Set_Custom_PropWireframe(bool value);
bool GL_Get_Custom_PropSRGBWrite();
void GL_Set_Custom_PropSRGBWrite(bool value);
bool GL_Get_Custom_PropInvertCulling();
void GL_Set_Custom_PropInvertCulling(bool value);
void GL_CUSTOM_SetRevertBackfacing(bool revertBackFaces);
void GL_CUSTOM_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBAf* backgroundColor, float depth);
void GL_CUSTOM_ClearWithSkybox(bool clearDepth, MonoObject* camera);
void GL_CUSTOM_InvalidateState();
void GL_CUSTOM_IssuePluginEvent(int eventID);
void GL_CUSTOM_IssuePluginEventInternal(void* callback, int eventID);
void GL_CUSTOM_RenderTargetBarrier();
MonoArray* Screen_Get_Custom_PropResolutions();
// Resolution is nested in ScreenManager and so can't be forward declared; this return type is what
// requires ScreenManager.h.
ScreenManager::Resolution Screen_Get_Custom_PropCurrentResolution();
void Screen_CUSTOM_SetResolution(int width, int height, bool fullscreen, int preferredRefreshRate);
int Screen_Get_Custom_PropWidth();
int Screen_Get_Custom_PropHeight();
float Screen_Get_Custom_PropDpi();
bool Screen_Get_Custom_PropFullScreen();
void Screen_Set_Custom_PropFullScreen(bool value);
int Screen_Get_Custom_PropOrientation();
void Screen_Set_Custom_PropOrientation(int value);
int Screen_Get_Custom_PropSleepTimeout();
void Screen_Set_Custom_PropSleepTimeout(int value);
// The caller supplies the planes array to be filled, and the same kind of array then goes into
// TestPlanesAABB below.
void GeometryUtility_CUSTOM_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToProjection);
bool GeometryUtility_CUSTOM_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds);
bool Screen_Get_Custom_PropAutorotateToPortrait();
void Screen_Set_Custom_PropAutorotateToPortrait(bool value);
bool Screen_Get_Custom_PropAutorotateToPortraitUpsideDown();
void Screen_Set_Custom_PropAutorotateToPortraitUpsideDown(bool value);
bool Screen_Get_Custom_PropAutorotateToLandscapeLeft();
void Screen_Set_Custom_PropAutorotateToLandscapeLeft(bool value);
bool Screen_Get_Custom_PropAutorotateToLandscapeRight();
void Screen_Set_Custom_PropAutorotateToLandscapeRight(bool value);
