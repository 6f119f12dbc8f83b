// The cloth component on the fake back end: settings and clamps, creation
// from the renderer's mesh, the shared random generator, tethers, drag and
// wake-up, fading, colliders, and the vertex exchange with the renderer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Tests/ObjectTransferTestSupport.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace physx;

namespace
{
const int kClothTestMeshClassID = 43;

/// The component's set-up on the fake back end (Base PhysicsTest) or on Bullet's.
template<class Base>
class ClothFixture : public Base
{
protected:
    // The order matters: the base class comes first, then the global graphics device is pointed at
    // the fixture's own recorder, and only then is the physics module initialised. The time
    // manager is swapped last. Its fixed step of 0.1 s is what the tests' numbers rest on unless
    // they set another step.
    void SetUp() override
    {
        Base::SetUp();
        SetGfxDevice(&device);
        InitializeModule_Physics();
        // Kept so that TearDown can put the earlier manager back. The context holds one time
        // manager for the whole process, not one per fixture.
        m_PreviousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = this->template NewObject<TimeManager>(TimeManager::GetClassIDStatic());
        time->Reset();
        time->SetDeltaTimeHack(0.1f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
    void TearDown() override
    {
        // The earlier time manager goes back before the base class tears down, so the context does
        // not point at the fixture's own manager during or after that step.
        SetManagerPtrInContext(ManagerContext::kTimeManager, m_PreviousTime);
        Base::TearDown();
        CleanupModule_Physics();
        // Cleared last. The device is a member of this fixture, so a global pointer left on it
        // would dangle once the fixture is destroyed.
        SetGfxDevice(nullptr);
    }

    /// A mesh of the positions with the triangles (one submesh).
    Mesh* NewMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles)
    {
        Mesh* mesh = this->template NewObject<Mesh>(kClothTestMeshClassID);
        mesh->SetVertices(positions.data(), (unsigned)positions.size());
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(triangles.data(), (unsigned)triangles.size(), 0, kPrimitiveTriangles);
        return mesh;
    }
    /// An n x n grid in the XZ plane, two triangles per cell.
    Mesh* NewGridMesh(int n, float spacing)
    {
        // Vertices go row by row, so vertex r * n + c lies at (c * spacing, 0, r * spacing). For n
        // = 2 and spacing 1 that gives (0,0,0), (1,0,0), (0,0,1), (1,0,1). Tests that write
        // skinned positions by hand rely on this order.
        std::vector<Vector3f> positions;
        std::vector<uint32_t> triangles;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                positions.push_back(Vector3f(c * spacing, 0, r * spacing));
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c)
            {
                // The index of the cell's first corner; a + n is the vertex below it in the next
                // row. For n = 2 the only cell has a = 0 and gives the triangles 0, 2, 1 and 1, 2,
                // 3, which share the edge between 1 and 2. An n x n grid has (n - 1) x (n - 1)
                // cells, so n = 4 gives 18 triangles.
                const uint32_t a = r * n + c;
                triangles.insert(triangles.end(), { a, a + n, a + 1, a + 1, a + n, a + n + 1 });
            }
        return NewMesh(positions, triangles);
    }
    /// A game object with a skinned mesh renderer and a cloth; the cloth is
    /// built from mesh (when given) with the coefficients (when given).
    Orvel::Cloth& NewCloth(Mesh* mesh, const std::vector<ClothConstrainCoefficients>& coefficients = {})
    {
        // The renderer is added before the cloth is created because Create reports an error when
        // the game object has none. With a null mesh Create is not called at all, which leaves a
        // component that has its settings but no PxCloth.
        Orvel::GameObject& go = this->NewGameObject("Cloth");
        AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr);
        SkinnedMeshRenderer* r = static_cast<SkinnedMeshRenderer*>(
            go.QueryComponentExactTypeImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
        Orvel::Cloth* cloth = static_cast<Orvel::Cloth*>(AddComponentUnchecked(go, ClassTraits_Cloth::kClassID, nullptr, nullptr));
        // Remembered so that TearDownRenderers can cut the link from each renderer to its cloth.
        renderers.push_back(r);
        // Stored directly and before Create, as loaded data would be, because Create is what fits
        // the array to the particle count. The length may therefore differ from the number of
        // particles here.
        cloth->m_Coefficients.assign(coefficients.data(), coefficients.data() + coefficients.size());
        if (mesh != nullptr)
        {
            r->SetMesh(mesh);
            cloth->Create();
        }
        return *cloth;
    }
    SkinnedMeshRenderer& RendererOf(Orvel::Cloth& cloth)
    {
        return *static_cast<SkinnedMeshRenderer*>(
            cloth.GetGameObject().QueryComponentExactTypeImplementation(ClassTraits_SkinnedMeshRenderer::kClassID));
    }
    // One entry per given distance, in particle order. A distance of 0 makes the particle fixed
    // and FLT_MAX leaves it unconstrained. The collision distance is 0 throughout, so it is a real
    // value and not the "unconstrained" one.
    static std::vector<ClothConstrainCoefficients> Coefficients(const std::vector<float>& maxDistances)
    {
        std::vector<ClothConstrainCoefficients> out;
        for (float d : maxDistances)
        {
            ClothConstrainCoefficients c;
            c.maxDistance = d;
            c.collisionSphereDistance = 0;
            out.push_back(c);
        }
        return out;
    }
    static std::vector<std::string> CallNames(PxActor* actor)
    {
        std::vector<std::string> names;
        for (const fake::Call& call : fake::Calls())
            if (call.actor == actor)
                names.push_back(call.name);
        return names;
    }
    // Picks this actor's accelerations out of the fake's call log, oldest first. The log runs on
    // until fake::ClearCalls, so a test clears it just before the update it wants to measure and
    // then reads element 0.
    static std::vector<PxVec3> Accelerations(PxActor* actor)
    {
        std::vector<PxVec3> out;
        for (const fake::Call& call : fake::Calls())
            if (call.actor == actor && call.name == "setExternalAcceleration")
                out.push_back(call.vector);
        return out;
    }
    // Copies the particles while the lock is held, so the result stays valid after the unlock. The
    // cloth must have a PxCloth and the lock must succeed, so this is not for use while the fake
    // is told to fail locks.
    static std::vector<PxClothParticle> Particles(Orvel::Cloth& cloth)
    {
        PxClothParticleData* data = cloth.GetPxCloth()->lockParticleData();
        std::vector<PxClothParticle> out(data->particles, data->particles + cloth.GetPxCloth()->getNbParticles());
        data->unlock();
        return out;
    }
    // Called at the end of a test that built cloths, while renderers and cloths still exist, so
    // that no renderer keeps a pointer to a cloth during teardown.
    void TearDownRenderers()
    {
        for (SkinnedMeshRenderer* r : renderers)
            r->SetCloth(nullptr);
    }

