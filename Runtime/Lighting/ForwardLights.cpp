/*
 * Chooses the lights that affect each object and turns them into shader constants, keywords and
 * textures. FindForwardLightsForObject ranks an object's culled lights into a main light, additive
 * lights, vertex lights and spherical harmonics, and appends the result to a byte buffer as a
 * ForwardLightsBlock followed by light pointers. SetupForwardBaseLights later reads such a block,
 * while SetupForwardAddLight handles one additive light at a time. The vertex-lit path is
 * separate: it carries up to eight lights in view space through SetupVertexLightShaderParams. The
 * setup functions write to the device's built-in parameter values and to the given pass context,
 * so a later call overwrites what an earlier one set.
 */
#include "Runtime/Lighting/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/GfxVertexLight.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbeQueries.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/RenderRecords/CameraUtil.h"
#include "Runtime/RenderRecords/CullingTypes.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/ShaderNames/ShaderKeywords.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
Lumora::FastPropertyName kSLPropLightTexture0;

/// Built-in slots looked up once by name.
int VectorSlot(const char* name)
{
    // Stays -1 when the look-up writes no slot; SetVector and the matrix code skip negative slots,
    // so a missing parameter is not written.
    int slot = -1;
    IsVectorBuiltinParam(name, &slot);
    return slot;
}

int MatrixSlot(const char* name)
{
    int slot = -1;
    IsMatrixBuiltinParam(name, &slot);
    return slot;
}

struct LightSlots
{
    int worldSpaceLightPos0 = VectorSlot("_WorldSpaceLightPos0");
    int lightColor0 = VectorSlot("_LightColor0");
    int lightMatrix0 = MatrixSlot("_LightMatrix0");
    int vertexLightParams = VectorSlot("orvel_VertexLightParams");
    int fourLightPosX0 = VectorSlot("orvel_4LightPosX0");
    int fourLightPosY0 = VectorSlot("orvel_4LightPosY0");
    int fourLightPosZ0 = VectorSlot("orvel_4LightPosZ0");
    int fourLightAtten0 = VectorSlot("orvel_4LightAtten0");
    int lightModelAmbient = VectorSlot("glstate_lightmodel_ambient");
    int color[8], position[8], spotDirection[8], atten[8];
    LightSlots()
    {
        char name[64];
        for (int i = 0; i < 8; ++i)
        {
            snprintf(name, sizeof(name), "orvel_LightColor%d", i);
            color[i] = VectorSlot(name);
            snprintf(name, sizeof(name), "orvel_LightPosition%d", i);
            position[i] = VectorSlot(name);
            snprintf(name, sizeof(name), "orvel_SpotDirection%d", i);
            spotDirection[i] = VectorSlot(name);
            snprintf(name, sizeof(name), "orvel_LightAtten%d", i);
            atten[i] = VectorSlot(name);
        }
    }
};

const LightSlots& Slots()
{
    // Built on the first call, not at program start, so the names are looked up only once the
    // renderer asks for them.
    static const LightSlots slots;
    return slots;
}

struct LightKeywords
{
    int spot = keywords::Create("SPOT");
    int directional = keywords::Create("DIRECTIONAL");
    int directionalCookie = keywords::Create("DIRECTIONAL_COOKIE");
    int point = keywords::Create("POINT");
    int pointCookie = keywords::Create("POINT_COOKIE");
    int vertexLightOn = keywords::Create("VERTEXLIGHT_ON");

    // Leaves vertexLightOn alone on purpose: SetupForwardBaseLights sets it before the main
    // light's keyword set-up comes through here, and clearing it would undo that choice.
    void ClearAll(ShaderKeywordSet& set) const
    {
        set.Disable(spot);
        set.Disable(directional);
        set.Disable(directionalCookie);
        set.Disable(point);
        set.Disable(pointCookie);
    }
};

const LightKeywords& Keywords()
{
    static const LightKeywords lightKeywords;
    return lightKeywords;
}

void SetVector(int slot, const Vector4f& value)
{
    if (slot >= 0)
        GetGfxDevice().GetBuiltinParamValues().SetVectorParam(slot, value);
}

