// Foundation, SDK entry points, materials, tasks and the Bullet memory hooks.
#include "Platform/PhysX/PxPhysicsAPI.h"
#include "Platform/PhysX/PhysXInternal.h"
#include "Platform/PhysX/Fake/PhysXFake.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdio>

namespace physx
{
// ---- math ------------------------------------------------------------------
PxQuat::PxQuat(float angle, const PxVec3& axis)
{
    // The stored vector part is the axis times the sine of half the angle, so the result has unit
    // length only for a unit axis. A quarter turn about x has half angle 0.785 and gives (0.707,
    // 0, 0, 0.707).
    const float s = std::sin(angle * 0.5f);
    x = axis.x * s; y = axis.y * s; z = axis.z * s; w = std::cos(angle * 0.5f);
}

// ---- foundation ---------------------------------------------------------------
namespace internal
{
// The one live foundation, set by the FoundationImpl constructor and cleared by release(). The
// Bullet hooks below use it without a null test, so it has to be set for as long as they are
// installed.
FoundationImpl* gFoundation = nullptr;

namespace
{
bool gUseFake = false, gFailFoundation = false, gFailPhysics = false, gFailActors = false;
std::vector<fake::Call> gCalls;
} // namespace

// False without a foundation, so calls made before creation or after release are not recorded.
// UseFakeBackend() changes only gUseFake, which is read when the next foundation is created.
bool IsFake() { return gFoundation && gFoundation->m_Fake; }

bool FakeActorCreationFails() { return IsFake() && gFailActors; }

void RecordCall(const char* name, PxActor* actor, const PxVec3& v, int mode)
{
    if (!IsFake())
        return;
    fake::Call c;
    c.name = name;
    c.actor = actor;
    c.vector = v;
    c.mode = mode;
    gCalls.push_back(c);
}

void RecordFakeCall(const fake::Call& call)
{
    if (IsFake())
        gCalls.push_back(call);
}

void ReportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    // The error level is a bit mask: a code with no bit in it is dropped, and so is every report
    // made while no foundation exists.
    if (gFoundation && (gFoundation->getErrorLevel() & static_cast<PxU32>(code)))
        gFoundation->getErrorCallback().reportError(code, message, file, line);
}

namespace
{
void* BulletAlloc(size_t size)
{
    return gFoundation->getAllocatorCallback().allocate(size, "Bullet", __FILE__, __LINE__);
}
void BulletFree(void* p)
{
    if (p)
        gFoundation->getAllocatorCallback().deallocate(p);
}
// The callback gives 16-byte alignment; larger alignments keep the original
// pointer in front of the aligned block.
void* BulletAllocAligned(size_t size, int alignment)
{
    // A smaller alignment would leave the pointer slot in front of the block misaligned. The mask
    // below also needs a power of two.
    if (alignment < static_cast<int>(sizeof(void*)))
        alignment = sizeof(void*);
    char* raw = static_cast<char*>(BulletAlloc(size + alignment + sizeof(void*)));
    if (!raw)
        return nullptr;
    // With 8-byte pointers, raw 1008 and alignment 32: 1008 + 8 + 31 = 1047, rounded down to 1024.
    // The slot then takes 1016 to 1023, inside the block. The result lies at most 39 bytes past
    // raw, which the 40 extra bytes cover.
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}
void BulletFreeAligned(void* p)
{
    if (p)
        BulletFree(static_cast<void**>(p)[-1]);
}
} // namespace

FoundationImpl::FoundationImpl(PxAllocatorCallback& a, PxErrorCallback& e) : m_Allocator(a), m_Error(e)
{
    // Set before the hooks go in, since BulletAlloc reaches the allocator through it.
    gFoundation = this;
    btAlignedAllocSetCustom(BulletAlloc, BulletFree);
    btAlignedAllocSetCustomAligned(BulletAllocAligned, BulletFreeAligned);
}

void FoundationImpl::release()
{
    ForgetBoxFeatures();
    // From here Bullet uses its default allocators again. A block it got through the hooks must be
    // freed before this point, or it would be handed to the wrong free function.
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    gFoundation = nullptr;
    delete this;
}
} // namespace internal

using namespace internal;

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errorCallback)
{
    // Refusals go to the caller's own callback, because there may be no foundation to report
    // through. When both conditions hold, the message names the existing foundation.
    if (version != PX_PHYSICS_VERSION || gFoundation)
    {
        errorCallback.reportError(PxErrorCode::eINVALID_PARAMETER,
                                  gFoundation ? "PxCreateFoundation: a foundation already exists" : "PxCreateFoundation: version mismatch",
                                  __FILE__, __LINE__);
        return nullptr;
    }
    if (gFailFoundation)
        return nullptr;
    FoundationImpl* f = new FoundationImpl(allocator, errorCallback);
    f->m_Fake = gUseFake;
    return f;
}

namespace fake
{
void UseFakeBackend(bool on) { internal::gUseFake = on; }
bool IsFakeBackend() { return internal::IsFake(); }
void FailFoundationCreation(bool on) { internal::gFailFoundation = on; }
void FailPhysicsCreation(bool on) { internal::gFailPhysics = on; }
void FailActorCreation(bool on) { internal::gFailActors = on; }
const std::vector<Call>& Calls() { return internal::gCalls; }
void ClearCalls() { internal::gCalls.clear(); }
} // namespace fake

