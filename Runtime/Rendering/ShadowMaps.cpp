/*
 * Turns the casters that culling found for one shadowed light into everything needed to draw its
 * shadow map: caster list, map size, format and matrices. PrepareShadowMaps runs first on the
 * calling thread; it waits for the caster culling, extracts render nodes, picks a size that fits
 * video memory and then schedules PrepareShadowMapsJob. The job filters the nodes down to casters
 * with a shadow pass and fills in cascade, cube face or spot matrices by light type. All state
 * travels in a ShadowMapJobHeader, whose results may be read only after its jobFence has
 * completed. Node queues and caster arrays are recycled through shelves, which the header's
 * destructor refills.
 */
#include "Runtime/Rendering/ShadowMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/LightHull.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/KeptRenderArrays.h"
#include "Runtime/Rendering/RenderSetup.h"
#include "Runtime/Rendering/TypedJobEntry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
// The node queues and caster lists of the shadow maps drawn last, for the next ones.
KeptArrayShelf<RenderNodeQueue>& KeptShadowNodeQueues()
{
    // Allocated once and never deleted, so a header destroyed during shutdown can still give its
    // arrays back after static destructors have run. The two shelves below work the same way.
    static KeptArrayShelf<RenderNodeQueue>* shelf = new KeptArrayShelf<RenderNodeQueue>();
    return *shelf;
}
KeptArrayShelf<ShadowCasterDataArray>& KeptShadowCasters()
{
    static KeptArrayShelf<ShadowCasterDataArray>* shelf = new KeptArrayShelf<ShadowCasterDataArray>();
    return *shelf;
}
KeptArrayShelf<ShadowCasterPartDataArray>& KeptShadowCasterParts()
{
    static KeptArrayShelf<ShadowCasterPartDataArray>* shelf = new KeptArrayShelf<ShadowCasterPartDataArray>();
    return *shelf;
}

const QualitySettings::QualitySetting* CurrentQuality()
{
    // Null when there are no quality settings; callers then fall back to shadow projection 0, no
    // near plane offset and a single cascade.
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

int NextPowerOfTwo(int value)
{
    // Subtracting one first keeps exact powers of two unchanged: 1024 stays 1024, while 540
    // becomes 1024. The shifts copy the highest set bit into every lower bit, and adding one
    // carries to the next power. Zero wraps to all ones and comes back as 0, which
    // CalculateShadowMapSize then raises to its minimum.
    uint32_t v = (uint32_t)value - 1u;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return (int)(v + 1u);
}

bool IsEmptyBounds(const MinMaxAABB& bounds)
{
    // Bounds that nothing was added to still hold inverted infinities. One fully infinite corner
    // is enough to count as empty.
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f& lo = bounds.GetMin();
    const Vector3f& hi = bounds.GetMax();
    return (lo.x == inf && lo.y == inf && lo.z == inf) || (hi.x == -inf && hi.y == -inf && hi.z == -inf);
}

/// Maps -1..1 to 0..1 on x, y and z.
Matrix4x4f TextureSpaceMatrix()
{
    Matrix4x4f t;
    t.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        t.Get(i, i) = 0.5f;
        t.Get(i, 3) = 0.5f;
    }
    return t;
}

// Returns a * b, so b is applied to a point first; the view matrix therefore goes on the right of
// the projection.
Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(&a, &b, &result);
    return result;
}

void DisableCascade(ShadowCascadeInfo& cascade)
{
    // Leaves an invertible light matrix and a valid projection behind, so the slot holds usable
    // numbers although it is not drawn.
    cascade.lightMatrix.SetIdentity();
    cascade.projectionMatrix.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    cascade.enabled = false;
}

