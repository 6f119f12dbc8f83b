// The sample game's look (SceneLook.h): meshes with texture coordinates,
// painted textures, the lit, unlit, particle, sprite and sky shaders, the sun.

#include "Tests/SampleGame/Scenes/SceneLook.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Tests/SpriteFixtureShader.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Tests/FixtureShaders.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Tests/ShaderRuntimeTestSupport.h"
#include "Runtime/Terrain/Tests/TerrainFixtureShaders.h"
#include "Runtime/Terrain/Tests/TreeFixtureShaders.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace SampleLook
{
// Builds the meshes, painted textures, shaders, materials, sky and sun that the sample scenes
// share. Most makers taking a SceneWriter look in that scene's SceneAssets first, build the asset
// on a miss, add it to the scene and keep the pointer, so later calls get the same object. Meshes
// go through a Surface, textures through a per-texel paint function, and lit shaders through GLSL
// text whose shadow part is spliced in per variant. The makers at the end that take no scene run
// the same builders but neither cache nor register their result.
const char* const kLitBaseMapShaderName = "Hidden/Sample/LitBaseMap";

namespace
{
const float kPi = 3.14159265f;

/// What one scene made through the look, so that each is made once.
struct SceneAssets
{
    // Keyed by a text naming the shape: "box", "ball", "column", "tree", or "field" followed by
    // its three parameters.
    std::map<std::string, Mesh*> meshes;
    // Keyed by the Paint value. Textures drawn by their own makers, such as the spots, the disc
    // and the landscape, have a pointer field each.
    std::map<int, Texture2D*> textures;
    Texture2D* white = nullptr;
    Texture2D* spot = nullptr;
    Texture2D* round = nullptr;
    Texture2D* disc = nullptr;
    // The one material given to the sprite renderers of a scene; each sprite's tint is set on its
    // renderer instead.
    Orvel::Material* sprites = nullptr;
    Shader* lit = nullptr;
    Shader* particle = nullptr;
    Shader* unlit = nullptr;
    Shader* litTree = nullptr;
    Shader* litTerrain = nullptr;
    Shader* litVertexColour = nullptr;
    Texture2D* tuft = nullptr;
    // Made together with leaves in AddTree, which tests this pointer alone, so the two must be set
    // in the same place.
    Orvel::Material* bark = nullptr;
    Orvel::Material* leaves = nullptr;
    Texture2D* landscape = nullptr;
    Texture2D* turf = nullptr;
};

// Gives the cache entry of the scene, created empty on first use. Callers hold the returned
// reference while calling other makers that come back here; this works because a std::map does not
// move its entries when others are inserted.
SceneAssets& AssetsOf(SampleData::SceneWriter& scene)
{
    // Keyed by the scene's build index and name: the generator writes each scene once.
    static std::map<std::pair<int, std::string>, SceneAssets> assets;
    // Two writers with the same build index and name would share an entry, and the second would be
    // handed assets that were added only to the first.
    return assets[std::make_pair(scene.GetBuildIndex(), scene.GetName())];
}

// ---------------------------------------------------------------------------
// Meshes

struct Surface
{
    // positions, normals and uvs run in parallel, one entry per vertex, and indices takes three
    // entries per triangle. Add vertices through Vertex, which keeps the three arrays the same
    // length.
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uvs;
    std::vector<uint32_t> indices;

    // Appends one vertex and returns its index, for use in Triangle and Quad. Points on a hard
    // edge or a texture seam are added once per normal or coordinate, since a vertex carries only
    // one of each.
    uint32_t Vertex(const Vector3f& p, const Vector3f& n, const Vector2f& uv)
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return (uint32_t)positions.size() - 1;
    }
    /// A triangle shown from the side normal points to (the player's front
    /// faces: (b - a) x (c - a) along the outward normal).
    void Triangle(uint32_t a, uint32_t b, uint32_t c, const Vector3f& outward)
    {
        // The winding is worked out here, so callers may pass corners in either order. With a =
        // (0,0,0), b = (1,0,0), c = (0,0,1) and outward up, the cross product is (0,-1,0); its dot
        // with outward is negative, so b and c are swapped.
        const Vector3f cross = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (Dot(cross, outward) < 0.0f)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
    // The corners must follow each other round the edge, because the quad is split along the
    // diagonal from a to c. Given in a crossed order, the two triangles would overlap and leave
    // part of the quad open.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const Vector3f& outward)
    {
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }
};

// Turns a Surface into a mesh with a single submesh. The vertices go in before the indices that
// refer to them, and the bounds are computed last, from the finished geometry. The mesh is not
// added to a scene; that is left to the caller.
Mesh* MakeMeshOf(const char* name, const Surface& surface)
{
    Mesh* mesh = static_cast<Mesh*>(SampleData::Make(ClassTraits_Mesh::kClassID));
    mesh->SetName(name);
    mesh->SetVertices(surface.positions.data(), surface.positions.size());
    mesh->SetNormals(surface.normals.data(), surface.normals.size());
    mesh->SetUv(0, surface.uvs.data(), surface.uvs.size());
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(surface.indices.data(), (unsigned)surface.indices.size(), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    return mesh;
}

// Serves the shapes that take no parameters: build is a plain function without arguments, so the
// key alone must tell the shape. It runs only on a miss. Field has parameters and therefore
// repeats this lookup with a key made from them.
Mesh* Cached(SampleData::SceneWriter& scene, const std::string& key, const char* name, Surface (*build)())
{
    SceneAssets& assets = AssetsOf(scene);
    auto found = assets.meshes.find(key);
    if (found != assets.meshes.end())
        return found->second;
    Mesh* mesh = MakeMeshOf(name, build());
    scene.AddAsset(*mesh);
    assets.meshes[key] = mesh;
    return mesh;
}

// A cube of side 1 about the origin, with four vertices of its own per face (24 in all), so each
// face has a flat normal and shows the whole texture.
Surface BoxSurface()
{
    Surface s;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f})
        {
            const Vector3f n = axes[axis] * sign;
            // The next two axes in cyclic order span the face, halved to reach from its centre to
            // its edges. For the x faces these are y and z, so the texture's u runs along y there;
            // for the z faces it runs along x.
            const Vector3f u = axes[(axis + 1) % 3] * 0.5f;
            const Vector3f v = axes[(axis + 2) % 3] * 0.5f;
            const Vector3f c = n * 0.5f;
            const uint32_t a = s.Vertex(c - u - v, n, Vector2f(0, 0));
            const uint32_t b = s.Vertex(c + u - v, n, Vector2f(1, 0));
            const uint32_t d = s.Vertex(c + u + v, n, Vector2f(1, 1));
            const uint32_t e = s.Vertex(c - u + v, n, Vector2f(0, 1));
            s.Quad(a, b, d, e, n);
        }
    return s;
}

// A sphere of diameter 1 made of 17 rows of 33 vertices. The first and last vertex of a row share
// a place but have u 0 and 1, so the texture closes without running backwards across the last
// segment.
Surface BallSurface()
{
    Surface s;
    const int rings = 16, segments = 32;
    for (int r = 0; r <= rings; ++r)
    {
        const float theta = kPi * (float)r / (float)rings;
        for (int k = 0; k <= segments; ++k)
        {
            const float phi = 2.0f * kPi * (float)k / (float)segments;
            // The unit direction serves as normal and, halved, as position. theta goes from 0 at
            // the top pole to pi at the bottom one, while v goes from 1 down to 0.
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            s.Vertex(n * 0.5f, n, Vector2f((float)k / (float)segments, 1.0f - (float)r / (float)rings));
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int k = 0; k < segments; ++k)
        {
            // a is a vertex of row r and b the one below it in the next row; a row is segments + 1
            // vertices long because of the doubled seam.
            const uint32_t a = (uint32_t)(r * (segments + 1) + k), b = a + (uint32_t)segments + 1;
            // The sum of the four corner normals points out of the cell, which is all Triangle
            // needs to choose the winding.
            const Vector3f outward = s.normals[a] + s.normals[a + 1] + s.normals[b] + s.normals[b + 1];
            // In the first ring a and a + 1 both lie at the top pole, so this triangle would have
            // no area; the last ring's other triangle is left out for the same reason at the
            // bottom.
            if (r != 0)
                s.Triangle(a, a + 1, b, outward);
            if (r != rings - 1)
                s.Triangle(a + 1, b + 1, b, outward);
        }
    return s;
}

/// A ring of segments round the y axis from radius r0 at y0 to r1 at y1, with
/// the normals of the slanted side.
void AddSide(Surface& s, float r0, float y0, float r1, float y1, int segments)
{
    // How far the normal leans up for one unit outwards. For the tree's lower cone, radius 0.26 to
    // 0 between heights 0.3 and 0.8, it is 0.26 / 0.5 = 0.52; for a straight side it is 0. The two
    // heights must differ, and y1 must be the upper one for the normal to lean the right way.
    const float slope = (r0 - r1) / (y1 - y0);
    // Taken before adding vertices, so the side can be appended to a surface that already holds
    // other parts.
    const uint32_t first = (uint32_t)s.positions.size();
    for (int k = 0; k <= segments; ++k)
    {
        const float phi = 2.0f * kPi * (float)k / (float)segments;
        const float c = std::cos(phi), sn = std::sin(phi);
        const Vector3f n = Normalize(Vector3f(c, slope, sn));
        s.Vertex(Vector3f(c * r0, y0, sn * r0), n, Vector2f((float)k / (float)segments, 0.0f));
        s.Vertex(Vector3f(c * r1, y1, sn * r1), n, Vector2f((float)k / (float)segments, 1.0f));
    }
    for (int k = 0; k < segments; ++k)
    {
        // Vertices were added in pairs, lower then upper: a and b are this segment's lower and
        // upper ones, c and d the next segment's.
        const uint32_t a = first + (uint32_t)(2 * k), b = a + 1, c = a + 2, d = a + 3;
        const Vector3f outward = s.normals[a] + s.normals[c];
        // With a radius of 0 the ring shrinks to a point, and the triangle with two corners on it
        // would have no area. A cone (r1 = 0) therefore keeps one triangle per segment where a
        // column has two.
        if (r0 > 0.0f)
            s.Triangle(a, c, b, outward);
        if (r1 > 0.0f)
            s.Triangle(b, c, d, outward);
    }
}

// A flat disc closing a side at height y. facing is 1 for a cap seen from above and -1 for one
// seen from below; it gives both the normal and, through Triangle, the winding. The rim has
// vertices of its own because the side's normals there point elsewhere.
void AddCap(Surface& s, float radius, float y, float facing, int segments)
{
    const Vector3f n(0.0f, facing, 0.0f);
    const uint32_t centre = s.Vertex(Vector3f(0.0f, y, 0.0f), n, Vector2f(0.5f, 0.5f));
    const uint32_t first = (uint32_t)s.positions.size();
    for (int k = 0; k <= segments; ++k)
    {
        const float phi = 2.0f * kPi * (float)k / (float)segments;
        s.Vertex(Vector3f(std::cos(phi) * radius, y, std::sin(phi) * radius), n,
                 Vector2f(0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)));
    }
    for (int k = 0; k < segments; ++k)
        s.Triangle(centre, first + (uint32_t)k, first + (uint32_t)k + 1, n);
}

// A closed column of diameter 1 and height 1. Its foot is at y 0, not its centre, so a scaled
// column still stands at its object's position.
Surface ColumnSurface()
{
    Surface s;
    AddSide(s, 0.5f, 0.0f, 0.5f, 1.0f, 24);
    AddCap(s, 0.5f, 1.0f, 1.0f, 24);
    AddCap(s, 0.5f, 0.0f, -1.0f, 24);
    return s;
}

// ---------------------------------------------------------------------------
// Textures

uint32_t Hash(int x, int y, uint32_t seed)
{
    // The arithmetic is unsigned, so it wraps by definition and a given point and seed yield the
    // same value on each run. The painted textures therefore come out the same each time.
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float Lattice(int x, int y, int period, uint32_t seed)
{
    // The remainder is taken twice because % keeps the sign of a negative value: with period 4, -1
    // gives -1, then 3, then 3. Points 0 and 4 give the same value, which is what makes the noise
    // repeat.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    // The low 16 bits over 65535 give a value from 0 to 1, both ends included.
    return (float)(Hash(x, y, seed) & 0xffffu) / 65535.0f;
}

/// Value noise of cells lattice points across the texture, tiling.
float Noise(float u, float v, int cells, uint32_t seed)
{
    // The lattice has cells points and repeats after cells, so u = 0 and u = 1 meet without a step
    // as long as the caller passes u and v unscaled.
    const float x = u * (float)cells, y = v * (float)cells;
    const int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - (float)x0, fy = y - (float)y0;
    // Eases the fraction so the slope is 0 at each lattice point and the cells show no creases:
    // 0.25 becomes 0.15625, 0.5 stays 0.5.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const float a = Lattice(x0, y0, cells, seed), b = Lattice(x0 + 1, y0, cells, seed);
    const float c = Lattice(x0, y0 + 1, cells, seed), d = Lattice(x0 + 1, y0 + 1, cells, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

/// Four octaves from cells lattice points, in 0..1.
float Fractal(float u, float v, int cells, uint32_t seed)
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int octave = 0; octave < 4; ++octave)
    {
        // Each octave doubles the lattice points (4, 8, 16, 32 from 4) and so still repeats over
        // the texture. The seed moves by 17 per octave, so that the octaves are not scaled copies
        // of one another.
        sum += weight * Noise(u, v, cells << octave, seed + (uint32_t)octave * 17u);
        total += weight;
        weight *= 0.5f;
    }
    // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375; dividing by that lets the result
    // reach the whole of 0 to 1.
    return sum / total;
}

// t is clamped, so callers can pass an unbounded ramp and get a or b itself outside it. Landscape
// relies on this below the foot of its sky ramp.
ColorRGBAf Mix(const ColorRGBAf& a, const ColorRGBAf& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return ColorRGBAf(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
}

// Alpha is left alone, so shading a colour does not change how much it covers. Results above 1 are
// possible and are cut later, in Bytes.
ColorRGBAf Scaled(const ColorRGBAf& c, float k)
{
    return ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a);
}

float Fraction(float x)
{
    return x - std::floor(x);
}

/// The colour of paint at (u, v) in 0..1.
ColorRGBAf PaintAt(Paint paint, float u, float v)
{
    switch (paint)
    {
        case kGrass:
        {
            const float base = Fractal(u, v, 4, 11u);
            const float blades = Noise(u, v, 64, 12u);
            ColorRGBAf c = Mix(ColorRGBAf(0.22f, 0.36f, 0.12f, 1), ColorRGBAf(0.38f, 0.55f, 0.18f, 1), base);
            // The fine noise varies the brightness between 0.8 and 1.15 of the base green.
            return Scaled(c, 0.8f + 0.35f * blades);
        }
        case kSoil:
        {
            const float base = Fractal(u, v, 4, 21u);
            const float pebble = Noise(u, v, 32, 22u);
            ColorRGBAf c = Mix(ColorRGBAf(0.36f, 0.25f, 0.16f, 1), ColorRGBAf(0.55f, 0.41f, 0.27f, 1), base);
            // The blend starts from 0 at the threshold, so pebbles have no hard outline; at the
            // noise's highest value it reaches (1 - 0.82) * 5 = 0.9.
            if (pebble > 0.82f)
                c = Mix(c, ColorRGBAf(0.62f, 0.58f, 0.52f, 1), (pebble - 0.82f) * 5.0f);
            return c;
        }
        case kSand:
        {
            const float base = Fractal(u, v, 8, 91u);
            return Mix(ColorRGBAf(0.72f, 0.64f, 0.46f, 1), ColorRGBAf(0.86f, 0.79f, 0.6f, 1), base);
        }
        case kStone:
        {
            // Flagstones four a side, each of its own shade, in dark joints.
            const float x = u * 4.0f, y = v * 4.0f;
            const int cx = (int)std::floor(x), cy = (int)std::floor(y);
            const float fx = x - (float)cx, fy = y - (float)cy;
            // The distance to the nearest edge of the flagstone, in parts of a stone. The limit
            // 0.03 below is 0.0075 of the texture on each side of an edge, or about one texel at
            // 128.
            const float joint = std::min(std::min(fx, 1.0f - fx), std::min(fy, 1.0f - fy));
            // One lattice value per stone gives each a steady shade between 0.85 and 1.15; the
            // period 4 matches the four stones across.
            const float shade = 0.85f + 0.3f * Lattice(cx, cy, 4, 31u);
            const float grain = Fractal(u, v, 8, 32u);
            ColorRGBAf c = Scaled(Mix(ColorRGBAf(0.42f, 0.42f, 0.44f, 1), ColorRGBAf(0.62f, 0.61f, 0.6f, 1), grain), shade);
            return joint < 0.03f ? ColorRGBAf(0.2f, 0.19f, 0.18f, 1) : c;
        }
        case kPlanks:
        {
            // Four planks across v inside a frame of an eighth of the side.
            const float frame = 0.1f;
            // The frame takes the outer tenth of the texture on each of the four sides, and the
            // planks share the 0.8 between.
            const bool inFrame = u < frame || u > 1.0f - frame || v < frame || v > 1.0f - frame;
            // Numbers the planks 0 to 3 from the bottom: v = 0.5 gives (0.4 / 0.8) * 4 = 2. The
            // number shifts the noise below, so the grain does not simply run on from plank to
            // plank.
            const float plank = inFrame ? 0.0f : std::floor((v - frame) / (1.0f - 2.0f * frame) * 4.0f);
            // The noise is stretched along the wood by sampling that direction slowly: along u on
            // the planks, along v on the frame, so the frame's grain runs across theirs.
            const float grain = Noise(inFrame ? v * 0.2f : u * 0.15f, inFrame ? u * 4.0f : v * 6.0f + plank, 32, 41u);
            ColorRGBAf c = Mix(ColorRGBAf(0.5f, 0.32f, 0.16f, 1), ColorRGBAf(0.72f, 0.52f, 0.3f, 1), grain);
            if (inFrame)
                c = Scaled(c, 0.72f);
            // The place within a plank, 0 to 1. Outside the frame's opening the value has no
            // meaning, hence the test of inFrame before it is used.
            const float seam = Fraction((v - frame) / (1.0f - 2.0f * frame) * 4.0f);
            if (!inFrame && (seam < 0.04f || seam > 0.96f))
                c = Scaled(c, 0.55f);
            return c;
        }
        case kBricks:
        {
            const float rows = 8.0f;
            const float y = v * rows;
            const int row = (int)std::floor(y);
            // Four bricks in a row, every other row moved by half a brick for the bond.
            const float x = u * 4.0f + (row % 2 == 0 ? 0.0f : 0.5f);
            const float fx = Fraction(x), fy = y - (float)row;
            // The limits differ because a brick is a quarter of the texture wide but an eighth
            // high: 0.04 / 4 and 0.08 / 8 are both 0.01, so upright and level joints are equally
            // thick.
            const bool mortar = fx < 0.04f || fx > 0.96f || fy < 0.08f || fy > 0.92f;
            if (mortar)
                return ColorRGBAf(0.7f, 0.68f, 0.62f, 1);
            const float shade = 0.85f + 0.3f * Lattice((int)std::floor(x), row, 8, 51u);
            return Scaled(Mix(ColorRGBAf(0.55f, 0.2f, 0.14f, 1), ColorRGBAf(0.7f, 0.3f, 0.2f, 1), Noise(u, v, 32, 52u)), shade);
        }
        case kBark:
        {
            // Sampling v at an eighth of the rate of u stretches the noise along the trunk into
            // streaks; the cracks below are stretched by four.
            const float streak = Fractal(u * 1.0f, v * 0.125f, 8, 61u);
            const float crack = Noise(u, v * 0.25f, 16, 62u);
            ColorRGBAf c = Mix(ColorRGBAf(0.25f, 0.16f, 0.09f, 1), ColorRGBAf(0.45f, 0.31f, 0.18f, 1), streak);
            return crack > 0.75f ? Scaled(c, 0.6f) : c;
        }
        case kLeaves:
        {
            const float clump = Fractal(u, v, 8, 71u);
            const float leaf = Noise(u, v, 32, 72u);
            ColorRGBAf c = Mix(ColorRGBAf(0.12f, 0.32f, 0.08f, 1), ColorRGBAf(0.35f, 0.6f, 0.16f, 1), leaf);
            // Coverage is all or nothing, taken from the coarser clump noise, so the holes follow
            // groups of leaves and not the finer leaf pattern.
            c.a = clump > 0.38f ? 1.0f : 0.0f;
            return c;
        }
        case kMetal:
        {
            const float brush = Noise(u * 0.1f, v, 64, 81u);
            return Mix(ColorRGBAf(0.55f, 0.57f, 0.6f, 1), ColorRGBAf(0.7f, 0.72f, 0.75f, 1), brush);
        }
        default: return ColorRGBAf(1, 1, 1, 1);
    }
}

// Texture and PaintTexture index this by the Paint value, so the order must be the enum's. A paint
// added to the enum needs a name here too, or its entry is null.
const char* const kPaintNames[kPaintCount] = {"Grass", "Soil", "Stone", "Planks", "Bricks",
                                              "Bark",  "Leaves", "Metal", "Sand"};

// Makes a square texture from size * size pixels, bottom row first. The smaller levels are rebuilt
// from level 0, so the pixels have to be set before that call. The result is not added to a scene.
Texture2D* NewTexture(const std::string& name, int size, const std::vector<ColorRGBA32>& pixels, int filter)
{
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->SetName(name.c_str());
    texture->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kMipmapMask);
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    texture->RebuildMipMap();
    texture->SetFilterMode(filter);
    return texture;
}

ColorRGBA32 Bytes(const ColorRGBAf& c)
{
    // Clamped before scaling, since scaled colours may pass 1 and would wrap in a byte. Rounded,
    // not cut: 0.5 gives 127.5 and so 128.
    auto byte = [](float v) { return (uint8_t)std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// ---------------------------------------------------------------------------
// Shaders

std::vector<uint8_t> Program(const std::string& code, const std::vector<std::string>& keywords = {})
{
    // Packs one GLSL text for one keyword set. The text holds both the VERTEX and the FRAGMENT
    // section, which is why the shader texts name the same program index under "vp" and "fp".
    ShaderTests::BlobWriter program;
    program.Header(6, keywords).Code(code).U32(0).U32(0).U32(0).U32(0);
    return program.bytes;
}

/// The ambient tones of the lit shaders: the sky's from above, the ground's from below.
const char* const kAmbient = "vec3 ambient(vec3 n) { return mix(vec3(0.16, 0.14, 0.12), vec3(0.34, 0.38, 0.46),"
                             " n.y * 0.5 + 0.5); }\n";

/// The lit surface, its shadow term given (none, one comparison, or the mean
/// of 5 x 5).
std::string SurfaceGLSL(const char* shadowUniforms, const char* shadowTerm)
{
    // shadowTerm is pasted into the fragment main after albedo, n, d and shadow are declared. It
    // must assign shadow, may read worldPos, and must not declare those names again. With both
    // arguments empty shadow stays 1. The output alpha is fixed at 1 and no fragment is discarded,
    // so the texture's alpha does not show on a lit surface.
    return std::string("#version 410\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_TEXCOORD0;\n"
                       "uniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\nuniform vec4 _MainTex_ST;\n"
                       "out vec3 worldNormal;\nout vec4 worldPos;\nout vec2 uv;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "  worldNormal = mat3(_Object2World) * in_NORMAL0; worldPos = _Object2World * in_POSITION0;\n"
                       "  uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\nuniform vec4 _LightColor0;\n"
                       "uniform vec4 _WorldSpaceLightPos0;\n") +
           shadowUniforms + "in vec3 worldNormal;\nin vec4 worldPos;\nin vec2 uv;\nout vec4 color;\n" + kAmbient +
           "void main() { vec4 albedo = texture(_MainTex, uv) * _Color;\n" +
           "  vec3 n = normalize(worldNormal);\n"
           "  float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));\n"
           "  float shadow = 1.0;\n" +
           shadowTerm + "  color = vec4(albedo.rgb * (_LightColor0.rgb * d * shadow + ambient(n)), 1.0); }\n#endif\n";
}

// What both the hard and the soft term read; it has to be passed along with either of them.
const char* const kShadowUniforms = "uniform mat4 _World2Shadow;\nuniform vec4 _LightShadowData;\n"
                                    "uniform sampler2DShadow _ShadowMapTexture;\n";
const char* const kHardTerm = "  vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
                              "  shadow = mix(_LightShadowData.x, 1.0, texture(_ShadowMapTexture, p));\n";
/// The mean of 5 x 5 comparisons a texel apart, each filtered bilinearly
/// over its 2 x 2 texels: over the 6 x 6 texels about the point they weigh
/// 1 - f, 1, 1, 1, 1, f along each axis (f the point's fraction of a texel).
/// Those 36 comparisons are made by 9 gathers of 2 x 2 and weighed so, for a
/// third of the lookups of the 25 filtered ones (on a software rasteriser the
/// lit frame's largest cost), the same sum.
const char* const kSoftTerm =
    "  vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
    "  vec2 size = vec2(textureSize(_ShadowMapTexture, 0)); vec2 u = p.xy * size - 0.5; vec2 i0 = floor(u);\n"
    "  vec2 f = u - i0; float sum = 0.0;\n"
    "  for (int b = 0; b < 3; ++b) for (int a = 0; a < 3; ++a) {\n"
    "    vec4 g = textureGather(_ShadowMapTexture, (i0 + vec2(2 * a - 1, 2 * b - 1)) / size, p.z);\n"
    "    float x0 = a == 0 ? 1.0 - f.x : 1.0; float x1 = a == 2 ? f.x : 1.0;\n"
    "    float y0 = b == 0 ? 1.0 - f.y : 1.0; float y1 = b == 2 ? f.y : 1.0;\n"
    "    sum += g.w * x0 * y0 + g.z * x1 * y0 + g.x * x0 * y1 + g.y * x1 * y1; }\n"
    "  shadow = mix(_LightShadowData.x, 1.0, sum / 25.0);\n";
/// The same as 25 filtered lookups, for the legacy device's GLSL 1.20, which
/// has no gather.
const char* const kSoftLookupsTerm =
    "  vec4 s = _World2Shadow * worldPos; vec3 p = s.xyz / s.w;\n"
    "  vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0)); float sum = 0.0;\n"
    "  for (int y = -2; y <= 2; ++y) for (int x = -2; x <= 2; ++x)\n"
    "    sum += texture(_ShadowMapTexture, vec3(p.xy + vec2(x, y) * texel, p.z));\n"
    "  shadow = mix(_LightShadowData.x, 1.0, sum / 25.0);\n";

/// A lit surface's programs (surface(shadow uniforms, shadow term) gives its
/// GLSL): 0 without shadows, 1 with hard ones, 2 with soft ones, 3 caster;
/// and the legacy device's code of each ("" where the twin is made from the
/// program itself: the soft one's is made from its 25 lookups).
struct LitPrograms
{
    // The position in this list is the GpuProgramIndex that SurfaceText writes; reordering one
    // without the other would pair keywords with the wrong code.
    std::vector<std::vector<uint8_t> > programs;
    // Runs parallel to programs, one entry for each.
    std::vector<std::string> legacyCode;
};

// Calls surface once per variant, so one function describes a lit look and the variants differ
// only in the shadow text. The caster is given separately because it shares none of that text; a
// surface that moves its vertices must pass a caster that moves them alike, as LitTree does, or
// its shadow would not fit.
LitPrograms MakeLitPrograms(const std::function<std::string(const char*, const char*)>& surface, const std::string& caster)
{
    LitPrograms lit;
    // Each keyword set here must be repeated exactly in SurfaceText's variants, at the same index.
    lit.programs = {Program(surface("", ""), {"SHADOWS_OFF"}),
                    Program(surface(kShadowUniforms, kHardTerm), {"SHADOWS_SCREEN", "SHADOWS_NATIVE"}),
                    Program(surface(kShadowUniforms, kSoftTerm), {"SHADOWS_SCREEN", "SHADOWS_NATIVE", "SHADOWS_SOFT"}),
                    Program(caster)};
    lit.legacyCode = {"", "", FixtureShaders::LegacyTwin(surface(kShadowUniforms, kSoftLookupsTerm)), ""};
    return lit;
}

/// Depth only, pushed away from the light by the shadow map's biases.
std::string CasterGLSL()
{
    // The position is pulled in against the normal in world space, before projection. The second
    // offset is multiplied by w, so that after the division by w it is the same depth at any
    // distance.
    return std::string("#version 410\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_TEXCOORD0;\n"
                       "uniform mat4 _Object2World;\nuniform mat4 orvel_MatrixVP;\nuniform vec4 orvel_LightShadowBias;\n"
                       "uniform vec4 _WorldSpaceLightPos0;\nuniform vec4 _MainTex_ST;\nout vec2 uv;\n"
                       "void main() { vec4 world = _Object2World * in_POSITION0; vec3 n = normalize(mat3(_Object2World) * in_NORMAL0);\n"
                       "  float slope = sqrt(1.0 - min(1.0, pow(dot(n, _WorldSpaceLightPos0.xyz), 2.0)));\n"
                       "  world.xyz -= n * orvel_LightShadowBias.z * slope;\n"
                       "  gl_Position = orvel_MatrixVP * world;\n"
                       "  gl_Position.z += orvel_LightShadowBias.x * gl_Position.w;\n"
                       "  uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\nin vec2 uv;\nout vec4 color;\n"
                       "void main() { color = vec4(1.0); }\n#endif\n");
}

// The text of a lit shader: a ForwardBase pass choosing among programs 0 to 2 by keywords, and a
// ShadowCaster pass with program 3. TerrainSurfaceText and WithDependency edit this text by
// searching it, so its property line, queue tag and closing braces are relied on as spelled.
std::string SurfaceText(const std::string& name)
{
    const std::string variants = "SubProgram { Keywords { \"SHADOWS_OFF\" } GpuProgramIndex 0 } "
                                 "SubProgram { Keywords { \"SHADOWS_SCREEN\" \"SHADOWS_NATIVE\" } GpuProgramIndex 1 } "
                                 "SubProgram { Keywords { \"SHADOWS_SCREEN\" \"SHADOWS_NATIVE\" \"SHADOWS_SOFT\" } "
                                 "GpuProgramIndex 2 }";
    return "Shader \"" + name + "\" {\nProperties { _MainTex (\"Base\", 2D) = \"white\" {} "
           "_Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\n"
           "Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { " + variants +
           " } Program \"fp\" { " + variants + " } }\n"
           "Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { GpuProgramIndex 3 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 3 } } }\n}\n}\n";
}

/// A program of the lit shader whose albedo is also times the mesh's vertex
/// colour.
std::string VertexColoured(std::string glsl)
{
    // The edits below find their places by exact text, so these strings must match the spelling in
    // SurfaceGLSL.
    const std::string vertex = "#ifdef VERTEX\n";
    glsl.insert(glsl.find(vertex) + vertex.size(), "in vec4 in_COLOR0;\nout vec4 vertexColour;\n");
    // Finds the first main, which is the vertex one because that section comes first; only there
    // does in_COLOR0 exist.
    const std::string entry = "void main() {";
    glsl.insert(glsl.find(entry) + entry.size(), " vertexColour = in_COLOR0;");
    const std::string fragment = "#ifdef FRAGMENT\n";
    glsl.insert(glsl.find(fragment) + fragment.size(), "in vec4 vertexColour;\n");
    const std::string albedo = "texture(_MainTex, uv) * _Color";
    glsl.replace(glsl.find(albedo), albedo.size(), "texture(_MainTex, uv) * vertexColour * _Color");
    return glsl;
}

// Builds the shader anew on each call; LitShader keeps the result so that a scene has just one.
// The scene's name is part of both names, which sets the shaders of different scenes apart.
Shader* SurfaceShader(SampleData::SceneWriter& scene)
{
    const std::string kind = "Lit";
    const std::string name = scene.GetName() + "/" + kind;
    const LitPrograms lit = MakeLitPrograms(SurfaceGLSL, CasterGLSL());
    return scene.AddShaderWithPrograms(scene.GetName() + "-" + kind, SurfaceText(name), lit.programs, lit.legacyCode);
}

// Takes the mesh's texture coordinates as they are, without _MainTex_ST, so a material's tiling
// has no effect here. Unlike the lit and unlit shaders it writes the product's alpha, which the
// pass's blending needs.
const char* const kParticleGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_COLOR0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nout vec4 tint;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; tint = in_COLOR0; uv = in_TEXCOORD0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\nin vec4 tint;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = texture(_MainTex, uv) * tint * _Color; }\n#endif\n";

const char* const kUnlitGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec4 in_TEXCOORD0;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform vec4 _MainTex_ST;\nout vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0.xy * _MainTex_ST.xy + _MainTex_ST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { color = vec4((texture(_MainTex, uv) * _Color).rgb, 1.0); }\n#endif\n";

std::string UnlitText(const std::string& name)
{
    return "Shader \"" + name + "\" {\nProperties { _MainTex (\"Base\", 2D) = \"white\" {} "
           "_Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" }\n"
           "Pass { Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

// Particles blend by alpha and do not write depth, so they cannot hide one another by depth, and
// with culling off they show from both sides.
std::string ParticleText(const std::string& name)
{
    return "Shader \"" + name + "\" {\nProperties { _MainTex (\"Particle\", 2D) = \"white\" {} "
           "_Color (\"Tint\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Transparent\" \"IgnoreProjector\"=\"True\" \"RenderType\"=\"Transparent\" }\n"
           "Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Off "
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

/// The sky: the direction of each skybox vertex, from the ground tone below
/// the horizon to the zenith's overhead, with a glow round the sun.
const char* const kSkyGLSL =
    "#version 410\n"
    "#ifdef VERTEX\nin vec4 in_POSITION0;\nuniform mat4 glstate_matrix_mvp;\nout vec3 direction;\n"
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; direction = in_POSITION0.xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform vec4 _Zenith;\nuniform vec4 _Horizon;\nuniform vec4 _Ground;\n"
    "uniform vec4 _WorldSpaceLightPos0;\nuniform vec4 _LightColor0;\nin vec3 direction;\nout vec4 color;\n"
    "void main() { vec3 d = normalize(direction);\n"
    "  vec3 c = d.y >= 0.0 ? mix(_Horizon.rgb, _Zenith.rgb, pow(d.y, 0.5)) : mix(_Horizon.rgb, _Ground.rgb, pow(-d.y, 0.35));\n"
    "  float sun = max(0.0, dot(d, _WorldSpaceLightPos0.xyz));\n"
    "  c += _LightColor0.rgb * (0.25 * pow(sun, 8.0) + 0.6 * pow(sun, 400.0));\n"
    "  color = vec4(c, 1.0); }\n#endif\n";

// The three property names are those AddSky sets on the material and kSkyGLSL reads. Depth is not
// written, so whatever is drawn later covers the sky, and culling is off because the camera is
// inside the shape.
std::string SkyText(const std::string& name)
{
    return "Shader \"" + name + "\" {\nProperties { _Zenith (\"Zenith\", Color) = (0.2, 0.4, 0.8, 1) "
           "_Horizon (\"Horizon\", Color) = (0.7, 0.8, 0.9, 1) _Ground (\"Ground\", Color) = (0.3, 0.28, 0.25, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"Background\" \"RenderType\"=\"Background\" \"PreviewType\"=\"Skybox\" }\n"
           "Pass { ZWrite Off Cull Off "
           "Program \"vp\" { SubProgram { GpuProgramIndex 0 } } Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

/// The lit shader's text with a dependency named before its closing brace.
std::string WithDependency(const std::string& text, const std::string& dependency, const std::string& shader)
{
    // The last brace in the text is the shader's own, so the line lands inside the shader but
    // after its SubShader.
    const size_t close = text.rfind('}');
    return text.substr(0, close) + "Dependency \"" + dependency + "\" = \"" + shader + "\"\n" + text.substr(close);
}

/// A vertex program of the lit shader grown by the terrain's
/// "_TreeInstanceScale": the tree renderer places each tree's mesh by its
/// position alone and hands the tree's size to the shader.
std::string TreeScaled(std::string glsl)
{
    const std::string vertex = "#ifdef VERTEX\n";
    glsl.insert(glsl.find(vertex) + vertex.size(), "uniform vec4 _TreeInstanceScale;\n");
    const std::string entry = "void main() {";
    // Declared at the top of the first main, the vertex one, so it stands before the uses replaced
    // below. Here in_POSITION0 follows a bracket and not "* ", so the loop leaves this line alone
    // and the variable is not defined by itself.
    glsl.insert(glsl.find(entry) + entry.size(), " vec4 treePosition = vec4(in_POSITION0.xyz * _TreeInstanceScale.xyz, 1.0);");
    const std::string use = "* in_POSITION0";
    // Replaces each use: two in SurfaceGLSL (clip position and world position), one in CasterGLSL.
    // The search goes on from the place just changed and ends, since the new text does not contain
    // the old.
    for (size_t at = glsl.find(use); at != std::string::npos; at = glsl.find(use, at))
        glsl.replace(at, use.size(), "* treePosition");
    return glsl;
}

/// The lit surface of a terrain's first splat pass: its albedo the four
/// layers weighted by the control map, lit as SurfaceGLSL lights.
std::string TerrainSurfaceGLSL(const char* shadowUniforms, const char* shadowTerm)
{
    // Declares worldPos, n, d and shadow under the same names as SurfaceGLSL, because the same
    // shadow terms are pasted in. The four layer weights are used as read, without dividing by
    // their sum, so a control texel whose weights do not add up to 1 makes the ground brighter or
    // darker.
    return std::string("#version 410\n"
                       "#ifdef VERTEX\nin vec4 in_POSITION0;\nin vec3 in_NORMAL0;\nin vec4 in_TEXCOORD0;\n"
                       "uniform mat4 glstate_matrix_mvp;\nuniform mat4 _Object2World;\n"
                       "uniform vec4 _Splat0_ST;\nuniform vec4 _Splat1_ST;\nuniform vec4 _Splat2_ST;\nuniform vec4 _Splat3_ST;\n"
                       "out vec3 worldNormal;\nout vec4 worldPos;\nout vec2 controlUV;\n"
                       "out vec2 uv0;\nout vec2 uv1;\nout vec2 uv2;\nout vec2 uv3;\n"
                       "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0;\n"
                       "  worldNormal = mat3(_Object2World) * in_NORMAL0; worldPos = _Object2World * in_POSITION0;\n"
                       "  controlUV = in_TEXCOORD0.xy;\n"
                       "  uv0 = in_TEXCOORD0.xy * _Splat0_ST.xy + _Splat0_ST.zw; uv1 = in_TEXCOORD0.xy * _Splat1_ST.xy + _Splat1_ST.zw;\n"
                       "  uv2 = in_TEXCOORD0.xy * _Splat2_ST.xy + _Splat2_ST.zw; uv3 = in_TEXCOORD0.xy * _Splat3_ST.xy + _Splat3_ST.zw; }\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\nuniform sampler2D _Control;\nuniform sampler2D _Splat0;\nuniform sampler2D _Splat1;\n"
                       "uniform sampler2D _Splat2;\nuniform sampler2D _Splat3;\nuniform vec4 _LightColor0;\n"
                       "uniform vec4 _WorldSpaceLightPos0;\n") +
           shadowUniforms +
           "in vec3 worldNormal;\nin vec4 worldPos;\nin vec2 controlUV;\nin vec2 uv0;\nin vec2 uv1;\nin vec2 uv2;\nin vec2 uv3;\n"
           "out vec4 color;\n" + kAmbient +
           "void main() { vec4 w = texture(_Control, controlUV);\n"
           "  vec3 albedo = w.r * texture(_Splat0, uv0).rgb + w.g * texture(_Splat1, uv1).rgb +\n"
           "                w.b * texture(_Splat2, uv2).rgb + w.a * texture(_Splat3, uv3).rgb;\n"
           "  vec3 n = normalize(worldNormal);\n"
           "  float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));\n"
           "  float shadow = 1.0;\n" +
           shadowTerm + "  color = vec4(albedo * (_LightColor0.rgb * d * shadow + ambient(n)), 1.0); }\n#endif\n";
}

/// The terrain's first pass drawn before the other opaque objects, as the
/// terrain's own shaders are, with the lit shader's variants and caster.
std::string TerrainSurfaceText(const std::string& name)
{
    std::string text = SurfaceText(name);
    // Must be SurfaceText's property line to the letter. If it were not found, find would give
    // npos and replace would throw std::out_of_range.
    const std::string properties = "Properties { _MainTex (\"Base\", 2D) = \"white\" {} "
                                   "_Color (\"Color\", Color) = (1, 1, 1, 1) }";
    // The base map's material takes its properties from this one's: the lit
    // base-map shader's "_Color" (white) must be among them.
    text.replace(text.find(properties), properties.size(),
                 "Properties { " + TerrainFixtureShaders::SplatProperties() + " _Color (\"Color\", Color) = (1, 1, 1, 1) }");
    const std::string queue = "\"Queue\"=\"Geometry\"";
    text.replace(text.find(queue), queue.size(), "\"Queue\"=\"Geometry-100\"");
    return text;
}

// The axis must have length 1, or the quaternion would not be a pure rotation. 90 degrees about y
// gives roughly (0, 0.707, 0, 0.707).
Quaternionf AxisAngle(const Vector3f& axis, float degrees)
{
    const float half = degrees * 0.5f * kPi / 180.0f;
    const float s = std::sin(half);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}
} // namespace

Mesh* Box(SampleData::SceneWriter& scene)
{
    return Cached(scene, "box", "Look Box", &BoxSurface);
}

Mesh* Ball(SampleData::SceneWriter& scene)
{
    return Cached(scene, "ball", "Look Ball", &BallSurface);
}

Mesh* Column(SampleData::SceneWriter& scene)
{
    return Cached(scene, "column", "Look Column", &ColumnSurface);
}

// A tree of height 1 with its foot at y 0, so a uniform scale is the tree's height. Submesh 0 is
// the trunk and submesh 1 the two cones, the order in which AddTree assigns bark and leaves.
Mesh* TreeShape(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    auto found = assets.meshes.find("tree");
    if (found != assets.meshes.end())
        return found->second;
    Surface s;
    // The trunk ends at 0.45, inside the lower cone that starts at 0.3, so its open top stays
    // hidden and needs no cap.
    AddSide(s, 0.04f, 0.0f, 0.03f, 0.45f, 12);
    // Marks where the trunk's indices end: 12 segments of two triangles make 72. All trunk parts
    // must be added before this line and all leaf parts after it.
    const size_t trunkIndices = s.indices.size();
    AddSide(s, 0.26f, 0.3f, 0.0f, 0.8f, 24);
    AddCap(s, 0.26f, 0.3f, -1.0f, 24);
    AddSide(s, 0.19f, 0.6f, 0.0f, 1.0f, 24);
    AddCap(s, 0.19f, 0.6f, -1.0f, 24);
    Mesh* mesh = static_cast<Mesh*>(SampleData::Make(ClassTraits_Mesh::kClassID));
    mesh->SetName("Look Tree");
    mesh->SetVertices(s.positions.data(), s.positions.size());
    mesh->SetNormals(s.normals.data(), s.normals.size());
    mesh->SetUv(0, s.uvs.data(), s.uvs.size());
    mesh->SetSubMeshCount(2);
    mesh->SetIndices(s.indices.data(), (unsigned)trunkIndices, 0, kPrimitiveTriangles);
    // Both submeshes index the same vertex arrays, so the leaf indices are used as they are, with
    // no offset.
    mesh->SetIndices(s.indices.data() + trunkIndices, (unsigned)(s.indices.size() - trunkIndices), 1, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    scene.AddAsset(*mesh);
    assets.meshes["tree"] = mesh;
    return mesh;
}

namespace
{
// A flat square of (cells + 1) x (cells + 1) vertices centred on the origin: 16 cells give 289.
// cells must be at least 1 and tile not 0, as both are divided by.
Surface FieldSurface(float size, float tile, int cells)
{
    Surface s;
    const Vector3f up(0.0f, 1.0f, 0.0f);
    const float half = size * 0.5f;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i)
        {
            const float x = -half + size * (float)i / (float)cells, z = -half + size * (float)j / (float)cells;
            // tile is the length one repeat of the texture covers: a field of 60 with tile 3
            // repeats it 20 times. The coordinates start from 0 at the corner with the lowest x
            // and z.
            s.Vertex(Vector3f(x, 0.0f, z), up, Vector2f((x + half) / tile, (z + half) / tile));
        }
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i)
        {
            // c lies one row further than b and d one before it, so a, b, c, d go round the cell
            // as Quad requires.
            const uint32_t a = (uint32_t)(j * (cells + 1) + i), b = a + 1, c = b + (uint32_t)cells + 1, d = c - 1;
            s.Quad(a, b, c, d, up);
        }
    return s;
}
} // namespace

Mesh* Field(SampleData::SceneWriter& scene, float size, float tile, int cells)
{
    SceneAssets& assets = AssetsOf(scene);
    // The parameters go into the key as std::to_string writes them, with six decimals; two sizes
    // that differ by less than that would share a mesh.
    const std::string key = "field " + std::to_string(size) + " " + std::to_string(tile) + " " + std::to_string(cells);
    auto found = assets.meshes.find(key);
    if (found != assets.meshes.end())
        return found->second;
    const Surface s = FieldSurface(size, tile, cells);
    Mesh* mesh = MakeMeshOf("Look Field", s);
    scene.AddAsset(*mesh);
    assets.meshes[key] = mesh;
    return mesh;
}

Texture2D* Texture(SampleData::SceneWriter& scene, Paint paint)
{
    SceneAssets& assets = AssetsOf(scene);
    auto found = assets.textures.find((int)paint);
    if (found != assets.textures.end())
        return found->second;
    // PaintTexture repeats this size, sampling and filter, so a change here is needed there too if
    // both are to give the same picture. Colours are taken at texel centres, so texel 0 is at 0.5
    // / 128 and none falls exactly on the edge at 0 or 1.
    const int size = 128;
    std::vector<ColorRGBA32> pixels;
    pixels.reserve((size_t)size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(Bytes(PaintAt(paint, ((float)x + 0.5f) / (float)size, ((float)y + 0.5f) / (float)size)));
    Texture2D* texture = NewTexture(std::string("Look ") + kPaintNames[paint], size, pixels, 2);
    scene.AddAsset(*texture);
    assets.textures[(int)paint] = texture;
    return texture;
}

namespace
{
/// A white round sprite whose alpha rises smoothly from 0 at the rim to 1 at
/// 1 / sharpness of the radius in from it, clamped so the rim stays clear at
/// the quad's edges; kept in cached.
Texture2D* RadialSpot(SampleData::SceneWriter& scene, Texture2D*& cached, const char* name, float sharpness)
{
    // cached refers to a field of the scene's SceneAssets, so assigning it below is what stores
    // the texture for later calls.
    if (cached != nullptr)
        return cached;
    const int size = 64;
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = ((float)x + 0.5f) / (float)size * 2.0f - 1.0f;
            const float dy = ((float)y + 0.5f) / (float)size * 2.0f - 1.0f;
            // The corners lie beyond radius 1 and go negative, hence the clamp. Halfway out,
            // sharpness 1 gives 0.5 and an alpha of 0.5, while sharpness 2 already gives 1:
            // SoftSpot fades from its very centre, RoundSpot has a solid middle.
            const float edge = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * sharpness, 0.0f, 1.0f);
            pixels.push_back(Bytes(ColorRGBAf(1.0f, 1.0f, 1.0f, edge * edge * (3.0f - 2.0f * edge))));
        }
    cached = NewTexture(name, size, pixels, 1);
    cached->SetWrapMode(1);
    scene.AddAsset(*cached);
    return cached;
}
} // namespace

Texture2D* SoftSpot(SampleData::SceneWriter& scene)
{
    return RadialSpot(scene, AssetsOf(scene).spot, "Look Soft Spot", 1.0f);
}

Texture2D* RoundSpot(SampleData::SceneWriter& scene)
{
    return RadialSpot(scene, AssetsOf(scene).round, "Look Round Spot", 2.0f);
}

Shader* LitShader(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.lit == nullptr)
        assets.lit = SurfaceShader(scene);
    return assets.lit;
}

