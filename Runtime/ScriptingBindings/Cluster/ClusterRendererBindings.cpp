// The script face of the cluster renderer: the node's role and index, through
// the registered module interface; without one, a player outside any cluster.

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/MonoTypes/ScriptingExceptions.h"
#include "Runtime/Settings/ModuleInterfaces.h"

namespace
{
bool ClusterNetwork_Get_Custom_PropIsMasterOfCluster()
{
    IClusterRenderer* cluster = GetIClusterRenderer();
    return cluster != nullptr && cluster->IsMasterOfCluster();
}

bool ClusterNetwork_Get_Custom_PropIsDisconnected()
{
    IClusterRenderer* cluster = GetIClusterRenderer();
    return cluster == nullptr || cluster->IsDisconnected();
}

int ClusterNetwork_Get_Custom_PropNodeIndex()
{
    IClusterRenderer* cluster = GetIClusterRenderer();
    return cluster != nullptr ? cluster->GetNodeIndex() : -1;
}

void ClusterNetwork_Set_Custom_PropNodeIndex(int index)
{
    if (IClusterRenderer* cluster = GetIClusterRenderer())
        cluster->SetNodeIndex(index);
}
} // namespace

void ExportClusterRendererBindings()
{
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Cluster/ClusterRendererBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallRegistration.h"
}
