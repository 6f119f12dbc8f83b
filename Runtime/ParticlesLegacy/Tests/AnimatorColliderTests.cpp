#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Serialize/InMemorySerialization.h"
#include "Runtime/ParticlesLegacy/Tests/LegacyParticlesTestSupport.h"

namespace
{
class AnimatorTest : public LegacyParticlesTest
{
protected:
    void SetUp() override
    {
        LegacyParticlesTest::SetUp();
        emitter = &NewEllipsoid("ParticleAnimator", "WorldParticleCollider");
        // With emission off, the array holds just the particles a test puts there.
        emitter->m_Emit = false;
        animator = emitter->GetGameObject().QueryComponent<ParticleAnimator>();
        collider = emitter->GetGameObject().QueryComponent<WorldParticleCollider>();
        info.useWorldSpace = true;
    }

    /// One particle moving at velocity.
    ParticleArray& One(const Vector3f& position, const Vector3f& velocity, float energy = 10.0f, float startEnergy = 10.0f)
    {
        // This is the emitter's own vector, not a copy. A reference from an earlier call therefore
        // stays usable after One refills the array, and several tests rely on that.
        ParticleArray& particles = emitter->GetParticles();
        particles.clear();
        particles.push_back(LegacyTestParticle(position, energy, startEnergy));
        particles.back().velocity = velocity;
        return particles;
    }

    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
    WorldParticleCollider* collider = nullptr;
    // Separate from the emitter's own state, so a test can switch useWorldSpace or preset the
    // bounds without running the emitter.
    PrivateParticleInfo info;
};

// Writes from to memory and reads the bytes into into; both may be the same object. The source is
// not const because writing can change it, as the clamped damping below shows.
template<class T>
void RoundTrip(T& from, T& into)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(from, &bytes);
    ReadObjectFromVector(&into, bytes);
}
}

TEST_F(AnimatorTest, DampingIsAPowerOfTheStep)
{
    animator->m_Damping = 0.5f;
    ParticleArray& particles = One(Vector3f(0, 0, 0), Vector3f(4, 0, 0));
    animator->UpdateParticles(particles, info, 1.0f);
    EXPECT_FLOAT_EQ(2.0f, particles[0].velocity.x);
    // The step moves by the velocity already damped: 4 * 0.5 = 2, times 1 second, gives 2. Moving
    // first would give 4.
    EXPECT_FLOAT_EQ(2.0f, particles[0].position.x);
    animator->UpdateParticles(particles, info, 0.5f);
    // Half a second damps by 0.5 to the power 0.5, about 0.707, so the speed falls from 2 to about
    // 1.414.
    EXPECT_FLOAT_EQ(2.0f * std::sqrt(0.5f), particles[0].velocity.x);
    EXPECT_EQ(6, DrawsSince(Rand(2), gParticleAnimRand)) << "three draws per living particle and step";
}

TEST_F(AnimatorTest, ColourKeysFollowTheLife)
{
    const ColorRGBA32 keys[5] = {ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 255, 255, 255), ColorRGBA32(10, 20, 30, 40),
                                 ColorRGBA32(1, 2, 3, 4), ColorRGBA32(9, 9, 9, 9)};
    for (int i = 0; i < 5; ++i)
        animator->m_ColorAnimation[i] = keys[i];
    // Half its life left after the step: key 2 exactly.
    ParticleArray& particles = One(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.5f, 2.0f);
    // The step ages the particle before colouring it: 1.5 - 0.5 leaves 1 of 2 seconds.
    animator->UpdateParticles(particles, info, 0.5f);
    EXPECT_EQ(keys[2], particles[0].color);
    // Newborn: key 1 moved 255/256 of the way toward key 0.
    One(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2.0f + 0.5f + 0.001f, 2.0f);
    // The extra 0.001 leaves the energy just above startEnergy after the step, so rounding cannot
    // make the particle look slightly aged.
    animator->UpdateParticles(particles, info, 0.5f);
    const ColorRGBA32 c = particles[0].color;
    // Key 1 is 255 and key 0 is 0, so 1/256 of 255 remains, just under 1; the limit of 2 leaves
    // room for rounding.
    for (uint8_t channel : {c.r, c.g, c.b, c.a})
        EXPECT_LE(channel, 2);
    // No start energy: the colour of a newborn.
    One(Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, 0.0f);
    animator->UpdateParticles(particles, info, 0.5f);
    EXPECT_EQ(c, particles[0].color);
}