Shader* ParticleShader(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.particle == nullptr)
        assets.particle = scene.AddOwnShader("Particle", ParticleText(scene.GetName() + "/Particle"), kParticleGLSL);
    return assets.particle;
}

namespace
{
// A 4 x 4 white texture for materials without one: multiplied by the tint, it leaves the tint
// unchanged.
Texture2D* White(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.white == nullptr)
    {
        assets.white = NewTexture("Look White", 4, std::vector<ColorRGBA32>(16, ColorRGBA32(255, 255, 255, 255)), 1);
        scene.AddAsset(*assets.white);
    }
    return assets.white;
}

// The common end of the lit, unlit and particle materials. A null texture is replaced by the white
// one, so callers may ask for a plain colour. A new material is made on each call; only shaders
// and textures are shared.
Orvel::Material* Textured(SampleData::SceneWriter& scene, const char* name, Shader* shader, Texture2D* texture,
                          const ColorRGBAf& tint, const Vector2f& tiling)
{
    Orvel::Material* material = scene.AddMaterial(name, shader, tint);
    const int mainTex = Lumora::FastPropertyName("_MainTex").index;
    material->SetTexture(mainTex, texture != nullptr ? texture : White(scene));
    material->SetTextureScaleAndOffset(mainTex, tiling, Vector2f(0.0f, 0.0f));
    return material;
}
} // namespace

