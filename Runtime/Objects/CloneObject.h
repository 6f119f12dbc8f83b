#pragma once

#include <functional>
#include <utility>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

// Cloning copies an object for the script calls that instantiate objects.
// Cloning a game object, or a component on one, copies the whole hierarchy
// below that game object: every descendant with all its components (the
// island). Any other object is copied alone. Each source is written to memory
// and read back into its clone; then the references inside the clones are
// remapped, so that references into the island point to the clones and all
// others stay. The clones are awoken as if they had been loaded.

class Object;
class Quaternionf;
class Transform;
class Vector3f;
namespace Orvel
{
class GameObject;
}

/// From each source's instance ID to its clone's, sorted by source ID once all
/// clones exist. Temporary memory of the cloning thread.
typedef vector_map<int, int, std::less<int>, stl_allocator<std::pair<int, int>, kMemTempAlloc, 16> > CloneRemapTable;

/// Clones source with its island, names the clone "<name>(Clone)", awakes and
/// activates the clones and returns the clone of source (null when it cannot be made).
Object* CloneObject(Object& source);

/// Clones source with its island into remap, names the clone "<name>(Clone)"
/// and puts the root Transform at position and rotation (a RectTransform root
/// is awoken with mode 0 first). The clones are left unawoken: the caller awakes them.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& remap);
/// The same with a table of its own, then awakes and activates the clones.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);

/// Produces the island's clones and fills them; returns the clone of source.
/// The clones stay unawoken and their IDs stay in remap. When a source's class
/// cannot be produced the partial island is destroyed and the result is null.
Object* CloneObjectImpl(Object* source, CloneRemapTable& remap);

/// Produces a clone for every object of source's island under one creation
/// lock, records the pairs and sorts them. False (and nothing produced) when
/// some source's class cannot be produced.
bool CollectAndProduceClonedIsland(Object& source, CloneRemapTable& remap);
/// Produces the clones of a game object, its components and, depth first, its
/// children; returns the clone of transform (null without one). The caller
/// holds the creation lock. ok becomes false when a clone cannot be produced.
Transform* CollectAndProduceGameObjectHierarchy(Orvel::GameObject& gameObject, Transform* transform,
                                                CloneRemapTable& remap, bool& ok);
/// Produces the clone of an object outside any game object; false when its class cannot be produced.
bool CollectAndProduceSingleObject(Object& source, CloneRemapTable& remap);
/// A new object of source's class (the caller holds the creation lock); a
/// script component gets source's script. Null when the class cannot be produced.
Object* ProduceClone(Object& source);

/// Clears the clones' hide flags and awakes them through one awake queue
/// (mode 4), which also activates the self-active game objects.
void AwakeAndActivateClonedObjects(const CloneRemapTable& remap);

/// The remapping functor of cloning: a source's instance ID becomes its
/// clone's; IDs outside the table pass unchanged.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& remap) : m_Remap(remap) {}
    /// Binary search in the sorted table.
    int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) override;

private:
    const CloneRemapTable& m_Remap;
};
