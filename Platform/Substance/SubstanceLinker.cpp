// The linker: instances of the pushed packages' graphs, outputs created from
// their channels, constant inputs, the output selection, and the linked data.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Platform/Substance/Substance.h"
#include "Platform/Substance/SubstanceFormats.h"
#include "Platform/Substance/SubstanceStandIn.h"

using namespace SubstanceFormat;

// Holds what handles share. Each handle keeps a raw pointer to its context and reads the callback
// through it at every UID collision, so the context must outlive any further package pushes.
struct SubstanceLinkerContext_
{
    // Null means collisions are resolved silently: the rename still happens, only the notice is
    // skipped.
    SubstanceLinkerUIDCollisionCallback collision = nullptr;
};

namespace SubstanceLinkerDetail
{
// One input of a pushed graph. The UID is the claimed one, which may differ from the package's,
// and outputs refer to inputs by position in the instance rather than by UID.
struct LinkerInput
{
    uint32_t uid = 0;
    std::string identifier;
    int32_t type = 0;
    // Room for four 4-byte components. Constifying overwrites this default in place.
    uint8_t value[16] = {};
    // Once set, the input is dropped from the linked inputs and its value is written into the
    // nodes that read it. Nothing here clears the flag again.
    bool constant = false;
};

// A graph output with its generator and the inputs feeding it. It starts unselected, so a link
// yields it only after a select-all call.
struct LinkerOutput
{
    uint32_t uid = 0;
    std::string identifier;
    uint32_t generator = 0;
    // Positions in the instance's inputs vector, -1 for an empty slot. Inputs must therefore not
    // be reordered or removed after the push.
    int parameters[4] = { -1, -1, -1, -1 };  // inputs of the same instance
    bool selected = false;
};

// One graph of a pushed package. Pushing the same package twice gives two independent instances,
// the second with renamed UIDs.
struct LinkerInstance
{
    std::vector<LinkerInput> inputs;
    std::vector<LinkerOutput> outputs;
    // Position of the input that gives the graph's size, or -1 when there is none. Every node of
    // the instance takes its size from it.
    int sizeInput = -1;
};

// An output composed of channels of graph outputs. It keeps a copy of the caller's record, whose
// source UIDs are resolved to nodes only at link time.
struct CreatedOutput
{
    uint32_t uid = 0;
    uint32_t format = 0;
    uint32_t mipmaps = 0;
    SubstanceLinkerShuffle_ record = {};
    bool selected = false;
};
} // namespace SubstanceLinkerDetail

using namespace SubstanceLinkerDetail;

// The whole link state. Inputs, graph outputs and created outputs draw from a single UID space, so
// a UID names at most one item in the handle. Instances are only ever added, which keeps UIDs and
// positions found earlier valid.
struct SubstanceLinkerHandle_
{
    SubstanceLinkerContext_* context = nullptr;
    std::vector<LinkerInstance> instances;
    std::vector<CreatedOutput> created;
    std::set<uint32_t> usedUIDs;
    // The largest UID in use. The next one up is therefore free, provided it does not wrap.
    uint32_t maxUID = 0;
    // Owns the bytes that the last successful link handed out.
    std::vector<uint8_t> linked;

    // The UID an incoming item takes: its own, or max + 1 when already used.
    uint32_t Claim(uint32_t uid, SubstanceLinkerUIDCollisionType type)
    {
        // With 5 and 9 in use, an incoming 5 becomes 10 and the callback gets (5, 10), while an
        // incoming 7 stays 7 and leaves the maximum at 9. The addition cannot wrap because the
        // push checks the range before its first claim.
        uint32_t result = uid;
        if (usedUIDs.count(uid) != 0)
        {
            result = maxUID + 1;
            if (context->collision != nullptr)
                context->collision(this, type, uid, result);
        }
        usedUIDs.insert(result);
        maxUID = std::max(maxUID, result);
        return result;
    }

