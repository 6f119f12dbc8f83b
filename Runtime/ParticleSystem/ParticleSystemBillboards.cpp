// The billboard writer of the geometry jobs: four world-space vertices a
// particle for the billboard, stretched, horizontal and vertical modes.

#include <cmath>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// UV rectangles of two consecutive sheet frames, the n-prefixed one being the later, with the
// weight of the crossfade between them. The v values grow upwards, so vTop is the larger of its
// pair.
struct BillboardSheet
{
    float u0, u1, vBottom, vTop;
    float nu0, nu1, nvBottom, nvTop;
    float blend;
};

// Frames count from the top-left tile along each row, while v starts at the bottom, hence the flip
// through 1 - iy. With 4×4 tiles, 16 frames and sheetFrame 0.35, f is 5.6: tile 5 is row 1, column
// 1, so u spans 0.25 to 0.5, v spans 0.5 to 0.75, and blend is 0.6 towards tile 6.
void ComputeSheetFrame(const ParticleSystemTempData& data, float sheetFrame, BillboardSheet& out)
{
    const int tx = data.tilesX;
    const float ix = data.inverseTiles[0];
    const float iy = data.inverseTiles[1];
    const float f = sheetFrame * data.frameCount;
    const int i0 = (int)f;
    out.blend = f - (float)i0;
    const int row0 = i0 / tx, col0 = i0 - row0 * tx;
    // Row and column are derived afresh because the next frame may start a new row: with four
    // columns, frame 3 is followed by row 1, column 0.
    const int i1 = i0 + 1;
    const int row1 = i1 / tx, col1 = i1 - row1 * tx;
    out.u0 = (float)col0 * ix;
    out.u1 = out.u0 + ix;
    out.vBottom = (1.0f - iy) - (float)row0 * iy;
    out.vTop = out.vBottom + iy;
    out.nu0 = (float)col1 * ix;
    out.nu1 = out.nu0 + ix;
    out.nvBottom = (1.0f - iy) - (float)row1 * iy;
    out.nvTop = out.nvBottom + iy;
}

// Used for particles without a sheet: both frames cover the full texture and the blend is zero, so
// WriteQuad needs no separate path.
const BillboardSheet kWholeTexture = { 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f };

// Half size from the unclamped size and the screen-size limits at depth z.
inline float ClampedHalfSize(const ParticleSystemTempData& data, float size, float z)
{
    // Both limits are full sizes that vary linearly with depth, and are halved only when applied.
    // Size 1 with limits 0.2 and 0.6 gives 0.5 from the first step, then 0.3 from the cap. A
    // negative minimum leaves h at zero, so the quad has no extent; a negative maximum means no
    // cap.
    const float minLimit = data.perspectiveSizeFactors[0] * z + data.orthographicSizes[0];
    const float maxLimit = data.perspectiveSizeFactors[1] * z + data.orthographicSizes[1];
    float h = 0.0f;
    if (minLimit >= 0.0f)
        h = (minLimit > size ? minLimit : size) * 0.5f;
    if (maxLimit >= 0.0f)
    {
        const float limit = maxLimit * 0.5f;
        h = limit < h ? limit : h;
    }
    return h;
}

inline Vector3f ScaledUnit(const Vector3f& d)
{
    // A zero offset yields a zero vector instead of a division by zero, so the vertex simply keeps
    // the base normal.
    const float length = Magnitude(d);
    return length > 0.0f ? d * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
}

// Writes the four vertices of one quad: corners P0..P3, normals from the
// offsets d0 and d1 of vertices 0 and 1.
inline void WriteQuad(ParticleSystemVertex* out, const Vector3f* corners, const Vector3f& d0, const Vector3f& d1,
                      const ParticleSystemTempData& data, ColorRGBA32 color, const BillboardSheet& sheet)
{
    // Vertices 2 and 3 reuse the bends of 0 and 1 with the sign reversed, as they lie diagonally
    // opposite. The sums are not renormalised, so the length of a normal varies with normalBend.
    const Vector3f n0 = ScaledUnit(d0) * data.normalBend;
    const Vector3f n1 = ScaledUnit(d1) * data.normalBend;
    const Vector3f normals[4] = { data.baseNormal + n0, data.baseNormal + n1, data.baseNormal - n0,
                                  data.baseNormal - n1 };
    // The order runs top-left, top-right, bottom-right, bottom-left in texture space, and callers
    // must supply corners in that same order.
    const float us[4] = { sheet.u0, sheet.u1, sheet.u1, sheet.u0 };
    const float vs[4] = { sheet.vTop, sheet.vTop, sheet.vBottom, sheet.vBottom };
    const float nus[4] = { sheet.nu0, sheet.nu1, sheet.nu1, sheet.nu0 };
    const float nvs[4] = { sheet.nvTop, sheet.nvTop, sheet.nvBottom, sheet.nvBottom };
    for (int v = 0; v < 4; ++v)
    {
        ParticleSystemVertex& vertex = out[v];
        vertex.position = corners[v];
        vertex.normal = normals[v];
        vertex.color = color;
        vertex.uv[0] = us[v];
        vertex.uv[1] = vs[v];
        // The tangent carries no direction here: it holds the next frame's UV and the blend
        // weight.
        vertex.tangent[0] = nus[v];
        vertex.tangent[1] = nvs[v];
        vertex.tangent[2] = sheet.blend;
        vertex.tangent[3] = 0.0f;
    }
}

