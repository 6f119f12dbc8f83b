#pragma once

#include "Runtime/Core/Allocator/MemoryLabels.h"

class Object;

/// A persistent class ID, the number that names an engine class in serialized
/// files. Registered IDs lie below Object::kMaxClassIDCount (327).
typedef int ClassIDType;

/// How a new object enters the instance-ID map.
enum ObjectCreationMode
{
    /// Entered in the map under the creation mutex.
    kCreateObjectDefault = 0,
    /// Made on the loading thread: an object given an instance ID is not
    /// entered; the persistent manager registers it at integration.
    kCreateObjectFromNonMainThread = 1,
    /// The caller holds the creation mutex: the map is updated without taking it.
    kCreateObjectDefaultNoLock = 2
};

/// Creates an instance of a class; null for an abstract class.
typedef Object* (*ObjectFactory)(MemLabelIdentifier label, ObjectCreationMode mode);

/// Start-up and shut-down callbacks of a class.
typedef void ClassCallback();

/// Flags of a class in the class list.
enum ClassListFlags
{
    kClassAbstract = 1 << 0,
    kClassSealed = 1 << 1,
    kClassHasInitialize = 1 << 2,
    kClassHasPostInitialize = 1 << 3,
    kClassHasCleanup = 1 << 4
};