    RecordingGfxDevice device;
    TimeManager* time = nullptr;
    std::vector<SkinnedMeshRenderer*> renderers;

private:
    Object* m_PreviousTime = nullptr;
};

// For tests that read the fake's call log or make the back end fail on request.
class ClothComponentTest : public ClothFixture<PhysicsTest>
{
};

// For counting allocations: the same set-up, but with a back end whose calls add nothing to a log.
class ClothBulletComponentTest : public ClothFixture<PhysicsBulletTest>
{
};

/// The generator as its description gives it, written again for comparison.
struct IndependentXorshift
{
    // The last four words of the sequence, oldest in s[0]. They start from 1 and each next word is
    // the previous one times the constant plus 1, in unsigned arithmetic that wraps at 32 bits, so
    // s[1] is 1812433254.
    uint32_t s[4];
    IndependentXorshift()
    {
        s[0] = 1;
        for (int i = 1; i < 4; ++i)
            s[i] = s[i - 1] * 1812433253u + 1u;
    }
    float Next()
    {
        // Taken from the oldest word before the shift below overwrites it. On the first draw s[0]
        // is 1, so t is 1 ^ 2048 = 2049, and t ^ (t >> 8) adds 2049 ^ 8 = 2057 to the new word.
        uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1];
        s[1] = s[2];
        s[2] = s[3];
        // s[3] still holds the newest word here, since the lines above only copied it down to
        // s[2]. Replacing it earlier would lose one word of the state.
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        // Keeps the low 23 bits and divides by 2 to the 23rd, so the result runs from 0 up to
        // 8388607 / 8388608 and never reaches 1. A float holds 23 bits exactly, which is why the
        // test may compare draws with EXPECT_EQ.
        return (float)(s[3] & 0x7FFFFF) / 8388608.0f;
    }
};
}

// ---------------------------------------------------------------------------
// Defaults and clamps

TEST_F(ClothComponentTest, ANewOrResetClothHasTheDefaults)
{
    Orvel::Cloth& cloth = NewCloth(nullptr);
    // The first pass checks a newly added component, the second one checks what Reset left behind.
    // Each setter below gets a value other than the default, so a setting that Reset forgets shows
    // up in the second pass.
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(0.0f, cloth.GetBendingStiffness());
        EXPECT_EQ(1.0f, cloth.GetStretchingStiffness());
        EXPECT_TRUE(cloth.GetUseTethers());
        EXPECT_TRUE(cloth.GetUseGravity());
        EXPECT_EQ(0.0f, cloth.GetDamping());
        EXPECT_EQ(Vector3f(0, 0, 0), cloth.GetExternalAcceleration());
        EXPECT_EQ(Vector3f(0, 0, 0), cloth.GetRandomAcceleration());
        EXPECT_EQ(0.5f, cloth.GetWorldVelocityScale());
        EXPECT_EQ(1.0f, cloth.GetWorldAccelerationScale());
        EXPECT_EQ(0.5f, cloth.GetFriction());
        EXPECT_EQ(0.0f, cloth.GetCollisionMassScale());
        EXPECT_TRUE(cloth.GetUseContinuousCollision());
        EXPECT_TRUE(cloth.GetUseVirtualParticles());
        EXPECT_EQ(120u, cloth.GetSolverFrequency());
        EXPECT_EQ(0.1f, cloth.GetSleepThreshold());
        EXPECT_TRUE(cloth.GetCoefficients().empty());
        EXPECT_TRUE(cloth.m_CapsuleColliders.empty());
        EXPECT_TRUE(cloth.m_SphereColliders.empty());
        // Change everything, then Reset.
        cloth.SetBendingStiffness(0.5f);
        cloth.SetStretchingStiffness(0.5f);
        cloth.SetUseTethers(false);
        cloth.SetUseGravity(false);
        cloth.SetDamping(0.5f);
        cloth.SetExternalAcceleration(Vector3f(1, 2, 3));
        cloth.SetRandomAcceleration(Vector3f(1, 2, 3));
        cloth.SetWorldVelocityScale(2);
        cloth.SetWorldAccelerationScale(2);
        cloth.SetFriction(0);
        cloth.SetCollisionMassScale(3);
        cloth.SetUseContinuousCollision(false);
        cloth.SetUseVirtualParticles(false);
        cloth.SetSolverFrequency(30);
        cloth.SetSleepThreshold(2);
        cloth.Reset();
    }
}

TEST_F(ClothComponentTest, SettersClampWithTheirMessages)
{
    Orvel::Cloth& cloth = NewCloth(nullptr);
    // One row per setter call. The lambdas capture nothing, so they convert to plain function
    // pointers and the table needs no allocation. The solver frequency is an integer and is cast
    // so that all the getters share one type.
    struct Case
    {
        const char* what;
        void (*set)(Orvel::Cloth&);
        float (*get)(const Orvel::Cloth&);
        float stored;
        const char* message;  // null: silent
    };
    // All rows work on the same cloth, but each reads back only the setting it has just written,
    // so their order does not matter. The mass scale row shows that this setting has no upper
    // limit of 1, unlike the two stiffnesses.
    const Case cases[] = {
        { "stretching 0", [](Orvel::Cloth& c) { c.SetStretchingStiffness(0); }, [](const Orvel::Cloth& c) { return c.GetStretchingStiffness(); }, 0.0f, "value must be greater than 0" },
        { "stretching 2", [](Orvel::Cloth& c) { c.SetStretchingStiffness(2); }, [](const Orvel::Cloth& c) { return c.GetStretchingStiffness(); }, 1.0f, "value must be smaller than or equal to 1" },
        { "solver 0", [](Orvel::Cloth& c) { c.SetSolverFrequency(0); }, [](const Orvel::Cloth& c) { return (float)c.GetSolverFrequency(); }, 1.0f, "value must be greater than or equal to 1" },
        { "mass scale 5", [](Orvel::Cloth& c) { c.SetCollisionMassScale(5); }, [](const Orvel::Cloth& c) { return c.GetCollisionMassScale(); }, 5.0f, nullptr },
        { "damping -0.5", [](Orvel::Cloth& c) { c.SetDamping(-0.5f); }, [](const Orvel::Cloth& c) { return c.GetDamping(); }, 0.0f, "value must be greater than or equal to 0" },
        { "bending 3", [](Orvel::Cloth& c) { c.SetBendingStiffness(3); }, [](const Orvel::Cloth& c) { return c.GetBendingStiffness(); }, 1.0f, "value must be smaller than or equal to 1" },
        { "friction -1", [](Orvel::Cloth& c) { c.SetFriction(-1); }, [](const Orvel::Cloth& c) { return c.GetFriction(); }, 0.0f, "value must be greater than or equal to 0" },
        { "sleep -1", [](Orvel::Cloth& c) { c.SetSleepThreshold(-1); }, [](const Orvel::Cloth& c) { return c.GetSleepThreshold(); }, 0.0f, "value must be greater than or equal to 0" },
    };
    for (const Case& c : cases)
    {
        // A new recorder for each row, so that the count of one message belongs to this call
        // alone.
        LogRecorder log;
        c.set(cloth);
        EXPECT_EQ(c.stored, c.get(cloth)) << c.what;
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log.entries().empty()) << c.what;
            continue;
        }
        // An assertion that stops the test, since the lines after it read element 0.
        ASSERT_EQ(1u, log.entries().size()) << c.what;
        EXPECT_EQ(c.message, log.entries()[0].text) << c.what;
        EXPECT_TRUE(log.entries()[0].mode & kLogModeError) << c.what;
        EXPECT_EQ(0, log.entries()[0].instanceID) << c.what << ": about no object";
    }
}