// B = diag(sx, sz, sy) × the 3×3 part of a: the world x row scaled by sx, y by sz, z by sy.
Matrix3x3f ScaledBasis(const Matrix4x4f& a, const Vector3f& scale)
{
    // Scaling rows rather than columns applies the scale after the rotation in a, along the output
    // axes, so it does not turn with the quad. The translation of a is left out.
    Matrix3x3f b;
    const float rows[3] = { scale.x, scale.z, scale.y };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            b.Get(row, column) = rows[row] * a.Get(row, column);
    return b;
}

Matrix3x3f Product(const Matrix3x3f& a, const Matrix3x3f& b)
{
    // Plain a × b: a vector multiplied by the result goes through b first, which is how a
    // particle's own turn comes before the alignment basis.
    Matrix3x3f r;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            r.Get(row, column) =
                a.Get(row, 0) * b.Get(0, column) + a.Get(row, 1) * b.Get(1, column) + a.Get(row, 2) * b.Get(2, column);
    return r;
}

// The per-particle z turn of the unrotated, non-uniform path.
Matrix3x3f ZTurn(float theta)
{
    const float c = std::cos(theta), s = std::sin(theta);
    Matrix3x3f q;
    q.SetBasis(Vector3f(c, -s, 0.0f), Vector3f(s, c, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    return q;
}

Matrix3x3f EulerTurn(float x, float y, float z)
{
    Matrix3x3f q;
    EulerToMatrix(Vector3f(x, y, z), q);
    return q;
}

struct ParticleDepthAndCentre
{
    Vector3f centre;
    float z;
};

inline ParticleDepthAndCentre CentreOf(const ParticleSystemTempData& data, const Vector3f& p)
{
    ParticleDepthAndCentre r;
    r.centre = data.localToWorld.MultiplyPoint3(p);
    const Matrix4x4f& m = data.localToCamera;
    // Only the camera-space z is needed for the size limits, so one matrix row is evaluated
    // instead of a second full transform.
    r.z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    return r;
}

// The result may refer to scratch, so it holds only until the next call with the same scratch. The
// draw loops hand it straight to WriteQuad. Without a sheet, sheetIndex is never read and may be
// null.
inline const BillboardSheet& SheetOf(const ParticleSystemTempData& data, const ParticleSystemParticlesTempData& values,
                                     bool hasSheet, size_t i, BillboardSheet& scratch)
{
    if (!hasSheet)
        return kWholeTexture;
    ComputeSheetFrame(data, values.sheetIndex[i], scratch);
    return scratch;
}

void DrawBillboards(const ParticleSystemTempData& data, const ParticleSystemRendererData& settings,
                    const ParticleSystemParticles& ps, const ParticleSystemParticlesTempData& values,
                    ParticleSystemVertex* out, bool pivoted, bool hasSheet)
{
    const size_t count = ps.array_size();
    // Facing the camera is the default; any alignment other than world or local keeps it.
    const Matrix4x4f* alignment = &data.cameraToWorld;
    Matrix4x4f identity;
    identity.SetIdentity();
    if (settings.renderAlignment == kParticleRenderSpaceWorld)
        alignment = &identity;
    else if (settings.renderAlignment == kParticleRenderSpaceLocal)
        alignment = &data.transformRotation;
    const Matrix3x3f basis = ScaledBasis(*alignment, data.emitterScale);
    const bool rotation3D = ps.uses3DRotation;
    const bool uniform = data.uniformRotation;
    Matrix3x3f shared;
    // With uniform rotation, particle 0 supplies the matrix for the whole batch, so the flag must
    // hold for every particle. The count check keeps an empty system from reading element 0.
    if (uniform && count > 0)
        shared = Product(basis, rotation3D ? EulerTurn(ps.rotation[0][0], ps.rotation[1][0], ps.rotation[2][0])
                                           : EulerTurn(0.0f, 0.0f, ps.rotation[2][0]));
    const Vector3f pivot = settings.pivot;
    BillboardSheet scratch;
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleDepthAndCentre at = CentreOf(data, ps.position[i]);
        const float size = values.size[i];
        const float h = ClampedHalfSize(data, size, at.z);
        Matrix3x3f m;
        if (uniform)
            m = shared;
        else if (rotation3D)
            m = Product(basis, EulerTurn(ps.rotation[0][i], ps.rotation[1][i], ps.rotation[2][i]));
        else
            m = Product(basis, ZTurn(ps.rotation[2][i]));
        const Vector3f x = m.GetColumn(0), y = m.GetColumn(1), z = m.GetColumn(2);
        const Vector3f c = at.centre;
        Vector3f corners[4];
        if (!pivoted)
        {
            // The columns of m are the quad's axes. With unit x and y and h = 0.5, the offsets are
            // (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5) and (-0.5, -0.5), matching the UV order in
            // WriteQuad.
            corners[0] = c + (y - x) * h;
            corners[1] = c + (x + y) * h;
            corners[2] = c - (y - x) * h;
            corners[3] = c - (x + y) * h;
        }
        else
        {
            // The pivot is measured in particle sizes and uses the unclamped size: pivot x 0.5 at
            // size 2 shifts the quad by 1 along x even when the screen limits have shrunk h.
            const Vector3f o = (x * pivot.x - y * pivot.y + z * pivot.z) * size;
            corners[0] = c + o + (y - x) * h;
            corners[1] = c + o + (x + y) * h;
            corners[2] = c + o + (x - y) * h;
            corners[3] = c + o - (x + y) * h;
        }
        // Each particle owns four slots at 4 * i, so out must hold four vertices per particle. The
        // offsets are taken from the particle centre, so a pivot also changes how the normals
        // bend.
        WriteQuad(out + 4 * i, corners, corners[0] - c, corners[1] - c, data, values.color[i],
                  SheetOf(data, values, hasSheet, i, scratch));
    }
}

// Serves both the horizontal and the vertical mode; the plane comes solely from data.axisR and
// data.axisU. Only the z rotation is read, and it turns the quad within that plane.
void DrawAxisBillboards(const ParticleSystemTempData& data, const ParticleSystemRendererData& settings,
                        const ParticleSystemParticles& ps, const ParticleSystemParticlesTempData& values,
                        ParticleSystemVertex* out, bool pivoted, bool hasSheet)
{
    const size_t count = ps.array_size();
    const Matrix3x3f basis = ScaledBasis(data.cameraToWorld, data.emitterScale);
    const Vector3f r = data.axisR, u = data.axisU;
    const Vector3f pivotDirection = r * settings.pivot.x - u * settings.pivot.y + Cross(r, u) * settings.pivot.z;
    BillboardSheet scratch;
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleDepthAndCentre at = CentreOf(data, ps.position[i]);
        const float size = values.size[i];
        const float h = ClampedHalfSize(data, size, at.z);
        // The added eighth of a turn points at a corner instead of an edge. At zero rotation,
        // first lies along r + u and second along u - r, a quarter turn further; the other two
        // corners are their negatives.
        const float a = ps.rotation[2][i] + 0.7853981f;
        const float s = h * std::sin(a), cs = h * std::cos(a);
        const Vector3f first = basis.MultiplyVector3(r * cs + u * s);
        const Vector3f second = basis.MultiplyVector3(u * cs - r * s);
        Vector3f c = at.centre;
        if (pivoted)
            c = c + basis.MultiplyVector3(pivotDirection * size);
        const Vector3f corners[4] = { c + first, c + second, c - first, c - second };
        WriteQuad(out + 4 * i, corners, corners[0] - at.centre, corners[1] - at.centre, data, values.color[i],
                  SheetOf(data, values, hasSheet, i, scratch));
    }
}