/// Fits cascade i at tile (column, row) of a directional light (close or stable fit).
void BuildCascade(ShadowMapJobHeader& header, int i, int projection, const Vector3f& x, const Vector3f& y,
                  const Vector3f& z)
{
    // Works in a fixed order: find the slice of the camera frustum this cascade covers, measure it
    // along the light's axes, snap the result to whole texels, then build the matrices. The
    // header's cascade sizes, split percentages and visible caster bounds must be set before the
    // call.
    ShadowCascadeInfo& cascade = header.cascades[i];
    const ShadowCullData& cull = header.shadowCullData;
    // Defaults for every early return. Only projection 1 replaces the sphere; for the others the
    // caller squares this radius, so the split sphere gets a w of about 1e18.
    cascade.shadowMatrix.SetIdentity();
    cascade.outerSphereCentre = Vector3f(0.0f, 0.0f, 0.0f);
    cascade.outerSphereRadius = -1e9f;
    // The bounds grow only from casters the camera sees, so with none of them there is nothing to
    // fit.
    if (!header.visibleCasterBounds.IsValid())
    {
        DisableCascade(cascade);
        return;
    }

    float scale = 1.0f;
    Matrix4x4f frustum = cull.clipToWorld;
    if (projection == 1)
    {
        const Matrix4x4f& implicit = cull.implicitProjection;
        Matrix4x4f inverse;
        InvertMatrix4x4_Full(implicit.GetPtr(), inverse.GetPtr());
        // Transforms the clip-space point (1, 1, 1, 1) by the inverse projection, which is just
        // the sum of each row. After the divide by w it is a far corner of the frustum in view
        // space.
        const float* m = inverse.GetPtr();
        float corner[4];
        for (int r = 0; r < 4; ++r)
            corner[r] = m[r] + m[4 + r] + m[8 + r] + m[12 + r];
        if (std::fabs(corner[3]) > 1e-7f)
        {
            const Vector3f c(corner[0] / corner[3], corner[1] / corner[3], corner[2] / corner[3]);
            // With distances in units of the shadow distance, this solves for the depth at which
            // the corner ray leaves a sphere centred f ahead of the camera with radius 1 - f. The
            // frustum cut at that depth has its corners on the sphere. For f = 0 the result is 1 /
            // a: a corner ray 1.25 times as long as the far distance gives a scale of 0.8.
            const float a = Magnitude(c) / cull.projectionFar;
            const float k = a * a;
            const float f = cull.shadowSphereOffset;
            scale = (std::sqrt(f * f + k * (1.0f - f) * (1.0f - f) - k * f * f) + f) / k;
            // From here the corners are in view space, while the other projections use clipToWorld
            // and get world space. The sphere branch further down relies on this.
            frustum = inverse;
        }
    }
    const float range = cull.projectionFar - cull.projectionNear;
    // Fraction of the near-to-far range that shadows cover. With near 1, far 101 and shadow
    // distance 51 it is 0.5, so a split percentage of 0.25 lies at 100 * 0.25 * 0.5 + 1 = 13.5. A
    // shadow distance that does not get past the near plane disables the cascade.
    const float t = (cull.shadowDistance * scale - cull.projectionNear) / range;
    if (t <= 1e-5f)
    {
        cascade.enabled = false;
        return;
    }
    Vector3f corners[8];
    GetFrustumPoints(frustum, corners);
    cascade.nearDistance = range * header.splitPercentages[i] * t + cull.projectionNear;
    cascade.farDistance = range * t * header.splitPercentages[i + 1] + cull.projectionNear;
    Vector3f portion[8];
    GetFrustumPortion(corners, header.splitPercentages[i] * t, t * header.splitPercentages[i + 1], portion);

    dynamic_array<Vector3f> hull(kMemTempJobAlloc);
    if (projection == 0)
    {
        CalculateFocusedLightHull(portion, z, *header.receiverBounds, hull);
        // With no hull points the extents below would stay at their infinite start values and
        // spoil every matrix.
        if (hull.empty())
        {
            DisableCascade(cascade);
            return;
        }
    }

    const MinMaxAABB& casters = header.visibleCasterBounds;
    const float radius = Magnitude(casters.GetMax() - casters.GetMin()) * 0.5f;
    // A provisional origin behind the casters, against the light direction, used only to measure
    // depths and extents. The snapped position later overwrites the translation set here; the
    // rotation stays.
    const Vector3f pos = casters.GetCenter() - z * radius * 1.2f;
    cascade.lightMatrix.SetPositionAndOrthoNormalBasis(pos, x, y, z);

    // Depth has to span casters and receivers together, otherwise one of them could be cut off by
    // the near or far plane. Width and height come from the frustum slice instead.
    MinMaxAABB both = casters;
    both.Encapsulate(header.receiverBounds->GetMin());
    both.Encapsulate(header.receiverBounds->GetMax());
    Vector3f vertices[8];
    both.CalculateVertices(vertices);
    float zMin = std::numeric_limits<float>::infinity();
    float zMax = -std::numeric_limits<float>::infinity();
    for (const Vector3f& v : vertices)
    {
        const float d = Dot(v - pos, z);
        zMin = std::min(zMin, d);
        zMax = std::max(zMax, d);
    }
    const float midZ = (zMin + zMax) * 0.5f;
    const float halfDepth = (zMax - zMin) * 0.5f;

    // Inverted infinities, so the first point passed to grow sets all four limits.
    float xMin = std::numeric_limits<float>::infinity(), xMax = -xMin, yMin = xMin, yMax = -xMin;
    auto grow = [&](const Vector3f& p) {
        const float px = Dot(p - pos, x);
        const float py = Dot(p - pos, y);
        xMin = std::min(xMin, px);
        xMax = std::max(xMax, px);
        yMin = std::min(yMin, py);
        yMax = std::max(yMax, py);
    };
    if (projection == 0)
    {
        for (const Vector3f& p : hull)
            grow(p);
    }
    else if (projection == 1)
    {
        Vector3f c;
        float sphereRadius;
        // A sphere around view-space points depends only on the projection and the split, so its
        // size stays the same while the camera turns, and so does the texel size.
        CalculateBoundingSphereFromFrustumPoints(portion, c, sphereRadius);
        // Needs the view-space centre, where z is the depth along the camera axis, so it must run
        // before the centre is moved to world space.
        cascade.farDistance = std::min(std::fabs(c.z) + sphereRadius, cull.shadowDistance);
        c = cull.cameraToWorld.MultiplyPoint3(c);
        cascade.outerSphereCentre = c;
        cascade.outerSphereRadius = sphereRadius;
        // Two opposite corners suffice, because x and y are the very axes grow measures along.
        grow(c - x * sphereRadius - y * sphereRadius);
        grow(c + x * sphereRadius + y * sphereRadius);
    }
    else
    {
        for (const Vector3f& p : portion)
            grow(p);
    }
    float w = xMax - xMin;
    float h = yMax - yMin;
    const float cx = (xMin + xMax) * 0.5f;
    const float cy = (yMin + yMax) * 0.5f;
    if (header.cascadeCount > 1)
    {
        // Adds ten texels to each dimension, five on each side since the centre does not move. A
        // width of 102.4 over 1024 texels becomes 103.4. The texel sizes are taken afterwards so
        // that they match the widened area.
        w += w / (float)header.cascadeWidth * 10.0f;
        h += h / (float)header.cascadeHeight * 10.0f;
    }
    cascade.texelSizeX = w / (float)header.cascadeWidth;
    cascade.texelSizeY = h / (float)header.cascadeHeight;

    // The shadow camera moves in whole texels so that a still scene does not shimmer.
    const Vector3f centre = pos + x * cx + y * cy + z * midZ;
    // The remainder is the part of a texel the centre lies past a grid line. With texels of 0.5, a
    // coordinate of 10.3 leaves 0.3, and subtracting it puts the centre at 10.0.
    const double fx = std::fmod((double)Dot(centre, x), (double)cascade.texelSizeX);
    const double fy = std::fmod((double)Dot(centre, y), (double)cascade.texelSizeY);
    // Moves the camera back from the middle by 1.1 half depths. For depths 10 to 30 the half depth
    // is 10 and the camera sits at 9, so the geometry spans 1 to 21 in front of it, within the
    // planes at 1 and 22 set below.
    const Vector3f snapped = centre - x * (float)fx - y * (float)fy - z * (halfDepth * 1.1f);
    cascade.lightMatrix.Get(0, 3) = snapped.x;
    cascade.lightMatrix.Get(1, 3) = snapped.y;
    cascade.lightMatrix.Get(2, 3) = snapped.z;

    const QualitySettings::QualitySetting* quality = CurrentQuality();
    // The offset moves the near plane back towards the light and may make it negative, which an
    // orthographic projection allows. Negative settings are clamped so they cannot cut into the
    // casters.
    const float nearOffset = quality != nullptr ? std::max(quality->shadowNearPlaneOffset, 0.0f) : 0.0f;
    cascade.orthoNear = halfDepth * 0.1f - nearOffset;
    cascade.orthoFar = halfDepth * 2.2f;
    cascade.projectionMatrix.SetOrtho(-w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, cascade.orthoNear, cascade.orthoFar);

    // The light looks along its positive z axis, while the view space used here looks down
    // negative z. Only this copy is flipped; cascade.lightMatrix keeps the light's own axes.
    Matrix4x4f flipped = cascade.lightMatrix;
    for (int r = 0; r < 3; ++r)
        flipped.Get(r, 2) = -flipped.Get(r, 2);
    InvertMatrix4x4_Full(flipped.GetPtr(), cascade.viewMatrix.GetPtr());
    cascade.viewProjectionMatrix = Multiply(cascade.projectionMatrix, cascade.viewMatrix);
    cascade.shadowMatrix = Multiply(TextureSpaceMatrix(), cascade.viewProjectionMatrix);
    cascade.enabled = true;
}

}

