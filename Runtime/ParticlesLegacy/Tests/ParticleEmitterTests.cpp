/*
 * Drives legacy particle emitters on real game objects and checks what comes out: particle counts,
 * reserved memory, energies, list membership, logged messages and values read back from stored
 * bytes. The fixture puts its own time manager, delayed-call manager and raycast in place and
 * reseeds the generators, so expected numbers can be worked out by hand. Frame sets the delta and
 * then updates the whole shared list of active emitters, while TimedEmit runs the emission of one
 * emitter alone. As that list and the generators are global, an emitter still listed takes part in
 * later frames, and the fixture expects the list to be empty before and after a test.
 */
#include <cmath>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Settings/PlayerLoopCallbacks.h"
#include "Runtime/ParticlesLegacy/Tests/LegacyParticlesTestSupport.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/Tests/StreamedTransferTestSupport.h"
#include "Runtime/Serialize/InMemorySerialization.h"

void InitializeModule_ParticlesLegacy();

namespace
{
/// A still emitter of a fixed rate: no velocities, sizes or random spread.
void SetRate(ParticleEmitter& emitter, float rate, float energy)
{
    // Equal bounds leave a random draw nothing to vary, so counts can be predicted: 10 per second
    // over 0.5 s gives 5 particles.
    emitter.m_MinEmission = emitter.m_MaxEmission = rate;
    emitter.m_MinEnergy = emitter.m_MaxEnergy = energy;
}
}

TEST_F(LegacyParticlesTest, ModuleHooksUpdateEveryEmitter)
{
    // The callback table is global to the process, so it is copied here and put back at the end
    // for the tests that follow.
    PlayerLoopCallbacks saved = gPlayerLoopCallbacks;
    auto& afterLoad = GlobalCallbacks::Get().cleanupAfterLoad;
    const uint32_t before = afterLoad.GetNumRegistered();
    InitializeModule_ParticlesLegacy();
    ASSERT_NE(nullptr, gPlayerLoopCallbacks.ParticlesLegacyUpdateAllParticleSystems);
    ASSERT_EQ(before + 1, afterLoad.GetNumRegistered());
    // The count taken before registration is also the index of the new entry: with 3 callbacks
    // registered, the new one sits at index 3.
    auto forwarder = afterLoad.m_Callbacks[before];

    EllipsoidParticleEmitter& emitter = NewEllipsoid();
    SetRate(emitter, 10.0f, 5.0f);
    SetDelta(0.5f);
    gPlayerLoopCallbacks.ParticlesLegacyUpdateAllParticleSystems();
    EXPECT_EQ(5u, emitter.GetParticles().size());
    // Runs the same update at the unchanged delta of 0.5 s, so 5 more particles join the first 5.
    // Their energy of 5 s is long enough that none of the first batch has run out.
    forwarder();
    EXPECT_EQ(10u, emitter.GetParticles().size());

    afterLoad.Unregister(forwarder);
    gPlayerLoopCallbacks = saved;
}

TEST_F(LegacyParticlesTest, OneFrameEmitsThenAnimatesThenCollidesThenQueuesTheRenderer)
{
    EllipsoidParticleEmitter& emitter =
        NewEllipsoid("ParticleAnimator", "WorldParticleCollider", "ParticleRenderer");
    SetRate(emitter, 10.0f, 2.0f);
    emitter.m_LocalVelocity = Vector3f(0.0f, -1.0f, 0.0f);
    emitter.m_Ellipsoid = Vector3f(0.0f, 0.0f, 0.0f);
    ParticleRenderer& renderer = *emitter.GetGameObject().QueryComponent<ParticleRenderer>();
    // Takes the renderer off the update list first, so that finding it there after the frame
    // proves that the frame queued it.
    renderer.UpdateManagerState(false);
    std::vector<float> seenEnergies;
    // Starts as true so that the check below can pass only if a ray really ran the hook.
    bool rendererQueuedBeforeCollision = true;
    raycast.onCall = [&]() {
        // The raycast records a call before it runs the hook, so size minus one is the index of
        // the current ray: 0 during the first. This relies on one ray per particle, in particle
        // order.
        seenEnergies.push_back(emitter.GetParticles()[raycast.calls.size() - 1].energy);
        rendererQueuedBeforeCollision = renderer.IsInUpdateList();
    };
    Frame(0.5f);
    ASSERT_EQ(5u, raycast.calls.size()) << "the collider tests the particles emitted this frame";
    // Emission gives a particle its energy plus the frame's length and 0.001, and the animator
    // then takes the frame off: 2 + 0.5 + 0.001 - 0.5 = 2.001. Had the collider run before the
    // animator, the hook would have seen 2.501.
    for (float energy : seenEnergies)
        EXPECT_FLOAT_EQ(2.001f, energy) << "the animator aged them first";
    EXPECT_FALSE(rendererQueuedBeforeCollision);
    EXPECT_TRUE(renderer.IsInUpdateList()) << "the renderer is refreshed last";
    renderer.UpdateManagerState(false);
}