Vector4f ToVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}
} // namespace

// Indexed by the numeric value of the render mode, so the order of the entries must match the enum
// and a mode outside 0 to 2 would read past the array.
const float kRenderModeSortBias[3] = {0.0f, 1000.0f, -1000.0f};

float GetRenderModeSortBias(LightRenderMode mode)
{
    return kRenderModeSortBias[mode];
}

// The factor makes attenuation fall to 1/26 at the light's range, whatever the range is. A range
// of 5 gives 25 / 25 = 1, and at distance 5 the result is 1 / (1 + 1 * 25). The range must not be
// zero.
float CalculateLightQuadFac(float range)
{
    return 25.0f / (range * range);
}

// Takes the squared distance, which spares callers a square root. The result is 1 at the light and
// never quite reaches zero, not even beyond the range.
float LightAttenuateApprox(float sqrDistance, float range)
{
    return 1.0f / (1.0f + CalculateLightQuadFac(range) * sqrDistance);
}

// Builds the world-to-light-texture matrix. For a directional light without a cookie, and for an
// unlisted type, out is left untouched, so the caller must pass in a matrix that already holds a
// usable value.
void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& out)
{
    const Matrix4x4f& worldToLight = light.m_WorldToLocalMatrix;
    const float invRange = 1.0f / light.m_Range;
    switch (light.m_Type)
    {
    case kLightPoint:
        // After this scale a point at exactly the light's range lies at distance 1 from the origin
        // of light space.
        out.SetScale(Vector3f(invRange, invRange, invRange));
        out *= worldToLight;
        break;
    case kLightDirectional:
    {
        if (!light.m_HasCookie)
            return;
        const float scale = 1.0f / light.m_CookieSize;
        // Maps the cookie's width, centred on the light, to 0..1. With a cookie size of 10, x = -5
        // becomes -0.5 + 0.5 = 0 and x = 5 becomes 1. Depth is scaled to zero because the cookie
        // does not vary along the light.
        out.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        out.Scale(Vector3f(scale, scale, 0.0f));
        out *= worldToLight;
        break;
    }
    case kLightSpot:
        out.SetIdentity();
        // Makes w grow with depth, so that dividing by w projects the cone. With a half angle of
        // 45 degrees the cotangent is 1, and an edge point x = 3, z = 3 gives 3 / (2 * 3) = 0.5;
        // the range cancels out. The cone's edge therefore lies 0.5 from the centre at every
        // depth.
        out.Get(3, 2) = 2.0f / light.m_CotanHalfSpotAngle;
        out.Get(3, 3) = 0.0f;
        out.Scale(Vector3f(invRange, invRange, invRange));
        out *= worldToLight;
        break;
    default:
        break;
    }
}

void SetLightScissorRect(const RectT<float>& lightRect, const RectT<float>& viewRect, bool viewportRelative,
                         GfxDevice& device)
{
    // lightRect is in fractions of the view: x = 0.25 in a view 800 wide gives pixel 200.
    RectT<float> rect(lightRect.x * viewRect.width, lightRect.y * viewRect.height, lightRect.width * viewRect.width,
                      lightRect.height * viewRect.height);
    // The view's own origin is added only for absolute coordinates; a viewport-relative rectangle
    // must start from zero.
    if (!viewportRelative)
    {
        rect.x += viewRect.x;
        rect.y += viewRect.y;
    }
    RectT<int> pixels = RectfToRectInt(rect);
    ApplyViewportOffsetIfNeeded(device, pixels);
    device.SetScissorRect(pixels);
}

// Puts back the scissor state from before SetLightScissorRect, so the caller must read both the
// flag and the rectangle before setting the light's own.
void ClearScissorRect(bool scissorWasEnabled, const RectT<int>& previous, GfxDevice& device)
{
    if (scissorWasEnabled)
        device.SetScissorRect(previous);
    else
        device.DisableScissor();
}

