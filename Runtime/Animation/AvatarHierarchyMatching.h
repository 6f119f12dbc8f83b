#pragma once

// Transforms found by path hash and the transform under an Animator that
// best matches its avatar's skeleton. Skeleton nodes are named by the CRC-32
// of their "/"-joined path below the skeleton root; a flattened hierarchy
// names them by their own name alone.

#include "Runtime/Animation/kinetra/Crc32.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Transform;

namespace kinetra
{
namespace skeleton
{
struct Skeleton;
}
}

/// The running hash of parent's path continued by name ("/" first unless parent is the empty state).
kinetra::crc32 AppendPathToHash(const kinetra::crc32& parent, const char* name);
/// The child of parent whose path hash is id, its running hash in childHash; the
/// children are looked at from startIndex on, wrapping around. Null when none matches.
Transform* FindChildWithID(Transform* parent, const kinetra::crc32& parentHash, unsigned int id, kinetra::crc32& childHash,
                           int startIndex);
/// How many skeleton nodes below nodeIndex are found at their paths below transform.
int HiearchyMatches(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, int nodeIndex,
                    const kinetra::crc32& hash);
/// For a flattened hierarchy: the pairs of a direct child and a node of that name.
int HiearchyMatchesOpt(Transform* transform, const kinetra::skeleton::Skeleton* skeleton, const unsigned int* nameIDs);
/// root, then each child's list in child order.
void BuildTransformList(Transform& root, dynamic_array<Transform*>& list);
/// The first transform at or below root with the best match of the skeleton; null when none matches.
Transform* FindAvatarRoot(const kinetra::skeleton::Skeleton* skeleton, const unsigned int* nameIDs, Transform& root,
                          bool hasTransformHierarchy);