TEST_F(ClothComponentTest, ALoadedClothClampsItsStoredValuesAlsoOnAnInactiveGameObject)
{
    Orvel::Cloth& cloth = NewCloth(nullptr);
    cloth.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    ASSERT_FALSE(cloth.GetGameObject().IsActive());
    // Written straight into the fields, because the setters would clamp the values at once and
    // leave nothing for loading to correct.
    cloth.m_StretchingStiffness = 4;
    cloth.m_Damping = -1;
    cloth.m_SolverFrequency = 0;
    LogRecorder log;
    cloth.AwakeFromLoad(kDefaultAwakeFromLoad);
    // The vectors are compared element by element, so the order of the checks counts too:
    // stretching 4 is reported first, then damping -1, then solver frequency 0.
    EXPECT_EQ((std::vector<std::string>{ "value must be smaller than or equal to 1", "value must be greater than or equal to 0",
                                         "value must be greater than or equal to 1" }),
              Errors(log));
    EXPECT_EQ(1.0f, cloth.GetStretchingStiffness());
    EXPECT_EQ(nullptr, cloth.GetPxCloth());
}

// ---------------------------------------------------------------------------
// Particles and coefficients

TEST_F(ClothComponentTest, ParticlesAreTheDistinctPositionsAndCoefficientsFollowThem)
{
    // Vertices 1 and 2 share a position, so four vertices weld to three particles: 0 at the
    // origin, 1 at (1, 0, 0) and 2 at (0, 0, 1). Both triangles name the shared point, one through
    // each vertex.
    const std::vector<Vector3f> positions = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1) };
    Mesh* mesh = NewMesh(positions, { 0, 1, 3, 0, 2, 3 });
    Orvel::Cloth& cloth = NewCloth(mesh);
    ASSERT_NE(nullptr, cloth.GetPxCloth());
    EXPECT_EQ(3u, cloth.m_NumParticles);
    EXPECT_EQ(4u, cloth.m_NumMeshVertices);
    ASSERT_EQ(3u, cloth.GetCoefficients().size());
    EXPECT_EQ(FLT_MAX, cloth.GetCoefficients()[2].maxDistance) << "an empty array makes every particle free";
    EXPECT_EQ(FLT_MAX, cloth.GetCoefficients()[2].collisionSphereDistance);
    EXPECT_EQ(1.0f, Particles(cloth)[1].invWeight);

    // Unchanged mesh: kept.
    const std::vector<ClothConstrainCoefficients> set = Coefficients({ 0.5f, 0.25f, 0.125f });
    // Only a pointer is passed, with no length, so the array must hold an entry for every
    // particle, which is three here and not the four mesh vertices.
    cloth.SetCoefficients(set.data());
    cloth.Create();
    ASSERT_EQ(3u, cloth.GetCoefficients().size());
    EXPECT_EQ(0.25f, cloth.GetCoefficients()[1].maxDistance);

    // Stored arrays of another length: truncated, or grown with the largest float.
    Orvel::Cloth& longer = NewCloth(mesh, Coefficients({ 1, 2, 3, 4, 5 }));
    ASSERT_EQ(3u, longer.GetCoefficients().size());
    EXPECT_EQ(3.0f, longer.GetCoefficients()[2].maxDistance);
    Orvel::Cloth& shorter = NewCloth(mesh, Coefficients({ 1 }));
    ASSERT_EQ(3u, shorter.GetCoefficients().size());
    EXPECT_EQ(1.0f, shorter.GetCoefficients()[0].maxDistance);
    EXPECT_EQ(FLT_MAX, shorter.GetCoefficients()[1].maxDistance);
    EXPECT_EQ(FLT_MAX, shorter.GetCoefficients()[2].collisionSphereDistance);
    TearDownRenderers();
}

TEST_F(ClothComponentTest, EveryParticleFixedGivesNoClothAndTheLogLine)
{
    Mesh* mesh = NewGridMesh(2, 1.0f);
    LogRecorder log;
    // Zero, a negative number and NaN must all count as fixed. NaN fails every ordered comparison,
    // so a check for "greater than 0" handles it together with the others, while a check for "at
    // most 0" would take that particle for a free one.
    Orvel::Cloth& cloth = NewCloth(mesh, Coefficients({ 0, 0, -1, std::numeric_limits<float>::quiet_NaN() }));
    EXPECT_EQ(nullptr, cloth.GetPxCloth());
    ASSERT_FALSE(log.entries().empty());
    const LogRecorder::Entry& last = log.entries().back();
    EXPECT_EQ("All cloth particles are fixed so the Cloth component is not initialized", last.text);
    // An ordinary log line and not an error, since a cloth held at every point is a permitted
    // setting.
    EXPECT_EQ(kLogModeLog, last.mode);
    EXPECT_EQ(cloth.GetInstanceID(), last.instanceID);
    TearDownRenderers();
}

TEST_F(ClothComponentTest, ADegenerateTriangleIsReplacedByTheLastOne)
{
    // Triangle 1 has two corners on one position: it goes, triangle 2 takes its place.
    const std::vector<Vector3f> positions = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 1) };
    // Vertices 3 and 4 weld to particle 3, so the triangles become 0 2 1, then 1 3 3, then 1 2 3.
    // The middle one has no area and must not reach the fabric.
    Mesh* mesh = NewMesh(positions, { 0, 2, 1, 1, 3, 4, 1, 2, 3 });
    Orvel::Cloth& cloth = NewCloth(mesh);
    ASSERT_NE(nullptr, cloth.GetPxCloth());
    EXPECT_EQ((std::vector<uint16_t>{ 0, 2, 1, 1, 2, 3 }), std::vector<uint16_t>(cloth.m_Indices.begin(), cloth.m_Indices.end()));
    TearDownRenderers();
}