Orvel::Material* Lit(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, const ColorRGBAf& tint,
                     const Vector2f& tiling)
{
    return Textured(scene, name, LitShader(scene), texture, tint, tiling);
}

Orvel::Material* LitVertexColour(SampleData::SceneWriter& scene, const char* name, Texture2D* texture,
                                 const ColorRGBAf& tint)
{
    // The vertex-coloured variant has its own cache slot and shader name, and its meshes must
    // supply a colour per vertex. The caster is the plain one, since colour does not affect depth.
    SceneAssets& assets = AssetsOf(scene);
    if (assets.litVertexColour == nullptr)
    {
        const LitPrograms lit = MakeLitPrograms(
            [](const char* uniforms, const char* term) { return VertexColoured(SurfaceGLSL(uniforms, term)); }, CasterGLSL());
        assets.litVertexColour =
            scene.AddShaderWithPrograms(scene.GetName() + "-Lit Vertex Colour",
                                        SurfaceText(scene.GetName() + "/Lit Vertex Colour"), lit.programs, lit.legacyCode);
    }
    return Textured(scene, name, assets.litVertexColour, texture, tint, Vector2f(1.0f, 1.0f));
}

// Brushed metal in roughly the colour asked for: the factor 1.5 makes up for the texture's own
// darkness, 0.64 * 1.5 = 0.96. Tint components above two thirds pass 1 on the way.
Orvel::Material* Painted(SampleData::SceneWriter& scene, const char* name, const ColorRGBAf& tint)
{
    // The metal's texels average about 0.64.
    return Lit(scene, name, Texture(scene, kMetal), ColorRGBAf(tint.r * 1.5f, tint.g * 1.5f, tint.b * 1.5f, tint.a));
}