TEST_F(LegacyParticlesTest, TheWalkSurvivesMembersLeavingAndDestroyedEmittersLeave)
{
    EllipsoidParticleEmitter& first = NewEllipsoid();
    EllipsoidParticleEmitter& leaving = NewEllipsoid();
    EllipsoidParticleEmitter& last = NewEllipsoid();
    for (ParticleEmitter* e : {(ParticleEmitter*)&first, (ParticleEmitter*)&leaving, (ParticleEmitter*)&last})
        SetRate(*e, 10.0f, 5.0f);
    // Inactive but still listed: its own update takes it out of the list.
    leaving.GetGameObject().Deactivate(Orvel::kNormalDeactivate);
    // Puts the emitter on the list by hand, so the walk meets an inactive member that unlinks
    // itself while the list is being walked.
    leaving.UpdateManagerState(true);
    Frame(0.5f);
    EXPECT_FALSE(leaving.IsInActiveList());
    EXPECT_EQ(5u, first.GetParticles().size());
    EXPECT_EQ(5u, last.GetParticles().size()) << "the member after the leaving one is still updated";

    const int lastGO = last.GetGameObject().GetInstanceID();
    DestroyObjectHighLevel(&last.GetGameObject(), true);
    ASSERT_EQ(nullptr, Object::IDToPointer(lastGO));
    int listed = 0;
    for (ParticleEmitter::EmitterList::iterator it = ParticleEmitter::GetActiveEmitters().begin();
         it != ParticleEmitter::GetActiveEmitters().end(); ++it)
        ++listed;
    // Of the three emitters one left during the frame and one was destroyed, so only the first
    // remains.
    EXPECT_EQ(1, listed);

    // An emitter destroyed without deactivation unlinks itself.
    ParticleEmitter* loose = static_cast<ParticleEmitter*>(Object::Produce(ClassTraits_EllipsoidParticleEmitter::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // This emitter has no game object whose activation could list it, so the call does. Destroying
    // it directly must then unlink it, or the list would keep a link to freed memory.
    loose->UpdateManagerState(true);
    ASSERT_TRUE(loose->IsInActiveList());
    DestroySingleObject(loose);
    listed = 0;
    for (ParticleEmitter::EmitterList::iterator it = ParticleEmitter::GetActiveEmitters().begin();
         it != ParticleEmitter::GetActiveEmitters().end(); ++it)
        ++listed;
    EXPECT_EQ(1, listed);
}

TEST_F(LegacyParticlesTest, TimedEmissionCarriesTheFraction)
{
    EllipsoidParticleEmitter& emitter = NewEllipsoid();
    SetRate(emitter, 45.0f, 3.0f);
    std::vector<int> counts;
    int total = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        // Clearing first makes the size after the call equal to what this step emitted. It must
        // leave the carried fraction alone, or no step would ever reach a whole particle.
        emitter.ClearParticles();
        // A step is worth 45 / 60 = 0.75 particles. The running sums are 0.75, 1.5, 1.25 and 1.0
        // with the whole part taken out after each step, so the counts go 0, 1, 1, 1 and 600 steps
        // give 450.
        emitter.TimedEmit(1.0f / 60.0f);
        counts.push_back((int)emitter.GetParticles().size());
        total += counts.back();
    }
    const std::vector<int> firstEight(counts.begin(), counts.begin() + 8);
    // Three particles every four frames; float rounding may move one by a frame.
    int firstFour = 0, nextFour = 0;
    for (int i = 0; i < 4; ++i)
    {
        firstFour += firstEight[i];
        nextFour += firstEight[i + 4];
    }
    EXPECT_EQ(0, firstEight[0]);
    EXPECT_EQ(1, firstEight[1]);
    EXPECT_NEAR(3, firstFour, 1);
    EXPECT_NEAR(3, nextFour, 1);
    EXPECT_NEAR(450, total, 1);
}

TEST_F(LegacyParticlesTest, TheBudgetReservesTheRoundedUpProductAndEmissionStaysWithinIt)
{
    struct Case
    {
        float maxEmission, maxEnergy;
        bool oneShot;
        size_t reserved;
    };
    // The budget is emission times energy plus 0.99999994, cut to a whole number: 0.3 gives 1.29
    // and so 1, and 300 rounds up to 301. The one-shot row expects exactly its emission of 30,
    // where the same sum would round to 31.
    const Case cases[] = {
        {20.0f, 2.5f, false, 51}, // 50 + 0.99999994 is 51.0 in single precision
        {0.3f, 1.0f, false, 1},
        {100.0f, 3.0f, false, 301},
        {30.0f, 1.0f, true, 30},
        {-10.0f, 3.0f, false, 0}, // a negative budget counts as nothing
        {10.0f, -3.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        // A new emitter per case starts without capacity left over from the case before, which
        // would hide a smaller reservation.
        EllipsoidParticleEmitter& emitter = NewEllipsoid();
        emitter.m_MinEmission = emitter.m_MaxEmission = c.maxEmission;
        emitter.m_MaxEnergy = c.maxEnergy;
        emitter.m_OneShot = c.oneShot;
        emitter.TimedEmit(0.0f);
        EXPECT_EQ(c.reserved, emitter.GetParticles().capacity()) << c.maxEmission << " " << c.maxEnergy;
        // A step of 100 s at 20 per second asks for 2000 particles against a budget of 51, so the
        // cap has to hold.
        emitter.TimedEmit(100.0f);
        EXPECT_LE(emitter.GetParticles().size(), c.reserved);
        EXPECT_EQ(c.reserved, emitter.GetParticles().capacity()) << "emission never grows the vector";
    }
}

TEST_F(LegacyParticlesTest, OneShotEmitsIntoEmptyFramesAndAutodestructsOnlyWhilePlaying)
{
    for (bool playing : {true, false})
    {
        SetIsWorldPlaying(playing);
        EllipsoidParticleEmitter& emitter = NewEllipsoid("ParticleAnimator");
        SetRate(emitter, 30.0f, 1.0f);
        emitter.m_OneShot = true;
        emitter.GetGameObject().QueryComponent<ParticleAnimator>()->SetAutoDestruct(true);
        Orvel::GameObject& go = emitter.GetGameObject();
        Frame(0.25f);
        EXPECT_EQ(30u, emitter.GetParticles().size());
        Frame(0.25f);
        EXPECT_EQ(30u, emitter.GetParticles().size()) << "no batch while particles live";
        Frame(0.8f); // the batch dies (0.751 s of life left)
        EXPECT_EQ(0u, emitter.GetParticles().size());
        // Emission comes before ageing within a frame, so this frame still found live particles
        // when it reached the emission step. The choice between destroying and repeating falls in
        // the next frame, the first to start empty.
        EXPECT_FALSE(delayed->HasDelayedCall(PPtr<Object>(&go), &DelayedDestroyCallback, nullptr, nullptr));
        Frame(0.25f);
        if (playing)
        {
            EXPECT_EQ(0u, emitter.GetParticles().size()) << "a spent one-shot batch is not repeated";
            EXPECT_TRUE(delayed->HasDelayedCall(PPtr<Object>(&go), &DelayedDestroyCallback, nullptr, nullptr));
        }
        else
        {
            EXPECT_EQ(30u, emitter.GetParticles().size()) << "outside play the batch repeats";
            EXPECT_FALSE(delayed->HasDelayedCall(PPtr<Object>(&go), &DelayedDestroyCallback, nullptr, nullptr));
        }
        // Drops the destroy call queued while playing, so it does not stay pending during the
        // second pass.
        delayed->ClearAll();
    }
}

TEST_F(LegacyParticlesTest, TinyDeltasChangeNothingAndSetEmitResetsTheEmitterPath)
{
    EllipsoidParticleEmitter& emitter = NewEllipsoid("ParticleAnimator");
    SetRate(emitter, 10.0f, 5.0f);
    Frame(0.5f);
    ASSERT_EQ(5u, emitter.GetParticles().size());
    const float energy = emitter.GetParticles()[0].energy;
    Frame(0.00005f);
    EXPECT_EQ(5u, emitter.GetParticles().size());
    // Compared exactly on purpose: near 5, neighbouring floats lie less than 0.000001 apart, so
    // ageing by even 0.00005 would show.
    EXPECT_EQ(energy, emitter.GetParticles()[0].energy);

    emitter.SetEmit(false);
    emitter.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Switching emission on must take the new place as both the current and the previous position.
    // Otherwise the jump of 5 units over the next 0.5 s would count as an emitter velocity of 10.
    emitter.SetEmit(true);
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), emitter.GetEmitterPosition());
    EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), emitter.GetPreviousEmitterPosition());
    emitter.ClearParticles();
    // At full scale, emitter velocity left over from the move would show in the new particles; the
    // old ones were cleared above.
    emitter.m_EmitterVelocityScale = 1.0f;
    Frame(0.5f);
    for (const Particle& p : emitter.GetParticles())
        EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), p.velocity) << "no emitter velocity after the reset";
}