TEST_F(ClothComponentTest, CreationErrorsNameTheCloth)
{
    // No renderer.
    {
        // Built by hand because NewCloth adds a renderer every time.
        Orvel::GameObject& go = NewGameObject("Bare");
        LogRecorder log;
        Orvel::Cloth* cloth = static_cast<Orvel::Cloth*>(AddComponentUnchecked(go, ClassTraits_Cloth::kClassID, nullptr, nullptr));
        ASSERT_NE(nullptr, cloth);
        cloth->Create();
        // Checked first because back() on an empty list is undefined.
        ASSERT_FALSE(Errors(log).empty());
        EXPECT_EQ("Cannot initialize Cloth: Missing SkinnedMeshRenderer component", Errors(log).back());
        EXPECT_EQ(cloth->GetInstanceID(), log.entries().back().instanceID);
    }
    // A renderer without mesh: nothing, silently.
    {
        LogRecorder log;
        Orvel::Cloth& cloth = NewCloth(nullptr);
        cloth.Create();
        EXPECT_TRUE(Errors(log).empty());
        EXPECT_EQ(nullptr, cloth.GetPxCloth());
    }
    // Fabric and cloth creation refused by the layer.
    for (int which = 0; which < 2; ++which)
    {
        (which == 0 ? fake::FailClothFabricCreation : fake::FailClothCreation)(true);
        // The recorder must exist before NewCloth, since creation and its error both happen inside
        // that call. The failure switch is set back right after it, so it affects neither the next
        // round nor the case below.
        LogRecorder log;
        Orvel::Cloth& cloth = NewCloth(NewGridMesh(2, 1.0f));
        (which == 0 ? fake::FailClothFabricCreation : fake::FailClothCreation)(false);
        EXPECT_EQ(nullptr, cloth.GetPxCloth());
        ASSERT_FALSE(Errors(log).empty());
        // Both failures are expected to give the same text, the one about the fabric, so the
        // message alone does not tell which of the two steps was refused.
        EXPECT_EQ("Cannot initialize Cloth: Could not create PhysX PxClothFabric", Errors(log).back()) << which;
        EXPECT_EQ(cloth.GetInstanceID(), log.entries().back().instanceID);
    }
    // A mesh that cannot be extracted (no triangles' indices in range).
    {
        Mesh* mesh = NewObject<Mesh>(kClothTestMeshClassID);
        const Vector3f positions[3] = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0) };
        mesh->SetVertices(positions, 3);
        mesh->SetSubMeshCount(1);
        // The mesh has three vertices, so index 7 refers to none of them.
        const uint32_t bad[3] = { 0, 1, 7 };
        mesh->SetIndices(bad, 3, 0, kPrimitiveTriangles);
        // Started after the mesh is filled, so that only messages from building the cloth are
        // recorded.
        LogRecorder log;
        Orvel::Cloth& cloth = NewCloth(mesh);
        EXPECT_EQ(nullptr, cloth.GetPxCloth());
        ASSERT_FALSE(Errors(log).empty());
        EXPECT_EQ("Cannot initialize Cloth: Unable to extract collision mesh", Errors(log).back());
    }
    TearDownRenderers();
}

// ---------------------------------------------------------------------------
// Random acceleration

TEST_F(ClothComponentTest, TheSharedGeneratorDrawsAsDescribedAndClothsTakeConsecutiveDraws)
{
    // A generator of its own with the starting state. The shared one may already have been
    // advanced by other tests, so it cannot be compared with the reference from the first draw.
    ClothRandom fresh;
    IndependentXorshift reference;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(reference.Next(), fresh.NextFloat()) << i;

    Mesh* mesh = NewGridMesh(2, 1.0f);
    Orvel::Cloth& a = NewCloth(mesh);
    Orvel::Cloth& b = NewCloth(mesh);
    ASSERT_NE(nullptr, a.GetPxCloth());
    a.SetRandomAcceleration(Vector3f(0, 2, 0));
    b.SetRandomAcceleration(Vector3f(0, 2, 0));
    for (int frame = 0; frame < 20; ++frame)
    {
        // A copy, taken before the updates. Drawing from it foretells the numbers the two cloths
        // will get without moving the shared generator on.
        ClothRandom expected = gClothRand;
        fake::ClearCalls();
        a.LateUpdate();
        b.LateUpdate();
        const std::vector<PxVec3> accA = Accelerations(a.GetPxCloth()), accB = Accelerations(b.GetPxCloth());
        ASSERT_EQ(1u, accA.size());
        ASSERT_EQ(1u, accB.size());
        // Each cloth takes three draws, one per axis, so the first gets r[0] to r[2] and the
        // second r[3] to r[5]. Their y values come from r[1] and r[4], which also fixes the order
        // of the two updates.
        float r[6];
        for (float& v : r)
            v = expected.NextFloat();
        // Blends from +2 to -2 as the draw rises: a draw of 0 gives 2, 0.25 gives 1 and 0.5 gives
        // 0.
        EXPECT_FLOAT_EQ(2 * (1 - r[1]) - 2 * r[1], accA[0].y);
        EXPECT_FLOAT_EQ(2 * (1 - r[4]) - 2 * r[4], accB[0].y);
        // An axis with no random acceleration gives 0 but still uses up its draw; otherwise y
        // would not match r[1].
        EXPECT_EQ(0.0f, accA[0].x);
        // The lower end is open and the upper one closed, because a draw can be 0 but never 1. The
        // largest draw gives about -1.9999995.
        EXPECT_GT(accA[0].y, -2.0f);
        EXPECT_LE(accA[0].y, 2.0f);
    }
    TearDownRenderers();
}

// ---------------------------------------------------------------------------
// Tethers, drag, wake-up, virtual particles

TEST_F(ClothComponentTest, TethersAndDragNeedFixedParticles)
{
    Mesh* mesh = NewGridMesh(2, 1.0f);
    Orvel::Cloth& free = NewCloth(mesh);
    // Particle 0 has a distance of 0 and is fixed, while the other three may move. The first cloth
    // has no coefficients, so all of its particles are free.
    Orvel::Cloth& held = NewCloth(mesh, Coefficients({ 0, 1, 1, 1 }));
    ASSERT_NE(nullptr, free.GetPxCloth());
    ASSERT_NE(nullptr, held.GetPxCloth());
    // Tethers are switched on by default in both cloths, yet without a fixed particle there is
    // nothing to tie to and the stiffness must be 0.
    EXPECT_EQ(0.0f, free.GetPxCloth()->getTetherConfig().stiffness);
    EXPECT_EQ(1.0f, held.GetPxCloth()->getTetherConfig().stiffness);
    EXPECT_EQ(1.0f, held.GetPxCloth()->getTetherConfig().stretchLimit);

    // The root moves 1 in 0.1 s: the drag is -(10 x 10) x 0.5 against the motion.
    for (Orvel::Cloth* c : { &free, &held })
        c->GetGameObject().GetComponentTransform().SetPosition(Vector3f(1, 0, 0));
    fake::ClearCalls();
    free.LateUpdate();
    held.LateUpdate();
    // The root made the same move, but a cloth with nothing holding it gets no drag at all.
    EXPECT_EQ(PxVec3(0, 0, 0), Accelerations(free.GetPxCloth())[0]);
    EXPECT_FLOAT_EQ(-50.0f, Accelerations(held.GetPxCloth())[0].x);
    TearDownRenderers();
}