Orvel::Material* Unlit(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, const ColorRGBAf& tint)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.unlit == nullptr)
        assets.unlit = scene.AddOwnShader("Unlit", UnlitText(scene.GetName() + "/Unlit"), kUnlitGLSL);
    return Textured(scene, name, assets.unlit, texture, tint, Vector2f(1.0f, 1.0f));
}

Orvel::Material* Particle(SampleData::SceneWriter& scene, const char* name, const ColorRGBAf& tint)
{
    return Textured(scene, name, ParticleShader(scene), SoftSpot(scene), tint, Vector2f(1.0f, 1.0f));
}

Orvel::Material* RoundParticle(SampleData::SceneWriter& scene, const char* name, const ColorRGBAf& tint)
{
    return Textured(scene, name, ParticleShader(scene), RoundSpot(scene), tint, Vector2f(1.0f, 1.0f));
}

Sky Day()
{
    return {ColorRGBAf(0.22f, 0.42f, 0.78f, 1.0f), ColorRGBAf(0.74f, 0.83f, 0.92f, 1.0f),
            ColorRGBAf(0.36f, 0.34f, 0.3f, 1.0f)};
}

// Keeps nothing in SceneAssets: each call adds another sky shader, material and RenderSettings, so
// call it once per scene. The camera's background colour is set to the horizon's as well.
void AddSky(SampleData::SceneWriter& scene, Camera& camera, const Sky& sky)
{
    Shader* shader = scene.AddOwnShader("Sky", SkyText(scene.GetName() + "/Sky"), kSkyGLSL);
    Orvel::Material* material = scene.AddMaterial("Look Sky", shader, ColorRGBAf(1, 1, 1, 1));
    material->SetColor(Lumora::FastPropertyName("_Zenith").index, sky.zenith);
    material->SetColor(Lumora::FastPropertyName("_Horizon").index, sky.horizon);
    material->SetColor(Lumora::FastPropertyName("_Ground").index, sky.ground);
    RenderSettings& settings = *static_cast<RenderSettings*>(SampleData::Make(ClassTraits_RenderSettings::kClassID));
    settings.SetSkyboxMaterial(material);
    scene.AddLevelManager(settings);
    camera.SetClearFlags(Camera::kSkybox);
    camera.SetBackgroundColor(sky.horizon);
}

