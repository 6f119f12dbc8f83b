#include "Platform/Metal/Metal.h"
#include "Platform/Metal/MetalStandIn.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// The mutex guards the three containers. The atomics are used without it, so counting takes no
// lock.
struct MetalStandInState
{
    std::mutex mutex;
    std::atomic<bool> enabled{false};
    // One entry per planned failure; the same kind listed twice makes two creations fail.
    std::vector<std::string> failNext;
    std::vector<std::string> lookups;
    std::set<std::string> logged;
    std::atomic<uint64_t> committed{0}, presented{0}, validationErrors{0}, created{0};
};

MetalStandInState& StandInState()
{
    // Not deleted, because the trace object's destructor still reads the counters during exit.
    static MetalStandInState* state = new MetalStandInState();
    return *state;
}

// The stand-in's trace at exit, also when the process ends without running
// its destructors (the device's destruction writes it first).
struct MetalStandInTrace
{
    ~MetalStandInTrace() { MetalStandIn::WriteTrace(); }
} s_MetalStandInTrace;

// One list per thread for all its nested pools, created by the thread's first pool. Each pool owns
// the part from its m_Mark to the end.
thread_local std::vector<MTLObject*>* t_AutoreleasedObjects = nullptr;

// Objects autoreleased outside any pool are released when their thread ends.
struct MetalThreadPool
{
    std::vector<MTLObject*> objects;
    ~MetalThreadPool()
    {
        for (MTLObject* object : objects)
            object->release();
    }
};
thread_local MetalThreadPool t_OutsidePool;
thread_local int t_PoolDepth = 0;

// Gives every class a plain function with the same signature, which the table below can store as a
// pointer.
template<class T>
MTLObject* NewMetalInstance()
{
    return new T();
}