TEST_F(LegacyParticlesTest, SceneLoadsRestartTheGenerators)
{
    std::vector<std::vector<Vector3f> > runs;
    for (int run = 0; run < 2; ++run)
    {
        GlobalCallbacks::Get().didLoadScene.Invoke();
        // The generators have seeds of their own, recognised here by the first word of their
        // state.
        EXPECT_EQ(5u, gEmitterRand.x);
        EXPECT_EQ(3u, gEllipsoidEmitterRand.x);
        EXPECT_EQ(4u, gMeshEmitterRand.x);
        EXPECT_EQ(2u, gParticleAnimRand.x);
        EllipsoidParticleEmitter& emitter = NewEllipsoid("ParticleAnimator");
        // Unequal bounds and a random velocity make the runs draw from the generators; with fixed
        // values they would match even without a restart.
        emitter.m_MinEmission = 5.0f;
        emitter.m_MaxEmission = 40.0f;
        emitter.m_RndVelocity = Vector3f(1.0f, 1.0f, 1.0f);
        std::vector<Vector3f> values;
        for (int frame = 0; frame < 10; ++frame)
        {
            Frame(0.1f);
            // Packs the count into a vector so that counts and particle states fit in one list to
            // compare.
            values.push_back(Vector3f((float)emitter.GetParticles().size(), 0.0f, 0.0f));
        }
        for (const Particle& p : emitter.GetParticles())
            values.push_back(p.position + p.velocity);
        runs.push_back(values);
        // An emitter left alive would also be updated in the second run, and its draws would shift
        // the shared generators.
        DestroyObjectHighLevel(&emitter.GetGameObject(), true);
    }
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(LegacyParticlesTest, WriteAndReadParticles)
{
    EllipsoidParticleEmitter& emitter = NewEllipsoid();
    LogRecorder log;
    SimpleParticle in[3] = {};
    // The middle particle has no energy, so it counts as dead and must be dropped on writing.
    const float energies[3] = {1.0f, 0.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        in[i].position = Vector3f((float)i, (float)-i, 0.0f);
        in[i].energy = energies[i];
        in[i].rotation = 180.0f;
        in[i].color = ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f);
    }
    emitter.WriteParticles(in, 3);
    ASSERT_EQ(2u, emitter.GetParticles().size());
    EXPECT_EQ(Vector3f(2.0f, -2.0f, 0.0f), emitter.GetParticles()[1].position) << "the third replaces the dead one";
    EXPECT_EQ(Vector3f(0.0f, -2.0f, 0.0f), emitter.GetPrivateInfo().aabb.GetMin());
    EXPECT_EQ(Vector3f(2.0f, 0.0f, 0.0f), emitter.GetPrivateInfo().aabb.GetMax());
    // Channels are clamped to 0..1 before scaling: 2 becomes 255, -1 becomes 0, and 0.5 gives
    // 127.5, rounded up to 128.
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), emitter.GetParticles()[0].color);
    EXPECT_EQ(1.0f, emitter.GetParticles()[0].startEnergy) << "at least the energy";

    SimpleParticle out[3];
    emitter.ReadParticles(out, 0, 2);
    // Script particles hold degrees and stored ones radians, so 180 must survive the conversion
    // both ways.
    EXPECT_FLOAT_EQ(180.0f, out[0].rotation);
    EXPECT_FLOAT_EQ(1.0f, out[0].color.r);
    EXPECT_TRUE(log.texts().empty());
    // A marker value: asking for 3 of 2 particles must reject the whole read and leave this slot
    // untouched.
    out[2].energy = -7.0f;
    emitter.ReadParticles(out, 0, 3);
    emitter.ReadParticles(out, -1, 1);
    EXPECT_EQ(-7.0f, out[2].energy) << "nothing is copied";
    EXPECT_EQ((std::vector<std::string>{"Reading out of bounds particles", "Reading out of bounds particles"}),
              log.texts());

    // One more than the limit, and all alive, since dead ones would be dropped and not count
    // towards it.
    std::vector<SimpleParticle> many(16251);
    for (SimpleParticle& s : many)
        s.energy = 1.0f;
    emitter.WriteParticles(many.data(), (int)many.size());
    EXPECT_EQ(16250u, emitter.GetParticles().size());
    EXPECT_EQ("You are assigning more than 16250 particles", log.texts().back());

    emitter.ClearParticles();
    emitter.SetEmit(false);
    emitter.Emit(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.0f, 0.0f, 0.0f), 1.0f, 5.0f, ColorRGBA32(1, 2, 3, 4), 90.0f, 0.0f);
    ASSERT_EQ(1u, emitter.GetParticles().size());
    EXPECT_EQ(5.0f, emitter.GetParticles()[0].startEnergy);
    EXPECT_FLOAT_EQ(3.1415927f / 2.0f, emitter.GetParticles()[0].rotation);
    // A particle handed in directly still needs updates, so the emitter must be listed although
    // emission is off.
    EXPECT_TRUE(emitter.IsInActiveList());
}

