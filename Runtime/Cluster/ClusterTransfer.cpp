/*
 * Turns the state a cluster must share into bytes and back. Writing and reading go through one
 * template that visits the managers, so the order of the parts cannot differ between them.
 * TransferToBuffer serves the sender, TransferFromBuffer the receiver; both finish by deriving the
 * remaining random words from word 0, which leaves the two nodes with the same random state.
 */
#include "Runtime/Cluster/ClusterTransfer.h"

#include "Runtime/Cluster/ClusterInput.h"
#include "Runtime/Core/Jobs/ScriptingRand.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Serialize/BuildTarget.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheReader.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
/// The three managers' parts, in frame order; a missing manager has no part.
template<class TransferFunction>
void ClusterTransferManagerStates(TransferFunction& transfer)
{
    // Nothing in the bytes marks a skipped part, so sender and receiver need the same managers
    // present; otherwise the next part is read from the wrong offset.
    if (InputManager* input = GetInputManagerPtr())
        input->VirtualTransferState(transfer);
    if (TimeManager* time = GetTimeManagerPtr())
        time->VirtualTransferState(transfer);
    if (ClusterInputManager* clusterInput = GetClusterInputManagerPtr())
        clusterInput->VirtualTransferState(transfer);
}

void ClusterWriteState(dynamic_array<uint8_t>& buffer, uint32_t word0)
{
    MemoryCacheWriter memory(buffer);
    StreamedBinaryWrite<false> write;
    CachedWriter& writer = write.Init(kNoTransferInstructionFlags, BuildTargetSelection::NoTarget());
    writer.InitWrite(memory);
    // Word 0 leads the state, and ClusterReadState has to take it first too.
    write.TransferBasicData(word0);
    ClusterTransferManagerStates(write);
    writer.CompleteWriting();
}

/// Reads a state into the managers; false when the reader ran out of bytes.
bool ClusterReadState(dynamic_array<uint8_t>& buffer, uint32_t& word0)
{
    MemoryCacheReader memory(buffer);
    StreamedBinaryRead<false> read;
    read.GetCachedReader().InitRead(memory, 0, buffer.size());
    read.TransferBasicData(word0);
    ClusterTransferManagerStates(read);
    // Asked after the last part and before End, so an overrun in any of the parts is seen. Bytes
    // left over do not count as a failure.
    const bool complete = !read.GetCachedReader().IsOutOfBounds();
    read.GetCachedReader().End();
    return complete;
}
} // namespace

// Each word depends on the one before it, so the loop must run upwards. Starting from word 0 = 0
// the next two are 1 and 1812433254.
void ClusterTransfer::RecomputeRandomWords()
{
    ScriptingRandState& state = GetScriptingRand();
    for (int i = 1; i < 4; ++i)
        state.words[i] = state.words[i - 1] * 1812433253u + 1u;
}

void ClusterTransfer::TransferToBuffer(dynamic_array<uint8_t>& buffer)
{
    ClusterWriteState(buffer, GetScriptingRand().words[0]);
    // The sender replaces its own words 1 to 3 as well; otherwise its random sequence would differ
    // from that of the receivers, who get word 0 only.
    RecomputeRandomWords();
}

bool ClusterTransfer::TransferFromBuffer(dynamic_array<uint8_t>& buffer)
{
    // The node's own state, to put back when the peer's proves incomplete.
    dynamic_array<uint8_t> own(kMemTempAlloc);
    // Must be taken before the read below, which writes straight into the live managers and may
    // have changed some of them by the time it fails.
    ClusterWriteState(own, GetScriptingRand().words[0]);
    uint32_t word0 = 0;
    if (!ClusterReadState(buffer, word0))
    {
        uint32_t ownWord0 = 0;
        // Only the managers need restoring. The random state has not been touched yet, so the word
        // read back here is dropped.
        ClusterReadState(own, ownWord0);
        ErrorString(Format("Cluster Renderer : Refused a frame state of %u bytes: shorter than its parts.",
                           (unsigned)buffer.size()));
        return false;
    }
    GetScriptingRand().words[0] = word0;
    RecomputeRandomWords();
    return true;
}
