#pragma once

#include <set>
#include <vector>

#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"

class Object;

/// The functor that collects the objects reachable through strong references:
/// each reference it is shown joins the set when its field carries
/// kStrongReferenceFlag and its object exists or can be loaded; the references
/// of every object that joins are visited in turn. It never changes a reference.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>* ids) : m_IDs(ids) {}

    /// Collects instanceID (see above) and returns it unchanged.
    int GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags) override;
    /// Visits the references of every object collected and not visited yet.
    void VisitPending();

private:
    std::set<int>* m_IDs;
    std::vector<Object*> m_Pending;
};

/// Adds the object and everything reachable from it through strong references
/// to ids, loading what is not in memory yet.
void CollectPPtrs(Object& object, std::set<int>* ids);
/// The same as objects, in ascending instance-ID order (IDs without an object are left out).
void CollectPPtrs(Object& object, std::vector<Object*>& objects);