TEST_F(ClothComponentTest, AChangedAccelerationWakesTheClothUnlessItIsHeldAsleep)
{
    Orvel::Cloth& cloth = NewCloth(NewGridMesh(2, 1.0f));
    PxCloth* px = cloth.GetPxCloth();
    ASSERT_NE(nullptr, px);
    // Runs one update first so that whatever a new cloth still has to hand over is done, and the
    // counts below come only from the changed acceleration.
    cloth.LateUpdate();
    cloth.SetExternalAcceleration(Vector3f(1, 0, 0));
    fake::ClearCalls();
    cloth.LateUpdate();
    EXPECT_EQ(1, CountCalls("wakeUp", px));
    // Setting the value again must not count as a change; otherwise a script that writes it every
    // frame would keep the cloth from ever falling asleep.
    cloth.SetExternalAcceleration(Vector3f(1, 0, 0));
    fake::ClearCalls();
    cloth.LateUpdate();
    EXPECT_EQ(0, CountCalls("wakeUp", px)) << "the same value asks for nothing";

    cloth.SetSuspended(true);
    EXPECT_TRUE(px->isSleeping());
    // A real change this time, from 1 to 2, so that only the suspension can be what prevents the
    // wake-up.
    cloth.SetExternalAcceleration(Vector3f(2, 0, 0));
    fake::ClearCalls();
    cloth.LateUpdate();
    EXPECT_EQ(0, CountCalls("wakeUp", px)) << "held asleep";
    // Ending the suspension wakes the cloth by itself, with no update in between.
    cloth.SetSuspended(false);
    EXPECT_FALSE(px->isSleeping());
    TearDownRenderers();
}

TEST_F(ClothComponentTest, VirtualParticlesAreOnePerTriangle)
{
    Orvel::Cloth& cloth = NewCloth(NewGridMesh(2, 1.0f));
    ASSERT_NE(nullptr, cloth.GetPxCloth());
    // A strip of 10 triangles.
    std::vector<Vector3f> positions;
    std::vector<uint32_t> triangles;
    // Vertices 2i and 2i + 1 are the two edges of the strip at x = i, so six steps give 12
    // vertices, and the five cells between them give 10 triangles.
    for (int i = 0; i < 6; ++i)
        positions.insert(positions.end(), { Vector3f((float)i, 0, 0), Vector3f((float)i, 0, 1) });
    for (uint32_t i = 0; i < 5; ++i)
        triangles.insert(triangles.end(), { 2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 2, 2 * i + 1, 2 * i + 3 });
    Orvel::Cloth& strip = NewCloth(NewMesh(positions, triangles));
    PxCloth* px = strip.GetPxCloth();
    ASSERT_NE(nullptr, px);
    // Virtual particles are on by default, so this call repeats the setting, and the count must
    // still be 10 and not 20.
    strip.SetUseVirtualParticles(true);
    ASSERT_EQ(10u, px->getNbVirtualParticles());
    // One set of weights serves all the virtual particles: a third for each corner, which puts
    // each one at the centre of its triangle.
    ASSERT_EQ(1u, px->getNbVirtualParticleWeights());
    PxVec3 weight;
    px->getVirtualParticleWeights(&weight);
    EXPECT_EQ(PxVec3(0.33333334f, 0.33333334f, 0.33333334f), weight);
    // Four numbers per virtual particle: three particle indices and the index of the weights.
    // Entries 8 to 11 are the third triangle, the first of cell 1, with corners 2, 3, 4 and
    // weights 0.
    std::vector<PxU32> quadruples(40);
    px->getVirtualParticles(quadruples.data());
    EXPECT_EQ((std::vector<PxU32>{ 2, 3, 4, 0 }), std::vector<PxU32>(quadruples.begin() + 8, quadruples.begin() + 12));
    strip.SetUseVirtualParticles(false);
    EXPECT_EQ(0u, px->getNbVirtualParticles());
    // Switching off removes the virtual particles but keeps the entry in the weight table.
    EXPECT_EQ(1u, px->getNbVirtualParticleWeights());
    TearDownRenderers();
}

// ---------------------------------------------------------------------------
// Fading and enabling

TEST_F(ClothComponentTest, FadingOutDisablesAndFadingInEnables)
{
    Orvel::Cloth& cloth = NewCloth(NewGridMesh(2, 1.0f));
    ASSERT_NE(nullptr, cloth.GetPxCloth());
    SkinnedMeshRenderer& renderer = RendererOf(cloth);
    // A new cloth starts out fading in. Four updates of 0.05 s, 0.2 s in all, must be enough to
    // finish that.
    time->SetDeltaTimeHack(0.05f);
    for (int i = 0; i < 4; ++i)
        cloth.LateUpdate();
    ASSERT_EQ(1.0f, cloth.m_EnabledFading) << "faded in";

    cloth.SetEnabledFading(false, 0.5f);
    // Each update takes away 0.05 / 0.5 = 0.1, so nine of them leave 0.1 and the component is
    // still enabled. The sum of such steps is not exact in floats, hence the tolerance.
    for (int i = 0; i < 9; ++i)
        cloth.LateUpdate();
    EXPECT_TRUE(cloth.GetEnabled());
    EXPECT_NEAR(0.1f, cloth.m_EnabledFading, 1e-4f);
    // The tenth step uses up the rest. Only now is the component disabled, put to sleep and taken
    // off its renderer.
    cloth.LateUpdate();
    EXPECT_FALSE(cloth.GetEnabled()) << "disabled after 0.5 s";
    EXPECT_TRUE(cloth.GetPxCloth()->isSleeping()) << "held asleep";
    EXPECT_EQ(nullptr, renderer.GetCloth());

    // Fading in enables at once, before any update, because the cloth has to simulate while it is
    // being blended in. Fading out is the other way round and disables at the end.
    cloth.SetEnabledFading(true, 2.0f);
    EXPECT_TRUE(cloth.GetEnabled());
    EXPECT_EQ(&cloth, renderer.GetCloth());
    EXPECT_FALSE(cloth.GetPxCloth()->isSleeping());
    // The particles stopped where the fade-out left them, so they must be put back on the skinned
    // pose before the simulation goes on.
    EXPECT_TRUE(cloth.m_ResetParticles);
    time->SetDeltaTimeHack(0.5f);
    cloth.LateUpdate();
    // One step of 0.5 s in a fade of 2 s, counted from 0.
    EXPECT_FLOAT_EQ(0.25f, cloth.m_EnabledFading);

    // With a length of 0 the next update must end the fade, although the blend stands at 0.25 and
    // not at 1.
    cloth.SetEnabledFading(false, 0.0f);
    cloth.LateUpdate();
    EXPECT_FALSE(cloth.GetEnabled()) << "at once";
    TearDownRenderers();
}

