// The billboards of "Wind": the asset "Board" (1 wide, 2 tall, standing on
// its origin, one image over the whole atlas, a quad cutout) drawn as a
// distant tree: its image "Board Tree" holds a tree's silhouette, a round
// dark blue-green crown over a brown trunk with clear texels around them,
// which the billboard shader cuts out at half alpha. Billboard renderers
// "Single" at (-3, 0, 0), "Wide" at the origin with scale (2, 3, 5) turned 45
// degrees about z (which a billboard ignores), and the row "Grove" of 12 at
// (2.5 + 0.4 i, 0, 4). The probe (Scripts/Wind/BillboardProbe.cs) reads the
// asset through "Single" and widens it; check_wind.py projects the layout and
// the silhouette (its shape is written out there too).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Trees/BillboardAsset.h"
#include "Runtime/Trees/BillboardRenderer.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
/// The billboard's vertex stands at its position plus the camera's billboard
/// tangent times (x - 0.5) x width x width scale plus up times (y x height +
/// bottom) x height scale; the image is read at (x, y) and cut out below half
/// alpha. Its shading is painted in (a far tree keeps the light it was
/// painted under), tinted by "_Color".
const char* const kTreeBoardGLSL =
    "#version 410\n"
    "#ifdef VERTEX\n"
    "in vec4 in_POSITION0;\nin vec2 in_TEXCOORD0;\nin vec4 in_TEXCOORD1;\n"
    "uniform mat4 glstate_matrix_mvp;\nuniform vec4 orvel_BillboardTangent;\nuniform vec4 orvel_BillboardSize;\n"
    "out vec2 uv;\n"
    "void main() {\n"
    "  vec3 across = orvel_BillboardTangent.xyz * ((in_TEXCOORD0.x - 0.5) * orvel_BillboardSize.x * in_TEXCOORD1.x);\n"
    "  vec3 up = vec3(0.0, 1.0, 0.0) * ((in_TEXCOORD0.y * orvel_BillboardSize.y + orvel_BillboardSize.z) * in_TEXCOORD1.y);\n"
    "  gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xyz + across + up, 1.0);\n"
    "  uv = in_TEXCOORD0.xy;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\nuniform sampler2D _MainTex;\nuniform vec4 _Color;\nin vec2 uv;\nout vec4 color;\n"
    "void main() { vec4 texel = texture(_MainTex, uv); if (texel.a < 0.5) discard;\n"
    "  color = vec4(texel.rgb * _Color.rgb, 1.0); }\n#endif\n";

std::string TreeBoardText()
{
    return "Shader \"Wind/Billboard\" {\nProperties { _MainTex (\"Image\", 2D) = \"white\" {} "
           "_Color (\"Color\", Color) = (1, 1, 1, 1) }\n"
           "SubShader { Tags { \"Queue\"=\"AlphaTest\" }\n"
           "Pass { Cull Off Program \"vp\" { SubProgram { GpuProgramIndex 0 } } "
           "Program \"fp\" { SubProgram { GpuProgramIndex 0 } } }\n}\n}\n";
}