// Safe to repeat, as the name is initialised only while it is invalid. It must have run before
// kSLPropLightTexture0.index is used.
void InitializeForwardLightPropertyNames()
{
    if (!kSLPropLightTexture0.IsValid())
        kSLPropLightTexture0.Init("_LightTexture0");
}

void SetupLightShaderKeyword(const SharedLightData& light, ShaderPassContext& context)
{
    const LightKeywords& k = Keywords();
    // The context keeps its keywords from one light to the next, so the old light type is cleared
    // first; otherwise two types could be enabled together.
    k.ClearAll(context.keywords);
    switch (light.m_Type)
    {
    case kLightSpot:
        context.keywords.Enable(k.spot);
        break;
    case kLightDirectional:
        context.keywords.Enable(light.m_HasCookie ? k.directionalCookie : k.directional);
        break;
    case kLightPoint:
        context.keywords.Enable(light.m_HasCookie ? k.pointCookie : k.point);
        break;
    default:
        break;
    }
}

void SetupLightShaderProperties(const SharedLightData& light, float fade, ShaderPassContext& context)
{
    const ColorRGBAf& c = light.m_VertexLight.color;
    // The fade scales alpha along with the colour, so a fade of 0 gives an all-zero light.
    SetVector(Slots().lightColor0, Vector4f(c.r * fade, c.g * fade, c.b * fade, c.a * fade));

    InitializeForwardLightPropertyNames();
    Texture* texture = nullptr;
    switch (light.m_Type)
    {
    case kLightPoint:
        // Without a cookie, a point light gets the attenuation texture in the same property, so
        // the keyword chosen for the cookie state must agree with this choice.
        texture = light.m_HasCookie ? light.GetCookie() : static_cast<Texture*>(builtintex::GetAttenuationTexture());
        break;
    case kLightDirectional:
        if (light.m_HasCookie)
            texture = light.GetCookie();
        break;
    case kLightSpot:
        if (light.m_HasCookie)
            texture = light.GetCookie();
        else if (RenderSettings* settings = GetRenderSettingsPtr())
            texture = settings->GetDefaultSpotCookie();
        break;
    default:
        break;
    }
    // With no texture, as for a directional light without a cookie, the property keeps what it
    // had.
    if (texture != nullptr)
        context.properties.SetTexture(kSLPropLightTexture0.index, texture);
}

namespace
{
/// The light matrix, keyword and properties of a base or additive light.
void SetupLightMatrixKeywordAndProperties(const SharedLightData& light, float fade, ShaderPassContext& context)
{
    const int matrixSlot = Slots().lightMatrix0;
    if (matrixSlot >= 0)
    {
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        // Starts from the current value because CalculateLightMatrix may return without writing;
        // the store below then puts the same matrix back instead of an undefined one.
        Matrix4x4f matrix = values.GetMatrixParam(matrixSlot);
        CalculateLightMatrix(light, matrix);
        values.SetMatrixParam(matrixSlot, matrix);
    }
    SetupLightShaderKeyword(light, context);
    SetupLightShaderProperties(light, fade, context);
}

// Gives the direction towards the light, the reverse of its forward z axis. The w of 0 marks a
// direction, where SetupForwardAddLight writes 1 for a position.
Vector4f DirectionalLightPosition(const SharedLightData& light)
{
    const Vector3f forward = light.m_WorldMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
    return Vector4f(-forward.x, -forward.y, -forward.z, 0.0f);
}

Vector3f LightWorldPosition(const SharedLightData& light)
{
    return light.m_WorldMatrix.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
}
} // namespace

// The caller supplies the fade; for the last pixel light that is the block's lastAddLightFade,
// which lets the light weaken before it drops out of the additive set.
void SetupForwardAddLight(const SharedLightData& light, float fade, ShaderPassContext& context)
{
    if (light.m_Type == kLightDirectional)
        SetVector(Slots().worldSpaceLightPos0, DirectionalLightPosition(light));
    else
    {
        const Vector3f position = LightWorldPosition(light);
        SetVector(Slots().worldSpaceLightPos0, Vector4f(position.x, position.y, position.z, 1.0f));
    }
    SetupLightMatrixKeywordAndProperties(light, fade, context);
}