inline Vector2f Normalize2D(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    return length > 0.0f ? Vector2f(x / length, y / length) : Vector2f(0.0f, 0.0f);
}

void DrawStretchedBillboards(const ParticleSystemTempData& data, const ParticleSystemRendererData& settings,
                             const ParticleSystemParticles& ps, const ParticleSystemParticlesTempData& values,
                             ParticleSystemVertex* out, bool pivoted, bool hasSheet)
{
    const size_t count = ps.array_size();
    const Matrix3x3f basis = ScaledBasis(data.cameraToWorld, data.emitterScale);
    Matrix4x4f worldToCamera;
    // The streak is worked out in camera space, where the eye is the origin, and then taken back
    // to world space.
    InvertMatrix4x4_General3D(data.cameraToWorld.GetPtr(), worldToCamera.GetPtr());
    const Vector3f cameraVelocity = data.cameraVelocity * settings.cameraVelocityScale;
    BillboardSheet scratch;
    for (size_t i = 0; i < count; ++i)
    {
        const ParticleDepthAndCentre at = CentreOf(data, ps.position[i]);
        const float size = values.size[i];
        const float h = ClampedHalfSize(data, size, at.z);
        // Camera velocity is subtracted after the transform, so it must already be in camera
        // space.
        const Vector3f v =
            data.localToCamera.MultiplyVector3(ps.velocity[i] + ps.animatedVelocity[i]) - cameraVelocity;
        const Vector3f e = worldToCamera.MultiplyPoint3(at.centre);
        const float speedSquared = SqrMagnitude(v);
        // Below a speed of about 0.003 the direction is treated as undefined and the lengthScale
        // part drops out.
        const float q = speedSquared > 1e-5f ? 1.0f / std::sqrt(speedSquared) : 0.0f;
        // Multiplying v by k gives a fixed length plus one that grows with speed. Size 1,
        // lengthScale 2, velocityScale 0.1 and speed 5 give k = 0.4 + 0.1 = 0.5, so the tail
        // trails by 2.5.
        const float k = size * settings.lengthScale * q + settings.velocityScale;
        const Vector3f t = e - v * k;
        const Vector3f tail = data.cameraToWorld.MultiplyPoint3(t);
        // These are the x and y of the cross product t × e, perpendicular to both the view ray and
        // the streak, which turns the ribbon's width towards the eye. When the streak has no
        // length or points straight at the eye, w is zero and the quad collapses to a line.
        const Vector2f w = Normalize2D(t.y * e.z - t.z * e.y, t.z * e.x - t.x * e.z);
        const Vector3f side = basis.MultiplyVector3(Vector3f(h * w.x, h * w.y, 0.0f));
        // Corners 0 and 3 sit at the particle and 1 and 2 at the tail, so u runs along the streak
        // and v across it.
        Vector3f corners[4] = { at.centre + side, tail + side, tail - side, at.centre - side };
        if (pivoted)
        {
            // Here the pivot's x runs across the streak, its y along the on-screen velocity and
            // its z along camera depth.
            const Vector2f vd = Normalize2D(v.x, v.y);
            const Vector3f px = settings.pivot;
            const Vector3f o = basis.MultiplyVector3(Vector3f(size * px.x * w.x + size * px.y * vd.x,
                                                              size * px.x * w.y + size * px.y * vd.y, size * px.z));
            for (Vector3f& corner : corners)
                corner = corner + o;
        }
        // Passing side twice gives both ends of an edge the same normal, so the bend runs across
        // the width only and ignores the pivot.
        WriteQuad(out + 4 * i, corners, side, side, data, values.color[i],
                  SheetOf(data, values, hasSheet, i, scratch));
    }
}
}

