// The run-time off-mesh connections of the navigation mesh: slots with their
// own salts, linked to the nearest ground polygon at each end and re-linked
// as tiles come and go.

#include <cmath>
#include <cstring>

#include "Runtime/AI/NavMesh/NavMesh.h"
#include "Runtime/AI/NavMesh/NavMeshAlloc.h"
#include "Runtime/AI/NavMesh/NavMeshGeometry.h"

void dtNavMesh::bumpRevision()
{
    // Skips 0 on wrap-around, so a bump never yields it.
    m_revision++;
    if (m_revision == 0)
        m_revision = 1;
}

// Takes a slot from the free list, growing the array when the list is empty, and returns 0 when
// the mesh has no tiles or no slot can be had. Growth may move the array, so connection pointers
// must not be kept across this call. A reference is returned even if neither end found ground.
dtPolygonRef dtNavMesh::addOffMeshConnection(const dtOffMeshConnectionParams& params)
{
    if (m_tileCount == 0)
        return 0;
    if (m_offMeshFree == DT_NULL_LINK)
    {
        // Capacity runs 4, 8, 16 and so on up to 65536 slots; the further checks catch wrap-around
        // and keep the byte count within an int.
        const unsigned int capacity = m_offMeshCapacity ? m_offMeshCapacity * 2 : 4;
        if (capacity <= m_offMeshCapacity || capacity > 0x10000 ||
            (uint64_t)capacity * sizeof(dtOffMeshConnection) > 0x7FFFFFFF)
            return 0;
        dtOffMeshConnection* slots =
            (dtOffMeshConnection*)dtRealloc(m_offMesh, (int)(capacity * sizeof(dtOffMeshConnection)));
        if (!slots)
            return 0;
        m_offMesh = slots;
        // Pushing from the top down leaves the lowest new index at the head: growing from 4 to 8
        // hands out slot 4 next.
        for (unsigned int i = capacity; i-- > m_offMeshCapacity;)
        {
            memset(&m_offMesh[i], 0, sizeof(dtOffMeshConnection));
            m_offMesh[i].salt = 1;
            m_offMesh[i].next = m_offMeshFree;
            m_offMeshFree = i;
        }
        m_offMeshCapacity = capacity;
    }
    const unsigned int index = m_offMeshFree;
    dtOffMeshConnection* con = &m_offMesh[index];
    m_offMeshFree = con->next;
    // The salt has to survive the memset, since it tells this use of the slot from earlier ones.
    const unsigned int salt = con->salt;
    memset(con, 0, sizeof(dtOffMeshConnection));
    con->salt = salt;
    con->next = m_offMeshActive;
    m_offMeshActive = index;

    dtVcopy(con->endPoints[0].pos, params.startPos);
    dtVcopy(con->endPoints[1].pos, params.endPos);
    con->radius = params.radius;
    con->costModifier = params.costModifier;
    con->direction = params.direction;
    con->flags = params.flags;
    con->area = params.area;
    con->linkType = params.linkType;
    con->userID = params.userID;
    // The memset left 0 here, which does not end a list.
    con->firstLink = DT_NULL_LINK;
    connectOffMeshConnection(index);
    bumpRevision();
    return dtEncodePolyId(salt, 0, DT_POLYTYPE_OFFMESH_CONNECTION, index);
}