TEST_F(AnimatorTest, StopSimulationFreezesAndDeadParticlesGo)
{
    ParticleArray& particles = One(Vector3f(1, 2, 3), Vector3f(1, 0, 0), 0.3f, 1.0f);
    particles.push_back(LegacyTestParticle(Vector3f(5, 5, 5), 5.0f, 5.0f));
    info.aabb = MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1));
    animator->m_StopSimulation = true;
    animator->UpdateAnimator(particles, info, 0.5f);
    // A stopped animator leaves both the energy and the preset bounds as they were.
    EXPECT_EQ(0.3f, particles[0].energy);
    EXPECT_EQ(Vector3f(-1, -1, -1), info.aabb.GetMin());
    animator->m_StopSimulation = false;
    // The first particle drops from 0.3 to -0.2 and dies, while the second still has 4.5 seconds.
    animator->UpdateAnimator(particles, info, 0.5f);
    ASSERT_EQ(1u, particles.size()) << "the dead one's slot takes the last particle";
    EXPECT_EQ(Vector3f(5, 5, 5), particles[0].position);
    // The minimum moves from -1 to 5, so the bounds are rebuilt from the survivors rather than
    // grown from the old ones.
    EXPECT_EQ(Vector3f(5, 5, 5), info.aabb.GetMin());
}

TEST_F(AnimatorTest, ColourAnimationAndStoredForms)
{
    ColorRGBAf in[5] = {ColorRGBAf(1, 0.5f, 0, 2), ColorRGBAf(-1, 1, 1, 1), ColorRGBAf(), ColorRGBAf(), ColorRGBAf()};
    animator->SetColorAnimation(in);
    // Floats are clamped to 0..1 and rounded to bytes: 0.5 * 255 = 127.5 becomes 128, and 2
    // becomes 255. Reading back therefore gives 128/255, not 0.5.
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), animator->m_ColorAnimation[0]);
    EXPECT_EQ(ColorRGBA32(0, 255, 255, 255), animator->m_ColorAnimation[1]);
    ColorRGBAf out[5];
    animator->GetColorAnimation(out);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, out[0].g);

    animator->m_AutoDestruct = ParticleAnimator::kAutoDestructHadParticles;
    animator->m_Damping = 2.0f;
    ParticleAnimator* fresh = static_cast<ParticleAnimator*>(Produce(ClassTraits_ParticleAnimator::kClassID));
    RoundTrip(*animator, *fresh);
    EXPECT_EQ(1.0f, animator->m_Damping) << "writing clamps too";
    EXPECT_EQ(1.0f, fresh->m_Damping) << "stored 2 reads as 1";
    // The stored form only tells on from off, so a fresh object reads kAutoDestructHadParticles as
    // kAutoDestructOn.
    EXPECT_EQ(ParticleAnimator::kAutoDestructOn, fresh->GetAutoDestructState());
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), fresh->m_ColorAnimation[0]);
    // Reading "on" into an animator that has already had particles must not set it back to
    // kAutoDestructOn; reading "off", below, does replace the state.
    RoundTrip(*animator, *animator);
    EXPECT_EQ(ParticleAnimator::kAutoDestructHadParticles, animator->GetAutoDestructState());
    fresh->m_AutoDestruct = ParticleAnimator::kAutoDestructOff;
    RoundTrip(*fresh, *animator);
    EXPECT_EQ(ParticleAnimator::kAutoDestructOff, animator->GetAutoDestructState());
}

TEST_F(AnimatorTest, ColliderBouncesOffTheFloor)
{
    struct Case
    {
        float bounce, minKill, energyLoss;
        bool kept;
        float velocityY;
    };
    const Case cases[] = {
        {0.5f, 0.0f, 0.0f, true, 5.0f},
        {0.0f, 0.1f, 0.0f, false, 0.0f}, // stopped at the surface and too slow
        {0.5f, 0.0f, 20.0f, false, 0.0f}, // more energy lost than left
    };
    raycast.hits = true;
    raycast.answer.point = Vector3f(0, 0, 0);
    raycast.answer.normal = Vector3f(0, 1, 0);
    for (const Case& c : cases)
    {
        collider->m_BounceFactor = c.bounce;
        collider->m_MinKillVelocity = c.minKill;
        collider->m_CollisionEnergyLoss = c.energyLoss;
        raycast.calls.clear();
        ParticleArray& particles = One(Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0));
        collider->UpdateParticleCollider(particles, info, 0.1f);
        ASSERT_EQ(1u, raycast.calls.size());
        // The ray starts where the particle was before the step: -0.5 + 10 * 0.1 = 0.5. Its length
        // of 1.5 is the 1 unit travelled plus 0.5.
        EXPECT_EQ(Vector3f(0, 0.5f, 0), raycast.calls[0].ray.GetOrigin());
        EXPECT_EQ(Vector3f(0, -1, 0), raycast.calls[0].ray.GetDirection());
        EXPECT_FLOAT_EQ(1.5f, raycast.calls[0].distance);
        // The untouched default of m_CollidesWith has all 32 bits set, which is -1 as a signed
        // mask.
        EXPECT_EQ(-1, raycast.calls[0].mask);
        EXPECT_EQ(0, raycast.calls[0].queryTriggerInteraction);
        ASSERT_EQ(c.kept ? 1u : 0u, particles.size());
        if (c.kept)
        {
            EXPECT_FLOAT_EQ(c.velocityY, particles[0].velocity.y);
            // The kept particle is put 0.51 above the hit point along the normal, clear of the
            // surface.
            EXPECT_FLOAT_EQ(0.51f, particles[0].position.y);
        }
    }

    collider->m_CollidesWith = BitField(0);
    raycast.calls.clear();
    One(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    collider->UpdateParticleCollider(emitter->GetParticles(), info, 0.1f);
    EXPECT_TRUE(raycast.calls.empty()) << "a resting particle is not tested";
    // The energy loss of 20 from the last case still applies, so only the recorded call is checked
    // here, not the particle.
    One(Vector3f(0, 0, 0), Vector3f(0, -1, 0));
    collider->UpdateParticleCollider(emitter->GetParticles(), info, 0.1f);
    ASSERT_EQ(1u, raycast.calls.size());
    EXPECT_EQ(0, raycast.calls[0].mask);

    SetRaycastInterface(nullptr);
    One(Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0));
    collider->UpdateParticleCollider(emitter->GetParticles(), info, 0.1f);
    EXPECT_EQ(Vector3f(0, -0.5f, 0), emitter->GetParticles()[0].position) << "without physics nothing collides";
}