    // Looks through graph outputs only, never created ones. On failure the two positions are left
    // untouched.
    bool FindGraphOutput(uint32_t uid, size_t& instance, size_t& output) const
    {
        for (size_t i = 0; i < instances.size(); ++i)
            for (size_t o = 0; o < instances[i].outputs.size(); ++o)
                if (instances[i].outputs[o].uid == uid)
                {
                    instance = i;
                    output = o;
                    return true;
                }
        return false;
    }
};

namespace
{
// Builds the linked form of the handle's current state.
class LinkedDataBuilder
{
public:
    // Numbers the linked inputs up front, since nodes refer to them by index. For inputs A, B
    // (constant) and C the indices are 0, -1 and 1. Nodes start at -1, meaning not yet added.
    explicit LinkedDataBuilder(const SubstanceLinkerHandle_& handle) : m_Handle(handle)
    {
        m_InputIndex.resize(handle.instances.size());
        m_NodeIndex.resize(handle.instances.size());
        for (size_t i = 0; i < handle.instances.size(); ++i)
        {
            const LinkerInstance& instance = handle.instances[i];
            m_NodeIndex[i].assign(instance.outputs.size(), -1);
            for (const LinkerInput& input : instance.inputs)
            {
                m_InputIndex[i].push_back(input.constant ? -1 : (int)m_Linked.inputs.size());
                if (input.constant)
                    continue;
                LinkedInput linked;
                linked.uid = input.uid;
                linked.type = input.type;
                std::memcpy(linked.value, input.value, 16);
                linked.identifier = input.identifier;
                m_Linked.inputs.push_back(linked);
            }
        }
    }

    // Emits selected graph outputs first, then selected created outputs, pulling in nodes as they
    // are needed. It appends to the builder's own data, so a builder serves for one call only.
    std::vector<uint8_t> Build()
    {
        for (size_t i = 0; i < m_Handle.instances.size(); ++i)
            for (size_t o = 0; o < m_Handle.instances[i].outputs.size(); ++o)
            {
                const LinkerOutput& output = m_Handle.instances[i].outputs[o];
                if (!output.selected)
                    continue;
                LinkedOutput linked;
                linked.uid = output.uid;
                linked.format = Substance_OutFormat_Raw;
                // Graph outputs and created outputs share nodes: whichever asks first adds the
                // node, and the others reuse its index.
                linked.node = Node(i, o);
                linked.identifier = output.identifier;
                m_Linked.outputs.push_back(linked);
            }
        for (const CreatedOutput& created : m_Handle.created)
        {
            if (!created.selected)
                continue;
            LinkedOutput linked;
            linked.uid = created.uid;
            linked.format = created.format;
            linked.mipmaps = created.mipmaps;
            linked.created = 1;
            // Any non-zero flag is stored as 1.
            linked.applyLevels = created.record.applyLevels != 0 ? 1 : 0;
            for (int s = 0; s < 4; ++s)
            {
                const SubstanceLinkerShuffleSlot_& source = created.record.slots[s];
                size_t instance = 0, output = 0;
                // The lookup cannot fail: creating the output checked each source UID, and
                // instances and their UIDs do not change afterwards.
                m_Handle.FindGraphOutput(source.sourceUID, instance, output);
                // The source need not be selected itself. An unselected one still becomes a node,
                // but gets no linked output of its own.
                linked.slots[s].node = Node(instance, output);
                linked.slots[s].channel = source.sourceChannel;
                linked.slots[s].levelMin = source.levelMin;
                linked.slots[s].levelMax = source.levelMax;
            }
            m_Linked.outputs.push_back(linked);
        }
        return WriteLinkedData(m_Linked);
    }

private:
    // Turns an input position into a reference or an embedded value. A negative position yields
    // the default, kind none, which covers both empty slots and a graph without a size input.
    LinkedParameter Parameter(size_t instanceIndex, int inputIndex) const
    {
        LinkedParameter parameter;
        if (inputIndex < 0)
            return parameter;
        const LinkerInput& input = m_Handle.instances[instanceIndex].inputs[inputIndex];
        parameter.type = input.type;
        if (input.constant)
        {
            parameter.kind = kParameterConstant;
            std::memcpy(parameter.value, input.value, 16);
        }
        else
        {
            parameter.kind = kParameterInput;
            // Never -1 here, because only constant inputs have that index.
            parameter.input = (uint32_t)m_InputIndex[instanceIndex][inputIndex];
        }
        return parameter;
    }

