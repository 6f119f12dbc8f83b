/*
 * Supplies the message tests with the expected numbering, with handlers that write each call into
 * gCalls, and with a fixture that empties gCalls before a test and rebuilds the message tables
 * after it. A test registers the handlers, has a message handled and compares gCalls or the stored
 * callbacks with what it expects.
 */
#pragma once

// The fixtures and helpers of the message tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include "Runtime/Objects/Tests/ComponentClassIDs.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <cstring>

namespace
{
using Orvel::GameObject;

const int kRenderer = 25;
const int kSkinnedMeshRenderer = 137;

/// Every built-in message with the ID numbering gives it (-1: not numbered).
const std::pair<const char*, int> kExpectedIDs[] = {
    {"OnTriggerEnter", 62}, {"OnTriggerExit", 64}, {"OnTriggerStay", 66}, {"OnCollisionEnter", 17},
    {"OnCollisionExit", 19}, {"OnCollisionStay", 21}, {"OnCollisionEnter2D", 18}, {"OnCollisionExit2D", 20},
    {"OnCollisionStay2D", 22}, {"OnTriggerEnter2D", 63}, {"OnTriggerExit2D", 65}, {"OnTriggerStay2D", 67},
    {"OnJointBreak2D", 44}, {"OnJointBreak", 43}, {"OnTransformChanged", 59}, {"OnBeforeTransformParentChanged", 9},
    {"OnTransformParentChanged", 61}, {"OnTransformChildrenChanged", 60}, {"OnParticleCollision", 49},
    {"OnDidModifyMeshValidity", 35}, {"OnDidModifyMeshDelete", 34}, {"OnDidModifyMeshBounds", 33},
    {"OnDidModifyMesh", 32}, {"OnLayersChanged", 45}, {"OnDestroyedComponent", -1}, {"OnDidAddComponent", 25},
    {"OnDidRemoveComponent", 37}, {"OnBecameVisible", 8}, {"OnBecameInvisible", 7}, {"OnWillRenderObject", 69},
    {"OnPreCull", 53}, {"OnPostRender", 52}, {"OnPreRender", 54}, {"OnControllerColliderHit", 24},
    {"OnAnimatorMove", 2}, {"OnAnimatorMoveBuiltin", 3}, {"OnAnimatorIK", 1}, {"ForceRecreateCollider", 0},
    {"OnServerInitialized", 57}, {"OnPlayerConnected", 50}, {"OnConnectedToServer", 23}, {"OnPlayerDisconnected", 51},
    {"OnDisconnectedFromServer", 40}, {"OnFailedToConnect", 41}, {"OnFailedToConnectToMasterServer", 42},
    {"OnDisconnectedFromMasterServer", 39}, {"OnMasterServerEvent", 47}, {"OnLevelWasLoaded", 46},
    {"OnApplicationPause", 5}, {"OnApplicationFocus", 4}, {"OnApplicationQuit", 6}, {"OnTerrainChanged", 58},
    {"OnDidModifyAnimatorController", 28}, {"OnDidModifyMotion", 36}, {"OnDidDeleteMotion", 27},
    {"OnDidVelocityChange", 38}, {"OnDidModifyAvatar", 30}, {"OnRectTransformRemoved", 56},
    {"OnDidModifyAudioMixer", 29}, {"OnChangeAudioMixerFloat", 14}, {"OnChangeAudioMixerMute", 15},
    {"OnChangeAudioMixerSolo", 16}, {"OnChangeAudioMixerBypassGroupEffects", 12},
    {"OnChangeAudioMixerBypassSingleEffect", 13}, {"OnRectTransformDimensionsChange", 55}, {"OnMovieEvent", 48},
    {"OnCanvasGroupChanged", 10}, {"OnCanvasHierarchyChanged", 11}, {"OnDidDeleteBillboard", 26},
    {"OnDidModifyBillboardBounds", 31}, {"OnUpdateCollider2D", 68},
};

// Calls in the order they were made. The namespace is unnamed, so each source file that includes
// this header has a vector of its own.
std::vector<std::string> gCalls;

// Casts the receiver to Object for its class name, so it has to be run on a real object. CatchAll
// and Record ignore the receiver and can be run with null.
inline void BaseTransformChanged(void* receiver, int, MessageData&)
{
    gCalls.push_back(std::string("base ") + static_cast<Object*>(receiver)->GetClassName());
}
// Differs from the base handler in its prefix alone, so that gCalls tells which of the two ran.
inline void OwnTransformChanged(void* receiver, int, MessageData&)
{
    gCalls.push_back(std::string("own ") + static_cast<Object*>(receiver)->GetClassName());
}
// The ID has to be a numbered one: MessageIDToName answers null past the last message, and a null
// pointer cannot be appended to a string.
inline void CatchAll(void*, int messageID, MessageData&)
{
    gCalls.push_back(std::string("catch-all ") + GameObject::GetMessageHandler().MessageIDToName(messageID));
}
// The filter that goes with a catch-all handler. Data that already holds a parameter is refused
// even for the pause message: after SetData(true) the type is 100001, not 0.
inline bool CanHandleOnlyPause(void*, int messageID, MessageData& data)
{
    return data.type == 0 && messageID == kPlayerPause.messageID;
}
inline void Record(void*, int messageID, MessageData&)
{
    gCalls.push_back(GameObject::GetMessageHandler().MessageIDToName(messageID));
}

class MessageTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        gCalls.clear();
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        // The tables are reached through GameObject and outlive the test, so they are rebuilt
        // without its registration function; its handlers would otherwise still be there for the
        // next test.
        RebuildMessageTables(nullptr);
    }
};

}
