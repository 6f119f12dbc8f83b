// Scratch space of a scene's queries (internal to Platform/PhysX).
#pragma once

#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/SceneInternal.h"

#include <vector>

namespace physx
{
namespace internal
{
/// One hit a query found, with what the filters made of it.
template<class Hit>
struct GatheredHit
{
    Hit hit;
    PxQueryHitType::Enum type;
};

struct SceneImpl::QueryState
{
    QueryState()
    {
        rayHits.reserve(kReserved);
        sweepHits.reserve(kReserved);
        overlapHits.reserve(kReserved);
        stack.reserve(kReserved);
    }
    static const size_t kReserved = 256;

    // Touches found by the running query, handed to its callback at the end;
    // kept between queries so the common query allocates nothing.
    std::vector<GatheredHit<PxRaycastHit>> rayHits;
    std::vector<GatheredHit<PxSweepHit>> sweepHits;
    std::vector<GatheredHit<PxOverlapHit>> overlapHits;
    // The broad phase's tree is walked with this stack.
    std::vector<const btDbvtNode*> stack;
    // Stands for the actor in Bullet's single-object tests.
    btCollisionObject probe;
    // A fake scene's answers.
    std::vector<fake::QueryCandidate> candidates;
};
} // namespace internal
} // namespace physx
