// The managed "Collision" object a collision message hands to scripts: built
// from the contact record, always describing the other side of the pair as
// the receiving object sees it.

#include <cstddef>
#include <cstring>

#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Collision.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
/// The managed ContactPoint value: the colliders travel as instance IDs.
struct ScriptingContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
};
static_assert(sizeof(ScriptingContactPoint) == 32, "ContactPoint is 32 bytes");

/// The fields of a managed Collision after its object header, in declaration order.
struct ScriptingCollision
{
    Vector3f impulse;
    Vector3f relativeVelocity;
    MonoObject* rigidbody;
    MonoObject* collider;
    MonoArray* contacts;
};
static_assert(offsetof(ScriptingCollision, rigidbody) == 24, "references follow the two vectors");

/// Object header size of a managed object on this runtime.
const size_t kManagedObjectHeaderSize = 16;

MonoObject* WrapperFor(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

int32_t InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}
}

MonoObject* ConvertContactToMono(Collision* collision)
{
    if (collision == nullptr)
        return nullptr;
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    if (classes.collision == nullptr)
        return nullptr;
    MonoObject* object = scripting_object_new(classes.collision);
    if (object == nullptr)
        return nullptr;

    // The receiver is the first object of the pair unless flipped: the fields
    // name the other one, and the relative velocity is the other's velocity
    // minus the receiver's.
    const bool flipped = collision->flipped;
    ScriptingCollision fields;
    std::memset(static_cast<void*>(&fields), 0, sizeof(fields));
    fields.impulse = collision->impulse;
    fields.relativeVelocity = flipped ? collision->relativeVelocity : -collision->relativeVelocity;
    fields.rigidbody = WrapperFor(flipped ? collision->bodyA : collision->bodyB);
    fields.collider = WrapperFor(flipped ? collision->colliderA : collision->colliderB);

    if (classes.contactPoint != nullptr)
    {
        const uint32_t count = (uint32_t)collision->contacts.size();
        fields.contacts = scripting_array_new(classes.contactPoint, sizeof(ScriptingContactPoint), count);
        for (uint32_t i = 0; fields.contacts != nullptr && i < count; ++i)
        {
            const ContactPoint& contact = collision->contacts[i];
            ScriptingContactPoint point;
            point.point = contact.point;
            point.normal = flipped ? -contact.normal : contact.normal;
            point.thisColliderInstanceID = InstanceIDOf(flipped ? collision->colliderB : collision->colliderA);
            point.otherColliderInstanceID = InstanceIDOf(flipped ? collision->colliderA : collision->colliderB);
            std::memcpy(scripting_array_element_ptr(fields.contacts, i, sizeof(ScriptingContactPoint)), &point,
                        sizeof(point));
        }
    }
    std::memcpy(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize, &fields, sizeof(fields));
    return object;
}