TEST_F(ClothComponentTest, EnablingPlacesTheParticlesOnTheSkinnedPose)
{
    Orvel::Cloth& cloth = NewCloth(NewGridMesh(2, 1.0f));
    ASSERT_NE(nullptr, cloth.GetPxCloth());
    // The playing flag is global, so it is restored at the end of the test; otherwise later tests
    // would run with this one's value.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(false);
    // The grid's four vertices in their own order, raised by 1. No two share a position, so
    // particle 3 is vertex 3.
    std::vector<Vector3f> skinned = { Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 1), Vector3f(1, 1, 1) };
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(PxVec3(1, 1, 1), Particles(cloth)[3].pos) << "reset while the world does not play";
    SetIsWorldPlaying(true);
    // Changes the buffer and not the particles, so the next two checks tell whether a hand-over
    // copied it.
    skinned[3] = Vector3f(5, 5, 5);
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(PxVec3(1, 1, 1), Particles(cloth)[3].pos) << "no reset while playing";
    // Switching off and on asks for a reset. It is carried out by the next hand-over of skinned
    // positions, even while the world plays.
    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(PxVec3(5, 5, 5), Particles(cloth)[3].pos);
    SetIsWorldPlaying(wasPlaying);
    TearDownRenderers();
}

// ---------------------------------------------------------------------------
// Colliders

TEST_F(ClothComponentTest, CollidersBecomeNumberedSpheresAndCapsules)
{
    Orvel::Cloth& cloth = NewCloth(NewGridMesh(2, 1.0f));
    PxCloth* px = cloth.GetPxCloth();
    ASSERT_NE(nullptr, px);
    auto sphereAt = [this](const Vector3f& p, float radius) {
        Orvel::GameObject& go = NewGameObject("Sphere");
        go.GetComponentTransform().SetPosition(p);
        SphereCollider* s = static_cast<SphereCollider*>(AddComponentUnchecked(go, ClassTraits_SphereCollider::kClassID, nullptr, nullptr));
        s->SetRadius(radius);
        return s;
    };
    // Three different radii, so that a sphere can be recognised by its radius as well as by its
    // position.
    SphereCollider* A = sphereAt(Vector3f(1, 0, 0), 0.1f);
    SphereCollider* B = sphereAt(Vector3f(2, 0, 0), 0.2f);
    SphereCollider* C = sphereAt(Vector3f(3, 0, 0), 0.3f);
    Orvel::GameObject& capsuleObject = NewGameObject("Capsule");
    capsuleObject.GetComponentTransform().SetPosition(Vector3f(0, 5, 0));
    CapsuleCollider* K = static_cast<CapsuleCollider*>(
        AddComponentUnchecked(capsuleObject, ClassTraits_CapsuleCollider::kClassID, nullptr, nullptr));
    K->SetRadius(0.5f);
    // The height includes both round ends, so the end spheres' centres lie 3 / 2 - 0.5 = 1 from
    // the middle. With the middle at y = 5 they are at 6 and 4.
    K->SetHeight(3.0f);
    K->SetDirection(1);
    // Spheres are numbered at first use: A is 0, B is 1 and C is 2, and B is shared by two pairs
    // instead of being added twice. The pairs become the capsules 0-1 and 1-2. The pair of A with
    // itself adds neither a sphere nor a capsule. K comes after them with spheres 3 and 4 and the
    // capsule 3-4.
    cloth.m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(A, B));
    cloth.m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(B, C));
    cloth.m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(A, A));
    cloth.m_CapsuleColliders.push_back(PPtr<CapsuleCollider>(K));
    for (int call = 0; call < 2; ++call)
    {
        cloth.SetupColliders();
        ASSERT_EQ(5u, px->getNbCollisionSpheres());
        ASSERT_EQ(3u, px->getNbCollisionCapsules()) << "call " << call << ": no capsules pile up";
        // Sized for the counts asserted just above: five spheres, and two sphere indices for each
        // of the three capsules. getCollisionData is given no sizes, so a larger count would write
        // past these arrays.
        PxClothCollisionSphere spheres[5];
        PxU32 capsules[6];
        px->getCollisionData(spheres, capsules);
        EXPECT_EQ((std::vector<PxU32>{ 0, 1, 1, 2, 3, 4 }), std::vector<PxU32>(capsules, capsules + 6));
        EXPECT_EQ(PxVec3(1, 0, 0), spheres[0].pos);
        EXPECT_FLOAT_EQ(0.2f, spheres[1].radius);
        EXPECT_EQ(PxVec3(3, 0, 0), spheres[2].pos);
        // K's ends: radius 0.5 at +-1 along its axis (y here).
        EXPECT_FLOAT_EQ(0.5f, spheres[3].radius);
        // Taken as the larger and the smaller of the two, because the test does not fix which end
        // of the capsule comes first.
        EXPECT_NEAR(6.0f, std::max(spheres[3].pos.y, spheres[4].pos.y), 1e-5f);
        EXPECT_NEAR(4.0f, std::min(spheres[3].pos.y, spheres[4].pos.y), 1e-5f);
        EXPECT_NEAR(0.0f, spheres[3].pos.x, 1e-5f);
    }
    // A pair with an empty second reference: one sphere, no capsule.
    cloth.m_SphereColliders.clear();
    cloth.m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(C, PPtr<SphereCollider>()));
    cloth.m_CapsuleColliders.clear();
    cloth.SetupColliders();
    EXPECT_EQ(1u, px->getNbCollisionSpheres());
    EXPECT_EQ(0u, px->getNbCollisionCapsules());
    TearDownRenderers();
}

// ---------------------------------------------------------------------------
// Constraints and read-back

TEST_F(ClothComponentTest, MotionConstraintsScaleWithTheRootAndUnconstrainedOnesAreSetOnlyWhileFading)
{
    Orvel::Cloth& cloth = NewCloth(NewGridMesh(2, 1.0f), Coefficients({ 0.1f, FLT_MAX, FLT_MAX, FLT_MAX }));
    PxCloth* px = cloth.GetPxCloth();
    ASSERT_NE(nullptr, px);
    // Scaled after the cloth was created, so the factor has to be applied at the hand-over and not
    // only once in Create.
    cloth.GetGameObject().GetComponentTransform().SetLocalScale(Vector3f(2, 2, 2));
    std::vector<Vector3f> skinned(4, Vector3f(0, 0, 0));
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    std::vector<PxClothParticleMotionConstraint> motion(4);
    ASSERT_TRUE(px->getMotionConstraints(motion.data()));
    // 0.1 times the scale of 2. The unconstrained radius must stay FLT_MAX, since doubling it
    // would overflow to infinity.
    EXPECT_FLOAT_EQ(0.2f, motion[0].radius);
    EXPECT_EQ(FLT_MAX, motion[1].radius);

    // Nothing constrained: set while fading, removed once faded in, then no calls at all.
    const std::vector<ClothConstrainCoefficients> none = Coefficients({ FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX });
    cloth.SetCoefficients(none.data());
    // The next step needs a cloth that is still fading. No LateUpdate has run in this test, so the
    // blend has not reached 1.
    ASSERT_LT(cloth.m_EnabledFading, 1.0f);
    fake::ClearCalls();
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(1, CountCalls("setMotionConstraints", px));
    // Set directly to skip the updates a fade would need. The first hand-over after it takes the
    // constraints away, and the second finds nothing left to change.
    cloth.m_EnabledFading = 1.0f;
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(0u, px->getNbMotionConstraints());
    fake::ClearCalls();
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(0, CountCalls("setMotionConstraints", px));
    EXPECT_EQ(0, CountCalls("setSeparationConstraints", px));
    TearDownRenderers();
}