Light& AddSun(SampleData::SceneWriter& scene, const char* name, float yawDegrees, float pitchDegrees)
{
    Light& sun = scene.AddSun(name, 0.0f);
    // In this product the pitch applies first, about the light's own x axis, and the yaw then
    // turns the tilted light about the vertical. The other way round, the yaw would turn about a
    // tilted axis. A positive pitch points the light downwards.
    sun.GetGameObject().QueryComponentTransform()->SetRotation(AxisAngle(Vector3f(0, 1, 0), yawDegrees) *
                                                               AxisAngle(Vector3f(1, 0, 0), pitchDegrees));
    sun.SetColor(ColorRGBAf(1.0f, 0.96f, 0.88f, 1.0f));
    sun.SetShadowType(kShadowSoft);
    sun.UnshareLightData();
    sun.GetWritableLightData().m_Shadows.m_Strength = 0.75f;
    return sun;
}

// position and scale are local to parent when one is given, as AddFigure uses it. The material
// goes to the renderer as handed in; a mesh with more submeshes needs the others set afterwards,
// as AddTree does.
Orvel::GameObject& AddProp(SampleData::SceneWriter& scene, const char* name, Mesh* mesh, Orvel::Material* material,
                           const Vector3f& position, const Vector3f& scale, Orvel::GameObject* parent)
{
    Orvel::GameObject& go = scene.AddGameObject(name, position, parent);
    go.QueryComponentTransform()->SetLocalScale(scale);
    scene.AddMeshRenderer(go, mesh, material);
    return go;
}