// classNamed returns pointers into this table, so they stay valid for the whole run and the same
// name yields the same pointer. A class missing here cannot be found by name.
const MTLClass kMetalClasses[] = {
    {"MTLDepthStencilDescriptor", &NewMetalInstance<MTLDepthStencilDescriptor>},
    {"MTLStencilDescriptor", &NewMetalInstance<MTLStencilDescriptor>},
    {"MTLRenderPipelineDescriptor", &NewMetalInstance<MTLRenderPipelineDescriptor>},
    {"MTLRenderPipelineColorAttachmentDescriptor", &NewMetalInstance<MTLRenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", &NewMetalInstance<MTLRenderPassDescriptor>},
    {"MTLRenderPassAttachmentDescriptor", &NewMetalInstance<MTLRenderPassAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", &NewMetalInstance<MTLRenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", &NewMetalInstance<MTLRenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", &NewMetalInstance<MTLRenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", &NewMetalInstance<MTLSamplerDescriptor>},
    {"MTLVertexDescriptor", &NewMetalInstance<MTLVertexDescriptor>},
    {"MTLVertexAttributeDescriptor", &NewMetalInstance<MTLVertexAttributeDescriptor>},
    {"MTLVertexBufferLayoutDescriptor", &NewMetalInstance<MTLVertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", &NewMetalInstance<MTLTextureDescriptor>},
};
} // namespace

// ------------------------------------------------------------ reference counts

MTLObject::MTLObject()
    : m_RefCount(1) {}

MTLObject::~MTLObject() {}

MTLObject* MTLObject::retain()
{
    // Relaxed order is enough, since the caller already holds a reference and the object cannot
    // vanish meanwhile.
    __atomic_add_fetch(&m_RefCount, 1, __ATOMIC_RELAXED);
    return this;
}

void MTLObject::release()
{
    // Acquire-release order makes writes by threads that released earlier visible to the one that
    // deletes. After this call the caller must not touch the object unless it holds another
    // reference.
    if (__atomic_sub_fetch(&m_RefCount, 1, __ATOMIC_ACQ_REL) == 0)
        delete this;
}

// Does not change the count: the caller's reference passes to the pool, which releases it later.
// Calling this and release for the same reference would drop it twice.
MTLObject* MTLObject::autorelease()
{
    if (t_PoolDepth > 0 && t_AutoreleasedObjects != nullptr)
        t_AutoreleasedObjects->push_back(this);
    else
        t_OutsidePool.objects.push_back(this);
    return this;
}

int32_t MTLObject::retainCount() const
{
    return __atomic_load_n(&m_RefCount, __ATOMIC_RELAXED);
}

MTLAutoreleasePool::MTLAutoreleasePool()
{
    if (t_AutoreleasedObjects == nullptr)
        t_AutoreleasedObjects = new std::vector<MTLObject*>();
    // Example: with 2 objects listed by the outer pool, an inner pool gets mark 2. After 3 more
    // the size is 5, and draining the inner pool releases those 3 and leaves 2. Pools must
    // therefore end in reverse order of creation.
    m_Mark = t_AutoreleasedObjects->size();
    ++t_PoolDepth;
}

MTLAutoreleasePool::~MTLAutoreleasePool()
{
    // Drains before the depth falls, so that objects autoreleased by destructors during the drain
    // still land in this list and not in t_OutsidePool.
    drain();
    --t_PoolDepth;
}

void MTLAutoreleasePool::drain()
{
    // Releasing may autorelease more into this pool: drain until it is empty.
    while (t_AutoreleasedObjects->size() > m_Mark)
    {
        // The batch is copied and the list cut back before anything is released, because a
        // destructor may append to the list and reallocate it during the loop.
        std::vector<MTLObject*> objects(t_AutoreleasedObjects->begin() + (std::ptrdiff_t)m_Mark, t_AutoreleasedObjects->end());
        t_AutoreleasedObjects->resize(m_Mark);
        for (MTLObject* object : objects)
            object->release();
    }
}

// ---------------------------------------------------------------- descriptors

const MTLClass* NSBundle_Metal::classNamed(const char* name)
{
    if (name == nullptr)
        return nullptr;
    {
        MetalStandInState& state = StandInState();
        std::lock_guard<std::mutex> lock(state.mutex);
        // Recorded before the search, so ClassLookups also shows names that were not found.
        state.lookups.push_back(name);
    }
    for (const MTLClass& metalClass : kMetalClasses)
        if (strcmp(metalClass.name(), name) == 0)
            return &metalClass;
    return nullptr;
}

NSBundle_Metal* MTLFrameworkBundle()
{
    static NSBundle_Metal bundle;
    // The null result while the device is disabled makes the framework look absent to the caller.
    return MetalStandIn::IsDeviceEnabled() ? &bundle : nullptr;
}

MTLDepthStencilDescriptor::~MTLDepthStencilDescriptor()
{
    MTLReleaseAndNil(frontFaceStencil);
    MTLReleaseAndNil(backFaceStencil);
}

// Every slot gets an object up front, so users such as the pipeline code can index and dereference
// without null tests.
MTLVertexDescriptor::MTLVertexDescriptor()
{
    for (MTLVertexAttributeDescriptor*& attribute : attributes)
        attribute = new MTLVertexAttributeDescriptor();
    for (MTLVertexBufferLayoutDescriptor*& layout : layouts)
        layout = new MTLVertexBufferLayoutDescriptor();
}

MTLVertexDescriptor::~MTLVertexDescriptor()
{
    for (MTLVertexAttributeDescriptor*& attribute : attributes)
        MTLReleaseAndNil(attribute);
    for (MTLVertexBufferLayoutDescriptor*& layout : layouts)
        MTLReleaseAndNil(layout);
}

MTLRenderPipelineDescriptor::MTLRenderPipelineDescriptor()
{
    // MetalPipelineProblem dereferences every attachment, so none may be left null.
    for (MTLRenderPipelineColorAttachmentDescriptor*& attachment : colorAttachments)
        attachment = new MTLRenderPipelineColorAttachmentDescriptor();
}

MTLRenderPipelineDescriptor::~MTLRenderPipelineDescriptor()
{
    MTLReleaseAndNil(vertexFunction);
    MTLReleaseAndNil(fragmentFunction);
    MTLReleaseAndNil(vertexDescriptor);
    for (MTLRenderPipelineColorAttachmentDescriptor*& attachment : colorAttachments)
        MTLReleaseAndNil(attachment);
}

MTLRenderPassAttachmentDescriptor::~MTLRenderPassAttachmentDescriptor()
{
    MTLReleaseAndNil(texture);
    MTLReleaseAndNil(resolveTexture);
}

MTLRenderPassDescriptor::MTLRenderPassDescriptor()
{
    for (MTLRenderPassColorAttachmentDescriptor*& attachment : colorAttachments)
        attachment = new MTLRenderPassColorAttachmentDescriptor();
    depthAttachment = new MTLRenderPassDepthAttachmentDescriptor();
    stencilAttachment = new MTLRenderPassStencilAttachmentDescriptor();
}

MTLRenderPassDescriptor::~MTLRenderPassDescriptor()
{
    for (MTLRenderPassColorAttachmentDescriptor*& attachment : colorAttachments)
        MTLReleaseAndNil(attachment);
    MTLReleaseAndNil(depthAttachment);
    MTLReleaseAndNil(stencilAttachment);
}

// ------------------------------------------------------------------ switches

namespace MetalStandIn
{
const char* const kDeviceName = "Orvel Metal Stand-in";

void SetDeviceEnabled(bool enabled)
{
    StandInState().enabled.store(enabled);
}

bool IsDeviceEnabled()
{
    return StandInState().enabled.load();
}

MTLDevice* Device()
{
    // Made on first use and then shared by all callers, whether or not the device is enabled.
    static MTLDevice* device = new MTLDevice(kDeviceName, false);
    return device;
}

// The kind has to equal the string the creating code passes to ConsumeFailure, such as "pipeline".
// Otherwise the entry waits until ResetCounters.
void FailNextCreation(const char* kind)
{
    MetalStandInState& state = StandInState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.failNext.push_back(kind);
}

bool ConsumeFailure(const char* kind)
{
    MetalStandInState& state = StandInState();
    std::lock_guard<std::mutex> lock(state.mutex);
    for (size_t i = 0; i < state.failNext.size(); ++i)
        if (state.failNext[i] == kind)
        {
            // Removes just the first match: after two "pipeline" entries, the next two pipeline
            // creations fail and the third goes ahead.
            state.failNext.erase(state.failNext.begin() + (std::ptrdiff_t)i);
            return true;
        }
    return false;
}

std::vector<std::string> ClassLookups()
{
    MetalStandInState& state = StandInState();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.lookups;
}

// The counters are read one after another, so work on other threads may fall between the reads.
Counters GetCounters()
{
    MetalStandInState& state = StandInState();
    Counters counters;
    counters.committed = state.committed.load();
    counters.presented = state.presented.load();
    counters.validationErrors = state.validationErrors.load();
    counters.created = state.created.load();
    return counters;
}

// Also forgets class lookups, planned failures and the messages already printed, so a repeated
// validation error is printed again. The enabled switch stays as it is.
void ResetCounters()
{
    MetalStandInState& state = StandInState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.committed = 0;
    state.presented = 0;
    state.validationErrors = 0;
    state.created = 0;
    state.lookups.clear();
    state.logged.clear();
    state.failNext.clear();
}

void ReportValidationError(const std::string& message)
{
    MetalStandInState& state = StandInState();
    state.validationErrors.fetch_add(1);
    bool first;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // insert reports whether the text was new. Every call is counted, but the same message is
        // printed once until the next reset.
        first = state.logged.insert(message).second;
    }
    if (first)
        printf_console("%s\n", message.c_str());
}

void WriteTrace()
{
    static std::atomic<bool> written{false};
    const char* trace = getenv("ORVEL_METAL_STANDIN_TRACE");
    // The exchange stands last so that the flag is set only when the trace is asked for. It also
    // lets just one of several callers print.
    if (trace == nullptr || strcmp(trace, "1") != 0 || written.exchange(true))
        return;
    const Counters counters = GetCounters();
    fprintf(stdout, "Metal stand-in: %llu command buffers committed, %llu drawables presented, %llu validation errors\n",
            (unsigned long long)counters.committed, (unsigned long long)counters.presented,
            (unsigned long long)counters.validationErrors);
    fflush(stdout);
}

void CountCommitted()
{
    StandInState().committed.fetch_add(1);
}

void CountPresented()
{
    StandInState().presented.fetch_add(1);
}

void CountCreated()
{
    StandInState().created.fetch_add(1);
}
} // namespace MetalStandIn
