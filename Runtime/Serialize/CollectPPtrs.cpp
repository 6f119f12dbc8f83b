/*
 * Walks strong references from a root object with a work list instead of recursion. Transferring
 * an object shows its references to GenerateInstanceID, which queues the objects not seen before,
 * and VisitPending runs until the queue is empty. The ID set admits each object once, so cycles
 * end.
 */
#include "Runtime/Serialize/CollectPPtrs.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectLookup.h"

namespace
{
Object* FindOrLoadObject(int instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr ? object : ReadObjectFromPersistentManager(instanceID);
}
}

int IDCollectorFunctor::GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags)
{
    if ((metaFlags & kStrongReferenceFlag) == 0 || instanceID == 0)
        return instanceID;
    // Resolved before the insert, so an ID without an object never enters the set.
    Object* object = FindOrLoadObject(instanceID);
    if (object == nullptr)
        return instanceID;
    // The references of a new object are visited from VisitPending rather than
    // from here, so that long chains of references do not deepen the stack.
    if (m_IDs->insert(instanceID).second)
        m_Pending.push_back(object);
    return instanceID;
}

void IDCollectorFunctor::VisitPending()
{
    while (!m_Pending.empty())
    {
        // Taken off the list before the transfer, which can push onto the same vector.
        Object* object = m_Pending.back();
        m_Pending.pop_back();
        RemapPPtrTransfer transfer(kNoTransferInstructionFlags, false);
        transfer.SetGenerateIDFunctor(this);
        object->VirtualRedirectTransfer(transfer);
    }
}

// An ID already in ids is not visited: if the root's is there, nothing is walked.
void CollectPPtrs(Object& object, std::set<int>* ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongReferenceFlag);
    collector.VisitPending();
}

void CollectPPtrs(Object& object, std::vector<Object*>& objects)
{
    std::set<int> ids;
    CollectPPtrs(object, &ids);
    for (int instanceID : ids)
    {
        if (Object* found = FindOrLoadObject(instanceID))
            objects.push_back(found);
    }
}
