#pragma once

// Engine objects with hand-written transfers for the serialization tests.
// Their class IDs are not registered; the redirects begin the "Base" root for
// the kinds that follow type trees, as registered classes do.

#include <string>
#include <vector>

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

template<class Derived>
class SerializeTestObjectBase : public Object
{
public:
    explicit SerializeTestObjectBase(int classID)
        : Object(kMemBaseObject, kCreateObjectDefault), m_ClassID(classID) {}

    int GetClassIDVirtualInternal() const override { return m_ClassID; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { calls.push_back("AwakeFromLoad" + std::to_string((int)mode)); }
    void CheckConsistency() override { calls.push_back("CheckConsistency"); }

#define SERIALIZE_TEST_REDIRECT_1(unused, kind) \
    void VirtualRedirectTransfer(kind& transfer) override { RedirectTransfer(transfer); }
#define SERIALIZE_TEST_REDIRECT_0(unused, kind)
#define SERIALIZE_TEST_REDIRECT(unused, kind, overridable) SERIALIZE_TEST_REDIRECT_##overridable(unused, kind)
    ORVEL_TRANSFER_KINDS(SERIALIZE_TEST_REDIRECT, unused)
#undef SERIALIZE_TEST_REDIRECT
#undef SERIALIZE_TEST_REDIRECT_0
#undef SERIALIZE_TEST_REDIRECT_1

    /// The virtual calls the object received, in order.
    std::vector<std::string> calls;

protected:
    int m_ClassID;

private:
    template<class TransferFunction>
    void RedirectTransfer(TransferFunction& transfer)
    {
        Derived& self = static_cast<Derived&>(*this);
        if constexpr (TransferFunction::NeedsTypeTree())
            transfer.Transfer(self, "Base");
        else
            self.Transfer(transfer);
    }
};

/// Makes an object of T with a run-time instance ID.
template<class T, class... Args>
T* NewSerializeTestObject(Args... args)
{
    T* object = new (kMemBaseObject, 16, __FILE__, __LINE__) T(args...);
    Object::AllocateAndAssignInstanceID(object);
    return object;
}

/// A few fields, a link left out of in-memory copies and two references, one
/// of them strong. With extraField its layout has one more field.
class LinkedTestObject : public SerializeTestObjectBase<LinkedTestObject>
{
public:
    explicit LinkedTestObject(int classID = 305) : SerializeTestObjectBase<LinkedTestObject>(classID) {}

    bool GetNeedsPerObjectTypeTree() const override { return needsPerObjectTypeTree; }
    static const char* GetTypeString() { return "LinkedTestObject"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(number, "number");
        transfer.Transfer(text, "text");
        transfer.Align();
        if (extraField)
            transfer.Transfer(extra, "extra");
        if ((transfer.GetFlags() & kSkipObjectLinks) == 0)
            transfer.Transfer(link, "link");
        transfer.Transfer(strong, "strong", kStrongReferenceFlag);
        transfer.Transfer(weak, "weak");
    }

    bool needsPerObjectTypeTree = false;
    bool extraField = false;
    int number = 0;
    std::string text;
    int extra = 0;
    PPtr<Object> link;
    PPtr<Object> strong;
    PPtr<Object> weak;
};
