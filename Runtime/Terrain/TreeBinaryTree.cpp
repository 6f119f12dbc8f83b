/*
 * Divides a terrain's mesh trees into a binary tree over x and z. Build gathers the indices of the
 * mesh trees into one root, and Split hands them down until a node is small enough or its trees
 * cannot be separated. Nodes hold indices into the database's instance list, so a partition fits
 * only as long as that list keeps its order. AddLastTree inserts the newest instance by the same
 * side test, or tells the caller to rebuild. Boxes are in world space and come from the prepared
 * prototypes, which must therefore be refreshed first.
 */
#include "Runtime/Terrain/TreeBinaryTree.h"

#include <cmath>
#include <limits>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Instance positions are fractions of the terrain size: (0.5, 0.1, 0.25) on a terrain of (100, 50,
// 100) at (10, 0, 0) gives (60, 5, 25).
Vector3f TreeWorldPosition(const TreeInstance& tree, const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    return Scale(tree.position, terrainSize) + terrainPosition;
}

// Recognises a box that nothing was added to by its inverted start values, a minimum of plus
// infinity or a maximum of minus infinity.
bool IsEmptyTreeBox(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3f& lo = box.GetMin();
    const Vector3f& hi = box.GetMax();
    return (lo.x == inf && lo.y == inf && lo.z == inf) || (hi.x == -inf && hi.y == -inf && hi.z == -inf);
}

// The pointer is cleared so that a later insertion or the destructor does not destroy the mesh
// again.
void DestroyTreeLeafMesh(TreeBinaryTree& node)
{
    if (node.mesh != nullptr)
        DestroySingleObject(node.mesh);
    node.mesh = nullptr;
}
}

TreeBinaryTree::TreeBinaryTree(TreeDatabase* owner)
    : database(owner), instances(kMemTerrain), mesh(nullptr), meshSortDirection(0), sortDirection(0), meshState(0)
{
}

// A node owns its batch mesh and its children, so dropping the root destroys the meshes of the
// whole partition.
TreeBinaryTree::~TreeBinaryTree()
{
    DestroyTreeLeafMesh(*this);
    right.reset();
    left.reset();
    instances.clear_dealloc();
}

// The width scale acts on x and z, the height scale on y. A local box from (-1, 0, -1) to (1, 4,
// 1) with width 2 and height 1.5 covers (-2, 0, -2) to (2, 6, 2) around the tree. A prototype
// index out of range leaves the box as it was.
void TreeBinaryTreeBuilder::EncapsulateBounds(MinMaxAABB& box, const TreeInstance& tree,
                                              const std::vector<TreeDatabase::Prototype>& prototypes,
                                              const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    if (tree.index < 0 || (size_t)tree.index >= prototypes.size())
        return;
    const AABB& local = prototypes[(size_t)tree.index].bounds;
    const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
    const Vector3f world = TreeWorldPosition(tree, terrainPosition, terrainSize);
    box.Encapsulate(world + Scale(local.CalculateMin(), scale));
    box.Encapsulate(world + Scale(local.CalculateMax(), scale));
}

MinMaxAABB TreeBinaryTreeBuilder::CalculateBounds(const std::vector<TreeInstance>& instances,
                                                  const dynamic_array<unsigned long>& indices,
                                                  const std::vector<TreeDatabase::Prototype>& prototypes,
                                                  const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    MinMaxAABB box;
    for (unsigned long index : indices)
        if (index < instances.size())
            EncapsulateBounds(box, instances[index], prototypes, terrainPosition, terrainSize);
    // With nothing to enclose, the result is a point at the terrain position instead of an
    // infinite box.
    if (IsEmptyTreeBox(box))
        return MinMaxAABB(terrainPosition, terrainPosition);
    return box;
}

// Encloses the trees' positions without their size, so a wide crown does not shift the splitting
// plane that Split derives from this box.
MinMaxAABB TreeBinaryTreeBuilder::CalculatePosBounds(const std::vector<TreeInstance>& instances,
                                                     const dynamic_array<unsigned long>& indices,
                                                     const Vector3f& terrainPosition, const Vector3f& terrainSize)
{
    MinMaxAABB normalised;
    for (unsigned long index : indices)
        if (index < instances.size())
            normalised.Encapsulate(instances[index].position);
    if (!normalised.IsValid())
        return MinMaxAABB(terrainPosition, terrainPosition);
    return MinMaxAABB(Scale(normalised.GetMin(), terrainSize) + terrainPosition,
                      Scale(normalised.GetMax(), terrainSize) + terrainPosition);
}

std::unique_ptr<TreeBinaryTree> TreeBinaryTreeBuilder::Build(TreeDatabase& database, const Vector3f& terrainPosition,
                                                             const Vector3f& terrainSize, int maxTreesPerLeaf)
{
    const std::vector<TreeInstance>& instances = database.GetInstances();
    const std::vector<TreeDatabase::Prototype>& prototypes = database.GetPrototypes();
    dynamic_array<unsigned long> meshTrees(kMemDynamicArray);
    for (size_t i = 0; i < instances.size(); ++i)
    {
        // LOD group trees and unusable prototypes stay out of the partition; their instances keep
        // their place in the database list.
        const int prototype = instances[i].index;
        if (prototype >= 0 && (size_t)prototype < prototypes.size() &&
            prototypes[(size_t)prototype].kind == TreeDatabase::Prototype::kMeshTree)
            meshTrees.push_back((unsigned long)i);
    }
    if (meshTrees.empty())
        return nullptr;
    std::unique_ptr<TreeBinaryTree> root(new TreeBinaryTree(&database));
    root->instances.assign(meshTrees.data(), meshTrees.data() + meshTrees.size());
    Split(*root, terrainPosition, terrainSize, maxTreesPerLeaf);
    return root;
}