// Builds each cascade into its own tile, culls the casters against the result, then maps the tiles
// into one atlas. It needs the header's size, split percentages, casters and visible caster
// bounds, so it runs at the end of the job.
void CalculateDirectionalShadowMatrices(ShadowMapJobHeader& header, const SharedLightData& light)
{
    const QualitySettings::QualitySetting* quality = CurrentQuality();
    const int projection = quality != nullptr ? quality->shadowProjection : 0;
    // Four cascades make a 2 by 2 grid, two lie side by side, and one fills the map.
    header.cascadeColumns = header.cascadeCount == 4 || header.cascadeCount == 2 ? 2 : 1;
    header.cascadeRows = header.cascadeCount == 4 ? 2 : 1;
    header.cascadeWidth = header.width / header.cascadeColumns;
    header.cascadeHeight = header.height / header.cascadeRows;
    header.cascadesBuilt = 0;
    const Vector3f x = light.m_WorldMatrix.GetColumn3(0);
    const Vector3f y = light.m_WorldMatrix.GetColumn3(1);
    const Vector3f z = light.m_WorldMatrix.GetColumn3(2);
    for (int r = 0; r < header.cascadeRows; ++r)
        for (int c = 0; c < header.cascadeColumns; ++c)
        {
            // Counts row by row, which matches the i % columns and i / columns used for the atlas
            // offsets below. Changing one order without the other would put matrices on the wrong
            // tiles.
            const int i = header.cascadesBuilt;
            BuildCascade(header, i, projection, x, y, z);
            const ShadowCascadeInfo& cascade = header.cascades[i];
            header.worldToShadow[i] = cascade.shadowMatrix;
            // The w component holds the squared radius, so a point can be tested against the
            // sphere without a square root.
            header.splitSpheres[i] = Vector4f(cascade.outerSphereCentre.x, cascade.outerSphereCentre.y,
                                              cascade.outerSphereCentre.z,
                                              cascade.outerSphereRadius * cascade.outerSphereRadius);
            ++header.cascadesBuilt;
        }
    CullDirectionalCascades(header.casters, header.cascades, header.cascadesBuilt, light.m_WorldMatrix,
                            header.lightDirection, header.shadowCullData);

    // Atlas matrices; disabled slots copy the first enabled cascade's.
    int firstEnabled = -1;
    for (int i = 0; i < header.cascadeCount; ++i)
    {
        const int c = i % header.cascadeColumns;
        const int r = i / header.cascadeColumns;
        if (!header.cascades[i].enabled)
        {
            header.worldToShadow[i].SetIdentity();
            continue;
        }
        // Shrinks 0..1 to one tile and shifts it there. Cascade 3 of four has column 1 and row 1,
        // so its x and y run from 0.5 to 1.
        Matrix4x4f atlas;
        atlas.SetIdentity();
        atlas.Get(0, 0) = 1.0f / (float)header.cascadeColumns;
        atlas.Get(1, 1) = 1.0f / (float)header.cascadeRows;
        atlas.Get(0, 3) = (float)c / (float)header.cascadeColumns;
        atlas.Get(1, 3) = (float)r / (float)header.cascadeRows;
        header.worldToShadow[i] = Multiply(atlas, header.cascades[i].shadowMatrix);
        if (firstEnabled < 0)
            firstEnabled = i;
    }
    // Copied by value because the loop may overwrite the slot it came from. With no enabled
    // cascade slot 3 is used: identity when there are four cascades, otherwise still the zeros
    // from the constructor.
    const Matrix4x4f source = header.worldToShadow[firstEnabled >= 0 ? firstEnabled : 3];
    for (int i = 0; i < 4; ++i)
        if (i >= header.cascadeCount || !header.cascades[i].enabled)
            header.worldToShadow[i] = source;
}