Texture2D* GrassTuft(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.tuft != nullptr)
        return assets.tuft;
    const int size = 64;
    std::vector<ColorRGBA32> pixels((size_t)size * size, ColorRGBA32(0, 0, 0, 0));
    // Blades rooted along the bottom row, leaning either way and tapering to
    // their tips, each of its own height and shade.
    const int blades = 14;
    for (int b = 0; b < blades; ++b)
    {
        // Blades are spaced evenly and moved by up to 0.03 of the width either way. Each property
        // reads its own row and seed of the lattice, so lean, height and shade do not go together.
        const float root = ((float)b + 0.5f) / (float)blades + (Lattice(b, 0, 64, 101u) - 0.5f) * 0.06f;
        const float lean = (Lattice(b, 1, 64, 102u) - 0.5f) * 0.5f;
        const float height = 0.55f + 0.45f * Lattice(b, 2, 64, 103u);
        const ColorRGBAf shade = Mix(ColorRGBAf(0.35f, 0.6f, 0.16f, 1), ColorRGBAf(0.6f, 0.85f, 0.3f, 1),
                                     Lattice(b, 3, 64, 104u));
        for (int y = 0; y < size; ++y)
        {
            const float v = ((float)y + 0.5f) / (float)size;
            // Rows are visited from the bottom, so the first row above the blade's height ends it.
            if (v > height)
                break;
            const float along = v / height;
            // The lean grows with the square of the height, so a blade rises straight from its
            // root and bends towards the tip, by at most a quarter of the width.
            const float centre = root + lean * along * along;
            // Narrows from 0.048 at the root to 0.008 at the tip. Twice 0.008 is a little more
            // than a texel of 1 / 64, so inside the picture even the tip covers a texel centre in
            // each row and the blade does not break up.
            const float halfWidth = 0.04f * (1.0f - along) + 0.008f;
            for (int x = 0; x < size; ++x)
            {
                const float u = ((float)x + 0.5f) / (float)size;
                if (std::fabs(u - centre) <= halfWidth)
                    pixels[(size_t)y * size + (size_t)x] = Bytes(Scaled(shade, 0.75f + 0.35f * along));
            }
        }
    }
    assets.tuft = NewTexture("Look Grass Tuft", size, pixels, 1);
    assets.tuft->SetWrapMode(1);
    scene.AddAsset(*assets.tuft);
    return assets.tuft;
}

