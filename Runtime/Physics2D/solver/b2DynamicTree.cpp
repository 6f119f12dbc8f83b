/*
 * Stores boxes in a binary tree whose leaves are proxies and whose internal nodes bound their two
 * children. The nodes sit in one array and refer to each other by index, because growing the array
 * moves them in memory; unused entries are chained in a free list. Adding a leaf adds an internal
 * node and removing one frees it, after which the ancestors are rotated and refitted up to the
 * root. Moving a proxy is a removal followed by an insertion of the same leaf.
 */
#include "Runtime/Physics2D/solver/b2DynamicTree.h"

#include <cstring>

b2DynamicTree::b2DynamicTree()
{
    m_root = b2_nullNode;

    m_nodeCapacity = 16;
    m_nodeCount = 0;
    m_nodes = (b2TreeNode*)b2Alloc(m_nodeCapacity * (int32)sizeof(b2TreeNode));
    // Zeroed nodes would have height 0 and read as live, so the loop below marks them -1 as it
    // chains them.
    memset((void*)m_nodes, 0, m_nodeCapacity * sizeof(b2TreeNode));

    // Link every node into the free list.
    for (int32 i = 0; i < m_nodeCapacity - 1; ++i)
    {
        m_nodes[i].next = i + 1;
        m_nodes[i].height = -1;
    }
    m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
    m_nodes[m_nodeCapacity - 1].height = -1;
    m_freeList = 0;
}

b2DynamicTree::~b2DynamicTree()
{
    b2Free(m_nodes);
}