// Links each open end to the nearest ground polygon within reach; ends already holding a ref are
// skipped, so the call can be repeated as tiles arrive. An end that finds nothing keeps ref 0 for
// a later try.
void dtNavMesh::connectOffMeshConnection(unsigned int index)
{
    dtOffMeshConnection* con = &m_offMesh[index];
    const dtPolygonRef conRef = dtEncodePolyId(con->salt, 0, DT_POLYTYPE_OFFMESH_CONNECTION, index);
    const float radius = m_params.walkableRadius;
    const float climb = m_params.walkableClimb;
    const float extents[3] = { radius, climb, radius };
    for (int end = 0; end < 2; ++end)
    {
        dtOffMeshConnectionEnd& point = con->endPoints[end];
        if (point.ref)
            continue;
        float nearest[3];
        const dtPolygonRef ref = findNearestPoly(point.pos, extents, nearest);
        if (!ref)
            continue;
        // The box reaches further at its corners than the radius: with radius 0.5, an offset of
        // 0.4 on both x and z gives 0.32 against 0.25 and is refused.
        if (dtSqr(nearest[0] - point.pos[0]) + dtSqr(nearest[2] - point.pos[2]) > dtSqr(radius))
            continue;
        if (std::fabs(nearest[1] - point.pos[1]) > climb)
            continue;
        if (!isValidPolyRef(ref))
            continue;
        dtVcopy(point.mapped, nearest);
        point.ref = ref;

        const unsigned int link = allocLink();
        if (link != DT_NULL_LINK)
        {
            dtLink& l = m_links[link];
            l.ref = ref;
            // For these links edge holds the end index; the portal, end point and unlink code read
            // it to tell which end a link serves.
            l.edge = (unsigned char)end;
            l.side = 0xFF;
            l.bmin = l.bmax = 0;
            l.next = con->firstLink;
            con->firstLink = link;
        }
        // This is the polygon's link back, which lets a search enter the connection. End 0 gets
        // one in either case; end 1 needs bit 0 of direction, which makes the connection two-way.
        if (end == 0 || (con->direction & 1))
        {
            const unsigned int back = allocLink();
            if (back == DT_NULL_LINK)
                continue;
            unsigned int* first = firstLinkOf(ref);
            if (!first)
            {
                freeLink(back);
                continue;
            }
            dtLink& l = m_links[back];
            l.ref = conRef;
            l.edge = (unsigned char)end;
            l.side = 0xFF;
            l.bmin = l.bmax = 0;
            l.next = *first;
            *first = back;
        }
    }
}

// Frees the connection's links and the ground links back, then leaves both ends open. It must run
// before the salt changes, because conRef is rebuilt from it; the active list is left to the
// caller.
void dtNavMesh::unconnectOffMeshConnection(unsigned int index)
{
    dtOffMeshConnection* con = &m_offMesh[index];
    const dtPolygonRef conRef = dtEncodePolyId(con->salt, 0, DT_POLYTYPE_OFFMESH_CONNECTION, index);
    unsigned int link = con->firstLink;
    con->firstLink = DT_NULL_LINK;
    while (link != DT_NULL_LINK)
    {
        const unsigned int next = m_links[link].next;
        removeLinkBetween(m_links[link].ref, conRef);
        freeLink(link);
        link = next;
    }
    con->endPoints[0].ref = 0;
    con->endPoints[1].ref = 0;
}

void dtNavMesh::connectOffMeshConnectionsToTile()
{
    for (unsigned int i = m_offMeshActive; i != DT_NULL_LINK; i = m_offMesh[i].next)
    {
        // No tile is passed in: each active connection with an open end is tried again.
        if (!m_offMesh[i].endPoints[0].ref || !m_offMesh[i].endPoints[1].ref)
            connectOffMeshConnection(i);
    }
}

void dtNavMesh::unconnectOffMeshConnectionsToTile(const dtMeshTile* tile)
{
    const unsigned int tileIndex = (unsigned int)(tile - m_tiles);
    for (unsigned int i = m_offMeshActive; i != DT_NULL_LINK; i = m_offMesh[i].next)
    {
        dtOffMeshConnection* con = &m_offMesh[i];
        const dtPolygonRef conRef = dtEncodePolyId(con->salt, 0, DT_POLYTYPE_OFFMESH_CONNECTION, i);
        for (int end = 0; end < 2; ++end)
        {
            const dtPolygonRef ref = con->endPoints[end].ref;
            // Matching on the salt as well means this has to run while the tile still has the salt
            // its references were made with.
            if (!ref || dtDecodePolyIdType(ref) != DT_POLYTYPE_GROUND || dtDecodePolyIdTile(ref) != tileIndex ||
                dtDecodePolyIdSalt(ref) != tile->salt)
                continue;
            // Every link serving this end goes, with the ground polygon's link back.
            unsigned int* prev = &con->firstLink;
            while (*prev != DT_NULL_LINK)
            {
                // prev points at the link field itself, so unlinking needs no special case for the
                // head; the field is updated before the link is freed.
                const unsigned int link = *prev;
                if (m_links[link].edge != end)
                {
                    prev = &m_links[link].next;
                    continue;
                }
                const dtPolygonRef ground = m_links[link].ref;
                *prev = m_links[link].next;
                freeLink(link);
                removeLinkBetween(ground, conRef);
            }
            con->endPoints[end].ref = 0;
        }
    }
}