namespace
{

void PreparePoint(ShadowMapJobHeader& header, const SharedLightData& light)
{
    // Right, up and backward axis of each face, in the order +X, -X, +Y, -Y, +Z, -Z. The third
    // axis points away from the view direction because view space looks down negative z, which is
    // why cubeFaceDirections negates it.
    static const Vector3f kAxes[6][3] = {
        { Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0) },
        { Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0) },
        { Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0) },
        { Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0) },
        { Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1) },
        { Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1) },
    };
    Matrix4x4f translate;
    translate.SetTranslate(-header.lightPosition);
    for (int f = 0; f < 6; ++f)
    {
        Matrix4x4f basis;
        basis.SetBasisTransposed(kAxes[f][0], kAxes[f][1], kAxes[f][2]);
        header.cubeFaceViews[f] = Multiply(basis, translate);
        header.cubeFaceDirections[f] = -kAxes[f][2];
        // Six square 90 degree views cover all directions without gaps or overlap. The far plane
        // lies one percent beyond the range so that surfaces right at the range are not clipped,
        // and the near plane is held at 0.1 or more.
        header.cubeFaceProjections[f].SetPerspective(90.0f, 1.0f, std::max(0.1f, light.m_Shadows.m_NearPlane),
                                                     header.lightRange * 1.01f);
    }
}

