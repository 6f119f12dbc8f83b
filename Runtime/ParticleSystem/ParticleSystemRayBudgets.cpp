// The frame's collision-ray budgets: how many particles of each system may
// cast a world-collision ray, shared from the quality level's global budget,
// and the collision events a script can read.

#include <algorithm>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/ParticleSystem/Modules/CollisionModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Settings/QualitySettings.h"

namespace
{
/// Low quality casts in one frame of five.
const int kLowQualitySkipInterval = 4;
const int kCollisionQualityLow = 2;
/// The candidate list stays on the stack while its bytes plus 15 fit in 1999.
const size_t kMaxStackRayCandidates = (1999 - 15) / sizeof(ParticleSystem*);

// A system without a game object counts as inactive.
bool RayBudgetGameObjectActive(const ParticleSystem& system)
{
    const Orvel::GameObject* go = system.GetGameObjectPtr();
    return go != nullptr && go->IsActive();
}

// Without quality settings the budget is 0, so the systems that share it cast no rays.
int GlobalRaycastBudget()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().particleRaycastBudget : 0;
}

int RayBudgetParticleCount(const ParticleSystem& system)
{
    // Budgets are int, so a larger count is cut to the largest int instead of turning negative.
    return (int)std::min(system.GetParticleCount(), (size_t)0x7FFFFFFF);
}
}

// Hands out this frame's rays in three passes: collect the systems that share the global budget,
// give each an equal share capped by its particle count, then offer what is left in list order. It
// also steps each system's skip countdown, so it must run once per frame.
void ParticleSystem::AssignRayBudgets()
{
    ParticleSystemManager* manager = gParticleSystemManager;
    if (manager == nullptr)
        return;
    dynamic_array<ParticleSystem*>& systems = manager->activeEmitters;
    const size_t count = systems.size();

    ParticleSystem* stackCandidates[kMaxStackRayCandidates];
    ParticleSystem** candidates = stackCandidates;
    // Sized for the case that every active system is a candidate, so the fill below needs no
    // bounds test.
    if (count > kMaxStackRayCandidates)
        candidates = (ParticleSystem**)ORVEL_MALLOC(kMemTempAlloc, sizeof(ParticleSystem*) * count);
    size_t n = 0;

    for (size_t i = 0; i < count; ++i)
    {
        ParticleSystem& system = *systems[i];
        const CollisionModule& collision = *system.m_CollisionModule;
        // A change of quality restarts the cycle. A system that turns low waits four frames before
        // its first cast, while the other qualities get a countdown of 0 and may cast at once.
        if (collision.quality != system.m_LastCollisionQuality)
        {
            system.m_RayBudgetSkipInterval = collision.quality == kCollisionQualityLow ? kLowQualitySkipInterval : 0;
            system.m_RayBudgetSkipCountdown = system.m_RayBudgetSkipInterval;
            system.m_LastCollisionQuality = collision.quality;
        }
        // Cleared first, so a system that is skipped, disabled or inactive does not keep last
        // frame's budget.
        system.m_RayBudget = 0;
        if (collision.enabled && collision.IsWorldCollision() && system.m_RayBudgetSkipCountdown == 0 &&
            RayBudgetGameObjectActive(system))
        {
            if (collision.quality > 0)
                candidates[n++] = &system;
            else
                system.m_RayBudget = RayBudgetParticleCount(system); // high quality: outside the global budget
        }
        // Stepped after the test above. A low-quality countdown runs 4, 3, 2, 1, 0: four frames
        // without rays, a cast at 0, then back to 4.
        if (system.m_RayBudgetSkipCountdown != 0)
            --system.m_RayBudgetSkipCountdown;
        else
            system.m_RayBudgetSkipCountdown = system.m_RayBudgetSkipInterval;
    }

    if (n > 0)
    {
        const int total = GlobalRaycastBudget();
        // With a budget of 100 and systems of 10, 50 and 80 particles the share is 33. They take
        // 10, 33 and 33, which leaves 24; the next loop gives 17 to the second and 7 to the third.
        // A budget smaller than n makes the share 0, and the first candidates take it all.
        const int share = std::max(total / (int)n, 0);
        int remaining = total;
        for (size_t i = 0; i < n; ++i)
        {
            ParticleSystem& system = *candidates[i];
            system.m_RayBudget = std::min(share, RayBudgetParticleCount(system));
            remaining = std::max(remaining - system.m_RayBudget, 0);
        }
        for (size_t i = 0; i < n; ++i)
        {
            ParticleSystem& system = *candidates[i];
            // Never negative, because the first share did not exceed the particle count and
            // remaining is held at 0 or more.
            const int extra = std::min(RayBudgetParticleCount(system) - system.m_RayBudget, remaining);
            system.m_RayBudget += extra;
            remaining -= extra;
        }
    }

    if (candidates != stackCandidates)
        ORVEL_FREE(kMemTempAlloc, candidates);
}

// Depends on the countdown and not on the budget. AssignRayBudgets has already stepped that
// countdown, so after it has run this tells about the next assignment.
bool ParticleSystem::SystemWannaRayCast(const ParticleSystem& system)
{
    const CollisionModule* collision = system.m_CollisionModule;
    return collision != nullptr && collision->enabled && collision->IsWorldCollision() &&
           system.m_RayBudgetSkipCountdown == 0 && RayBudgetGameObjectActive(system);
}

// Reads the budget given by the last AssignRayBudgets, so a system whose share came out as 0
// answers false.
bool ParticleSystem::SystemWillRayCast(const ParticleSystem& system)
{
    const CollisionModule* collision = system.m_CollisionModule;
    return RayBudgetGameObjectActive(system) && collision != nullptr && collision->enabled &&
           collision->IsWorldCollision() && system.m_RayBudget >= 1;
}

int ParticleSystem::GetSafeCollisionEventSize() const
{
    return m_Particles->collisionEvents.GetCollisionEventCount();
}

int ParticleSystem::GetCollisionEventsExternal(int gameObjectID, MonoParticleCollisionEvent* output,
                                               int capacity) const
{
    return m_Particles->collisionEvents.GetCollisionEvents(gameObjectID, output, capacity);
}