TEST_F(LegacyParticlesTest, VersionOneStoredTheEmitterVelocityShare40TimesLarger)
{
    EllipsoidParticleEmitter* stored = static_cast<EllipsoidParticleEmitter*>(Produce(ClassTraits_EllipsoidParticleEmitter::kClassID));
    stored->m_EmitterVelocityScale = 2.0f;
    stored->m_Ellipsoid = Vector3f(3.0f, 2.0f, 1.0f);
    for (int version : {1, 2})
    {
        TypeTree tree;
        GenerateTypeTree(*stored, &tree, kSkipObjectLinks);
        // Only the version in the type tree changes; the bytes are the same in both passes.
        // Version 1 must therefore read 2.0 as 2.0 / 40 = 0.05, and version 2 must read it as it
        // stands.
        tree.GetNode(0).m_Version = (uint16_t)version;
        dynamic_array<uint8_t> bytes = WriteStreamed(*stored, kSkipObjectLinks);
        EllipsoidParticleEmitter* read = static_cast<EllipsoidParticleEmitter*>(Produce(ClassTraits_EllipsoidParticleEmitter::kClassID));
        MemoryCacheReader source(bytes);
        SafeBinaryRead transfer;
        CachedReader& reader = transfer.Init(tree.Root(), 0, (int)bytes.size(), kSkipObjectLinks, kMemDefault);
        // The reader has to be bound to the bytes before the transfer pulls fields through it, and
        // is ended afterwards.
        reader.InitRead(source, 0, bytes.size());
        read->VirtualRedirectTransfer(transfer);
        reader.End();
        EXPECT_FLOAT_EQ(version == 1 ? 0.05f : 2.0f, read->m_EmitterVelocityScale) << version;
        // The conversion must touch the velocity share alone, so another field reads the same
        // under both versions.
        EXPECT_EQ(Vector3f(3.0f, 2.0f, 1.0f), read->m_Ellipsoid);
    }
}
