// The script face of cluster input: named entries of the ClusterInputManager.
// Getters give the defaults for an absent entry; setters change only entries
// of type custom.

#include <string>

#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/MonoTypes/ICallString.h"

namespace
{
ClusterInput* ClusterEntryNamed(ICallString name)
{
    ClusterInputManager* manager = GetClusterInputManagerPtr();
    return manager != nullptr ? manager->GetInput(name.AsUTF8()) : nullptr;
}

/// The entry when it exists and is of type custom, else null.
ClusterInput* ClusterCustomEntryNamed(ICallString name)
{
    ClusterInput* input = ClusterEntryNamed(name);
    return input != nullptr && input->m_Type == kClusterInputCustom ? input : nullptr;
}

template<class T>
T ClusterEntryValue(ICallString name)
{
    ClusterInput* input = ClusterEntryNamed(name);
    return input != nullptr ? input->GetValue((T*)nullptr) : ClusterInput::GetDefaultValue((T*)nullptr);
}

float ClusterInput_CUSTOM_GetAxis(ICallString name)
{
    return ClusterEntryValue<float>(name);
}

bool ClusterInput_CUSTOM_GetButton(ICallString name)
{
    return ClusterEntryValue<bool>(name);
}

void ClusterInput_CUSTOM_INTERNAL_CALL_GetTrackerPosition(ICallString name, Vector3f* value)
{
    *value = ClusterEntryValue<Vector3f>(name);
}

void ClusterInput_CUSTOM_INTERNAL_CALL_GetTrackerRotation(ICallString name, Quaternionf* value)
{
    *value = ClusterEntryValue<Quaternionf>(name);
}

void ClusterInput_CUSTOM_SetAxis(ICallString name, float value)
{
    if (ClusterInput* input = ClusterCustomEntryNamed(name))
        input->SetValue(value);
}

void ClusterInput_CUSTOM_SetButton(ICallString name, bool value)
{
    if (ClusterInput* input = ClusterCustomEntryNamed(name))
        input->SetValue(value);
}

void ClusterInput_CUSTOM_INTERNAL_CALL_SetTrackerPosition(ICallString name, const Vector3f* value)
{
    if (ClusterInput* input = ClusterCustomEntryNamed(name))
        input->SetValue(*value);
}

void ClusterInput_CUSTOM_INTERNAL_CALL_SetTrackerRotation(ICallString name, const Quaternionf* value)
{
    if (ClusterInput* input = ClusterCustomEntryNamed(name))
        input->SetValue(*value);
}

bool ClusterInput_CUSTOM_AddInput(ICallString name, ICallString deviceName, ICallString serverUrl, int index,
                                  int type)
{
    ClusterInputManager* manager = GetClusterInputManagerPtr();
    return manager != nullptr &&
           manager->AddInput(name.AsUTF8(), deviceName.AsUTF8(), serverUrl.AsUTF8(), index, (ClusterInputType)type);
}

bool ClusterInput_CUSTOM_EditInput(ICallString name, ICallString deviceName, ICallString serverUrl, int index,
                                   int type)
{
    ClusterInputManager* manager = GetClusterInputManagerPtr();
    return manager != nullptr &&
           manager->EditInput(name.AsUTF8(), deviceName.AsUTF8(), serverUrl.AsUTF8(), index, (ClusterInputType)type);
}

bool ClusterInput_CUSTOM_CheckConnectionToServer(ICallString name)
{
    ClusterInputManager* manager = GetClusterInputManagerPtr();
    return manager != nullptr && manager->CheckConnectionToServer(name.AsUTF8());
}
} // namespace

void ExportClusterInputBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cluster/ClusterInputBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