void PrepareSpot(ShadowMapJobHeader& header, const SharedLightData& light)
{
    // Light space looks along positive z but the projection expects negative z, so z is mirrored
    // after the world-to-light transform.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    header.spotView = Multiply(flip, light.m_WorldToLocalMatrix);
    header.spotProjection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, std::max(light.m_Shadows.m_NearPlane, 0.1f),
                                              header.lightRange);
    // A spot light uses only the first slot; the other three keep their zeros.
    header.worldToShadow[0] = Multiply(TextureSpaceMatrix(), Multiply(header.spotProjection, header.spotView));
}
}

// Stores the three pointers without copying what they point to. The job reads through all of them,
// so culling results, light and receiver bounds must stay alive until jobFence has completed.
ShadowMapJobHeader::ShadowMapJobHeader(const CullResults* results, const ActiveLight* light,
                                       const MinMaxAABB* receivers)
    : ThreadSharedObject(kMemTempJobAlloc)
    , cullResults(results)
    , activeLight(light)
    , receiverBounds(receivers)
    , width(0)
    , height(0)
    , cubeMap(false)
    , resolutionShift(0)
    , format(3)
    , lightType(kLightSpot)
    , lightRange(0.0f)
    , shadowType(kShadowNone)
    , shadowBias(0.0f)
    , shadowNormalBias(0.0f)
    , lightPosition(0.0f, 0.0f, 0.0f)
    , lightDirection(0.0f, 0.0f, 0.0f)
    , nodes(kMemRenderer)
    , shadowMap(nullptr)
    , cascadeColumns(0)
    , cascadeRows(0)
    , cascadeWidth(0)
    , cascadeHeight(0)
    , cascadesBuilt(0)
    , cascadeCount(0)
{
    if (results != nullptr && results->shadowCullData != nullptr)
        shadowCullData = *results->shadowCullData;
    // The zeros matter later: cascades that are never built read as disabled, and
    // CalculateDirectionalShadowMatrices may fall back to an unwritten worldToShadow slot.
    std::memset(static_cast<void*>(worldToShadow), 0, sizeof(worldToShadow));
    std::memset(static_cast<void*>(cascades), 0, sizeof(cascades));
    std::memset(static_cast<void*>(splitSpheres), 0, sizeof(splitSpheres));
    std::memset(splitDistances, 0, sizeof(splitDistances));
    std::memset(splitPercentages, 0, sizeof(splitPercentages));
    std::memset(static_cast<void*>(cubeFaceViews), 0, sizeof(cubeFaceViews));
    std::memset(static_cast<void*>(cubeFaceProjections), 0, sizeof(cubeFaceProjections));
    std::memset(static_cast<void*>(cubeFaceDirections), 0, sizeof(cubeFaceDirections));
    std::memset(static_cast<void*>(&spotView), 0, sizeof(spotView));
    std::memset(static_cast<void*>(&spotProjection), 0, sizeof(spotProjection));
}

// The job writes to the arrays, so it has to finish before they go back to the shelves, where
// another header can take them.
ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // A header released without being drawn still holds its nodes' references;
    // giving the queue back runs their clean-up.
    if (!jobFence.IsEmpty())
        CompleteFenceInternal(jobFence);
    KeptShadowNodeQueues().Give(nodes);
    KeptShadowCasters().Give(casters);
    KeptShadowCasterParts().Give(casterParts);
}

// Both output arrays need five entries, and fractions needs cascadeCount - 1. Near 1, shadow
// distance 101 and fractions 0.1, 0.3, 0.6 give distances 1, 11, 31, 61, 101.
void CalculateShadowCascadeSplits(int cascadeCount, float nearClip, float shadowDistance, const float* fractions,
                                  float* splitDistances, float* splitPercentages)
{
    splitDistances[0] = nearClip;
    splitPercentages[0] = 0.0f;
    for (int i = 1; i < cascadeCount; ++i)
    {
        splitPercentages[i] = fractions != nullptr ? fractions[i - 1] : 0.0f;
        splitDistances[i] = nearClip + splitPercentages[i] * (shadowDistance - nearClip);
    }
    splitDistances[cascadeCount] = shadowDistance;
    splitPercentages[cascadeCount] = 1.0f;
    // Pads unused entries with values one percent apart, so positive distances keep increasing and
    // no unused slice has zero depth.
    for (int i = cascadeCount + 1; i <= 4; ++i)
    {
        splitDistances[i] = splitDistances[i - 1] * 1.01f;
        splitPercentages[i] = splitPercentages[i - 1] * 1.01f;
    }
}

