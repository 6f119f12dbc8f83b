// Scene-query hits handed to scripts as managed RaycastHit arrays.

#include <cstring>

#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Physics/RaycastHit.h"

// Zero hits give an empty array, not null. If the array cannot be created, the loop never runs and
// null is returned.
MonoArray* ConvertNativeRaycastHitsToManaged(const std::vector<RaycastHit>& hits)
{
    MonoClass* type = GetPhysicsScriptingClasses().raycastHit;
    if (type == nullptr)
        return nullptr;
    const uint32_t count = (uint32_t)hits.size();
    MonoArray* array = scripting_array_new(type, sizeof(RaycastHit), count);
    for (uint32_t i = 0; array != nullptr && i < count; ++i)
    {
        RaycastHit element = hits[i];
        MonoObject* managed = element.collider != nullptr ? Scripting::ScriptingWrapperFor(element.collider) : nullptr;
        // Only the 40 bytes before the collider field go over unchanged. The last 8 hold a native
        // pointer in the source, so the managed reference is written there separately; copying all
        // 48 bytes would hand scripts a native address as an object.
        std::memcpy(scripting_array_element_ptr(array, i, sizeof(RaycastHit)), &element, offsetof(RaycastHit, collider));
        std::memcpy(static_cast<char*>(scripting_array_element_ptr(array, i, sizeof(RaycastHit))) + offsetof(RaycastHit, collider),
                    &managed, sizeof(managed));
    }
    return array;
}
