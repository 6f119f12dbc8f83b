/*
 * Emits particles from ellipsoid and mesh emitters and checks where they start, how fast they move
 * and how many random numbers they use. Random ranges are narrowed to single values and emission
 * is off, so only explicit Emit calls add particles and the part under test can be compared with a
 * known shape. The mesh cases build small meshes by hand, including ones no triangle can be taken
 * from, and follow the resulting zero records until the animator removes them.
 */
#include <cmath>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticlesLegacy/Tests/LegacyParticlesTestSupport.h"

namespace
{
/// Still, uniform emitters: no velocities, one size, one life, local space.
template<class T>
void MakeStill(T& emitter)
{
    // Local space keeps the positions relative to the emitter, so they can be compared with the
    // shape directly.
    emitter.m_UseWorldSpace = false;
    emitter.m_MinEnergy = emitter.m_MaxEnergy = 5.0f;
    emitter.m_MinSize = emitter.m_MaxSize = 1.0f;
    emitter.m_Emit = false;
}

class ShapeEmitterTest : public LegacyParticlesTest
{
protected:
    // With normals set, the positions themselves serve as normals. This gives unit normals only if
    // the points lie on a unit sphere around the origin.
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint16_t>& indices,
                  GfxPrimitiveType topology, bool normals)
    {
        Mesh* mesh = static_cast<Mesh*>(Produce(ClassTraits_Mesh::kClassID));
        mesh->SetVertices(positions.data(), positions.size());
        if (normals)
            mesh->SetNormals(positions.data(), positions.size());
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, topology);
        return *mesh;
    }

    // A null mesh is allowed and gives an emitter without a shape.
    MeshParticleEmitter& NewMeshEmitter(Mesh* mesh)
    {
        MeshParticleEmitter& emitter =
            *NewObject("Mesh emitter", "MeshParticleEmitter").QueryComponent<MeshParticleEmitter>();
        MakeStill(emitter);
        emitter.m_Mesh = PPtr<Mesh>(mesh);
        return emitter;
    }
};
}

TEST_F(ShapeEmitterTest, EllipsoidOffsetsLieOnTheShellOrTheAxis)
{
    struct Case
    {
        Vector3f ellipsoid;
        float minRange;
    };
    // The three cases are a unit shell, a segment along x and a full unit ball. A minimum range of
    // 1 leaves only the surface, while 0 allows the whole inside.
    for (const Case& c : {Case{Vector3f(1, 1, 1), 1.0f}, Case{Vector3f(2, 0, 0), 0.0f}, Case{Vector3f(1, 1, 1), 0.0f}})
    {
        EllipsoidParticleEmitter& emitter = NewEllipsoid();
        MakeStill(emitter);
        emitter.m_Ellipsoid = c.ellipsoid;
        emitter.m_MinEmitterRange = c.minRange;
        emitter.Emit(200, 10.0f);
        ASSERT_EQ(200u, emitter.GetParticles().size());
        for (const Particle& p : emitter.GetParticles())
        {
            if (c.ellipsoid.y == 0.0f)
            {
                EXPECT_EQ(0.0f, p.position.y);
                EXPECT_EQ(0.0f, p.position.z);
                EXPECT_LE(std::fabs(p.position.x), 2.0f);
            }
            else if (c.minRange == 1.0f)
            {
                EXPECT_NEAR(1.0f, Magnitude(p.position), 1e-5f);
            }
            else
            {
                EXPECT_LE(Magnitude(p.position), 1.0f + 1e-5f);
            }
            EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), p.color);
            // Minimum and maximum energy are both 5, so there is no random part and a single value
            // is expected for all particles.
            EXPECT_FLOAT_EQ(5.001f + time->GetDeltaTime(), p.energy);
        }
    }
}