void TreeBinaryTreeBuilder::Split(TreeBinaryTree& node, const Vector3f& terrainPosition, const Vector3f& terrainSize,
                                  int maxTreesPerLeaf)
{
    const std::vector<TreeInstance>& instances = node.database->GetInstances();
    node.bounds = CalculateBounds(instances, node.instances, node.database->GetPrototypes(), terrainPosition, terrainSize);
    if ((int32_t)node.instances.size() <= maxTreesPerLeaf)
        return;
    const MinMaxAABB positions = CalculatePosBounds(instances, node.instances, terrainPosition, terrainSize);
    const float hx = (positions.GetMax().x - positions.GetMin().x) * 0.5f;
    const float hz = (positions.GetMax().z - positions.GetMin().z) * 0.5f;
    // Trees standing on one spot in x and z cannot be separated, so the node stays a leaf even
    // above the limit.
    if (std::fabs(hx) <= 0.000001f && std::fabs(hz) <= 0.000001f)
        return;
    // Cuts across the longer side through its middle, with ties going to z. For positions spanning
    // x 0 to 80 and z 0 to 20 the plane is x = 40: a tree at x = 60 has distance 20 and goes left,
    // one at x = 40 has distance 0 and goes right.
    const Vector3f normal = hx > hz ? Vector3f(1.0f, 0.0f, 0.0f) : Vector3f(0.0f, 0.0f, 1.0f);
    const Plane plane(normal, -Dot(normal, positions.GetCenter()));
    dynamic_array<unsigned long> positive(kMemTerrain);
    dynamic_array<unsigned long> other(kMemTerrain);
    for (unsigned long index : node.instances)
    {
        const float side = plane.GetDistanceToPoint(TreeWorldPosition(instances[index], terrainPosition, terrainSize));
        (side > 0.0f ? positive : other).push_back(index);
    }
    node.plane = plane;
    // Rounding can put all trees on one side. A child equal to its parent would make the recursion
    // endless, so the node stays a leaf.
    if (positive.empty() || other.empty())
        return;
    // Inner nodes keep no indices. Both children are set together, which IsLeaf and the descent in
    // AddLastTree rely on.
    node.instances.clear_dealloc();
    node.left.reset(new TreeBinaryTree(node.database));
    node.left->instances.assign(positive.data(), positive.data() + positive.size());
    node.right.reset(new TreeBinaryTree(node.database));
    node.right->instances.assign(other.data(), other.data() + other.size());
    Split(*node.left, terrainPosition, terrainSize, maxTreesPerLeaf);
    Split(*node.right, terrainPosition, terrainSize, maxTreesPerLeaf);
}

// The new tree must already be at the back of the instance list.
bool TreeBinaryTreeBuilder::AddLastTree(TreeBinaryTree& root, const Vector3f& terrainPosition,
                                        const Vector3f& terrainSize, int maxTreesPerLeaf)
{
    const std::vector<TreeInstance>& instances = root.database->GetInstances();
    if (instances.empty())
        return false;
    const unsigned long index = (unsigned long)(instances.size() - 1);
    const TreeInstance& tree = instances[index];
    const std::vector<TreeDatabase::Prototype>& prototypes = root.database->GetPrototypes();
    TreeBinaryTree* node = &root;
    for (;;)
    {
        // Boxes grow on the way down, so each node passed still encloses the trees below it. If
        // the insertion is refused at the leaf, the rebuild replaces these boxes.
        EncapsulateBounds(node->bounds, tree, prototypes, terrainPosition, terrainSize);
        if (node->IsLeaf())
            break;
        // Has to be the same test as in Split, or the tree would end up on the other side from its
        // neighbours.
        const float side = node->plane.GetDistanceToPoint(TreeWorldPosition(tree, terrainPosition, terrainSize));
        node = side > 0.0f ? node->left.get() : node->right.get();
    }
    node->meshSortDirection = -1;
    // The cached mesh was made without the new tree, so it is dropped and the state goes back to
    // no mesh.
    if (node->meshState != 0)
    {
        node->meshState = 0;
        DestroyTreeLeafMesh(*node);
    }
    if (node->instances.empty())
    {
        node->instances.push_back(index);
        // The box of an empty leaf may be just the fallback point at the terrain position, so it
        // is computed afresh instead of grown.
        node->bounds = CalculateBounds(instances, node->instances, prototypes, terrainPosition, terrainSize);
        return true;
    }
    // A leaf may fill to twice the build limit before a rebuild is due: with a limit of 50 it
    // takes a 100th tree and refuses the 101st.
    if ((int32_t)node->instances.size() >= 2 * maxTreesPerLeaf)
        return false;
    node->instances.push_back(index);
    EncapsulateBounds(node->bounds, tree, prototypes, terrainPosition, terrainSize);
    return true;
}
