// Particle birth: the main and shape modules' start over 100 000 particles
// (sphere volume and cone base; a 10 000-triangle mesh in each placement mode,
// whose area walk makes triangle and edge placement far slower) against hand-written structure-of-arrays loops
// making the same generator draws and writing the same arrays with the same
// arithmetic; and colour over lifetime through its optimized table against a
// hand-written loop of the same lookup and packed blend.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/Modules/ParticleGradientEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

namespace
{
// Sizes every particle array in these benchmarks and is also the item count they report, so the
// per-particle rates of a module run and its hand-written counterpart can be compared directly.
const int kBirthParticles = 100000;

void BM_BirthModulesStart(benchmark::State& state)
{
    ParticleSystemReadOnlyState ro;
    ParticleSystemState systemState;
    systemState.shapeScale = Vector3f(1, 1, 1);
    InitialModule initial;
    initial.CheckConsistency();
    ShapeModule shape;
    shape.type = (int)state.range(0);
    // The particle arrays are sized once, before the timed loop, so allocation is not measured;
    // each iteration then starts the same particles over again.
    ParticleSystemParticles ps;
    ps.array_resize(kBirthParticles);
    for (auto _ : state)
    {
        initial.Start(ro, systemState, ps, Matrix4x4f::identity, 0, 0.5f);
        shape.Start(ro, systemState, ps, Matrix4x4f::identity, 0, 0.0f, true);
        benchmark::DoNotOptimize(ps.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kBirthParticles);
}
BENCHMARK(BM_BirthModulesStart)->Arg(0)->Arg(4);

// The argument picks the shape: 0 is the sphere volume, anything else takes the cone base branch.
// Both generators are seeded once outside the timed loop, so their sequences run on from one
// iteration to the next.
void BM_BirthHandLoop(benchmark::State& state)
{
    const int type = (int)state.range(0);
    std::vector<Vector3f> position(kBirthParticles), velocity(kBirthParticles), animated(kBirthParticles);
    std::vector<float> age(kBirthParticles), invLifetime(kBirthParticles), size(kBirthParticles),
        rotation(kBirthParticles);
    std::vector<ColorRGBA32> color(kBirthParticles);
    std::vector<uint32_t> seed(kBirthParticles);
    Rand random(1), shapeRandom(2);
    // The cone's half angle of 25 degrees, worked out once: sA is about 0.423 and cA about 0.906.
    const float sA = std::sin(25.0f / 180.0f * 3.14159274f), cA = std::cos(25.0f / 180.0f * 3.14159274f);
    for (auto _ : state)
    {
        for (int i = 0; i < kBirthParticles; ++i)
        {
            // The result is dropped, but the draw has to stay: each particle takes five values
            // from this generator (this one, s, l, r and the seed), and leaving one out would
            // shift all the later ones.
            random.Get();
            // The low 23 bits are scaled to 0..1 with both ends included: the largest value,
            // 8388607, times the factor gives about 1.
            const float s = (float)(random.Get() & 0x7FFFFF) * 1.1920930376e-07f;
            const float l = (float)(random.Get() & 0x7FFFFF) * 1.1920930376e-07f;
            const float r = (float)(random.Get() & 0x7FFFFF) * 1.1920930376e-07f;
            seed[i] = random.Get();
            // The sign comes from a throwaway generator seeded from the particle's own seed, so
            // the seed must be stored first and the main sequence is not advanced. It is -1 only
            // when that draw is not above zero.
            const float sign = Rand(seed[i] + 4281053604u).GetFloat() > 0.0f ? 1.0f : -1.0f;
            color[i] = ColorRGBA32(255, 255, 255, 255);
            size[i] = s > 0.0f ? 1.0f : 0.0f;
            // With l between 0 and 1 the product is zero and the result is 1 whatever was drawn;
            // likewise r leaves the rotation equal to sign.
            invLifetime[i] = 1.0f / (l * 0.0f + 1.0f);
            rotation[i] = (r * 0.0f + 1.0f) * sign;
            age[i] = 0.0f;
            animated[i] = Vector3f(0, 0, 0);
            Vector3f P, D;
            if (type == 0)
            {
                // Three shape draws in a fixed order: height, angle, radius. An even z between -1
                // and 1 spreads the directions evenly over the sphere.
                const float z = 1.0f - 2.0f * shapeRandom.GetFloat();
                const float phi = 6.28318548f * (1.0f - shapeRandom.GetFloat());
                // The cube root makes the points even in volume: a draw of 0.125 gives radius 0.5,
                // and the inner half-radius ball does hold an eighth of the volume.
                const float g = std::pow(shapeRandom.GetFloat(), 0.333333343f);
                // Radius of the unit sphere's circle at height z, for example 0.8 at z = 0.6.
                const float q = std::sqrt(1.0f - z * z);
                P = Vector3f(std::cos(phi) * q * g, std::sin(phi) * q * g, z * g);
                D = P;
            }
            else
            {
                const float phi = 6.28318548f * (1.0f - shapeRandom.GetFloat());
                // On a disc the square root does the same for area: a draw of 0.75 leaves 0.25 and
                // gives radius 0.5, which encloses a quarter of the disc.
                const float g = std::sqrt(1.0f - shapeRandom.GetFloat());
                P = Vector3f(std::cos(phi) * g, std::sin(phi) * g, 0.0f);
                // The direction leans outward in proportion to the distance from the centre:
                // straight along z in the middle, the full 25 degrees at the rim. Its length is 1
                // only at the rim, hence the normalising below.
                D = Vector3f(sA * P.x, sA * P.y, cA);
            }
            // A sphere point at the very centre has no direction; the threshold gives it zero
            // velocity instead of dividing by zero.
            const float length = Magnitude(D);
            D = length > 0.00001f ? D / length : Vector3f(0, 0, 0);
            position[i] = P;
            velocity[i] = D * Magnitude(Vector3f(0, 0, 1));
        }
        benchmark::DoNotOptimize(position.data());
        benchmark::DoNotOptimize(seed.data());
    }
    state.SetItemsProcessed(state.iterations() * kBirthParticles);
}
BENCHMARK(BM_BirthHandLoop)->Arg(0)->Arg(4);

/// A grid of 50 x 100 quads (10 000 triangles) with normals.
Mesh* NewBirthBenchmarkMesh()
{
    // The classes must be registered before the mesh is produced. The caller has to destroy the
    // returned mesh.
    EnsureObjectModelForBenchmarks();
    Mesh* mesh = static_cast<Mesh*>(
        Object::Produce(ClassTraits_Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // One more vertex than quads each way: 51 x 101 = 5151 vertices, so the highest index, 5150,
    // fits in 16 bits.
    const int columns = 51, rows = 101;
    std::vector<Vector3f> vertices, normals;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // Heights step between 0 and 0.06, so the triangles are not all of one area; x = 3, y
            // = 4 gives 12 % 7 = 5 and a height of 0.05.
            vertices.push_back(Vector3f((float)x, (float)y, 0.01f * (float)(x * y % 7)));
            normals.push_back(Vector3f(0, 0, 1));
        }
    std::vector<uint16_t> indices;
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < columns; ++x)
        {
            // Corners of one quad: x = 0, y = 1 gives a = 51, b = 52, c = 102, d = 103. The two
            // triangles share the edge b-c and wind the same way.
            const uint16_t a = (uint16_t)(y * columns + x), b = (uint16_t)(a + 1), c = (uint16_t)(a + columns),
                           d = (uint16_t)(c + 1);
            const uint16_t quad[6] = { a, b, c, c, b, d };
            indices.insert(indices.end(), quad, quad + 6);
        }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
    return mesh;
}

/// Main and shape start from the mesh, placement mode by argument (vertex, edge, triangle).
void BM_BirthModulesStartMesh(benchmark::State& state)
{
    Mesh* mesh = NewBirthBenchmarkMesh();
    ParticleSystemReadOnlyState ro;
    ParticleSystemState systemState;
    systemState.shapeScale = Vector3f(1, 1, 1);
    InitialModule initial;
    initial.CheckConsistency();
    ShapeModule shape;
    shape.type = ShapeModule::kMesh;
    shape.placementMode = (int)state.range(0);
    // The mesh is assigned before it is cached and its data acquired, and all of this comes before
    // the first start. It stays outside the timed loop, so only the placement is measured.
    shape.m_Mesh = PPtr<Mesh>(mesh);
    shape.UpdateCachedMesh();
    shape.AcquireMeshData();
    ParticleSystemParticles ps;
    ps.array_resize(kBirthParticles);
    for (auto _ : state)
    {
        initial.Start(ro, systemState, ps, Matrix4x4f::identity, 0, 0.5f);
        shape.Start(ro, systemState, ps, Matrix4x4f::identity, 0, 0.0f, true);
        benchmark::DoNotOptimize(ps.position.data());
    }
    state.SetItemsProcessed(state.iterations() * kBirthParticles);
    // The shape lets go of the mesh data before the mesh itself is destroyed.
    shape.ReleaseMeshData();
    shape.MainThreadCleanup();
    DestroySingleObject(mesh);
}
BENCHMARK(BM_BirthModulesStartMesh)->Arg(0)->Arg(1)->Arg(2);

// Shared by both colour benchmarks so that they evaluate the same keys: white through orange at
// 0.4 to dark grey, with alpha going from 1 to 0.
MinMaxGradient BenchmarkGradient()
{
    MinMaxGradient g;
    g.minMaxState = 1;
    const GradientNEW::ColorKey keys[3] = { { ColorRGBAf(1, 1, 1, 1), 0.0f }, { ColorRGBAf(1, 0.5f, 0, 1), 0.4f },
                                            { ColorRGBAf(0.2f, 0.2f, 0.2f, 1), 1.0f } };
    const GradientNEW::AlphaKey alphas[2] = { { 1.0f, 0.0f }, { 0.0f, 1.0f } };
    g.maxGradient.SetKeys(keys, 3, alphas, 2);
    return g;
}

void BM_ColorModuleUpdate(benchmark::State& state)
{
    ColorModule module;
    module.gradient = BenchmarkGradient();
    ParticleSystemParticles ps;
    ps.array_resize(kBirthParticles);
    // Ages are percentages cycling through 0 to 99, so neighbouring particles read different
    // places along the gradient.
    for (int i = 0; i < kBirthParticles; ++i)
        ps.agePercent[i] = (float)(i % 100);
    std::vector<ColorRGBA32> colors(kBirthParticles, ColorRGBA32(200, 100, 50, 255));
    for (auto _ : state)
    {
        module.Update(ps, colors.data(), 0, kBirthParticles);
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(state.iterations() * kBirthParticles);
}
BENCHMARK(BM_ColorModuleUpdate);

void BM_ColorHandLoop(benchmark::State& state)
{
    const MinMaxGradient gradient = BenchmarkGradient();
    std::vector<float> age(kBirthParticles);
    for (int i = 0; i < kBirthParticles; ++i)
        age[i] = (float)(i % 100);
    std::vector<ColorRGBA32> colors(kBirthParticles, ColorRGBA32(200, 100, 50, 255));
    for (auto _ : state)
    {
        // The tables are built inside the timed loop, once per iteration, so their cost is shared
        // among all the particles.
        OptimizedMinMaxGradient tables;
        gradient.InitializeOptimized(tables);
        for (int i = 0; i < kBirthParticles; ++i)
        {
            // The percentage becomes a fraction before the lookup, so age 40 reads at 0.4, the
            // orange key. The product is written back, so the next iteration starts from the
            // colours this one leaves.
            const ColorRGBA32 c(EvaluateOptimizedGradient(tables.max, ParticleGradientTime(age[i] * 0.01f)));
            colors[i] = MultiplyParticleColor(colors[i], c);
        }
        benchmark::DoNotOptimize(colors.data());
    }
    state.SetItemsProcessed(state.iterations() * kBirthParticles);
}
BENCHMARK(BM_ColorHandLoop);
}
