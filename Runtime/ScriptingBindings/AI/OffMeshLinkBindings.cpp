// The internal calls of OffMeshLink and OffMeshLinkData: fields read directly,
// setters through the link; a new end transform flags the link for an update
// (when it updates itself), the one it already has does not.

#include "Runtime/AI/OffMeshLink.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Resolves the wrapper to its link for the calls below; the setters of the two ends keep the
// returned reference, because they need both the link and one of its fields.
OffMeshLink& LinkOf(MonoObject* self) { return Self<OffMeshLink>(self); }

// A static call: link data carries an instance ID instead of a reference. An ID of 0, one that no
// longer resolves, or one that belongs to an object of another type gives null.
MonoObject* OffMeshLinkData_CUSTOM_GetOffMeshLinkInternal(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The lookup is typed, so the ID of a GameObject, for example, does not come back as a link.
    OffMeshLink* link = PPtrForInstanceID<OffMeshLink>(instanceID);
    return link != nullptr ? Wrap(link) : nullptr;
}

bool OffMeshLink_Get_Custom_PropActivated(MonoObject* self) { return LinkOf(self).m_Activated; }
void OffMeshLink_Set_Custom_PropActivated(MonoObject* self, unsigned char value) { LinkOf(self).SetActivated(value != 0); }
bool OffMeshLink_Get_Custom_PropOccupied(MonoObject* self) { return LinkOf(self).GetOccupied(); }
float OffMeshLink_Get_Custom_PropCostOverride(MonoObject* self) { return LinkOf(self).m_CostOverride; }
void OffMeshLink_Set_Custom_PropCostOverride(MonoObject* self, float value) { LinkOf(self).SetCostOverride(value); }
bool OffMeshLink_Get_Custom_PropBiDirectional(MonoObject* self) { return LinkOf(self).m_BiDirectional; }
void OffMeshLink_Set_Custom_PropBiDirectional(MonoObject* self, unsigned char value)
{
    LinkOf(self).SetBiDirectional(value != 0);
}
void OffMeshLink_CUSTOM_UpdatePositions(MonoObject* self) { LinkOf(self).UpdatePositions(); }
int OffMeshLink_Get_Custom_PropArea(MonoObject* self) { return (int)LinkOf(self).m_AreaIndex; }
// The cast keeps the bits, so a negative area reaches the link as a very large number.
void OffMeshLink_Set_Custom_PropArea(MonoObject* self, int value) { LinkOf(self).SetArea((unsigned)value); }
// The older name of the area.
int OffMeshLink_Get_Custom_PropNavMeshLayer(MonoObject* self) { return OffMeshLink_Get_Custom_PropArea(self); }
void OffMeshLink_Set_Custom_PropNavMeshLayer(MonoObject* self, int value) { OffMeshLink_Set_Custom_PropArea(self, value); }
bool OffMeshLink_Get_Custom_PropAutoUpdatePositions(MonoObject* self) { return LinkOf(self).m_AutoUpdatePositions; }
void OffMeshLink_Set_Custom_PropAutoUpdatePositions(MonoObject* self, unsigned char value)
{
    // Only stores the switch. Turning it on does not flag the link by itself; SetLinkEnd reads it
    // when an end changes later.
    LinkOf(self).m_AutoUpdatePositions = value != 0;
}

// The end is held as an instance ID and resolved here. An end never assigned and one whose
// transform is gone both read as null in the script.
MonoObject* LinkEndToScripting(const PPtr<Transform>& end)
{
    Transform* transform = end;
    return transform != nullptr ? Wrap(transform) : nullptr;
}
// The end passed in must be a field of the same link, since one call changes the end and the
// other's flag.
void SetLinkEnd(OffMeshLink& link, PPtr<Transform>& end, MonoObject* transform)
{
    // Null becomes ID 0, so clearing an end takes the same way as assigning one, and clearing an
    // end that is already empty counts as no change.
    const int instanceID = transform != nullptr ? Scripting::GetInstanceIDFromScriptingWrapper(transform) : 0;
    // IDs are compared, not objects, so nothing has to be resolved. Without this return a script
    // that assigns the same transform each frame would flag the link each time.
    if (instanceID == end.GetInstanceID())
        return;
    end.SetInstanceID(instanceID);
    // The flag takes the value of the switch. A link that does not update itself keeps its new end
    // but is not flagged, and its positions wait for a call such as UpdatePositions.
    link.m_ShouldUpdate = link.m_AutoUpdatePositions;
}
MonoObject* OffMeshLink_Get_Custom_PropStartTransform(MonoObject* self) { return LinkEndToScripting(LinkOf(self).m_Start); }
void OffMeshLink_Set_Custom_PropStartTransform(MonoObject* self, MonoObject* value)
{
    OffMeshLink& link = LinkOf(self);
    SetLinkEnd(link, link.m_Start, value);
}
MonoObject* OffMeshLink_Get_Custom_PropEndTransform(MonoObject* self) { return LinkEndToScripting(LinkOf(self).m_End); }
void OffMeshLink_Set_Custom_PropEndTransform(MonoObject* self, MonoObject* value)
{
    OffMeshLink& link = LinkOf(self);
    SetLinkEnd(link, link.m_End, value);
}
}

// Forms part of the three names used in the export function below. The one table also holds the
// call of OffMeshLinkData, which the tests expect first.
#define ORVEL_ICALL_GROUP OffMeshLink
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/AI/OffMeshLinkBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportOffMeshLinkBindings()
{
    // The arrays pair by index and share this count; the tests expect 19 entries, one for the link
    // data and 18 for the link.
    RegisterInternalCallTable(s_OffMeshLink_IcallNames, s_OffMeshLink_IcallFuncs, kOffMeshLink_IcallCount);
}
