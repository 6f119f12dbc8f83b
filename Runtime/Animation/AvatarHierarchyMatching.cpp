/*
 * Scores transforms against a skeleton and picks the one the skeleton fits best. FindAvatarRoot
 * lists the tree below root with BuildTransformList and scores candidates with HiearchyMatches,
 * which walks skeleton and transforms down together, or with HiearchyMatchesOpt, which compares
 * direct children's names only. The path walk hands a running CRC-32 state down, so a level hashes
 * just its own name and not the whole path.
 */
#include "Runtime/Animation/AvatarHierarchyMatching.h"

#include <cstring>

#include "Runtime/Animation/kinetra/Skeleton.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
const char* HierarchyName(Transform& transform)
{
    Orvel::GameObject* go = transform.GetGameObjectPtr();
    return go != nullptr ? go->GetName() : "";
}
}

kinetra::crc32 AppendPathToHash(const kinetra::crc32& parent, const char* name)
{
    // The parent state is copied, not advanced, because FindChildWithID extends the same state
    // once per sibling.
    kinetra::crc32 hash = parent;
    // The empty state is the one whose checksum is 0.
    if (parent.checksum() != 0)
        hash.process_byte('/');
    if (name != nullptr)
        hash.process_block(name, std::strlen(name));
    return hash;
}

Transform* FindChildWithID(Transform* parent, const kinetra::crc32& parentHash, unsigned int id, kinetra::crc32& childHash,
                           int startIndex)
{
    if (parent == nullptr)
        return nullptr;
    const size_t count = parent->GetChildrenCount();
    // With no children the body never runs, so the modulo cannot divide by zero.
    for (size_t k = 0; k < count; ++k)
    {
        Transform& child = parent->GetChild(((size_t)startIndex + k) % count);
        const kinetra::crc32 hash = AppendPathToHash(parentHash, HierarchyName(child));
        if (hash.checksum() == id)
        {
            childHash = hash;
            return &child;
        }
    }
    return nullptr;
}

int HiearchyMatches(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, int nodeIndex,
                    const kinetra::crc32& hash)
{
    if (transform == nullptr || skeleton == nullptr)
        return 0;
    int count = 0, found = 0;
    // Starting at nodeIndex relies on parents being stored before their children. Nodes below an
    // unmatched one add nothing, as the recursion enters matched children only.
    for (uint32_t i = (uint32_t)nodeIndex; i < skeleton->m_Count; ++i)
    {
        if (skeleton->m_Node[i].m_ParentId != nodeIndex)
            continue;
        kinetra::crc32 childHash;
        // found is just a search hint: when siblings come in skeleton order, the next match is the
        // first child tried.
        Transform* child = FindChildWithID(transform, hash, skeleton->m_ID[i], childHash, found);
        if (child != nullptr)
        {
            count += 1 + HiearchyMatches(child, skeleton, (int)i, childHash);
            ++found;
        }
    }
    return count;
}

int HiearchyMatchesOpt(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, const unsigned int* nameIDs)
{
    if (transform == nullptr || skeleton == nullptr || nameIDs == nullptr)
        return 0;
    int count = 0;
    for (size_t c = 0; c < transform->GetChildrenCount(); ++c)
    {
        const uint32_t id = kinetra::processCRC32(HierarchyName(transform->GetChild(c)));
        for (uint32_t j = 0; j < skeleton->m_Count; ++j)
            count += nameIDs[j] == id ? 1 : 0;
    }
    return count;
}

void BuildTransformList(Transform& root, dynamic_array<Transform*>& list)
{
    list.push_back(&root);
    for (size_t c = 0; c < root.GetChildrenCount(); ++c)
        BuildTransformList(root.GetChild(c), list);
}

Transform* FindAvatarRoot(const kinetra::skeleton::Skeleton* skeleton, const unsigned int* nameIDs, Transform& root,
                          bool hasTransformHierarchy)
{
    dynamic_array<Transform*> list(kMemTempAlloc);
    list.reserve(skeleton != nullptr ? 2 * (size_t)skeleton->m_Count : 0);
    BuildTransformList(root, list);
    int best = 0;
    Transform* result = nullptr;
    for (size_t k = 0; k < list.size(); ++k)
    {
        const int score = hasTransformHierarchy ? HiearchyMatches(list[k], skeleton, 0, kinetra::crc32())
                                                : HiearchyMatchesOpt(list[k], skeleton, nameIDs);
        if (score > best)
        {
            best = score;
            result = list[k];
        }
        // In pre-order, a transform after k has fewer than size - 1 - k transforms below it. With
        // 10 transforms, k = 3 and best = 6, index 4 has at most 5 below it, so the search stops.
        if ((size_t)best >= list.size() - 1 - k)
            break;
    }
    return result;
}