TEST_F(ClothComponentTest, TheReadBackBlendsWhileFadingAndWritesWeldedVerticesAlike)
{
    // Vertices 1 and 2 share a position: one particle.
    const std::vector<Vector3f> positions = { Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1) };
    // Four mesh vertices but three coefficients, one per particle: the origin, the shared point
    // and (0, 0, 1).
    Orvel::Cloth& cloth = NewCloth(NewMesh(positions, { 0, 3, 1, 0, 3, 2 }), Coefficients({ 1, 1, 1 }));
    PxCloth* px = cloth.GetPxCloth();
    ASSERT_NE(nullptr, px);
    const bool wasPlaying = IsWorldPlaying();
    // While the world plays a hand-over does not put the particles back on the skinned pose, so
    // the positions set below are the ones read back.
    SetIsWorldPlaying(true);
    std::vector<Vector3f> skinned = positions, normals(4, Vector3f(0, 1, 0));
    cloth.SetUpSkinnedBuffers(skinned.data(), normals.data(), nullptr, sizeof(Vector3f));
    // Normals were passed and the collision distances are 0 and not unconstrained, so each of the
    // three particles has its constraint.
    EXPECT_EQ(3u, px->getNbSeparationConstraints());
    // Simulated positions 4 up from the skinned ones.
    std::vector<PxClothParticle> simulated = Particles(cloth);
    for (PxClothParticle& p : simulated)
        p.pos = p.pos + PxVec3(0, 4, 0);
    // Both current and previous positions are moved, so the jump of 4 does not look like speed.
    px->setParticles(simulated.data(), simulated.data());
    cloth.m_EnabledFading = 0.25f;
    // A marker that no unit normal can equal, so the checks below show that the read-back wrote
    // here. The cloth writes into the buffers given at the hand-over, so these vectors must stay
    // alive and must not reallocate. Assigning four elements again keeps the storage.
    normals.assign(4, Vector3f(9, 9, 9));
    cloth.ReadBackSkinnedBuffers();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(1.0f, skinned[i].y - positions[i].y) << "a quarter simulated, vertex " << i;
    // Both vertices take the one particle's result, so they are equal to the last bit and no crack
    // opens along the seam.
    EXPECT_EQ(skinned[1], skinned[2]);
    EXPECT_EQ(normals[1], normals[2]);
    EXPECT_NEAR(1.0f, Magnitude(normals[0]), 1e-5f);

    // A failed lock leaves the skinned result.
    const std::vector<Vector3f> before = skinned;
    fake::FailClothParticleLock(true);
    // The skinned vertices already hold the blended result. Without the lock the cloth has nothing
    // to read, so they must stay exactly as they are.
    cloth.ReadBackSkinnedBuffers();
    fake::FailClothParticleLock(false);
    EXPECT_EQ(before, skinned);

    // Without normals the held separation constraints go and no normals are written.
    cloth.SetUpSkinnedBuffers(skinned.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(0u, px->getNbSeparationConstraints());
    EXPECT_EQ(nullptr, cloth.GetSkinnedNormals());
    // The same marker again; this time it has to survive, because the last hand-over gave no
    // normals.
    normals.assign(4, Vector3f(9, 9, 9));
    cloth.ReadBackSkinnedBuffers();
    EXPECT_EQ(Vector3f(9, 9, 9), normals[0]);
    SetIsWorldPlaying(wasPlaying);
    TearDownRenderers();
}

TEST_F(ClothComponentTest, NormalsAreAreaWeightedAndDegenerateOnesZero)
{
    Orvel::Cloth& cloth = NewCloth(nullptr);
    // UpdateNormals is run without a mesh, so the particle count, the positions and the indices
    // are filled in by hand and must agree with each other.
    cloth.m_NumParticles = 5;
    const Vector3f vertices[5] = { Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 0, 2), Vector3f(0, 1, 0), Vector3f(7, 7, 7) };
    cloth.m_Vertices.assign(vertices, vertices + 5);
    // Two triangles at vertex 0: one flat (area 2, normal -y), one upright (area 0.5, normal z).
    const uint16_t indices[6] = { 0, 1, 2, 0, 3, 1 };
    cloth.m_Indices.assign(indices, indices + 6);
    cloth.UpdateNormals();
    // The plain cross products are added, each as long as twice its triangle's area, so larger
    // triangles count for more. Corner 0 gets (2,0,0) x (0,0,2) = (0,-4,0) and (0,1,0) x (2,0,0) =
    // (0,0,-2). The sum normalises to about (0, -0.894, -0.447); without weighting both parts
    // would be -0.707.
    const Vector3f expected = Normalize(Vector3f(0, -4, 0) + Vector3f(0, 0, -2));
    EXPECT_NEAR(expected.y, cloth.m_Normals[0].y, 1e-5f);
    EXPECT_NEAR(expected.z, cloth.m_Normals[0].z, 1e-5f);
    // No triangle uses particle 4, so its sum has length 0, and dividing by that would give NaN.
    EXPECT_EQ(Vector3f(0, 0, 0), cloth.m_Normals[4]) << "an isolated particle";
}

// ---------------------------------------------------------------------------
// Allocations (on Bullet's back end, which keeps no call log)