dtQueryStatus dtNavMesh::removeOffMeshConnection(dtPolygonRef ref)
{
    dtOffMeshConnection* con = offMeshByRef(ref);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    const unsigned int index = (unsigned int)(con - m_offMesh);
    // A slot never handed out still carries its first salt: it must be on the active list.
    unsigned int* prev = &m_offMeshActive;
    while (*prev != DT_NULL_LINK && *prev != index)
        prev = &m_offMesh[*prev].next;
    if (*prev != index)
        return DT_FAILURE | DT_INVALID_PARAM;
    unconnectOffMeshConnection(index);
    *prev = con->next;
    // A new salt makes references held elsewhere stop matching this slot. The next field can be
    // reused now, since the active list was patched above.
    con->salt = dtNextSalt(con->salt);
    con->next = m_offMeshFree;
    m_offMeshFree = index;
    bumpRevision();
    return DT_SUCCESS;
}

// Returns the active slots to the free list but keeps the array, and changes their salts so that
// old references do not match when slots are reused.
void dtNavMesh::clearAllOffMeshConnection()
{
    unsigned int i = m_offMeshActive;
    while (i != DT_NULL_LINK)
    {
        const unsigned int next = m_offMesh[i].next;
        unconnectOffMeshConnection(i);
        m_offMesh[i].salt = dtNextSalt(m_offMesh[i].salt);
        m_offMesh[i].next = m_offMeshFree;
        m_offMeshFree = i;
        i = next;
    }
    m_offMeshActive = DT_NULL_LINK;
}

const dtOffMeshConnection* dtNavMesh::getOffMeshConnection(dtPolygonRef ref) const
{
    return offMeshByRef(ref);
}

const dtOffMeshConnection* dtNavMesh::getOffMeshConnectionUnsafe(dtPolygonRef ref) const
{
    // Decodes the slot index without checking salt, type or range, so the reference must already
    // be known to be valid.
    return &m_offMesh[dtDecodePolyIdPoly(ref)];
}

dtQueryStatus dtNavMesh::getOffMeshConnectionEndPoints(dtPolygonRef prevRef, dtPolygonRef conRef, float* startPos,
                                                       float* endPos) const
{
    const dtOffMeshConnection* con = offMeshByRef(conRef);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    // The link to prevRef tells which end the traveller comes from: edge 0 runs from end 0 to end
    // 1, edge 1 the other way. The points are those given at creation, not the mapped ground
    // points.
    for (unsigned int k = con->firstLink; k != DT_NULL_LINK; k = m_links[k].next)
    {
        if (m_links[k].ref != prevRef)
            continue;
        const int edge = m_links[k].edge;
        if (edge == 0)
        {
            dtVcopy(startPos, con->endPoints[0].pos);
            dtVcopy(endPos, con->endPoints[1].pos);
            return DT_SUCCESS;
        }
        if (edge == 1)
        {
            dtVcopy(startPos, con->endPoints[1].pos);
            dtVcopy(endPos, con->endPoints[0].pos);
            return DT_SUCCESS;
        }
        return DT_FAILURE;
    }
    return DT_FAILURE;
}

dtQueryStatus dtNavMesh::setOffMeshConnectionCostModifier(dtPolygonRef ref, float costOverride)
{
    dtOffMeshConnection* con = offMeshByRef(ref);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    // A negative value or NaN becomes -1, which makes polyCost use the area cost; 0 is kept as a
    // real cost.
    con->costModifier = (costOverride >= 0.0f) ? costOverride : -1.0f;
    bumpRevision();
    return DT_SUCCESS;
}

dtQueryStatus dtNavMesh::setOffMeshConnectionFlags(dtPolygonRef ref, unsigned int flags)
{
    dtOffMeshConnection* con = offMeshByRef(ref);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    con->flags = flags;
    bumpRevision();
    return DT_SUCCESS;
}

dtQueryStatus dtNavMesh::getOffMeshConnectionUserId(dtPolygonRef ref, unsigned int* userId) const
{
    const dtOffMeshConnection* con = offMeshByRef(ref);
    if (!con)
        return DT_FAILURE | DT_INVALID_PARAM;
    *userId = con->userID;
    return DT_SUCCESS;
}

const dtOffMeshConnection* dtNavMesh::getFirstOffMeshConnection() const
{
    return m_offMeshActive == DT_NULL_LINK ? nullptr : &m_offMesh[m_offMeshActive];
}

const dtOffMeshConnection* dtNavMesh::getNextOffMeshConnection(const dtOffMeshConnection* con) const
{
    // Runs from the newest connection to the oldest. Fetch the next one before removing con:
    // removal moves con to the free list, and its next then leads there.
    return (!con || con->next == DT_NULL_LINK) ? nullptr : &m_offMesh[con->next];
}
