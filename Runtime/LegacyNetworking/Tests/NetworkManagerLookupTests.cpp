// The network manager's and the master server interface's look-ups answer with
// what their slots hold now, whatever they answered before: the manager in it,
// null for an empty slot or one holding another class, and nothing of a
// destroyed manager once another object takes its place.

#include <gtest/gtest.h>

#include "Runtime/Input/InputManager.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/Objects/Tests/KeptLookUpTestSupport.h"

namespace
{
const KeptLookUp kLookUps[] = {
    {"network manager", ManagerContext::kNetworkManager, NetworkManager::GetClassIDStatic(),
     InputManager::GetClassIDStatic(), [] { return static_cast<Object*>(GetNetworkManagerPtr()); }},
    {"master server interface", ManagerContext::kMasterServerInterface, MasterServerInterface::GetClassIDStatic(),
     InputManager::GetClassIDStatic(), [] { return static_cast<Object*>(GetMasterServerInterfacePtr()); }},
};

class NetworkManagerLookupTest : public KeptLookUpTest
{
};

TEST_F(NetworkManagerLookupTest, AnswersWhatTheSlotHoldsNow)
{
    ExpectEachAnswersWhatItsSlotHoldsNow(kLookUps);
}

TEST_F(NetworkManagerLookupTest, ADestroyedManagerIsNotAnsweredForWhatTakesItsPlace)
{
    ExpectNoDestroyedManagerIsAnswered(kLookUps);
}
}