// Sets up the base pass from one block: vertex lights first, then the main light. The block's main
// light must be directional, since its position constant is always written as a direction.
void SetupForwardBaseLights(const ForwardLightsBlock& block, ShaderPassContext& context)
{
    const LightSlots& slots = Slots();
    // A forward-base block never holds more than four vertex lights; more are ignored.
    const int count = block.vertexLightCount < 4 ? block.vertexLightCount : 4;
    const ActiveLight* const* vertexLights = block.GetVertexLights();
    // Positions are stored per axis, one light per component, so four lights fill three vectors.
    // Unused entries stay black.
    Vector4f colors[4], posX(0, 0, 0, 0), posY(0, 0, 0, 0), posZ(0, 0, 0, 0), atten(1, 1, 1, 1);
    for (int k = 0; k < 4; ++k)
        colors[k] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (int k = 0; k < count; ++k)
    {
        const SharedLightData& light = *vertexLights[k]->lightData;
        float weight = 1.0f;
        if (k == 0 && block.lastAddLightFade != 1.0f)
            weight = 1.0f - block.lastAddLightFade;
        else if (k == count - 1)
            weight = block.lastVertexLightFade;
        const Vector3f position = LightWorldPosition(light);
        posX[k] = position.x;
        posY[k] = position.y;
        posZ[k] = position.z;
        const ColorRGBAf& c = light.m_VertexLight.color;
        colors[k] = Vector4f(c.r * weight, c.g * weight, c.b * weight, c.a * weight);
        atten[k] = CalculateLightQuadFac(light.m_Range);
    }
    const LightKeywords& keys = Keywords();
    // Without vertex lights the four-light constants keep older values; disabling the keyword is
    // what turns them off.
    if (count > 0)
    {
        for (int k = 0; k < 4; ++k)
            SetVector(slots.color[k], colors[k]);
        SetVector(slots.fourLightPosX0, posX);
        SetVector(slots.fourLightPosY0, posY);
        SetVector(slots.fourLightPosZ0, posZ);
        SetVector(slots.fourLightAtten0, atten);
        context.keywords.Enable(keys.vertexLightOn);
    }
    else
        context.keywords.Disable(keys.vertexLightOn);

    if (block.mainLight == nullptr)
    {
        // A black light colour stands for no main light. The matrix, texture and light-type
        // keywords are not touched on this path.
        SetVector(slots.lightColor0, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const SharedLightData& main = *block.mainLight->lightData;
    SetVector(slots.worldSpaceLightPos0, DirectionalLightPosition(main));
    SetupLightMatrixKeywordAndProperties(main, 1.0f, context);
}

// Clamps count to 0..8, so further lights are ignored, and converts positions and directions to
// view space with the device's current view matrix. That matrix must therefore be set before the
// call.
void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, ShaderPassContext& context)
{
    const LightSlots& slots = Slots();
    if (count > 8)
        count = 8;
    if (count < 0)
        count = 0;
    const Matrix4x4f& view = GetGfxDevice().GetViewMatrix();
    bool anySpot = false, anyLocal = false;
    for (int k = 0; k < count; ++k)
    {
        const GfxVertexLight& light = lights[k];
        SetVector(slots.color[k], ToVector(light.color));
        const Vector3f p(light.position.x, light.position.y, light.position.z);
        if (light.type == kLightDirectional)
        {
            // For a directional light the position field holds a direction, so it is rotated
            // without translation and then negated to point towards the light.
            const Vector3f d = view.MultiplyVector3(p);
            SetVector(slots.position[k], Vector4f(-d.x, -d.y, -d.z, 0.0f));
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(p);
            SetVector(slots.position[k], Vector4f(v.x, v.y, v.z, 1.0f));
            anyLocal = true;
        }
        if (light.spotAngle <= 0.0f)
        {
            // A spot angle of zero or less means no cone. The outer cosine becomes -1, the lowest
            // a cosine can be, so no direction falls outside it.
            SetVector(slots.spotDirection[k], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
            SetVector(slots.atten[k], Vector4f(-1.0f, 1.0f, light.quadAtten, light.range * light.range));
        }
        else
        {
            const Vector3f d = view.MultiplyVector3(
                Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
            SetVector(slots.spotDirection[k], Vector4f(-d.x, -d.y, -d.z, 0.0f));
            const float angle = light.spotAngle * (3.14159265358979f / 180.0f);
            // The inner cone is half as wide as the outer one. For a 60 degree spot, cosOuter =
            // cos 30 = 0.866 and cosInner = cos 15 = 0.966, so the stored scale is about 1 / 0.1 =
            // 10.
            const float cosOuter = std::cos(angle * 0.5f);
            const float cosInner = std::cos(angle * 0.25f);
            const float difference = cosInner - cosOuter;
            // For a tiny angle both cosines can round to the same float; the scale is then 1
            // instead of a division by zero.
            SetVector(slots.atten[k], Vector4f(cosOuter, difference != 0.0f ? 1.0f / difference : 1.0f,
                                               light.quadAtten, light.range * light.range));
            anySpot = true;
        }
    }
    // Blacks out the slots that this call does not use, which may still hold lights from an
    // earlier draw.
    for (int k = count; k < 8; ++k)
    {
        SetVector(slots.color[k], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        SetVector(slots.position[k], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    }
    SetVector(slots.vertexLightParams, Vector4f((float)count, 0.0f, 1.0f, 0.0f));

    const LightKeywords& keys = Keywords();
    keys.ClearAll(context.keywords);
    // One spot light switches the whole draw to the spot keyword, even among point lights. With
    // directional lights alone, or no lights, none of the type keywords is enabled.
    if (anySpot)
        context.keywords.Enable(keys.spot);
    else if (anyLocal)
        context.keywords.Enable(keys.point);
}

void SetupVertexLights(int count, const ActiveLight* const* lights, ShaderPassContext& context)
{
    GfxVertexLight vertexLights[8];
    const int n = count < 8 ? count : 8;
    for (int i = 0; i < n; ++i)
    {
        // Works on a copy, so the fade never alters the shared light data. Alpha is set to 1
        // rather than faded.
        vertexLights[i] = lights[i]->lightData->m_VertexLight;
        const float fade = lights[i]->visibilityFade;
        ColorRGBAf& c = vertexLights[i].color;
        c = ColorRGBAf(c.r * fade, c.g * fade, c.b * fade, 1.0f);
    }
    SetupVertexLightShaderParams(n, vertexLights, context);
}

// Unlike the overload above, this one also sets the ambient colour and applies no visibility fade.
// Null lights are skipped and do not use up one of the eight places.
void SetupVertexLights(const std::vector<Light*>& lights, ShaderPassContext& context)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        SetVector(Slots().lightModelAmbient, ToVector(settings->GetFFAmbientDeviceColor()));
    GfxVertexLight vertexLights[8];
    int n = 0;
    for (Light* light : lights)
    {
        if (light == nullptr)
            continue;
        vertexLights[n++] = light->GetLightData().m_VertexLight;
        if (n == 8)
            break;
    }
    SetupVertexLightShaderParams(n, vertexLights, context);
}

// ---------------------------------------------------------------------------
// Per-object forward lights

namespace
{
const int kMaxForwardVertexLights = 4;
const int kMaxVertexLitLights = 8;
// A key gap this large turns the cross-fade off. It equals the 1000 step in kRenderModeSortBias,
// so a forced difference in mode is not blended away.
const float kMaxFadeKeyRange = 1000.0f;

/// Makes buffer size bytes long, growing its storage at least twofold when it must grow.
void ResizeByDoubling(dynamic_array<unsigned char>& buffer, size_t size)
{
    // Growing can move the storage, so blocks have to be remembered by offset, not by pointer.
    // With a capacity of 1000, a need of 1100 reserves 2000 and a need of 2500 reserves 2500.
    if (size > buffer.capacity())
        buffer.reserve(std::max(size, buffer.capacity() * 2));
    buffer.resize_uninitialized(size);
}

/// The cross-fade weight of boundary entry b of keys: 1 unless the keys around it lie
/// within kMaxFadeKeyRange; ok tells whether a fade applies.
float BoundaryFade(const CulledLight* list, uint32_t n, int b, bool& ok)
{
    ok = false;
    // The first and last entries lack a neighbour on one side, so they do not fade.
    if (b <= 0 || b >= (int)n - 1)
        return 1.0f;
    const float delta = list[b - 1].sortKey - list[b + 1].sortKey;
    // Written as a negated comparison so that a NaN gap also ends here.
    if (!(delta < kMaxFadeKeyRange))
        return 1.0f;
    ok = true;
    // Expects keys in falling order. Keys 10, 6, 2 give (6 - 2) / 8.001, about 0.5. The weight
    // nears 0 as the entry's key approaches the next one's, which is where they would swap; the
    // 0.001 prevents 0 / 0 for equal keys.
    const float t = (list[b].sortKey - list[b + 1].sortKey) / (delta + 0.001f);
    return std::min(1.0f, std::max(0.0f, t));
}
}

// Adds a light to the block's harmonics as if it were directional, seen from the centre of the
// object's bounds. The block's sh must already be initialised, because this only accumulates.
void AddLightToSH(const VisibleNode& node, const SharedLightData& light, ForwardLightsBlock& block, float weight)
{
    Vector3f direction;
    float scale = weight;
    if (light.m_Type == kLightDirectional)
    {
        const Vector3f forward = light.m_WorldMatrix.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f));
        direction = -forward;
    }
    else
    {
        const Vector3f center = node.transformInfo.worldAABB.GetCenter();
        const Vector3f toLight = light.m_WorldMatrix.GetPosition() - center;
        const float length = Magnitude(toLight);
        // A light almost exactly at the centre has no usable direction, and dividing by its length
        // would blow up.
        direction = length > 1e-5f ? toLight / length : Vector3f(0.0f, 0.0f, 0.0f);
        const float extentsSq = SqrMagnitude(node.transformInfo.localAABB.GetExtent());
        // The distance is taken as at least the size of the bounds, so a light inside a large
        // object does not light all of it at full strength.
        const float distSq = std::max(SqrMagnitude(toLight), extentsSq);
        const float rangeSq = light.m_Range * light.m_Range;
        float atten = 1.0f / (1.0f + 25.0f / rangeSq * distSq);
        // Weakens a light that is smaller than the object. With range 10, squared extents 400 and
        // distance 5, the attenuation is 1 / (1 + 0.25 * 400) = 1/101, then times 100 / 400, about
        // 0.0025.
        if (extentsSq > rangeSq)
            atten *= rangeSq / extentsSq;
        scale *= atten;
    }
    const ColorRGBAf& c = light.m_LinearFinalColor;
    block.sh.AddDirectionalLight(direction, ColorRGBAf(c.r * scale, c.g * scale, c.b * scale, c.a * scale));
}

// Appends one block for the node. The block stores pointers into activeLights.lights, so that
// array must neither move nor go away while the buffer is in use. The input list must be in
// ranking order, because the limits go to the earliest entries.
void FindForwardLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, uint32_t count,
                                const ActiveLights& activeLights, const VisibleNode& node,
                                const FindForwardLightsParams& params)
{
    BaseRenderer* renderer = node.renderer;
    // The mask keeps the shift within 0..31, where it is defined.
    const uint32_t layerMask = 1u << (renderer->GetLayer() & 31);
    const bool useProbes =
        IsUsingLightProbesForRendering(renderer, (params.flags & FindForwardLightsParams::kProbesHaveTetrahedra) != 0,
                                       (params.flags & FindForwardLightsParams::kSceneHasProbes) != 0);
    const bool vertexLit = (params.flags & FindForwardLightsParams::kVertexLit) != 0;
    const bool lightmapped = (params.flags & FindForwardLightsParams::kLightmapped) != 0;
    const bool noAdditivePass = (params.flags & FindForwardLightsParams::kNoAdditivePass) != 0;

    // Off-screen lights are ranked out of a copy of the list (only nodes that have any).
    dynamic_array<CulledLight> onScreen(kMemTempAlloc);
    const CulledLight* list = lights;
    uint32_t n = count;
    if (!vertexLit && node.hasOffscreenLights)
    {
        onScreen.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!activeLights.lights[lights[i].lightIndex].isOffscreen)
                onScreen.push_back(lights[i]);
        }
        list = onScreen.data();
        n = (uint32_t)onScreen.size();
    }

    // The header, with room for every light pointer the ranking can write (one extra for
    // the pixel-boundary light that is also a vertex light).
    const size_t offset = buffer.size();
    ResizeByDoubling(buffer, offset + sizeof(ForwardLightsBlock) + (size_t)(n + 1) * sizeof(const ActiveLight*));
    // The block and out point straight into the buffer. They stay valid because later resizes in
    // this function only shrink it.
    ForwardLightsBlock* block = new (buffer.data() + offset) ForwardLightsBlock;
    block->mainLight = nullptr;
    block->addLightCount = 0;
    block->vertexLightCount = 0;
    block->lastAddLightFade = 1.0f;
    block->lastVertexLightFade = 1.0f;
    const ActiveLight** out = reinterpret_cast<const ActiveLight**>(block + 1);

    // Vertex-lit objects skip the ranking: the first eight lights are taken in list order, with no
    // main light, no harmonics and both fades left at 1.
    if (vertexLit)
    {
        block->sh.SetZero();
        const int vertexCount = (int)std::min<uint32_t>(n, kMaxVertexLitLights);
        for (int k = 0; k < vertexCount; ++k)
            out[k] = &activeLights.lights[list[k].lightIndex];
        block->vertexLightCount = vertexCount;
        buffer.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + (size_t)vertexCount * sizeof(*out));
        return;
    }

    if (activeLights.hasMainLight && !activeLights.lights.empty())
    {
        const ActiveLight& first = activeLights.lights[0];
        // The shared main light is refused when its culling mask excludes the object's layer, when
        // it has a cookie, or when its lightmap state is 1 and the object uses probes. The loop
        // below may then pick another.
        if ((first.cullingMask & layerMask) != 0 && !first.hasCookie && !(useProbes && first.lightmapState == 1))
            block->mainLight = &first;
    }
    // Probes replace the ambient term, so the sum starts from zero and the probe is added near the
    // end.
    if (useProbes)
        block->sh.SetZero();
    else
        block->sh = params.ambientSH;

    // One entry more than the limit, so the boundary light can be inserted in front of four
    // existing ones without overrunning the array.
    const ActiveLight* vertexLights[kMaxForwardVertexLights + 1];
    int addCount = 0;
    int vertexCount = 0;
    int pixelBoundary = -1;
    for (uint32_t i = 0; i < n; ++i)
    {
        const ActiveLight& light = activeLights.lights[list[i].lightIndex];
        const bool lightmappedSkip = lightmapped && light.lightmapState == 0;
        if (list[i].lightIndex == 0 && block->mainLight != nullptr && !lightmappedSkip)
            continue;
        // With no main light yet, the first suitable directional light in the list takes the role
        // and uses up no pixel-light place.
        if (block->mainLight == nullptr && light.renderMode != kLightRenderModeNotImportant &&
            light.lightType == kLightDirectional && !lightmappedSkip && !light.hasCookie)
        {
            block->mainLight = &light;
            continue;
        }
        const bool important = light.renderMode == kLightRenderModeImportant;
        // Important lights ignore the pixel limit but still count towards it. With a limit of 1
        // and an important light first, the next automatic light already falls through to vertex
        // lighting.
        if ((important || (light.renderMode != kLightRenderModeNotImportant && addCount < params.pixelLightCount)) &&
            !noAdditivePass)
        {
            out[addCount++] = &light;
            // Stores the list index, not addCount, because BoundaryFade compares neighbouring keys
            // in the list. An important light filling the last place sets no boundary, as the
            // limit cannot push it out.
            if (addCount == params.pixelLightCount && !important)
                pixelBoundary = (int)i;
            continue;
        }
        // On lightmapped objects the lights left over at this point are dropped, not approximated
        // per vertex or in harmonics.
        if (lightmapped)
            continue;
        if (light.lightType == kLightDirectional || vertexCount >= kMaxForwardVertexLights)
            AddLightToSH(node, *light.lightData, *block, 1.0f);
        else
            vertexLights[vertexCount++] = &light;
    }

    // Cross-fade at the pixel-light boundary: the boundary light also lights per vertex or SH.
    int vertexBoundary = addCount + vertexCount - 1;
    bool fades = false;
    const float addFade = pixelBoundary >= 0 ? BoundaryFade(list, n, pixelBoundary, fades) : 1.0f;
    if (fades)
    {
        block->lastAddLightFade = addFade;
        if (!lightmapped)
        {
            const ActiveLight& light = activeLights.lights[list[pixelBoundary].lightIndex];
            if (light.lightType == kLightDirectional)
            {
                AddLightToSH(node, *light.lightData, *block, 1.0f - addFade);
            }
            else
            {
                const bool full = vertexCount == kMaxForwardVertexLights;
                // Shifts from the back so that no entry is overwritten before it is copied. The
                // boundary light must land at index 0, where SetupForwardBaseLights applies 1 -
                // lastAddLightFade: a fade of 0.7 leaves it 0.3 per vertex.
                for (int k = vertexCount; k > 0; --k)
                    vertexLights[k] = vertexLights[k - 1];
                vertexLights[0] = &light;
                ++vertexCount;
                if (full)
                {
                    // All four places were taken, so the shift moved the weakest light to index 4,
                    // outside the count, and the vertex boundary steps back by one with it.
                    vertexCount = kMaxForwardVertexLights;
                    --vertexBoundary;
                }
            }
        }
    }
    if (vertexCount > 0)
    {
        bool vertexFades = false;
        block->lastVertexLightFade = BoundaryFade(list, n, vertexBoundary, vertexFades);
    }

    if (useProbes)
    {
        SphericalHarmonicsL2 probe;
        // If no coefficients are found, sh keeps just the lights accumulated above.
        if (GetLightProbeCoefficients(renderer, node.transformInfo.worldAABB, probe))
            block->sh += probe;
    }

    // Vertex lights go directly behind the additive ones, and only now, because addCount is final
    // here.
    for (int k = 0; k < vertexCount; ++k)
        out[addCount + k] = vertexLights[k];
    block->addLightCount = addCount;
    block->vertexLightCount = vertexCount;
    // Gives back the room reserved for lights that became the main light, went into the harmonics
    // or were dropped, so the next block starts right behind this one.
    buffer.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + (size_t)(addCount + vertexCount) * sizeof(*out));
}

// Appends a 32-bit count and then that many light pointers, taking the first eight in list order.
// With two lights and 8-byte pointers this adds 4 + 16 = 20 bytes; an empty list still adds its
// zero count.
void FindVertexLightsForObject(dynamic_array<unsigned char>& buffer, const CulledLight* lights, uint32_t count,
                               const ActiveLights& activeLights, const VisibleNode&)
{
    const int32_t n = (int32_t)std::min<uint32_t>(count, kMaxVertexLitLights);
    const size_t offset = buffer.size();
    ResizeByDoubling(buffer, offset + sizeof(int32_t) + (size_t)n * sizeof(const ActiveLight*));
    unsigned char* at = buffer.data() + offset;
    std::memcpy(at, &n, sizeof(n));
    at += sizeof(n);
    for (int32_t k = 0; k < n; ++k)
    {
        const ActiveLight* light = &activeLights.lights[lights[k].lightIndex];
        // Copied bytewise because the pointers follow a 4-byte count and may not be aligned; a
        // reader has to copy them out the same way.
        std::memcpy(at + (size_t)k * sizeof(light), &light, sizeof(light));
    }
}
