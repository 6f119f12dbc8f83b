#pragma once

// The sample game's look: what its scenes draw with when they show a game
// rather than a diagnostic. Meshes with texture coordinates (a box, a ball, a
// cylinder, a cone, a tiled field), textures painted in code (grass, soil,
// stone, planks, bricks, bark, leaves, a soft round spot), a lit surface
// shader (the texture times "_Color" under the scene's sun, with its
// shadows, over a sky-and-ground ambient), an unlit textured one, an
// alpha-blended particle shader, sprites in an alpha-blended sprite
// material, a gradient sky drawn as the camera's skybox, a sun that casts
// soft shadows, trees and a walker's figure. Everything a scene makes through
// these lies in its own shared assets; each shader and mesh is made once a
// scene.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

class Camera;
class Light;
class Mesh;
class Shader;
class Sprite;
class SpriteRenderer;
class Texture2D;
namespace Orvel
{
class GameObject;
class Material;
}
namespace SampleData
{
class SceneWriter;
}

namespace SampleLook
{
// Meshes, made once a scene and kept in its shared assets.

/// A unit cube, every face mapped over the whole texture.
Mesh* Box(SampleData::SceneWriter& scene);
/// A sphere of diameter 1, the texture wrapped once round it.
Mesh* Ball(SampleData::SceneWriter& scene);
/// An upright cylinder of diameter 1 and height 1 standing on its origin,
/// capped at both ends (trunks, posts, wheels turned on their side).
Mesh* Column(SampleData::SceneWriter& scene);
/// A tree of height 1 standing on its origin in two sub-meshes: 0 its trunk
/// (a thin column up to 0.45), 1 its crown (two cones from 0.3 to 1).
Mesh* TreeShape(SampleData::SceneWriter& scene);
/// A square ground of side size in the xz plane, facing up, the texture
/// repeated every tile units; cells on a side give its grid (finer grids light
/// and fog alike; the surface is flat either way).
Mesh* Field(SampleData::SceneWriter& scene, float size, float tile, int cells = 8);

// Textures painted in code (value noise of a fixed seed): the same texels on
// every run. Sampled with trilinear filtering and repeated.

enum Paint
{
    kGrass,  ///< green blades over darker soil
    kSoil,   ///< brown earth with pebbles
    kStone,  ///< grey flagstones
    kPlanks, ///< a wooden crate: planks in a darker frame
    kBricks, ///< red bricks in pale mortar
    kBark,   ///< brown bark streaked along v
    kLeaves, ///< a canopy of leaves (its alpha marks gaps between the clumps)
    kMetal,  ///< brushed grey paint
    kSand,   ///< pale sand
    kPaintCount
};
/// The scene's texture of paint (made on first use).
Texture2D* Texture(SampleData::SceneWriter& scene, Paint paint);
/// A soft round spot: white, its alpha falling off from the centre to 0 at
/// the rim (particles, glows).
Texture2D* SoftSpot(SampleData::SceneWriter& scene);
/// A round sprite: white, opaque over the inner half of its radius, its alpha
/// falling off smoothly from there to 0 at the rim (particles that show their
/// own colour, with soft edges).
Texture2D* RoundSpot(SampleData::SceneWriter& scene);

// Shaders and materials.

/// "<scene>/Lit": "_MainTex" times "_Color", Lambert-lit by the main
/// directional light with its shadows (hard or soft, as the light casts
/// them), over an ambient that blends a sky tone above and a ground tone
/// below; it casts shadows itself.
Shader* LitShader(SampleData::SceneWriter& scene);
/// "<scene>/Particle": "_MainTex" times the vertex colour times "_Color",
/// alpha blended, drawn after the opaque objects without writing depth.
Shader* ParticleShader(SampleData::SceneWriter& scene);
/// A lit material of the scene: texture (white when null) tinted by tint,
/// repeated tiling times over the mesh's texture coordinates.
Orvel::Material* Lit(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, const ColorRGBAf& tint,
                     const Vector2f& tiling = Vector2f(1.0f, 1.0f));
/// A material of "<scene>/Lit Vertex Colour": lit as Lit, its albedo the
/// texture (white when null) times the mesh's vertex colour times tint.
Orvel::Material* LitVertexColour(SampleData::SceneWriter& scene, const char* name, Texture2D* texture,
                                 const ColorRGBAf& tint);
/// "<scene>/Unlit": "_MainTex" times "_Color", no light (screens, signs).
Orvel::Material* Unlit(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, const ColorRGBAf& tint);
/// A lit material of painted metal: the brushed metal texture, brightened to
/// about white on average, times tint (machines, rigs).
Orvel::Material* Painted(SampleData::SceneWriter& scene, const char* name, const ColorRGBAf& tint);
/// The soft spot drawn with the particle shader, tinted.
Orvel::Material* Particle(SampleData::SceneWriter& scene, const char* name, const ColorRGBAf& tint);
/// The round sprite drawn with the particle shader, tinted.
Orvel::Material* RoundParticle(SampleData::SceneWriter& scene, const char* name, const ColorRGBAf& tint);

// Sky and sun.

/// The tones of a gradient sky: zenith overhead, horizon at eye level, ground below it.
struct Sky
{
    ColorRGBAf zenith;
    ColorRGBAf horizon;
    ColorRGBAf ground;
};
/// A clear day: deep blue overhead, pale at the horizon, a dusty ground tone below.
Sky Day();
/// The scene's render settings (a level manager) with the gradient sky as
/// their skybox, and camera clearing to it.
void AddSky(SampleData::SceneWriter& scene, Camera& camera, const Sky& sky = Day());
/// A warm white sun turned yawDegrees about y, then pitchDegrees down,
/// casting soft shadows of strength 0.75.
Light& AddSun(SampleData::SceneWriter& scene, const char* name, float yawDegrees, float pitchDegrees);

// Whole objects.

/// A game object with a mesh renderer of mesh and material at position, scaled.
Orvel::GameObject& AddProp(SampleData::SceneWriter& scene, const char* name, Mesh* mesh, Orvel::Material* material,
                           const Vector3f& position, const Vector3f& scale = Vector3f(1.0f, 1.0f, 1.0f),
                           Orvel::GameObject* parent = nullptr);

// Sprites (2D scenes).

/// A round paint: a disc of colour filling the texture, darker towards its
/// rim, clear outside (balls, bobs, pucks).
Texture2D* Disc(SampleData::SceneWriter& scene);
/// A sprite of the whole of texture, its pivot in the middle, unitsAcross
/// world units wide and high (the textures are square).
Sprite* SpriteOf(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, float unitsAcross);
/// A sprite renderer of sprite on go, tinted, drawn with the scene's sprite
/// material (texture times tint, alpha blended) in sorting order.
SpriteRenderer& AddSpriteRenderer(SampleData::SceneWriter& scene, Orvel::GameObject& go, Sprite* sprite,
                                  const ColorRGBAf& tint, int order = 0);
/// A 2D game's painted backdrop, 512 x 256 texels (twice as wide as high):
/// the day's sky graded from its horizon tone at 0.3 of the height to its
/// zenith tone at the top; in front of it a range of far hills in one flat
/// haze, (0.5, 0.64, 0.62), whose ridge runs between 0.375 and 0.485 of the
/// height; in front of those green near hills shaded from (0.2, 0.4, 0.16) at
/// the foot to (0.36, 0.56, 0.24) at 0.29 of the height, their ridge between
/// 0.21 and 0.29. Opaque, sampled bilinearly, clamped at its edges.
Texture2D* Landscape(SampleData::SceneWriter& scene);
/// A 2D game's ground seen from the side, a square tile: the soil paint up
/// to about 0.6 of the height (so that soil tiles below continue it), grass
/// over it up to 0.9, and above that the pointed tips of its blades, clear
/// between them. Sampled bilinearly, clamped at its edges; side by side the
/// tiles join without a seam.
Texture2D* Turf(SampleData::SceneWriter& scene);

/// A tree of height standing on its ground at position: the tree's shape
/// with a lit bark trunk and a lit crown of leaves (one material each, made
/// once a scene), casting its shadow.
Orvel::GameObject& AddTree(SampleData::SceneWriter& scene, const char* name, const Vector3f& position, float height);

/// A walker's figure on parent (a navigation agent's game object): a body
/// of the agent's height and a head in one lit material of tint, children
/// named after name, without colliders.
void AddFigure(SampleData::SceneWriter& scene, const char* name, Orvel::GameObject& parent, const ColorRGBAf& tint);

// Terrains.

/// A tuft of grass blades for a terrain's details: green blades, clear
/// (alpha 0) between them, rooted along the bottom row.
Texture2D* GrassTuft(SampleData::SceneWriter& scene);
/// "<scene>/Lit Terrain": a terrain's first splat pass lit as the lit shader
/// lights, its albedo the four layers "_Splat0" to "_Splat3" (each with its
/// tiling) weighted by the channels of "_Control", with its shadows; it casts
/// shadows itself. The material of it is a terrain's template material
/// (custom material type). Its "BaseMapShader" is kLitBaseMapShaderName,
/// which lights the base map the same way where the terrain draws that;
/// further layers use the terrain's default shaders.
Orvel::Material* LitTerrain(SampleData::SceneWriter& scene, const char* name);
/// The lit terrain's base-map shader: the lit shader (its "_MainTex" the
/// terrain's base map), which the game always includes.
extern const char* const kLitBaseMapShaderName;
/// A lit material (as Lit) whose shader, "<scene>/Lit Tree", names the
/// sample game's tree imposter shader as its "BillboardShader": the
/// material of a tree prototype's prefab, which terrains draw as meshes near
/// and as billboards far. Its vertices are grown by the tree's
/// "_TreeInstanceScale", which only the tree renderer sets.
Orvel::Material* LitTree(SampleData::SceneWriter& scene, const char* name, Texture2D* texture, const ColorRGBAf& tint,
                         const Vector2f& tiling = Vector2f(1.0f, 1.0f));

/// Looking from eye at target: the rotation of a camera or light there
/// (no roll; target must not lie straight above or below).
Quaternionf LookAt(const Vector3f& eye, const Vector3f& target);
/// A turn of degrees about axis (a unit vector), as the sun's are made:
/// props laid on their side, dials.
Quaternionf Turn(const Vector3f& axis, float degrees);

// The first scene's look. That scene is written without a scene writer (its
// objects and assets keep the places the first build scene has always had
// them in), so it makes and writes its own assets of these.

/// The lit shader's text, named name, its sub-programs those of entries 0 to
/// 3 of LitShaderPrograms.
std::string LitShaderText(const std::string& name);
/// The lit shader's GLSL 4.10 programs: 0 without shadows, 1 with hard ones,
/// 2 with soft ones (each with its keywords), 3 the shadow caster.
std::vector<std::vector<uint8_t> > LitShaderPrograms();
/// The legacy device's code of each of those programs: "" where its twin is
/// made from the program itself, the GLSL 1.20 of the soft one (which gathers
/// its comparisons, as GLSL 1.20 cannot).
std::vector<std::string> LitShaderLegacyCode();
/// The gradient sky's text, named name, its sub-programs those of entry 0;
/// its material's "_Zenith", "_Horizon" and "_Ground" are the Sky's tones.
std::string SkyShaderText(const std::string& name);
/// The gradient sky's GLSL 4.10 program (both stages).
const char* SkyShaderProgram();
/// A new texture of paint, the texels Texture gives a scene, owned by the caller.
Texture2D* PaintTexture(Paint paint);
/// New meshes, as Box and Field give a scene, owned by the caller.
Mesh* BoxMesh();
Mesh* BallMesh();
Mesh* FieldMesh(float size, float tile, int cells = 8);
}