// Derives a size from the screen, rounds it up to a power of two, halves it once per
// resolutionShift and only then clamps it. A spot light of rect height 0.25 in a 1080 high view
// gives 540, then 1024, and 512 at shift 1.
int CalculateShadowMapSize(LightType type, const ShadowCullData& cullData, float lightRectHeight,
                           int resolutionShift)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    int size;
    int largest;
    int smallest;
    switch (type)
    {
    case kLightSpot:
        largest = std::min(bigMemory ? 2048 : 1024, caps.maxRenderTextureSize);
        size = NextPowerOfTwo((int)(2.0f * cullData.viewHeight * lightRectHeight)) >> resolutionShift;
        smallest = 16;
        break;
    case kLightDirectional:
        largest = std::min(bigMemory ? 4096 : 2048, caps.maxRenderTextureSize);
        // As the limit comes after the shift, a lower resolution does not always shrink the map. A
        // 1920 wide view rounds up to 8192, so with a limit of 4096 shifts 0 and 1 both give 4096,
        // and shift 2 gives 2048.
        size = NextPowerOfTwo((int)((float)(int)std::max(cullData.viewWidth, cullData.viewHeight) * 3.8f)) >>
               resolutionShift;
        smallest = 32;
        break;
    case kLightPoint:
        largest = std::min(bigMemory ? 1024 : 512, caps.maxCubeMapSize);
        size = NextPowerOfTwo((int)(cullData.viewHeight * lightRectHeight)) >> resolutionShift;
        smallest = 16;
        break;
    default:
        return 128;
    }
    if (size < smallest)
        return smallest;
    return std::min(size, largest);
}

// Halves width and height in place until the estimate is strictly below the budget, which keeps
// their ratio. Returns false when a side ends at 4 or less. A 32 by 32 map that never fits goes
// 16, 8, 4 and fails, as it does for any budget of zero or less.
bool FitShadowMapToMemoryBudget(int& width, int& height, int format, bool cubeMap, int budgetKB)
{
    for (;;)
    {
        const int needKB = EstimateRenderTextureSize(width, height, 1, (RenderTextureFormat)format, kDepthFormat16,
                                                     cubeMap ? kTexDimCube : kTexDim2D, false) /
                           1024;
        if (needKB < budgetKB)
            break;
        // Tested before halving, so a map with a side under 10 is halved one last time and the
        // loop ends even if it still does not fit.
        const bool last = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (last)
            break;
    }
    return width > 4 && height > 4;
}