    // The node of a graph output, added on first use.
    uint32_t Node(size_t instanceIndex, size_t outputIndex)
    {
        // A reference, so that the assignment further down records the new node. It stays valid
        // because the index tables are not resized after construction.
        int& index = m_NodeIndex[instanceIndex][outputIndex];
        if (index >= 0)
            return (uint32_t)index;
        const LinkerInstance& instance = m_Handle.instances[instanceIndex];
        const LinkerOutput& output = instance.outputs[outputIndex];
        LinkedNode node;
        node.uid = output.uid;
        node.generator = output.generator;
        node.size = Parameter(instanceIndex, instance.sizeInput);
        // Slots the generator does not read stay at kind none, even if the package named an input
        // for them.
        for (int slot = 0; slot < 4; ++slot)
            if (GeneratorReadsParameter(output.generator, slot))
                node.parameters[slot] = Parameter(instanceIndex, output.parameters[slot]);
        index = (int)m_Linked.nodes.size();
        m_Linked.nodes.push_back(node);
        return (uint32_t)index;
    }

    // Held by reference: the handle must outlive the builder and stay unchanged while it works.
    const SubstanceLinkerHandle_& m_Handle;
    LinkedGraphData m_Linked;
    std::vector<std::vector<int>> m_InputIndex;
    std::vector<std::vector<int>> m_NodeIndex;
};
} // namespace

unsigned int substanceLinkerContextInit(SubstanceLinkerContext_** context, unsigned int apiVersion, unsigned int option)
{
    // As in the other entry points, a non-zero result is returned at once, before the arguments
    // are looked at or anything is changed.
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerContextInit", SubstanceStandIn::FormatCallArguments({ apiVersion, option })))
        return failure;
    if (context == nullptr)
        return kSubstanceErrorNullArgument;
    *context = nullptr;
    // Both values must match exactly. The caller's pointer has already been set to null, so a
    // version mismatch leaves no stale context behind.
    if (apiVersion != 0x10001 || option != 19)
        return kSubstanceErrorBadVersion;
    *context = new SubstanceLinkerContext_();
    return kSubstanceOK;
}

unsigned int substanceLinkerContextSetCallback(SubstanceLinkerContext_* context, unsigned int number, void* function)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerContextSetCallback", SubstanceStandIn::FormatCallArguments({ number })))
        return failure;
    if (context == nullptr)
        return kSubstanceErrorNullArgument;
    if (number != Substance_Callback_LinkerUIDCollision)
        return kSubstanceErrorUnknownCallback;
    // Replaces the previous callback for every handle of this context. Passing null turns the
    // notice off.
    context->collision = (SubstanceLinkerUIDCollisionCallback)function;
    return kSubstanceOK;
}

unsigned int substanceLinkerContextRelease(SubstanceLinkerContext_* context)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerContextRelease", ""))
        return failure;
    // Deleting null does nothing, so a null context also succeeds. Handles are not released along
    // with it.
    delete context;
    return kSubstanceOK;
}

unsigned int substanceLinkerHandleInit(SubstanceLinkerHandle_** handle, SubstanceLinkerContext_* context)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerHandleInit", ""))
        return failure;
    // The handle borrows the context and does not take ownership.
    if (handle == nullptr || context == nullptr)
        return kSubstanceErrorNullArgument;
    *handle = new SubstanceLinkerHandle_();
    (*handle)->context = context;
    return kSubstanceOK;
}