Orvel::Material* LitTerrain(SampleData::SceneWriter& scene, const char* name)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.litTerrain == nullptr)
    {
        const LitPrograms lit = MakeLitPrograms(TerrainSurfaceGLSL, CasterGLSL());
        // The "BaseMapShader" dependency gives the terrain's base map its shader by name;
        // kLitBaseMapShaderName must be the name that shader is registered under.
        assets.litTerrain = scene.AddShaderWithPrograms(
            scene.GetName() + "-Lit Terrain",
            WithDependency(TerrainSurfaceText(scene.GetName() + "/Lit Terrain"), "BaseMapShader", kLitBaseMapShaderName),
            lit.programs, lit.legacyCode);
    }
    return scene.AddMaterial(name, assets.litTerrain, ColorRGBAf(1, 1, 1, 1));
}

Orvel::Material* LitTree(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, const ColorRGBAf& tint,
                         const Vector2f& tiling)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.litTree == nullptr)
    {
        // The surface and the caster are both grown by the instance scale; with only one of them
        // changed, a tree and its shadow would differ in size.
        const LitPrograms lit = MakeLitPrograms(
            [](const char* uniforms, const char* term) { return TreeScaled(SurfaceGLSL(uniforms, term)); },
            TreeScaled(CasterGLSL()));
        assets.litTree = scene.AddShaderWithPrograms(
            scene.GetName() + "-Lit Tree",
            WithDependency(SurfaceText(scene.GetName() + "/Lit Tree"), "BillboardShader", TreeFixture::kTreeImposterShaderName),
            lit.programs, lit.legacyCode);
    }
    return Textured(scene, name, assets.litTree, texture, tint, tiling);
}

Texture2D* Disc(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.disc != nullptr)
        return assets.disc;
    const int size = 64;
    std::vector<ColorRGBA32> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = ((float)x + 0.5f) / (float)size * 2.0f - 1.0f;
            const float dy = ((float)y + 0.5f) / (float)size * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Lit from the top left: brighter there, a darker rim.
            const float shade = std::clamp(1.0f - 0.35f * r - 0.15f * (dx - dy), 0.45f, 1.0f);
            // Half the size turns the distance from the rim into texels, so alpha goes from 0 at
            // the rim to 1 one texel in: a smooth edge without a soft look.
            const float alpha = std::clamp((1.0f - r) * (float)size * 0.5f, 0.0f, 1.0f);
            pixels.push_back(Bytes(ColorRGBAf(shade, shade, shade, alpha)));
        }
    assets.disc = NewTexture("Look Disc", size, pixels, 1);
    assets.disc->SetWrapMode(1);
    scene.AddAsset(*assets.disc);
    return assets.disc;
}

namespace
{
/// A new texture of width x height pixels (rows from the bottom), mipmapped, clamped at its edges.
Texture2D* NewClampedTexture(const std::string& name, int width, int height, const std::vector<ColorRGBA32>& pixels,
                             int filter)
{
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->SetName(name.c_str());
    texture->InitTexture(width, height, kTexFormatRGBA32, Texture2D::kMipmapMask);
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    texture->RebuildMipMap();
    texture->SetFilterMode(filter);
    texture->SetWrapMode(1);
    return texture;
}

/// How much of a texel at v lies below an edge at height (both in 0..1 of
/// texels rows): a one-texel ramp that keeps painted edges smooth.
float Below(float v, float height, int texels)
{
    // A texel centred on the edge gives 0.5; half a texel lower gives 1, half a texel higher 0.
    // texels must be the number of rows of the picture being painted, or the ramp is no longer one
    // texel wide.
    return std::clamp((height - v) * (float)texels + 0.5f, 0.0f, 1.0f);
}

/// The landscape's ridges across u, in parts of its height.
float NearRidge(float u)
{
    // Between 0.21 and 0.29. The waves go round a whole number of times (2 and 5) across u, so the
    // ridge has the same height at both ends of the picture.
    return 0.25f + 0.025f * std::sin(2.0f * kPi * 2.0f * u + 0.6f) + 0.015f * std::sin(2.0f * kPi * 5.0f * u + 2.2f);
}

float FarRidge(float u)
{
    // Between 0.375 and 0.485, and so above the near ridge's highest point at each u: the far
    // hills are never wholly hidden.
    return 0.43f + 0.035f * std::sin(2.0f * kPi * u + 1.9f) + 0.02f * std::sin(2.0f * kPi * 3.0f * u + 0.4f);
}
} // namespace