// Returns null when there is nothing to draw, no usable cube format or too little memory;
// otherwise a header whose job may still be running. The header keeps the addresses of all three
// arguments.
ShadowMapJobHeader* PrepareShadowMaps(const CullResults& results, const ActiveLight& light,
                                      const MinMaxAABB& receiverBounds)
{
    if (IsEmptyBounds(receiverBounds) || light.lightData == nullptr || results.shadowCullData == nullptr)
        return nullptr;
    ShadowMapJobHeader* header =
        ORVEL_NEW_ALIGNED(ShadowMapJobHeader, kMemTempJobAlloc, 16)(&results, &light, &receiverBounds);
    const SharedLightData& data = *light.lightData;
    const ShadowCullData& cull = header->shadowCullData;
    const Camera& camera = *cull.camera;
    const QualitySettings::QualitySetting* quality = CurrentQuality();
    // A final resolution of 3 gives the full size, and each step below halves it, down to an
    // eighth at 0.
    header->resolutionShift = 3 - data.GetFinalShadowResolution();

    // Cascades only for a directional light seen through a perspective camera with screen-space shadows.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const bool screenSpace = settings != nullptr && settings->GetUseScreenSpaceShadows();
    int cascades = 1;
    float fractions[3] = { 0.0f, 0.0f, 0.0f };
    if (data.m_Type == kLightDirectional && !camera.GetOrthographic() && screenSpace && quality != nullptr)
    {
        cascades = quality->shadowCascades;
        if (cascades == 4)
        {
            fractions[0] = quality->shadowCascade4Split.x;
            fractions[1] = quality->shadowCascade4Split.y;
            fractions[2] = quality->shadowCascade4Split.z;
        }
        else if (cascades == 2)
        {
            fractions[0] = quality->shadowCascade2Split;
        }
        else
        {
            // Only one, two and four cascades have a tile layout, so any other setting becomes
            // one.
            cascades = 1;
        }
    }
    header->cascadeCount = cascades;
    CalculateShadowCascadeSplits(cascades, camera.GetNear(), cull.shadowDistance, fractions, header->splitDistances,
                                 header->splitPercentages);
    // An infinitely negative w is below any squared distance, so a slot that stays unused contains
    // no point. Directional lights overwrite the slots they build.
    for (Vector4f& sphere : header->splitSpheres)
        sphere = Vector4f(0.0f, 0.0f, 0.0f, -std::numeric_limits<float>::infinity());

    // The caster culling must be done.
    ShadowedLight* shadowed = light.shadowedLight;
    if (shadowed != nullptr && !shadowed->cullFence.IsEmpty())
        CompleteFenceInternal(shadowed->cullFence);
    const SceneCullingParameters& scene = *cull.sceneCullParameters;
    // A light without a ShadowedLight gets empty lists, and so leaves through the zero total
    // below.
    static const CullingOutput kNoCasters = {};
    const CullingOutput& casters = shadowed != nullptr ? shadowed->visibleCasters : kNoCasters;
    GlobalCallbacks::Get().afterCullingOutputReady.Invoke(casters.visible, scene.renderers);

    unsigned long total = 0;
    for (int k = 0; k < kVisibleListCount; ++k)
        total += (unsigned long)std::max(casters.visible[k].size, 0);
    if (total == 0)
    {
        // Nothing is scheduled yet, so the fence is empty and releasing the header does not wait.
        header->Release();
        return nullptr;
    }
    // The queue and the caster lists of an earlier shadow map, at the size they reached there.
    KeptShadowNodeQueues().Take(header->nodes, total * (sizeof(RenderNodeQueue::Node) + 128));
    KeptShadowCasters().Take(header->casters, total * sizeof(ShadowCasterData));
    KeptShadowCasterParts().Take(header->casterParts, total * sizeof(ShadowCasterPartData));
    header->nodes.ReserveSpaceForNodes(total);
    for (int k = 0; k < kVisibleListCount; ++k)
    {
        const IndexList& list = casters.visible[k];
        for (int i = 0; i < list.size; ++i)
        {
            // The list number and renderer index are stored with the node. The job reads them back
            // as callerValue1 and callerValue2 to find the renderer's bounds and scene node.
            BaseRenderer* renderer = scene.renderers[k].nodes[list.indices[i]].renderer;
            if (renderer != nullptr)
                renderer->AddAsRenderNode(header->nodes, k, list.indices[i], cull.shaderReplaceData.replacementTagID);
        }
    }
    SendCullingCallbacks(casters, *results.shadowCullData);

    // Size and format.
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int size = CalculateShadowMapSize((LightType)data.m_Type, cull, light.screenRect.height,
                                            header->resolutionShift);
    header->width = size;
    header->height = size;
    if (data.m_Type == kLightPoint)
    {
        // Stays negative until a supported format is found. The candidates are in order of
        // preference, as the first supported one blocks the rest. Without one, the point light
        // gets no shadow map.
        int format = -1;
        if (caps.hasRenderToCubemap)
        {
            if (caps.cubeShadowMapsNeedColor8)
                format = caps.supportsRenderTextureFormat[0] ? 0 : -1;
            else
                for (int candidate : { 14, 12, 15 })
                    if (format < 0 && caps.supportsRenderTextureFormat[candidate])
                        format = candidate;
        }
        if (format < 0)
        {
            header->Release();
            return nullptr;
        }
        header->format = format;
        header->cubeMap = true;
    }
    else
    {
        // Two cascades lie side by side, so halving the height keeps their tiles square: 4096 by
        // 2048 gives two of 2048 by 2048.
        if (header->cascadeCount == 2)
            header->height /= 2;
        header->format = caps.hasNativeShadowMap ? 3 : 1;
        header->cubeMap = false;
    }
    GfxDevice& device = GetGfxDevice();
    const int64_t usedBytes =
        device.GetRenderTextureMemory() + (int64_t)device.GetFrameStats().GetScreenParams().screenBytes;
    // Allows the map 30 percent of the video memory left after render textures and the screen.
    // With 1024 MB in total and 512 MB used that is 157286 KB. If more is used than exists, the
    // budget is negative and the fit fails.
    const int budgetKB = (int)((float)((int)(caps.videoMemoryMB * 1024.0f) - (int)(usedBytes / 1024)) * 0.3f);
    if (!FitShadowMapToMemoryBudget(header->width, header->height, header->format, header->cubeMap, budgetKB))
    {
        header->Release();
        return nullptr;
    }
    // Scheduled last because the job reads the header at once; from here until the fence
    // completes, the job owns the header's caster lists and matrices.
    ScheduleJobInternal(header->jobFence, &TypedJobEntry<ShadowMapJobHeader, PrepareShadowMapsJob>, header, 0);
    return header;
}