// Adds every graph of a package as an instance. Parsing and the UID range check come before the
// first change, so a refused package leaves the handle as it was.
unsigned int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle_* handle, const void* package, size_t size)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerHandlePushAssemblyMemory", SubstanceStandIn::FormatCallArguments({ (unsigned long long)size })))
        return failure;
    if (handle == nullptr || package == nullptr)
        return kSubstanceErrorNullArgument;
    std::vector<PackageGraph> graphs;
    if (unsigned int result = ParsePackage(package, size, graphs))
        return result;
    // Renamed UIDs count up from the largest one: refuse what would wrap past 2^32 - 1.
    uint64_t largest = handle->maxUID, items = 0;
    for (const PackageGraph& graph : graphs)
    {
        for (const PackageInput& input : graph.inputs)
            largest = std::max<uint64_t>(largest, input.uid);
        for (const PackageOutput& output : graph.outputs)
            largest = std::max<uint64_t>(largest, output.uid);
        items += graph.inputs.size() + graph.outputs.size();
    }
    // Each item raises the maximum by at most one beyond the largest UID, so this sum bounds all
    // renames. With a largest UID of 4294967290, five items fit exactly and six are refused.
    if (largest + items > UINT32_MAX)
        return kSubstanceErrorBadPackage;
    for (const PackageGraph& graph : graphs)
    {
        LinkerInstance instance;
        for (const PackageInput& source : graph.inputs)
        {
            LinkerInput input;
            input.uid = handle->Claim(source.uid, Substance_Linker_UIDCollision_Input);
            input.identifier = source.identifier;
            input.type = source.type;
            std::memcpy(input.value, source.value, 16);
            // The first matching input wins. The position is taken before the input is appended,
            // so it equals the current count.
            if (instance.sizeInput < 0 && IsOutputSizeInput(source.identifier, source.type))
                instance.sizeInput = (int)instance.inputs.size();
            instance.inputs.push_back(input);
        }
        for (const PackageOutput& source : graph.outputs)
        {
            LinkerOutput output;
            output.uid = handle->Claim(source.uid, Substance_Linker_UIDCollision_Output);
            output.identifier = source.identifier;
            output.generator = source.generator;
            // Matches against the package's own UIDs, not the claimed ones: if input 7 was renamed
            // to 12, a parameter of 7 must still find it. A parameter of 0 means no input and
            // leaves -1.
            for (int slot = 0; slot < 4; ++slot)
                for (size_t i = 0; i < graph.inputs.size(); ++i)
                    if (source.parameters[slot] != 0 && graph.inputs[i].uid == source.parameters[slot])
                        output.parameters[slot] = (int)i;
            instance.outputs.push_back(output);
        }
        handle->instances.push_back(std::move(instance));
    }
    return kSubstanceOK;
}

// Adds an output built from four source channels. It starts unselected, so a select-all made
// earlier does not cover it.
unsigned int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle_* handle, unsigned int* newUID, unsigned int format, unsigned int mipmaps, unsigned int kind, const SubstanceLinkerShuffle_* record)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerHandleCreateOutput", SubstanceStandIn::FormatCallArguments({ format, mipmaps, kind })))
        return failure;
    if (handle == nullptr || newUID == nullptr || record == nullptr)
        return kSubstanceErrorNullArgument;
    if (kind != Substance_Linker_CreateOutput_Shuffle)
        return kSubstanceErrorBadFlags;
    if (format != Substance_OutFormat_Raw && format != Substance_OutFormat_DXT1 && format != Substance_OutFormat_DXT5)
        return kSubstanceErrorUnsupportedFormat;
    // All four slots must name a graph output and a channel from 0 to 3. A created output cannot
    // be a source, as the lookup does not search those.
    for (const SubstanceLinkerShuffleSlot_& slot : record->slots)
    {
        size_t instance = 0, output = 0;
        if (!handle->FindGraphOutput(slot.sourceUID, instance, output))
            return kSubstanceErrorUnknownUID;
        if (slot.sourceChannel > 3)
            return kSubstanceErrorIndexOutOfRange;
    }
    // One more UID would wrap to 0.
    if (handle->maxUID == UINT32_MAX)
        return kSubstanceErrorBadPackage;
    CreatedOutput created;
    created.uid = handle->maxUID + 1;
    created.format = format;
    // Larger counts are capped at 255 rather than refused.
    created.mipmaps = std::min(mipmaps, 255u);
    created.record = *record;
    handle->usedUIDs.insert(created.uid);
    handle->maxUID = created.uid;
    handle->created.push_back(created);
    SubstanceStandIn::RecordCreatedOutput(*record);
    *newUID = created.uid;
    return kSubstanceOK;
}