/// A fixed value in 0..1 for a lattice point (the same texels every run).
float Lattice(int x, int y)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + 0x9e3779b9u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (float)((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
}

/// Smooth value noise over a grid of cells across the image.
float Noise(float u, float v, int cells)
{
    const float x = u * (float)cells, y = v * (float)cells;
    const int ix = (int)std::floor(x), iy = (int)std::floor(y);
    float fx = x - (float)ix, fy = y - (float)iy;
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const float a = Lattice(ix, iy), b = Lattice(ix + 1, iy), c = Lattice(ix, iy + 1), d = Lattice(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// The silhouette, in the image's (u, v) (v up from the foot): the trunk
// |u - 0.5| <= 0.07 up to v 0.3; the crown round (0.5, 0.62) with half axes
// 0.49 across and 0.38 up, its rim swelling by 1 + 0.05 cos(8 a) at the angle
// a round it, so that it reaches past the image's sides and top, where the
// quad's edges cut it straight.
const float kTrunkHalfWidth = 0.07f, kTrunkTop = 0.3f;
const float kCrownU = 0.5f, kCrownV = 0.62f, kCrownAcross = 0.49f, kCrownUp = 0.38f;

/// How far out (u, v) lies in the crown: below 1 inside, 1 on its rim.
float CrownReach(float u, float v)
{
    const float x = (u - kCrownU) / kCrownAcross, y = (v - kCrownV) / kCrownUp;
    const float r = std::sqrt(x * x + y * y);
    return r / (1.0f + 0.05f * std::cos(8.0f * std::atan2(y, x)));
}

ColorRGBAf TreeTexel(float u, float v)
{
    const float x = (u - kCrownU) / kCrownAcross, y = (v - kCrownV) / kCrownUp;
    if (CrownReach(u, v) <= 1.0f)
    {
        // Lit from the upper left, darker inwards at the foot, in clumps of leaves.
        const float light = std::clamp(0.8f + 0.3f * (-0.55f * x + 0.8f * y), 0.5f, 1.2f);
        const float clumps = 0.82f + 0.36f * Noise(u, v, 12) * Noise(u + 0.37f, v + 0.11f, 24);
        const float k = light * clumps;
        return ColorRGBAf(0.13f * k, 0.37f * k, 0.27f * k, 1.0f);
    }
    if (std::fabs(u - 0.5f) <= kTrunkHalfWidth && v <= kTrunkTop)
    {
        const float k = 0.8f + 0.3f * Noise(u * 4.0f, v * 0.5f, 16) - 0.25f * std::fabs(u - 0.5f) / kTrunkHalfWidth;
        return ColorRGBAf(0.36f * k, 0.23f * k, 0.13f * k, 1.0f);
    }
    return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
}

/// The tree's image, 128 texels a side: each texel the mean of 4 x 4 samples
/// (its alpha the share of them on the silhouette, so the cut runs smoothly
/// between texels), the clear ones in the colour of the crown's rim so that
/// filtering brings no dark fringe. Mipmapped, clamped at its edges.
Texture2D* MakeTreeImage(SampleData::SceneWriter& scene)
{
    const int size = 128, samples = 4;
    const ColorRGBAf rim(0.1f, 0.28f, 0.21f, 0.0f);
    std::vector<ColorRGBA32> pixels;
    pixels.reserve((size_t)size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            ColorRGBAf sum(0.0f, 0.0f, 0.0f, 0.0f);
            int covered = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                {
                    const float u = ((float)x + ((float)sx + 0.5f) / samples) / (float)size;
                    const float v = ((float)y + ((float)sy + 0.5f) / samples) / (float)size;
                    const ColorRGBAf c = TreeTexel(u, v);
                    if (c.a > 0.0f)
                    {
                        sum = ColorRGBAf(sum.r + c.r, sum.g + c.g, sum.b + c.b, 0.0f);
                        ++covered;
                    }
                }
            ColorRGBAf c = covered > 0 ? ColorRGBAf(sum.r / covered, sum.g / covered, sum.b / covered, 0.0f) : rim;
            c.a = (float)covered / (float)(samples * samples);
            auto byte = [](float f) { return (uint8_t)std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f); };
            pixels.push_back(ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a)));
        }
    Texture2D* texture = static_cast<Texture2D*>(SampleData::Make(ClassTraits_Texture2D::kClassID));
    texture->SetName("Board Tree");
    texture->InitTexture(size, size, kTexFormatRGBA32, Texture2D::kMipmapMask);
    texture->SetPixels32(0, pixels.data(), (int)pixels.size());
    texture->RebuildMipMap();
    texture->SetFilterMode(1);
    texture->SetWrapMode(1);
    scene.AddAsset(*texture);
    return texture;
}

BillboardAsset& MakeWindBoard(SampleData::SceneWriter& scene)
{
    BillboardAsset& board = *static_cast<BillboardAsset*>(SampleData::Make(ClassTraits_BillboardAsset::kClassID));
    board.SetName("Board");
    board.SetWidth(1.0f);
    board.SetHeight(2.0f);
    board.SetBottom(0.0f);
    dynamic_array<Vector4f> images;
    images.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    board.SetImages(images);
    dynamic_array<Vector2f> vertices;
    for (const Vector2f& v : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)})
        vertices.push_back(v);
    board.SetVertices(vertices);
    dynamic_array<uint16_t> indices;
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        indices.push_back(i);
    board.SetIndices(indices);
    Shader* shader = scene.AddOwnShader("Wind/Billboard", TreeBoardText(), kTreeBoardGLSL);
    Orvel::Material* material = scene.AddMaterial("Board", shader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    material->SetTexture(Lumora::FastPropertyName("_MainTex").index, MakeTreeImage(scene));
    board.SetMaterial(PPtr<Orvel::Material>(material));
    scene.AddAsset(board);
    return board;
}

Orvel::GameObject& AddWindBillboard(SampleData::SceneWriter& scene, const char* name, const Vector3f& position,
                                    BillboardAsset& board, Orvel::GameObject* parent = nullptr)
{
    Orvel::GameObject& go = scene.AddGameObject(name, position, parent);
    BillboardRenderer& renderer =
        static_cast<BillboardRenderer&>(scene.AddComponent(go, ClassTraits_BillboardRenderer::kClassID));
    renderer.SetBillboard(PPtr<BillboardAsset>(&board));
    return go;
}
}

void WriteWindBillboards(SampleData::SceneWriter& scene)
{
    BillboardAsset& board = MakeWindBoard(scene);
    Orvel::GameObject& single = AddWindBillboard(scene, "Single", Vector3f(-3.0f, 0.0f, 0.0f), board);
    scene.AddScript(single, "BillboardProbe");
    Transform& wide = AddWindBillboard(scene, "Wide", Vector3f(0.0f, 0.0f, 0.0f), board).GetComponentTransform();
    wide.SetLocalScale(Vector3f(2.0f, 3.0f, 5.0f));
    wide.SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 0.0f, 3.14159265f / 4.0f), math::kOrderZXY));
    Orvel::GameObject& grove = scene.AddGameObject("Grove");
    for (int i = 0; i < 12; ++i)
        AddWindBillboard(scene, ("Grove " + std::to_string(i)).c_str(), Vector3f(2.5f + 0.4f * (float)i, 0.0f, 4.0f),
                         board, &grove);
}
