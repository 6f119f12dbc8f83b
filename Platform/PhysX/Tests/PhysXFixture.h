// Foundation, SDK and scene set-up shared by the physics layer tests.
#pragma once

#include "Platform/PhysX/PxPhysicsAPI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace physx_test
{
using namespace physx;

// Arguments the layer must refuse.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
// Refused in positions, directions and geometry sizes, but accepted as the distance of a raycast
// or sweep, where it means no limit.
const float kInf = std::numeric_limits<float>::infinity();

class CountingAllocator : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++allocations;
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 20 becomes (20 + 15) & ~15 = 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override
    {
        ++frees;
        std::free(p);
    }
    // Atomic, so that calls arriving on different threads are still counted correctly.
    std::atomic<long> allocations{0}, frees{0};
};

class RecordingErrors : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        // The code and the message of one report share an index in the two vectors. The text is
        // copied into a string, so it outlives the caller's buffer.
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<int> codes;
    std::vector<std::string> messages;
};

// Runs each task at once on the submitting thread.
class InlineDispatcher : public PxCpuDispatcher
{
public:
    void submitTask(PxBaseTask& task) override
    {
        ++submitted;
        // Run comes before release: release lets go of the tasks that wait for this one, which may
        // submit them here in turn, so calls can nest.
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
    int submitted = 0;
};

// Pair flags: the low 16 bits of word0 above the layer byte, as the engine packs them.
inline PxFilterFlags PassShader(PxFilterObjectAttributes a0, PxFilterData d0, PxFilterObjectAttributes a1, PxFilterData d1,
                                PxPairFlags& flags, const void*, PxU32)
{
    // The bit 16 of word2 on either shape drops the pair, and flags stays unwritten.
    if ((d0.word2 | d1.word2) & 16)
        return PxFilterFlag::eSUPPRESS;
    // A flag asked for by either shape holds for the pair: 0x0401 against 0 gives 0x0401 >> 8 = 4.
    // With both words zero the pair gets just the flags added below, so no contact report is
    // requested.
    flags = (d0.word0 | d1.word0) >> 8;
    if ((a0 | a1) & PxFilterObjectFlag::eTRIGGER)
        flags |= PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    else
        flags |= PxPairFlag::eRESOLVE_CONTACTS | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// One shape pair of a contact report, copied because the SDK's arrays last only as long as the
// callback. The actor and shape pointers are not owned and dangle once a test releases them.
// onContact fills the members by position, so their order matters.
struct ContactRecord
{
    PxRigidActor* actors[2];
    PxU16 headerFlags;
    PxShape* shapes[2];
    PxU32 events;
    PxU16 flags;
    std::vector<PxContactPairPoint> points;
};

class RecordingCallback : public PxSimulationEventCallback
{
public:
    void onConstraintBreak(PxConstraintInfo*, PxU32 count) override { breaks += count; }
    void onWake(PxActor** actors, PxU32 n) override { woken.insert(woken.end(), actors, actors + n); }
    void onSleep(PxActor** actors, PxU32 n) override { slept.insert(slept.end(), actors, actors + n); }
    void onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 n) override
    {
        for (PxU32 i = 0; i < n; ++i)
        {
            ContactRecord r{{header.actors[0], header.actors[1]}, header.flags, {pairs[i].shapes[0], pairs[i].shapes[1]}, pairs[i].events, pairs[i].flags, {}};
            PxContactPairPoint buffer[16];
            // At most 16 points of a pair are kept; count is the number really written to the
            // buffer.
            const PxU32 count = pairs[i].extractContacts(buffer, 16);
            r.points.assign(buffer, buffer + count);
            contacts.push_back(r);
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 n) override { triggers.insert(triggers.end(), pairs, pairs + n); }
    // Counts shape pairs, not points. A record matching several bits of event still counts once.
    int Count(PxU32 event) const
    {
        int n = 0;
        for (const ContactRecord& r : contacts)
            n += (r.events & event) ? 1 : 0;
        return n;
    }
    // Compares the whole status, where Count tests single bits.
    int TriggerCount(PxU32 status) const
    {
        int n = 0;
        for (const PxTriggerPair& t : triggers)
            n += t.status == status ? 1 : 0;
        return n;
    }
    std::vector<ContactRecord> contacts;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxActor*> woken, slept;
    int breaks = 0;
};

/// Cooked bytes: written by the cooking, read back by the mesh creation.
class ByteOut : public PxOutputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override
    {
        const unsigned char* p = static_cast<const unsigned char*>(src);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    std::vector<unsigned char> bytes;
};

class ByteIn : public PxInputStream
{
public:
    // The bytes are not copied: they must outlive the stream and must not be reallocated while it
    // is read.
    ByteIn(const unsigned char* data, size_t size) : m_Data(data), m_Size(size) {}
    explicit ByteIn(const std::vector<unsigned char>& b) : ByteIn(b.data(), b.size()) {}
    PxU32 read(void* dest, PxU32 count) override
    {
        // A read past the end is cut short: with 10 bytes, 8 of them read, a request for 4 yields
        // 2. m_At therefore never passes m_Size and the subtraction cannot wrap.
        const size_t n = std::min<size_t>(count, m_Size - m_At);
        if (n != 0) // an empty stream has no bytes to copy from
            std::memcpy(dest, m_Data + m_At, n);
        m_At += n;
        return static_cast<PxU32>(n);
    }
private:
    const unsigned char* m_Data;
    size_t m_Size, m_At = 0;
};

class PhysXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        foundation->setErrorLevel(0xFFFFFF7D);
        physics = PxCreateBasePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        desc.filterShader = PassShader;
        desc.cpuDispatcher = &dispatcher;
        desc.flags = PxSceneFlag::eENABLE_CCD;
        scene = physics->createScene(desc);
        ASSERT_NE(scene, nullptr);
        scene->setSimulationEventCallback(&events);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp gave up early, so each pointer may still be
        // null. Release goes in the reverse order of creation.
        if (scene)
        {
            // The actors a test left in the scene are the test's to release;
            // the scene frees released actors when it goes.
            std::vector<PxActor*> left(scene->getNbActors(3));
            // The list is copied first because releasing an actor takes it out of the scene. Both
            // calls need the same type mask, as the first one sizes the vector for the second.
            scene->getActors(3, left.data(), (PxU32)left.size());
            for (PxActor* actor : left)
                actor->release();
            scene->release();
        }
        if (physics)
            physics->release();
        if (foundation)
            foundation->release();
    }
    PxRigidStatic* AddFloor(PxU32 word0 = 0)
    {
        // Half a unit high on each side and centred at y = -0.5, so the top face lies at y = 0.
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        PxShape* s = floor->createShape(PxBoxGeometry(10, 0.5f, 10), *material);
        s->setSimulationFilterData(PxFilterData(word0, 0, 1, 0));
        scene->addActor(*floor);
        return floor;
    }
    /// A static triangle mesh of the points and 16-bit triangles at pose.
    PxShape* AddMesh(const std::vector<PxVec3>& points, const std::vector<PxU16>& triangles, const PxTransform& pose = PxTransform())
    {
        // The mesh makes the full round trip: cooked into bytes, then created from those bytes.
        // The returned shape leads back to its actor, which belongs to the scene's leftovers
        // unless the test releases it.
        PxCooking* cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(physics->getTolerancesScale()));
        PxTriangleMeshDesc desc;
        desc.points.count = static_cast<PxU32>(points.size());
        desc.points.stride = sizeof(PxVec3);
        desc.points.data = points.data();
        desc.triangles.count = static_cast<PxU32>(triangles.size() / 3);
        // Three 16-bit indices a triangle.
        desc.triangles.stride = 6;
        desc.triangles.data = triangles.data();
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        ByteOut out;
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, out));
        cooking->release();
        ByteIn in(out.bytes);
        PxTriangleMesh* mesh = physics->createTriangleMesh(in);
        EXPECT_NE(mesh, nullptr);
        PxRigidStatic* actor = physics->createRigidStatic(pose);
        PxShape* shape = actor->createShape(PxTriangleMeshGeometry(mesh), *material);
        mesh->release();  // the shape holds it
        scene->addActor(*actor);
        return shape;
    }
    PxRigidDynamic* AddBody(const PxGeometry& g, const PxVec3& at, PxU32 word0 = 0, PxShapeFlags flags = 3 | 8)
    {
        PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(at));
        PxShape* s = body->createShape(g, *material, flags);
        s->setSimulationFilterData(PxFilterData(word0, 0, 2, 0));
        // Has to follow createShape, because the inertia is computed from the shapes the body has
        // by then.
        PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
        scene->addActor(*body);
        return body;
    }
    void Step(int count = 1, float dt = 0.02f)
    {
        for (int i = 0; i < count; ++i)
        {
            // Each simulate is paired with a blocking fetchResults, as a new step may not start
            // before the last one is fetched. Fifty default steps make one second.
            scene->simulate(dt);
            scene->fetchResults(true);
        }
    }

    // The SDK keeps using these four objects until TearDown has released it; as members of the
    // fixture they live longer than that.
    CountingAllocator allocator;
    RecordingErrors errors;
    InlineDispatcher dispatcher;
    RecordingCallback events;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    PxMaterial* material = nullptr;
};
} // namespace physx_test