PxPhysics* PxCreateBasePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, PxProfileZoneManager*)
{
    // Foundations are compared by address. The report goes through the current foundation, so with
    // none alive the call just returns null.
    if (version != PX_PHYSICS_VERSION || &foundation != gFoundation)
    {
        ReportError(PxErrorCode::eINVALID_PARAMETER, "PxCreateBasePhysics: version mismatch or foreign foundation", __FILE__, __LINE__);
        return nullptr;
    }
    if (gFailPhysics)
        return nullptr;
    return new PhysicsImpl(foundation, scale);
}

void PxRegisterArticulations(PxPhysics&) {}
void PxRegisterHeightFields(PxPhysics&) {}
void PxRegisterCloth(PxPhysics&) {}
void PxRegisterParticles(PxPhysics&) {}
bool PxInitExtensions(PxPhysics&) { return true; }
void PxCloseExtensions() {}
bool PxInitVehicleSDK(PxPhysics&, void*) { return true; }
void PxCloseVehicleSDK(void*) {}

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params)
{
    if (version != PX_PHYSICS_VERSION || &foundation != gFoundation)
        return nullptr;
    return CreateCooking(params);
}

// ---- materials ----------------------------------------------------------------
namespace internal
{
void MaterialImpl::release()
{
    // Taken off the owner's list first, so that ~PhysicsImpl does not delete it a second time.
    m_Owner->ForgetMaterial(this);
    delete this;
}

PhysicsImpl::PhysicsImpl(PxFoundation& f, const PxTolerancesScale& s) : m_Foundation(f), m_Scale(s) {}

PhysicsImpl::~PhysicsImpl()
{
    ForgetBoxFeatures();
    // Deleted directly and not through release(), which would erase from the vector this loop is
    // walking.
    for (MaterialImpl* m : m_Materials)
        delete m;
    FreeRetiredHandles();
}

void PhysicsImpl::release() { delete this; }

PxConvexMesh* PhysicsImpl::createConvexMesh(PxInputStream& stream)
{
    ConvexMeshImpl* mesh = ReadConvexMesh(stream);
    if (!mesh)
        PX_INVALID("PxPhysics::createConvexMesh: the stream is not a convex mesh cooked in our format, or it is truncated or damaged");
    return mesh;
}

PxTriangleMesh* PhysicsImpl::createTriangleMesh(PxInputStream& stream)
{
    TriangleMeshImpl* mesh = ReadTriangleMesh(stream);
    if (!mesh)
        PX_INVALID("PxPhysics::createTriangleMesh: the stream is not a triangle mesh cooked in our format, or it is truncated or damaged");
    return mesh;
}

PxMaterial* PhysicsImpl::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    if (m_Materials.size() >= kMaxMaterials)
    {
        ReportError(PxErrorCode::eINVALID_OPERATION, "createMaterial: too many materials", __FILE__, __LINE__);
        return nullptr;
    }
    MaterialImpl* m = new MaterialImpl(this);
    m->m_Static = staticFriction;
    m->m_Dynamic = dynamicFriction;
    m->m_Restitution = restitution;
    m_Materials.push_back(m);
    return m;
}

void PhysicsImpl::ForgetMaterial(MaterialImpl* m)
{
    // From the back: materials are mostly released in reverse order of creation.
    for (size_t i = m_Materials.size(); i-- > 0;)
        if (m_Materials[i] == m)
        {
            m_Materials.erase(m_Materials.begin() + i);
            return;
        }
}

PxU32 PhysicsImpl::getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start) const
{
    PxU32 n = 0;
    // Fills one page of the list: with 5 materials, size 2 and start 4 it writes one pointer and
    // returns 1. A start past the end returns 0.
    for (size_t i = start; i < m_Materials.size() && n < size; ++i)
        buffer[n++] = m_Materials[i];
    return n;
}
} // namespace internal

// ---- tasks ------------------------------------------------------------------
void PxTaskManager::dispatch(PxBaseTask& task)
{
    // Without a dispatcher, or with mRunHere set, the task runs on the calling thread before
    // dispatch() returns. Its release() may then launch the continuation in the same way, nested
    // in this call.
    if (mDispatcher && !mRunHere)
        mDispatcher->submitTask(task);
    else
    {
        task.run();
        task.release();
    }
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* c)
{
    mTm = &tm;
    // The count starts at one for the creator, whose removeReference() launches the task. The
    // reference taken on the continuation keeps that one from starting until this task has been
    // released.
    mRefCount = 1;
    mCont = c;
    if (mCont)
        mCont->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* c)
{
    setContinuation(*c->getTaskManager(), c);
}

void PxLightCpuTask::addReference() { __atomic_add_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL); }

void PxLightCpuTask::removeReference()
{
    // The atomic decrement lets exactly one thread see zero, so the last holder alone dispatches
    // the task.
    if (__atomic_sub_fetch(&mRefCount, 1, __ATOMIC_ACQ_REL) == 0 && mTm)
        mTm->dispatch(*this);
}

PxI32 PxLightCpuTask::getReference() const { return __atomic_load_n(&mRefCount, __ATOMIC_ACQUIRE); }

void PxLightCpuTask::release()
{
    PxBaseTask* c = mCont;
    // Cleared before the reference is given up, so a second release() does not take another one
    // from the continuation.
    mCont = nullptr;
    if (c)
        c->removeReference();
}
} // namespace physx