// Keeps the nodes that have at least one material with a shadow caster pass, then computes the
// matrices for the light type. Casters come first, because the cascades are fitted to the bounds
// gathered in this loop.
void PrepareShadowMapsJob(ShadowMapJobHeader* header)
{
    const SharedLightData& light = *header->activeLight->lightData;
    header->lightType = (LightType)light.m_Type;
    header->lightRange = light.m_Range;
    header->shadowType = (ShadowType)light.m_Shadows.m_Type;
    header->shadowBias = light.m_Shadows.m_Bias;
    header->shadowNormalBias = light.m_Shadows.m_NormalBias;
    header->lightPosition = light.m_WorldMatrix.GetColumn3(3);
    header->lightDirection = light.m_WorldMatrix.GetColumn3(2);

    const ShadowCullData& cull = header->shadowCullData;
    const SceneCullingParameters& scene = *cull.sceneCullParameters;
    const ShaderReplaceData& replace = cull.shaderReplaceData;
    const bool directional = header->lightType == kLightDirectional;
    RenderNodeQueue& nodes = header->nodes;
    // At most one caster per node and at least one part per caster.
    header->casters.reserve(nodes.GetNodeCount());
    header->casterParts.reserve(nodes.GetNodeCount());
    for (uint32_t i = 0; i < nodes.GetNodeCount(); ++i)
    {
        const RenderNodeQueue::Node& node = nodes.GetNode(i);
        const int k = node.callerValue1;
        const int j = node.callerValue2;
        const AABB& box = scene.renderers[k].bounds[j];
        // Only cascades use the visible bounds, so other light types skip the frustum test. A
        // caster outside the view is still listed, since its shadow can fall into view, but it
        // does not widen the bounds.
        const bool cameraSees = directional && IntersectAABBFrustumFull(box, cull.cameraCullPlanes);
        // Parts are addressed by index, not by pointer, because the array may exceed its reserved
        // size and move when casters have several materials.
        const uint64_t partsBegin = header->casterParts.size();
        const RenderNodeQueue::MaterialRecord* materials = nodes.GetMaterials(i);
        const uint32_t* subsets = nodes.GetSubsetIndices(i);
        for (int s = 0; s < node.materialCount; ++s)
        {
            SharedMaterialData* material = materials[s].sharedData;
            if (material == nullptr)
                continue;
            Shader* shader = replace.replacementShader != nullptr ? replace.replacementShader
                                                                  : material->m_ResolvedShader;
            const int sub = CalculateSubShaderIndexToUse(material->m_ResolvedShader, replace.replacementShader,
                                                         replace.replacementTagID, materials[s].overrideTag);
            int passIndex = 0;
            if (sub >= 0 && shader != nullptr && shader->GetShadowCasterPassToUse(sub, passIndex) != nullptr)
                header->casterParts.push_back(ShadowCasterPartData{ (int32_t)subsets[s], sub, shader, material });
        }
        // Nodes without a usable part are dropped, so a caster's position in the list can differ
        // from its node's; nodeIndex keeps the link.
        if (header->casterParts.size() == partsBegin)
            continue;
        ShadowCasterData caster;
        // Points into the scene's bounds array through the box reference, so that array must
        // outlive the caster list. Making box a local copy would leave this pointer dangling.
        caster.worldAABB = &box;
        caster.lodFade = NodeLODFade(scene.renderers[k].nodes[j], *header->cullResults);
        caster.nodeIndex = i;
        caster.visibleCascades = 1;
        caster.partsBegin = partsBegin;
        caster.partsEnd = header->casterParts.size();
        header->casters.push_back(caster);
        if (cameraSees)
        {
            header->visibleCasterBounds.Encapsulate(box.CalculateMin());
            header->visibleCasterBounds.Encapsulate(box.CalculateMax());
        }
    }
    // The header still exists in this case but its matrices are unset, so whoever uses it has to
    // check for an empty caster list.
    if (header->casters.empty())
        return;
    if (directional)
        CalculateDirectionalShadowMatrices(*header, light);
    else if (header->lightType == kLightPoint)
        PreparePoint(*header, light);
    else
        PrepareSpot(*header, light);
}