void DrawParticles(const ParticleSystemTempData& renderData, const ParticleSystemRendererData& settings,
                   const ParticleSystemParticles& ps, const ParticleSystemParticlesTempData& renderValues,
                   ParticleSystemVertex* vertices)
{
    const Vector3f& p = settings.pivot;
    // Compares the squared length, so a pivot shorter than about 0.003 counts as none.
    const bool pivoted = p.x * p.x + p.y * p.y + p.z * p.z > 0.00001f;
    // tilesY carries a flag bit, so it is tested with a mask. Both the flag and the index stream
    // are required before any sheet frame is computed.
    const bool hasSheet = (renderData.tilesY & kParticleTilesYSheetFlag) != 0 && renderValues.sheetIndex != nullptr;
    switch (settings.renderMode)
    {
    case kParticleRenderModeBillboard:
        DrawBillboards(renderData, settings, ps, renderValues, vertices, pivoted, hasSheet);
        break;
    case kParticleRenderModeStretch:
        DrawStretchedBillboards(renderData, settings, ps, renderValues, vertices, pivoted, hasSheet);
        break;
    case kParticleRenderModeHorizontalBillboard:
    case kParticleRenderModeVerticalBillboard:
        DrawAxisBillboards(renderData, settings, ps, renderValues, vertices, pivoted, hasSheet);
        break;
    // Other render modes write nothing and leave the vertex buffer as it was.
    default:
        break;
    }
}
