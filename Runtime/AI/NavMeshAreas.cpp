/*
 * Holds the project's area table and hands out names and costs from it. A fresh object starts with
 * unnamed areas at cost 1; Reset or a read through Transfer then fills in the real values.
 * SetAreaCost changes the table first and afterwards passes the new cost to the navigation manager
 * if one exists. Other code reaches the single instance through the manager context, by
 * GetNavMeshAreasPtr or GetNavMeshAreas.
 */
#include "Runtime/AI/NavMeshAreas.h"

#include "Runtime/AI/NavMeshManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

namespace
{
// Both arrays are indexed by area number and must stay the same length as the bound of 3 in Reset.
// With a cost of 2, three units travelled through a "Jump" polygon weigh as much as six through a
// "Walkable" one.
const char* const kNavMeshAreasDefaultNames[3] = { "Walkable", "Not Walkable", "Jump" };
const float kNavMeshAreasDefaultCosts[3] = { 1.0f, 1.0f, 2.0f };
} // namespace

NavMeshAreas::NavMeshAreas(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    for (NavMeshAreaData& area : m_Areas)
        area.cost = 1.0f;
}

NavMeshAreas::~NavMeshAreas() = default;

void NavMeshAreas::Reset()
{
    Super::Reset();
    for (int i = 0; i < kAreaCount; ++i)
    {
        if (i < 3)
        {
            m_Areas[i].name = kNavMeshAreasDefaultNames[i];
            m_Areas[i].cost = kNavMeshAreasDefaultCosts[i];
        }
        else
            m_Areas[i].cost = 1.0f;
    }
}

// The index is unsigned, so one comparison also rejects negative values: -1 arrives as 4294967295.
// A rejected index changes neither the table nor the agents.
void NavMeshAreas::SetAreaCost(unsigned int index, float cost)
{
    if (index >= (unsigned int)kAreaCount)
    {
        ErrorString("Index out of bounds");
        return;
    }
    m_Areas[index].cost = cost;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->UpdateAllNavMeshAgentCosts((int)index, cost);
}

float NavMeshAreas::GetAreaCost(unsigned int index) const
{
    if (index >= (unsigned int)kAreaCount)
    {
        ErrorString("Index out of bounds");
        return 0.0f;
    }
    return m_Areas[index].cost;
}

// The table is searched before the obsolete name is considered, so an area really named "Default"
// wins over the fallback to 0. When two areas share a name, the lower index is returned.
int NavMeshAreas::GetAreaFromName(const OrvelStr& name) const
{
    for (int i = 0; i < kAreaCount; ++i)
    {
        if (m_Areas[i].name == name)
            return i;
    }
    if (name == "Default")
    {
        DebugStringToFile("The area name 'Default' is obsolete, please use 'Walkable' instead.", 0, __FILE__, __LINE__,
                          kLogModeWarning);
        return 0;
    }
    return -1;
}

// Positions in the result are not area indices once there is a gap: with names only at 0, 1, 2 and
// 5, element 3 belongs to area 5. Use GetAreaFromName to get back to the index.
std::vector<OrvelStr> NavMeshAreas::GetAreaNames() const
{
    std::vector<OrvelStr> names;
    for (const NavMeshAreaData& area : m_Areas)
    {
        if (!area.name.empty())
            names.push_back(area.name);
    }
    return names;
}

// The fixed array goes through a vector because stored data may hold another number of entries: 3
// stored entries overwrite areas 0 to 2 only, and of 40 the last 8 are dropped. Reference
// remapping skips the table, as an entry is just a string and a float.
template<class TransferFunction>
void NavMeshAreas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // Always 32 entries when written; a read copies back what was stored (at most 32) and keeps the rest.
        std::vector<NavMeshAreaData> areas;
        if constexpr (!TransferFunction::IsReading())
            areas.assign(m_Areas, m_Areas + kAreaCount);
        transfer.Transfer(areas, "areas");
        if constexpr (TransferFunction::IsReading())
        {
            const size_t count = areas.size() < (size_t)kAreaCount ? areas.size() : (size_t)kAreaCount;
            for (size_t i = 0; i < count; ++i)
                m_Areas[i] = areas[i];
        }
    }
    // Data saved before area 0 was renamed.
    if (m_Areas[0].name == "Default")
        m_Areas[0].name = "Walkable";
}

// The cast also gives null when the slot holds an object of another type.
NavMeshAreas* GetNavMeshAreasPtr()
{
    return dynamic_cast<NavMeshAreas*>(GetManagerPtrFromContext(ManagerContext::kNavMeshAreas));
}

NavMeshAreas& GetNavMeshAreas()
{
    return *GetNavMeshAreasPtr();
}

IMPLEMENT_OBJECT_CLASS(NavMeshAreas, NavMeshAreas)
IMPLEMENT_OBJECT_SERIALIZE(NavMeshAreas)
