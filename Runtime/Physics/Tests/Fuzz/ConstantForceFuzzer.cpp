// Fuzz entry of a stored constant force (class 75). The first byte picks the
// form: streamed native, streamed byte-swapped, or read through the type tree
// the component generates. What was read is written, read into a second
// component and written once more: the two written forms must match.
// Properties: no crash, no read outside the bytes, a stable result.

#include <cstdint>
#include <cstdlib>

#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Serialize/Tests/Fuzz/StoredFormFuzzSupport.h"

namespace
{
using namespace FuzzEntrySupport;

ConstantForce* NewConstantForce()
{
    return static_cast<ConstantForce*>(
        Object::Produce(ClassTraits_ConstantForce::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

bool Initialize()
{
    static bool done = false;
    if (!done)
    {
        FuzzEntrySupport::InitializeFuzzEntry();
        EnsureObjectModel();
        done = true;
    }
    return true;
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    Initialize();
    ConstantForce* force = NewConstantForce();
    force->m_Force = Vector3f(5.0f, 0.0f, 0.0f);
    force->m_RelativeForce = Vector3f(0.0f, 0.0f, -2.5f);
    force->m_Torque = Vector3f(0.0f, 1.0f, 0.0f);
    force->m_RelativeTorque = Vector3f(1e30f, -1e-30f, 3.0f);
    const dynamic_array<uint8_t> native = WriteStreamed<false>(*force);
    WriteFormSeed(folder, "pushing", kStoredStreamed, native);
    WriteFormSeed(folder, "pushing-swapped", kStoredStreamedSwapped, WriteStreamed<true>(*force));
    WriteFormSeed(folder, "pushing-tree", kStoredTypeTree, native);
    DestroySingleObject(force);
    ConstantForce* still = NewConstantForce();
    still->Reset();
    WriteFormSeed(folder, "zero", kStoredStreamed, WriteStreamed<false>(*still));
    DestroySingleObject(still);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = Initialize();
    (void)initialized;
    if (size < 1)
        return 0;
    const StoredForm form = (StoredForm)(data[0] % kStoredFormCount);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    ConstantForce* force = NewConstantForce();
    ReadStoredForm(form, bytes, *force, GeneratedTypeTree(&NewConstantForce));
    CheckStableWrittenForm(*force, &NewConstantForce);
    DestroySingleObject(force);
    return 0;
}