Texture2D* Landscape(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.landscape != nullptr)
        return assets.landscape;
    const int width = 512, height = 256;
    const Sky day = Day();
    const ColorRGBAf haze(0.5f, 0.64f, 0.62f, 1.0f);
    const ColorRGBAf foot(0.2f, 0.4f, 0.16f, 1.0f), crest(0.36f, 0.56f, 0.24f, 1.0f);
    std::vector<ColorRGBA32> pixels;
    pixels.reserve((size_t)width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float u = ((float)x + 0.5f) / (float)width, v = ((float)y + 0.5f) / (float)height;
            // Painted back to front: sky, then far ridge, then near ridge, each covering what is
            // below its own edge. The sky's ramp starts at 0.3, behind the far ridge, and Mix
            // holds it at the horizon's colour below that.
            ColorRGBAf c = Mix(day.horizon, day.zenith, (v - 0.3f) / 0.7f);
            c = Mix(c, haze, Below(v, FarRidge(u), height));
            // 0.29 is the near ridge's greatest height, so the shade runs from foot at the bottom
            // to crest at the highest hilltop.
            c = Mix(c, Mix(foot, crest, v / 0.29f), Below(v, NearRidge(u), height));
            pixels.push_back(Bytes(c));
        }
    assets.landscape = NewClampedTexture("Look Landscape", width, height, pixels, 1);
    scene.AddAsset(*assets.landscape);
    return assets.landscape;
}

Texture2D* Turf(SampleData::SceneWriter& scene)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.turf != nullptr)
        return assets.turf;
    const int size = 128, blades = 32;
    std::vector<ColorRGBA32> pixels;
    pixels.reserve((size_t)size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float u = ((float)x + 0.5f) / (float)size, v = ((float)y + 0.5f) / (float)size;
            // The grass's roots wander a little about 0.6 of the height.
            const float roots = 0.58f + 0.04f * Noise(u, 0.5f, 16, 101u);
            ColorRGBAf c = PaintAt(kSoil, u, v);
            const ColorRGBAf grass = Scaled(PaintAt(kGrass, u, v), 1.0f + 0.25f * std::clamp((v - 0.6f) / 0.4f, 0.0f, 1.0f));
            // Below gives 1 under the root line, which picks the soil there and the grass above,
            // with a one-texel blend between.
            c = Mix(grass, c, Below(v, roots, size));
            // Above 0.9 the blades: pointed, each of its own height, clear
            // between them (in the grass's colour, so that filtering darkens no edge).
            const float across = u * (float)blades;
            const int blade = (int)std::floor(across);
            // 1 in the middle of a blade and 0 at its sides, which makes the pointed outline. The
            // 32 blades are 4 texels wide each.
            const float point = 1.0f - std::fabs(2.0f * (across - (float)blade) - 1.0f);
            // A blade's middle reaches between 0.955 and 1 of the height and its sides go down to
            // 0.9, so the turf is solid below 0.9.
            const float tip = 0.9f + 0.1f * point * (0.55f + 0.45f * Lattice(blade, 0, blades, 102u));
            c.a = Below(v, tip, size);
            pixels.push_back(Bytes(c));
        }
    assets.turf = NewClampedTexture("Look Turf", size, size, pixels, 1);
    scene.AddAsset(*assets.turf);
    return assets.turf;
}

// Covers the whole texture, with the pivot in the middle. Pixels per unit come from the width
// alone: 512 texels over 16 units give 32, and the height follows from the picture's proportions.
// unitsAcross must not be 0. Each call makes another sprite.
Sprite* SpriteOf(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, float unitsAcross)
{
    Sprite* sprite = static_cast<Sprite*>(SampleData::Make(ClassTraits_Sprite::kClassID));
    sprite->SetName(name);
    const float width = (float)texture->GetDataWidth(), height = (float)texture->GetDataHeight();
    sprite->Initialize(texture, Rectf(0.0f, 0.0f, width, height), Vector2f(0.5f, 0.5f), width / unitsAcross, 0,
                       kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0), false);
    scene.AddAsset(*sprite);
    return sprite;
}

SpriteRenderer& AddSpriteRenderer(SampleData::SceneWriter& scene, Orvel::GameObject& go, Sprite* sprite,
                                  const ColorRGBAf& tint, int order)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.sprites == nullptr)
    {
        const std::string name = scene.GetName() + "/Sprite";
        Shader* shader = scene.AddOwnShader("Sprite", SpriteFixtures::SpriteFixtureShaderText(name),
                                            SpriteFixtures::kSpriteFixtureGLSL);
        assets.sprites = scene.AddMaterial("Look Sprites", shader, ColorRGBAf(1, 1, 1, 1));
    }
    SpriteRenderer& renderer = static_cast<SpriteRenderer&>(scene.AddComponent(go, ClassTraits_SpriteRenderer::kClassID));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvel::Material>(assets.sprites), 0);
    renderer.m_Sprite = PPtr<Sprite>(sprite);
    renderer.SetColor(tint);
    // The order is stored in 16 bits, so it has to stay between -32768 and 32767.
    renderer.SetSortingOrder((int16_t)order);
    return renderer;
}

// position is the foot of the trunk. All trees of a scene share one mesh and the two materials and
// differ only in place and scale.
Orvel::GameObject& AddTree(SampleData::SceneWriter& scene, const char* name, const Vector3f& position, float height)
{
    SceneAssets& assets = AssetsOf(scene);
    if (assets.bark == nullptr)
    {
        assets.bark = Lit(scene, "Look Tree Bark", Texture(scene, kBark), ColorRGBAf(1, 1, 1, 1));
        assets.leaves = Lit(scene, "Look Tree Leaves", Texture(scene, kLeaves), ColorRGBAf(1, 1, 1, 1));
    }
    Orvel::GameObject& go =
        AddProp(scene, name, TreeShape(scene), assets.bark, position, Vector3f(height, height, height));
    MeshRenderer& renderer = *go.QueryComponent<MeshRenderer>();
    // AddProp filled slot 0 with the bark; the second slot has to exist before the leaves can be
    // put in it.
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(PPtr<Orvel::Material>(assets.leaves), 1);
    return go;
}

void AddFigure(SampleData::SceneWriter& scene, const char* name, Orvel::GameObject& parent, const ColorRGBAf& tint)
{
    Orvel::Material* look = Lit(scene, name, nullptr, tint);
    AddProp(scene, (std::string(name) + " Body").c_str(), Column(scene), look, Vector3f(0.0f, 0.0f, 0.0f),
            Vector3f(0.8f, 1.5f, 0.8f), &parent);
    AddProp(scene, (std::string(name) + " Head").c_str(), Ball(scene), look, Vector3f(0.0f, 1.75f, 0.0f),
            Vector3f(0.6f, 0.6f, 0.6f), &parent);
}

// Turns +z towards the target by a yaw and a pitch, without roll. eye and target must differ,
// since the direction between them is normalized. From the origin to (1, 0, 1) the yaw is 45 and
// the pitch 0.
Quaternionf LookAt(const Vector3f& eye, const Vector3f& target)
{
    const Vector3f d = Normalize(target - eye);
    const float yaw = std::atan2(d.x, d.z) * 180.0f / kPi;
    // Negated because a positive pitch tips the view down. The clamp is for rounding: a normalized
    // component slightly over 1 would make asin return NaN.
    const float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * 180.0f / kPi;
    return AxisAngle(Vector3f(0, 1, 0), yaw) * AxisAngle(Vector3f(1, 0, 0), pitch);
}

std::string LitShaderText(const std::string& name)
{
    return SurfaceText(name);
}

// For building the lit shader without a scene: the list fits the program indices in LitShaderText
// and lines up entry by entry with LitShaderLegacyCode, as all three draw on the same builders.
std::vector<std::vector<uint8_t> > LitShaderPrograms()
{
    return MakeLitPrograms(SurfaceGLSL, CasterGLSL()).programs;
}

std::vector<std::string> LitShaderLegacyCode()
{
    return MakeLitPrograms(SurfaceGLSL, CasterGLSL()).legacyCode;
}

std::string SkyShaderText(const std::string& name)
{
    return SkyText(name);
}

const char* SkyShaderProgram()
{
    return kSkyGLSL;
}

// The same picture as Texture gives, but a new object on each call and not added to a scene, so
// keeping it is up to the caller.
Texture2D* PaintTexture(Paint paint)
{
    const int size = 128;
    std::vector<ColorRGBA32> pixels;
    pixels.reserve((size_t)size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels.push_back(Bytes(PaintAt(paint, ((float)x + 0.5f) / (float)size, ((float)y + 0.5f) / (float)size)));
    return NewTexture(std::string("Look ") + kPaintNames[paint], size, pixels, 2);
}

Mesh* BoxMesh()
{
    return MakeMeshOf("Look Box", BoxSurface());
}

Mesh* BallMesh()
{
    return MakeMeshOf("Look Ball", BallSurface());
}

// Follows FieldSurface's limits on cells and tile, and makes a new mesh each time even for equal
// arguments.
Mesh* FieldMesh(float size, float tile, int cells)
{
    return MakeMeshOf("Look Field", FieldSurface(size, tile, cells));
}

Quaternionf Turn(const Vector3f& axis, float degrees)
{
    return AxisAngle(axis, degrees);
}
}