TEST_F(AnimatorTest, LocalSpaceBouncesInWorldSpace)
{
    // The emitter turned a quarter about z: local +x is world +y.
    const float h = std::sqrt(0.5f);
    emitter->GetGameObject().QueryComponentTransform()->SetRotation(Quaternionf(0, 0, h, h));
    emitter->GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(0, 1, 0));
    info.useWorldSpace = false;
    raycast.hits = true;
    raycast.answer.point = Vector3f(0, 0, 0);
    raycast.answer.normal = Vector3f(0, 1, 0);
    collider->m_BounceFactor = 1.0f;
    // World position (0, -0.5, 0) is local (-1.5, 0, 0); falling in world -y is local -x.
    ParticleArray& particles = One(Vector3f(-1.5f, 0, 0), Vector3f(-10, 0, 0));
    collider->UpdateParticleCollider(particles, info, 0.1f);
    ASSERT_EQ(1u, raycast.calls.size());
    // Local x of -1.5 is world y of -0.5, and going back one step gives 0.5, so the ray is cast in
    // world space.
    EXPECT_NEAR(0.5f, raycast.calls[0].ray.GetOrigin().y, 1e-5f);
    EXPECT_NEAR(10.0f, particles[0].velocity.x, 1e-4f) << "world +y is local +x";
    EXPECT_NEAR(0.0f, particles[0].velocity.y, 1e-4f);
    // World height 0.51 less the emitter's height of 1 is -0.49 along local x.
    EXPECT_NEAR(-0.49f, particles[0].position.x, 1e-5f);
}

TEST_F(AnimatorTest, CollisionMessagesGoToBothObjectsInOrder)
{
    struct Received
    {
        int receiver;
        int argument;
    };
    // Static so that the handler lambda can reach it without a capture; it outlives the test body,
    // hence the clear before use.
    static std::vector<Received> received;
    received.clear();
    RebuildMessageTables([]() {
        Orvel::GameObject::RegisterMessageHandler(
            Transform::GetClassIDStatic(), kParticleCollisionEvent,
            [](void* receiver, int, MessageData& data) {
                const Transform* transform = static_cast<Transform*>(static_cast<Object*>(receiver));
                received.push_back({transform->GetGameObject().GetInstanceID(),
                                    data.GetData<Orvel::GameObject>()->GetInstanceID()});
            },
            Orvel::GameObject::GetClassIDStatic());
    });
    Orvel::GameObject& wall = CreateGameObjectWithHideFlags("Wall", false, 0, "Transform", "BoxCollider", nullptr);
    collider->m_SendCollisionMessage = true;
    raycast.hits = true;
    raycast.answer.normal = Vector3f(0, 1, 0);
    raycast.answer.collider = wall.QueryComponent<Collider>();
    ParticleArray& particles = One(Vector3f(0, -0.5f, 0), Vector3f(0, -10, 0));
    collider->UpdateParticleCollider(particles, info, 0.1f);
    const int own = emitter->GetGameObject().GetInstanceID();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ(own, received[0].receiver);
    EXPECT_EQ(wall.GetInstanceID(), received[0].argument);
    EXPECT_EQ(wall.GetInstanceID(), received[1].receiver);
    EXPECT_EQ(own, received[1].argument);
    RebuildMessageTables(nullptr);
    DestroyObjectHighLevel(&wall, true);
}

TEST_F(AnimatorTest, ColliderDefaultsWithoutAReset)
{
    // No Reset is called here, so these values have to be in place once the object is produced.
    WorldParticleCollider* fresh = static_cast<WorldParticleCollider*>(Produce(ClassTraits_WorldParticleCollider::kClassID));
    EXPECT_EQ(0.5f, fresh->m_BounceFactor);
    EXPECT_EQ(0xFFFFFFFFu, fresh->m_CollidesWith.m_Bits);
    EXPECT_EQ(0.0f, fresh->m_MinKillVelocity);
    EXPECT_FALSE(fresh->m_SendCollisionMessage);
}