TEST_F(ShapeEmitterTest, DrawsPerParticle)
{
    // Without a usable mesh the mesh emitter still emits, from the origin.
    MeshParticleEmitter& mesh = NewMeshEmitter(nullptr);
    EllipsoidParticleEmitter& ellipsoid = NewEllipsoid();
    MakeStill(ellipsoid);
    for (bool rndRotation : {false, true})
    {
        // Random rotation costs one extra draw in either emitter. The counts matter because the
        // generators are shared: one draw more or less would change every particle emitted
        // afterwards.
        ellipsoid.m_RndRotation = mesh.m_RndRotation = rndRotation;
        // A copy of the generator's state before emitting, from which DrawsSince works out how
        // many numbers were used.
        Rand before = gEllipsoidEmitterRand;
        ellipsoid.Emit(1, 1.0f);
        EXPECT_EQ(rndRotation ? 12 : 11, DrawsSince(before, gEllipsoidEmitterRand));
        before = gMeshEmitterRand;
        mesh.Emit(1, 1.0f);
        EXPECT_EQ(rndRotation ? 10 : 9, DrawsSince(before, gMeshEmitterRand));
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), mesh.GetParticles().back().position);
        if (!rndRotation)
        {
            EXPECT_EQ(0.0f, ellipsoid.GetParticles().back().rotation);
        }
    }
}

TEST_F(ShapeEmitterTest, SystematicModeWalksTheVerticesAndCarriesTheCursor)
{
    const std::vector<Vector3f> corners = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Mesh& mesh = NewMesh(corners, {0, 1, 2, 0, 2, 3}, kPrimitiveTriangles, false);
    MeshParticleEmitter& emitter = NewMeshEmitter(&mesh);
    emitter.m_Systematic = true;
    emitter.Emit(6, 1.0f);
    ASSERT_EQ(6u, emitter.GetParticles().size());
    // The walk goes over the four vertices, not over the index list, which would give 0, 1, 2, 0,
    // 2, 3. After vertex 3 it wraps, and six particles leave the cursor at 6 mod 4 = 2.
    const int expected[6] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(corners[expected[i]], emitter.GetParticles()[i].position) << i;
    EXPECT_EQ(2, emitter.GetSystematicCursor());
    // A second Emit goes on at vertex 2 where a restart would give vertex 0.
    emitter.Emit(1, 1.0f);
    EXPECT_EQ(corners[2], emitter.GetParticles().back().position);
}

TEST_F(ShapeEmitterTest, TrianglePointsLieInsideTheirTriangles)
{
    // No triangle uses the last corner. It lies off the z = 0 plane, so a point drawn from it
    // would fail the z check.
    const std::vector<Vector3f> corners = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(5, 5, 5)};
    Mesh& mesh = NewMesh(corners, {0, 1, 2}, kPrimitiveTriangles, false);
    MeshParticleEmitter& emitter = NewMeshEmitter(&mesh);
    emitter.m_InterpolateTriangles = true;
    emitter.Emit(300, 1.0f);
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_EQ(0.0f, p.position.z);
        EXPECT_GE(p.position.x, -1e-5f);
        EXPECT_GE(p.position.y, -1e-5f);
        // The long edge from (2, 0) to (0, 2) is the line x + y = 2; together with x and y not
        // below 0 this bounds the triangle.
        EXPECT_LE(p.position.x + p.position.y, 2.0f + 1e-5f);
    }

    // A strip whose drawn triangle repeats an index is replaced by a real one.
    Mesh& strip = NewMesh(corners, {0, 0, 1, 2}, kPrimitiveTriangleStrip, false);
    emitter.m_Mesh = PPtr<Mesh>(&strip);
    // Without this the particles of the first mesh would be checked again along with those of the
    // strip.
    emitter.ClearParticles();
    emitter.Emit(50, 1.0f);
    for (const Particle& p : emitter.GetParticles())
    {
        // Tells a real particle from the zero record that an unusable triangle leaves, whose
        // position would pass the other checks.
        EXPECT_GT(p.energy, 0.0f);
        EXPECT_LE(p.position.x + p.position.y, 2.0f + 1e-5f);
        EXPECT_EQ(0.0f, p.position.z);
    }
}