// Fixes an input to a value, found by its claimed UID. Later links embed the value and no longer
// list the input. A repeated call simply replaces the value.
unsigned int substanceLinkerConstifyInput(SubstanceLinkerHandle_* handle, unsigned int uid, const int values[4])
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerConstifyInput", SubstanceStandIn::FormatCallArguments({ uid })))
        return failure;
    if (handle == nullptr || values == nullptr)
        return kSubstanceErrorNullArgument;
    for (LinkerInstance& instance : handle->instances)
        for (LinkerInput& input : instance.inputs)
        {
            if (input.uid != uid)
                continue;
            if (input.type == kInputImage)
                return kSubstanceErrorTypeMismatch;
            // All four values are read and stored whatever the component count. For float types an
            // integer 2 is stored as 2.0f; other types keep the integer's bits.
            for (int i = 0; i < 4; ++i)
            {
                if (IsFloatInputType(input.type))
                {
                    const float value = (float)values[i];
                    std::memcpy(input.value + 4 * i, &value, 4);
                }
                else
                    std::memcpy(input.value + 4 * i, &values[i], 4);
            }
            input.constant = true;
            return kSubstanceOK;
        }
    return kSubstanceErrorUnknownUID;
}

// Selects everything present now, or unselects one output by UID. Linking a subset thus means
// selecting all, then unselecting the rest; the UID is ignored when selecting all.
unsigned int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle_* handle, unsigned int mode, unsigned int uid)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerHandleSelectOutputs", SubstanceStandIn::FormatCallArguments({ mode, uid })))
        return failure;
    if (handle == nullptr)
        return kSubstanceErrorNullArgument;
    if (mode == Substance_Linker_Select_SelectAll)
    {
        for (LinkerInstance& instance : handle->instances)
            for (LinkerOutput& output : instance.outputs)
                output.selected = true;
        for (CreatedOutput& created : handle->created)
            created.selected = true;
        return kSubstanceOK;
    }
    if (mode != Substance_Linker_Select_Unselect)
        return kSubstanceErrorBadMode;
    size_t instance = 0, output = 0;
    // The search order does not matter, since graph outputs and created outputs never share a UID.
    if (handle->FindGraphOutput(uid, instance, output))
    {
        handle->instances[instance].outputs[output].selected = false;
        return kSubstanceOK;
    }
    for (CreatedOutput& created : handle->created)
        if (created.uid == uid)
        {
            created.selected = false;
            return kSubstanceOK;
        }
    return kSubstanceErrorUnknownUID;
}

// Builds the linked data from the current state, which it leaves unchanged, so the handle can be
// altered and linked again. The returned pointer belongs to the handle and holds until the next
// successful link or the release.
unsigned int substanceLinkerHandleLink(SubstanceLinkerHandle_* handle, const void** linkedData, size_t* size)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerHandleLink", ""))
        return failure;
    if (handle == nullptr || linkedData == nullptr || size == nullptr)
        return kSubstanceErrorNullArgument;
    bool anySelected = false;
    for (const LinkerInstance& instance : handle->instances)
        for (const LinkerOutput& output : instance.outputs)
            anySelected = anySelected || output.selected;
    for (const CreatedOutput& created : handle->created)
        anySelected = anySelected || created.selected;
    // Returns before the stored bytes are replaced, so data from an earlier link stays valid.
    if (!anySelected)
        return kSubstanceErrorNothingSelected;
    handle->linked = LinkedDataBuilder(*handle).Build();
    *linkedData = handle->linked.data();
    *size = handle->linked.size();
    return kSubstanceOK;
}

unsigned int substanceLinkerHandleRelease(SubstanceLinkerHandle_* handle)
{
    if (unsigned int failure = SubstanceStandIn::EnterCall("substanceLinkerHandleRelease", ""))
        return failure;
    // Also frees the linked data handed out earlier, so callers must copy or finish with it first.
    // The context stays alive.
    delete handle;
    return kSubstanceOK;
}