TEST_F(ClothBulletComponentTest, LateUpdateAllocatesNothingAndTheHandOverOneTemporaryArray)
{
    // A 4 x 4 grid has 16 particles, and each gets a limited distance, so the hand-over really has
    // motion constraints to write.
    Orvel::Cloth& cloth = NewCloth(NewGridMesh(4, 0.5f), Coefficients(std::vector<float>(16, 0.2f)));
    ASSERT_NE(nullptr, cloth.GetPxCloth());
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    std::vector<Vector3f> skinned(16), normals(16, Vector3f(0, 1, 0));
    // The grid's own vertex order and spacing again: i = 6 gives x = 2 x 0.5 = 1 and z = 1 x 0.5 =
    // 0.5.
    for (int i = 0; i < 16; ++i)
        skinned[i] = Vector3f((i % 4) * 0.5f, 0, (i / 4) * 0.5f);
    // Makes LateUpdate draw random numbers and pass on a new acceleration, so that path is
    // measured as well.
    cloth.SetRandomAcceleration(Vector3f(1, 1, 1));
    // Warm up: the layer's arrays take their size.
    for (int i = 0; i < 2; ++i)
    {
        cloth.LateUpdate();
        cloth.SetUpSkinnedBuffers(skinned.data(), normals.data(), nullptr, sizeof(Vector3f));
        cloth.ReadBackSkinnedBuffers();
    }
    // The counter belongs to this thread and only grows, so the test compares its values before
    // and after. It is read anew before each measurement so that nothing done in between is
    // counted.
    uint64_t requests = MemoryManager::GetThreadAllocationRequestCount();
    cloth.LateUpdate();
    EXPECT_EQ(requests, MemoryManager::GetThreadAllocationRequestCount()) << "LateUpdate";

    // Written directly, because the number of temporary arrays depends on whether a fade is going
    // on. No LateUpdate follows, so the value holds for both calls.
    cloth.m_EnabledFading = 1.0f;
    requests = MemoryManager::GetThreadAllocationRequestCount();
    cloth.SetUpSkinnedBuffers(skinned.data(), normals.data(), nullptr, sizeof(Vector3f));
    cloth.ReadBackSkinnedBuffers();
    EXPECT_EQ(requests + 1, MemoryManager::GetThreadAllocationRequestCount()) << "faded in";

    cloth.m_EnabledFading = 0.5f;
    requests = MemoryManager::GetThreadAllocationRequestCount();
    cloth.SetUpSkinnedBuffers(skinned.data(), normals.data(), nullptr, sizeof(Vector3f));
    cloth.ReadBackSkinnedBuffers();
    EXPECT_EQ(requests + 2, MemoryManager::GetThreadAllocationRequestCount()) << "fading: the read-back's too";
    SetIsWorldPlaying(wasPlaying);
    TearDownRenderers();
}

// ---------------------------------------------------------------------------
// Stored form

TEST_F(ClothComponentTest, TheStoredFormHasItsEighteenFieldsAlignmentsAndReferenceOrder)
{
    // Made without a game object, since only the stored fields matter here and nothing is
    // simulated.
    Orvel::Cloth& cloth = *NewObject<Orvel::Cloth>(ClassTraits_Cloth::kClassID);
    TypeTree tree = GenerateTypeTree(cloth);
    EXPECT_EQ("Cloth", std::string(tree.Root().Type()));
    std::vector<std::string> names;
    std::map<std::string, TypeTreeIterator> fields;
    // The vector keeps the order of the fields and the map finds one by name; both are needed
    // below.
    for (TypeTreeIterator it = tree.Root().Children(); !it.IsNull(); it = it.Next())
    {
        names.push_back(it.Name());
        fields.emplace(it.Name(), it);
    }
    const std::vector<std::string> own = { "m_StretchingStiffness", "m_BendingStiffness", "m_UseTethers", "m_UseGravity",
                                           "m_Damping", "m_ExternalAcceleration", "m_RandomAcceleration",
                                           "m_WorldVelocityScale", "m_WorldAccelerationScale", "m_Friction",
                                           "m_CollisionMassScale", "m_UseContinuousCollision", "m_UseVirtualParticles",
                                           "m_SolverFrequency", "m_SleepThreshold", "m_Coefficients",
                                           "m_CapsuleColliders", "m_SphereColliders" };
    // Needed before the next line, which steps back from the end by the number of own fields.
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(own, std::vector<std::string>(names.end() - own.size(), names.end())) << "after the behaviour's fields";
    // The flag sits on the last of two neighbouring bools, so m_UseTethers in front of
    // m_UseGravity must not have it. A change here shifts every field that follows in stored data.
    for (const char* aligned : { "m_UseGravity", "m_UseVirtualParticles", "m_Coefficients" })
        EXPECT_NE(0u, fields.at(aligned).GetNode().m_MetaFlag & kAlignBytesFlag) << aligned;
    EXPECT_EQ(0u, fields.at("m_UseTethers").GetNode().m_MetaFlag & kAlignBytesFlag);
    EXPECT_NE(0u, fields.at("m_Coefficients").GetNode().m_MetaFlag & kHiddenFieldFlag);
    // Down from the field to its array, then to the array's first child and on to the second,
    // which describes one element. The two collider lists below are walked the same way.
    const TypeTreeIterator coefficient = fields.at("m_Coefficients").Children().Children().Next();
    EXPECT_EQ("ClothConstrainCoefficients", std::string(coefficient.Type()));
    EXPECT_EQ("maxDistance", std::string(coefficient.Children().Name()));
    EXPECT_EQ("collisionSphereDistance", std::string(coefficient.Children().Next().Name()));
    const TypeTreeIterator pair = fields.at("m_SphereColliders").Children().Children().Next();
    EXPECT_EQ("pair", std::string(pair.Type()));
    EXPECT_EQ("PPtr<SphereCollider>", std::string(pair.Children().Type()));
    EXPECT_EQ("second", std::string(pair.Children().Next().Name()));
    EXPECT_EQ("PPtr<CapsuleCollider>", std::string(fields.at("m_CapsuleColliders").Children().Children().Next().Type()));

    // References: the capsules in order, then each pair's first and second.
    auto reference = [](int id) {
        PPtr<SphereCollider> p;
        p.SetInstanceID(id);
        return p;
    };
    PPtr<CapsuleCollider> k1, k2;
    k1.SetInstanceID(11);
    k2.SetInstanceID(12);
    cloth.m_CapsuleColliders.push_back(k1);
    cloth.m_CapsuleColliders.push_back(k2);
    // The second pair ends with id 0, an empty reference, to show that empty ones are visited as
    // well.
    cloth.m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(reference(21), reference(22)));
    cloth.m_SphereColliders.push_back(Orvel::Cloth::SphereColliderPair(reference(23), reference(0)));
    RecordingRemapFunctor functor;
    RemapObject(cloth, functor, false);
    std::vector<int> seen;
    for (const std::pair<int, uint32_t>& s : functor.seen)
        seen.push_back(s.first);
    ASSERT_GE(seen.size(), 6u);
    // Only the last six are compared, since the base class may report references of its own first.
    // The order is part of the contract: a functor sees the capsules 11 and 12 before any sphere.
    EXPECT_EQ((std::vector<int>{ 11, 12, 21, 22, 23, 0 }), std::vector<int>(seen.end() - 6, seen.end()));

    // A streamed copy reads back what was written; grown coefficients are unconstrained.
    cloth.m_Coefficients.push_back(Coefficients({ 0.5f })[0]);
    cloth.m_Damping = 0.25f;
    Orvel::Cloth& copy = *NewObject<Orvel::Cloth>(ClassTraits_Cloth::kClassID);
    // Writes the first cloth to a stream and reads it into the second, so a field that is written
    // and read differently shows up as a wrong value in the copy.
    ReadObject(WriteObject(cloth), copy);
    ASSERT_EQ(1u, copy.m_Coefficients.size());
    EXPECT_EQ(0.5f, copy.m_Coefficients[0].maxDistance);
    EXPECT_EQ(0.25f, copy.m_Damping);
    ASSERT_EQ(2u, copy.m_SphereColliders.size());
    EXPECT_EQ(23, copy.m_SphereColliders[1].first.GetInstanceID());
}