TEST_F(ShapeEmitterTest, BadMeshesLeaveZeroRecordsThatTheAnimatorRemoves)
{
    const std::vector<Vector3f> corners = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    struct Case
    {
        std::vector<uint16_t> indices;
        GfxPrimitiveType topology;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, kPrimitiveTriangleStrip}, // only degenerate triangles
        {{0, 1}, kPrimitiveTriangleStrip},        // too short a strip
        {{0, 1}, kPrimitiveTriangles},            // no whole triangle
        {{0, 1, 7}, kPrimitiveTriangles},         // a vertex past the end
        {{0, 1, 2}, kPrimitiveLines},             // another topology
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = NewMesh(corners, c.indices, c.topology, false);
        // The mesh refuses some index lists itself; those cases have nothing to show here.
        if (mesh.GetSubMeshFast(0).indexCount != c.indices.size())
            continue;
        MeshParticleEmitter& emitter = NewMeshEmitter(&mesh);
        emitter.m_InterpolateTriangles = true;
        // Added without an update running, so the zero records can be looked at before the
        // animator gets to them.
        AddComponentUnchecked(emitter.GetGameObject(), ClassTraits_ParticleAnimator::kClassID, nullptr, nullptr);
        emitter.Emit(5, 1.0f);
        // Emit still appends the requested number of records when no triangle can be used; they
        // are marked only by an energy of 0.
        ASSERT_EQ(5u, emitter.GetParticles().size());
        for (const Particle& p : emitter.GetParticles())
            EXPECT_EQ(0.0f, p.energy);
        // Called directly with a step of 0.1. Records with no energy left are removed, so the
        // array must end up empty.
        emitter.GetGameObject().QueryComponent<ParticleAnimator>()->UpdateAnimator(emitter.GetParticles(), emitter.GetPrivateInfo(), 0.1f);
        EXPECT_TRUE(emitter.GetParticles().empty());
    }
}

TEST_F(ShapeEmitterTest, NormalSpeedPushesOutwardOnASphere)
{
    // With h = sqrt(0.5) the slanted points have length sqrt(0.5 + 0.5) = 1, so all six are valid
    // unit normals as well as positions.
    const float h = std::sqrt(0.5f);
    const std::vector<Vector3f> sphere = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                          Vector3f(0, -1, 0), Vector3f(h, 0, h), Vector3f(0, -h, -h)};
    Mesh& mesh = NewMesh(sphere, {0, 2, 4, 1, 3, 5}, kPrimitiveTriangles, true);
    MeshParticleEmitter& emitter = NewMeshEmitter(&mesh);
    emitter.m_MinNormalVelocity = emitter.m_MaxNormalVelocity = 2.0f;
    emitter.m_LocalVelocity = Vector3f(0.0f, 0.0f, 3.0f);
    emitter.m_RndVelocity = Vector3f(0.5f, 0.5f, 0.5f);
    SetDelta(0.0f); // start points not moved along the inherited velocity
    emitter.Emit(100, 1.0f);
    for (const Particle& p : emitter.GetParticles())
    {
        const Vector3f outward = Normalize(p.position);
        // Takes off the fixed local velocity and the normal speed of 2, leaving only the random
        // part. That is at most 0.5 on each axis, so its length is at most 0.5 x sqrt(3), about
        // 0.866.
        const Vector3f rest = p.velocity - Vector3f(0.0f, 0.0f, 3.0f) - outward * 2.0f;
        EXPECT_NEAR(1.0f, Magnitude(p.position), 1e-5f);
        EXPECT_LE(Magnitude(rest), 0.5f * std::sqrt(3.0f) + 1e-4f) << "what is left is the random part";
    }
}
