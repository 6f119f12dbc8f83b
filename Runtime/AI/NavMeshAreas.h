#pragma once

// The project's table of the 32 navigation areas (class 126, manager-context
// slot 15): a name and a traversal cost each. Path searches weigh the
// distance travelled in a polygon by its area's cost; agents start from this
// table and may override costs for themselves.

#include <vector>

#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Objects/GameManager.h"

class NavMeshAreas : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshAreas, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kAreaCount = 32
    };

    struct NavMeshAreaData
    {
        OrvelStr name; ///< Empty: the area has no name.
        float cost;

        static const char* GetTypeString() { return "NavMeshAreaData"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "name");
            transfer.Transfer(cost, "cost");
        }
    };

    NavMeshAreas(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NavMeshAreas() override;

    void AwakeFromLoad(AwakeFromLoadMode) override {}
    void CheckConsistency() override {}
    /// Names areas 0 to 2 and sets every cost to its default; the names of 3 to 31 stay.
    void Reset() override;

    /// Stores the cost of an area below 32 and pushes it to every crowd agent; else logs "Index out of bounds".
    void SetAreaCost(unsigned int index, float cost);
    /// The stored cost; "Index out of bounds" and 0 for an index of 32 or more.
    float GetAreaCost(unsigned int index) const;
    /// The first area of exactly this name; "Default" (obsolete) gives 0 with a warning; -1 when none.
    int GetAreaFromName(const OrvelStr& name) const;
    /// The non-empty names in area order.
    std::vector<OrvelStr> GetAreaNames() const;
    const NavMeshAreaData& GetArea(int index) const { return m_Areas[index]; }
    /// Renames an area (tests and tools).
    void SetAreaName(int index, const OrvelStr& name) { m_Areas[index].name = name; }

private:
    NavMeshAreaData m_Areas[kAreaCount];
};

/// The areas object in manager-context slot 15, or null when there is none.
NavMeshAreas* GetNavMeshAreasPtr();
/// The same, for callers that know it exists.
NavMeshAreas& GetNavMeshAreas();