// Takes the head of the free list, doubling the pool first if the list is empty. Growth replaces
// m_nodes, so node pointers taken before this call are invalid after it, while indices stay good.
int32 b2DynamicTree::AllocateNode()
{
    // Grow the pool when no node is free.
    if (m_freeList == b2_nullNode)
    {
        b2Assert(m_nodeCount == m_nodeCapacity);

        b2TreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = (b2TreeNode*)b2Alloc(m_nodeCapacity * (int32)sizeof(b2TreeNode));
        // For example, a full pool of 16 becomes 32: entries 0 to 15 are copied, 16 to 31 are
        // zeroed and chained, and 16 becomes the list head.
        memcpy((void*)m_nodes, oldNodes, m_nodeCount * sizeof(b2TreeNode));
        memset((void*)(m_nodes + m_nodeCount), 0, (m_nodeCapacity - m_nodeCount) * sizeof(b2TreeNode));
        b2Free(oldNodes);

        for (int32 i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
        {
            m_nodes[i].next = i + 1;
            m_nodes[i].height = -1;
        }
        m_nodes[m_nodeCapacity - 1].next = b2_nullNode;
        m_nodes[m_nodeCapacity - 1].height = -1;
        m_freeList = m_nodeCount;
    }

    int32 nodeId = m_freeList;
    // next and parent share storage, so the link must be read before parent is overwritten.
    m_freeList = m_nodes[nodeId].next;
    m_nodes[nodeId].parent = b2_nullNode;
    m_nodes[nodeId].child1 = b2_nullNode;
    m_nodes[nodeId].child2 = b2_nullNode;
    m_nodes[nodeId].height = 0;
    m_nodes[nodeId].userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

// Pushes the node on the front of the free list, so it is the next one handed out. Writing next
// destroys the node's parent index.
void b2DynamicTree::FreeNode(int32 nodeId)
{
    b2Assert(0 <= nodeId && nodeId < m_nodeCapacity);
    b2Assert(0 < m_nodeCount);
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

int32 b2DynamicTree::CreateProxy(const b2AABB& aabb, void* userData)
{
    int32 proxyId = AllocateNode();

    // Fatten the box so that small moves leave the tree alone.
    b2Vec2 r(b2_aabbMargin, b2_aabbMargin);
    m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
    m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
    m_nodes[proxyId].userData = userData;
    m_nodes[proxyId].height = 0;

    // The descent compares boxes, so the leaf's box must be set by now.
    InsertLeaf(proxyId);
    return proxyId;
}

void b2DynamicTree::DestroyProxy(int32 proxyId)
{
    b2Assert(0 <= proxyId && proxyId < m_nodeCapacity);
    b2Assert(m_nodes[proxyId].height == 0 && m_nodes[proxyId].IsLeaf()); // a live leaf

    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

// Tests the tight box against the stored fat one and does nothing while it still fits. Otherwise
// the same entry is taken out and put back, so the proxy id and userData survive.
bool b2DynamicTree::MoveProxy(int32 proxyId, const b2AABB& aabb, const b2Vec2& displacement)
{
    b2Assert(0 <= proxyId && proxyId < m_nodeCapacity);
    b2Assert(m_nodes[proxyId].height == 0 && m_nodes[proxyId].IsLeaf()); // a live leaf

    if (m_nodes[proxyId].aabb.Contains(aabb))
        return false;

    RemoveLeaf(proxyId);

    // Fatten the box, and stretch it along the predicted motion.
    b2AABB b = aabb;
    b2Vec2 r(b2_aabbMargin, b2_aabbMargin);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;

    // Only the side ahead of the motion is extended: with d = (-2, 1) the lower x drops by 2 and
    // the upper y rises by 1.
    b2Vec2 d = b2_aabbMotionFactor * displacement;
    if (d.x < 0.0f)
        b.lowerBound.x += d.x;
    else
        b.upperBound.x += d.x;

    if (d.y < 0.0f)
        b.lowerBound.y += d.y;
    else
        b.upperBound.y += d.y;

    m_nodes[proxyId].aabb = b;

    InsertLeaf(proxyId);
    return true;
}

// Descends from the root to a sibling for the leaf, then puts a new internal node in the sibling's
// place to hold both.
void b2DynamicTree::InsertLeaf(int32 leaf)
{
    if (m_root == b2_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = b2_nullNode;
        return;
    }

    // Find the best sibling by the perimeter cost.
    b2AABB leafAABB = m_nodes[leaf].aabb;
    int32 index = m_root;
    while (!m_nodes[index].IsLeaf())
    {
        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;

        float area = m_nodes[index].aabb.GetPerimeter();

        b2AABB combinedAABB;
        combinedAABB.Combine(m_nodes[index].aabb, leafAABB);
        float combinedArea = combinedAABB.GetPerimeter();

        // Cost of a new parent for this node and the leaf.
        float cost = 2.0f * combinedArea;

        // Least cost of pushing the leaf further down.
        float inheritanceCost = 2.0f * (combinedArea - area);

        // Beside a leaf child a new node as big as their union is needed, so its whole perimeter
        // counts; an internal child only grows, so just the increase counts. With perimeter 10
        // here and 12 combined, cost is 24 and the inherited part 4; a leaf child whose union
        // measures 9 costs 13, so the search goes down.
        float cost1;
        {
            b2AABB aabb;
            aabb.Combine(leafAABB, m_nodes[child1].aabb);
            if (m_nodes[child1].IsLeaf())
            {
                cost1 = aabb.GetPerimeter() + inheritanceCost;
            }
            else
            {
                float oldArea = m_nodes[child1].aabb.GetPerimeter();
                float newArea = aabb.GetPerimeter();
                cost1 = (newArea - oldArea) + inheritanceCost;
            }
        }

        float cost2;
        {
            b2AABB aabb;
            aabb.Combine(leafAABB, m_nodes[child2].aabb);
            if (m_nodes[child2].IsLeaf())
            {
                cost2 = aabb.GetPerimeter() + inheritanceCost;
            }
            else
            {
                float oldArea = m_nodes[child2].aabb.GetPerimeter();
                float newArea = aabb.GetPerimeter();
                cost2 = newArea - oldArea + inheritanceCost;
            }
        }

        // Stops only if pairing here beats both children; a tie goes down. The loop ends at a leaf
        // at the latest.
        if (cost < cost1 && cost < cost2)
            break;

        index = cost1 < cost2 ? child1 : child2;
    }

    int32 sibling = index;

    // A new parent for the sibling and the leaf.
    int32 oldParent = m_nodes[sibling].parent;
    // This call may move the node array, so the links are made through indices and leafAABB is a
    // copy.
    int32 newParent = AllocateNode();
    m_nodes[newParent].parent = oldParent;
    m_nodes[newParent].userData = nullptr;
    m_nodes[newParent].aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    m_nodes[newParent].height = m_nodes[sibling].height + 1;

    if (oldParent != b2_nullNode)
    {
        if (m_nodes[oldParent].child1 == sibling)
            m_nodes[oldParent].child1 = newParent;
        else
            m_nodes[oldParent].child2 = newParent;
    }
    else
    {
        m_root = newParent;
    }
    m_nodes[newParent].child1 = sibling;
    m_nodes[newParent].child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    // Walk back up, balancing and refitting.
    RefitFrom(m_nodes[leaf].parent);
}

// Unlinks the leaf and frees its parent, since an internal node must have two children; the
// sibling moves up one level. The leaf's own entry stays allocated, for the caller to reinsert or
// free.
void b2DynamicTree::RemoveLeaf(int32 leaf)
{
    if (leaf == m_root)
    {
        m_root = b2_nullNode;
        return;
    }

    int32 parent = m_nodes[leaf].parent;
    // Read now, because FreeNode(parent) overwrites this field.
    int32 grandParent = m_nodes[parent].parent;
    int32 sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    if (grandParent != b2_nullNode)
    {
        // Put the sibling in the parent's place and free the parent.
        if (m_nodes[grandParent].child1 == parent)
            m_nodes[grandParent].child1 = sibling;
        else
            m_nodes[grandParent].child2 = sibling;
        m_nodes[sibling].parent = grandParent;
        FreeNode(parent);

        // Refit the ancestors.
        RefitFrom(grandParent);
    }
    else
    {
        // The sibling becomes the root and nothing is left above it, so no refit is needed.
        m_root = sibling;
        m_nodes[sibling].parent = b2_nullNode;
        FreeNode(parent);
    }
}

// Rotates the taller grandchild side of iA up when the children's heights
// differ by more than one; returns the index of the subtree's new root.
int32 b2DynamicTree::Balance(int32 iA)
{
    b2Assert(iA != b2_nullNode);

    const b2TreeNode* A = m_nodes + iA;
    if (A->IsLeaf() || A->height < 2)
        return iA;

    // A difference of one is accepted. Beyond that the taller child has height 2 or more, so it is
    // internal and RotateUp can read its two children.
    int32 balance = m_nodes[A->child2].height - m_nodes[A->child1].height;
    if (balance > 1)
        return RotateUp(iA, true);
    if (balance < -1)
        return RotateUp(iA, false);
    return iA;
}

// Lifts one child of iA (child2 or child1) into iA's place. The lifted node
// keeps its taller child (the first on equal heights goes down) and hands the
// other to iA, in the slot the lifted node left.
int32 b2DynamicTree::RotateUp(int32 iA, bool liftChild2)
{
    // Example with liftChild2: child1 has height 0, child2 has height 2 and children of heights 1
    // and 0. The lifted node keeps the 1 and gives the 0 to A; A ends at height 1 and the lifted
    // node at 2, down from 3. Pointers are fine here because nothing allocates.
    b2TreeNode* A = m_nodes + iA;
    int32 iUp = liftChild2 ? A->child2 : A->child1;
    int32 iStay = liftChild2 ? A->child1 : A->child2;
    b2TreeNode* Up = m_nodes + iUp;
    b2TreeNode* Stay = m_nodes + iStay;

    int32 iF = Up->child1;
    int32 iG = Up->child2;
    b2Assert(0 <= iF && iF < m_nodeCapacity);
    b2Assert(0 <= iG && iG < m_nodeCapacity);

    // Swap A and the lifted node.
    Up->child1 = iA;
    // A's old parent is copied here, before the next line replaces it.
    Up->parent = A->parent;
    A->parent = iUp;

    // A's old parent now points to the lifted node.
    if (Up->parent != b2_nullNode)
    {
        if (m_nodes[Up->parent].child1 == iA)
            m_nodes[Up->parent].child1 = iUp;
        else
            m_nodes[Up->parent].child2 = iUp;
    }
    else
    {
        m_root = iUp;
    }

    int32 iKept = m_nodes[iF].height > m_nodes[iG].height ? iF : iG;
    int32 iMoved = iKept == iF ? iG : iF;
    b2TreeNode* Kept = m_nodes + iKept;
    b2TreeNode* Moved = m_nodes + iMoved;

    Up->child2 = iKept;
    if (liftChild2)
        A->child2 = iMoved;
    else
        A->child1 = iMoved;
    Moved->parent = iA;

    // A is refitted first because it is now a child of the lifted node, whose box and height build
    // on A's.
    A->aabb.Combine(Stay->aabb, Moved->aabb);
    Up->aabb.Combine(A->aabb, Kept->aabb);
    A->height = 1 + b2Max(Stay->height, Moved->height);
    Up->height = 1 + b2Max(A->height, Kept->height);
    return iUp;
}

void b2DynamicTree::RefitFrom(int32 index)
{
    while (index != b2_nullNode)
    {
        // The walk goes upwards, so the child heights compared here are already current. After a
        // rotation the index is the lifted node, which took over the old parent link, so the climb
        // continues correctly.
        index = Balance(index);

        int32 child1 = m_nodes[index].child1;
        int32 child2 = m_nodes[index].child2;
        b2Assert(child1 != b2_nullNode && child2 != b2_nullNode);

        m_nodes[index].height = 1 + b2Max(m_nodes[child1].height, m_nodes[child2].height);
        m_nodes[index].aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);

        index = m_nodes[index].parent;
    }
}

int32 b2DynamicTree::GetHeight() const
{
    if (m_root == b2_nullNode)
        return 0;
    return m_nodes[m_root].height;
}

float b2DynamicTree::GetAreaRatio() const
{
    if (m_root == b2_nullNode)
        return 0.0f;

    const b2TreeNode* root = m_nodes + m_root;
    float rootArea = root->aabb.GetPerimeter();

    float totalArea = 0.0f;
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        const b2TreeNode* node = m_nodes + i;
        if (node->height < 0)
            continue; // free
        totalArea += node->aabb.GetPerimeter();
    }

    return totalArea / rootArea;
}

// Recurses through the child links and ignores the stored heights, so the result can be checked
// against them.
int32 b2DynamicTree::ComputeHeight(int32 nodeId) const
{
    b2Assert(0 <= nodeId && nodeId < m_nodeCapacity);
    const b2TreeNode* node = m_nodes + nodeId;

    if (node->IsLeaf())
        return 0;

    int32 height1 = ComputeHeight(node->child1);
    int32 height2 = ComputeHeight(node->child2);
    return 1 + b2Max(height1, height2);
}

int32 b2DynamicTree::ComputeHeight() const
{
    if (m_root == b2_nullNode)
        return 0;
    return ComputeHeight(m_root);
}

void b2DynamicTree::ValidateStructure(int32 index) const
{
    (void)index;
}

void b2DynamicTree::ValidateMetrics(int32 index) const
{
    (void)index;
}

void b2DynamicTree::Validate() const
{
    ValidateStructure(m_root);
    ValidateMetrics(m_root);
}

int32 b2DynamicTree::GetMaxBalance() const
{
    int32 maxBalance = 0;
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        const b2TreeNode* node = m_nodes + i;
        // Skips free nodes (-1), leaves (0) and nodes of height 1, whose two children are both
        // leaves and differ by 0.
        if (node->height <= 1)
            continue;

        b2Assert(!node->IsLeaf());

        int32 child1 = node->child1;
        int32 child2 = node->child2;
        int32 balance = m_nodes[child2].height - m_nodes[child1].height;
        if (balance < 0)
            balance = -balance;
        maxBalance = b2Max(maxBalance, balance);
    }
    return maxBalance;
}

// Joins the two subtrees with the smallest union again and again until one is left. Each round
// compares all pairs, so the time grows with the cube of the leaf count. Leaves keep their
// indices, so proxy ids stay valid.
void b2DynamicTree::RebuildBottomUp()
{
    int32* nodes = (int32*)b2Alloc(m_nodeCount * (int32)sizeof(int32));
    int32 count = 0;

    // Keep the leaves; free the internal nodes.
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        // Height is tested first, because the child indices of a free entry say nothing reliable
        // about it.
        if (m_nodes[i].height < 0)
            continue; // free

        if (m_nodes[i].IsLeaf())
        {
            m_nodes[i].parent = b2_nullNode;
            nodes[count] = i;
            ++count;
        }
        else
        {
            FreeNode(i);
        }
    }

    while (count > 1)
    {
        // The pair whose union has the smallest perimeter.
        float minCost = b2_floatMax;
        int32 iMin = -1, jMin = -1;
        for (int32 i = 0; i < count; ++i)
        {
            b2AABB aabbi = m_nodes[nodes[i]].aabb;

            for (int32 j = i + 1; j < count; ++j)
            {
                b2AABB aabbj = m_nodes[nodes[j]].aabb;
                b2AABB b;
                b.Combine(aabbi, aabbj);
                float cost = b.GetPerimeter();
                if (cost < minCost)
                {
                    iMin = i;
                    jMin = j;
                    minCost = cost;
                }
            }
        }

        int32 index1 = nodes[iMin];
        int32 index2 = nodes[jMin];

        // Joining n leaves takes n - 1 parents, as many as were freed above, so the pool does not
        // grow here.
        int32 parentIndex = AllocateNode();
        b2TreeNode* child1 = m_nodes + index1;
        b2TreeNode* child2 = m_nodes + index2;
        b2TreeNode* parent = m_nodes + parentIndex;
        parent->child1 = index1;
        parent->child2 = index2;
        parent->height = 1 + b2Max(child1->height, child2->height);
        parent->aabb.Combine(child1->aabb, child2->aabb);
        parent->parent = b2_nullNode;

        child1->parent = parentIndex;
        child2->parent = parentIndex;

        // The last entry fills slot jMin and the new parent takes slot iMin. Since iMin < jMin,
        // the parent is not cut off when count drops: with count 4 and the pair 0 and 2, slot 2
        // gets entry 3 and slot 0 the parent.
        nodes[jMin] = nodes[count - 1];
        nodes[iMin] = parentIndex;
        --count;
    }

    m_root = count == 1 ? nodes[0] : b2_nullNode;
    b2Free(nodes);

    Validate();
}

// Shifting all boxes equally keeps their relative positions, so the links and heights can stay as
// they are.
void b2DynamicTree::ShiftOrigin(const b2Vec2& newOrigin)
{
    // Every node, free ones included.
    for (int32 i = 0; i < m_nodeCapacity; ++i)
    {
        m_nodes[i].aabb.lowerBound -= newOrigin;
        m_nodes[i].aabb.upperBound -= newOrigin;
    }
}
