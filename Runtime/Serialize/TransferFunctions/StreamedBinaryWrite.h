#pragma once

#include <cstdint>
#include <type_traits>

#include "Runtime/Serialize/BuildTarget.h"
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

/// Writes fields straight into a block-cached stream in the classes' own
/// layout. kSwap: every value of 2, 4 or 8 bytes is written reversed (objects
/// are never written swapped; the swapped kind exists for its operations).
template<bool kSwap>
class StreamedBinaryWrite : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    static constexpr bool IsSwapping() { return kSwap; }
    static constexpr bool NeedsTypeTree() { return false; }

    StreamedBinaryWrite() : m_Target(BuildTargetSelection::NoTarget()) {}

    /// Sets flags and target; the caller starts the returned writer.
    CachedWriter& Init(TransferInstructionFlags flags, BuildTargetSelection target)
    {
        m_Flags = flags;
        m_Target = target;
        return m_Cache;
    }
    /// Continues a started writer; the usage tag and build data are ignored.
    void Init(const CachedWriter& writer, TransferInstructionFlags flags, BuildTargetSelection target,
              const BuildUsageTag& /*usage*/, const GlobalBuildData& /*buildData*/)
    {
        m_Cache = writer;
        m_Flags = flags;
        m_Target = target;
    }

    CachedWriter& GetCachedWriter() { return m_Cache; }
    BuildTargetSelection GetBuildTarget() const { return m_Target; }

    template<class T>
    void Transfer(T& data, const char* /*name*/, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template<class T>
    void TransferBasicData(T& data)
    {
        T value = data;
        if constexpr (kSwap)
            SwapEndianBytes(value);
        m_Cache.WriteValue(value);
    }

    /// The element count, then the elements.
    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        typedef typename T::value_type Element;
        // The size is taken once: writing the count may, for all the compiler
        // knows, change the container (a relative array counted by a field).
        const size_t size = data.size();
        int32_t count = (int32_t)size;
        TransferBasicData(count);
        if constexpr (!kSwap && SerializeTraits<Element>::AllowTransferOptimization())
        {
            if (size != 0)
                m_Cache.Write(&*data.begin(), size * sizeof(Element));
        }
        else
        {
            for (auto it = data.begin(); it != data.end(); ++it)
                SerializeTraits<Element>::Transfer(*it, *this);
        }
    }

    /// The count, then each pair in the map's order.
    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        typedef typename T::value_type Pair;
        int32_t count = (int32_t)data.size();
        TransferBasicData(count);
        for (auto it = data.begin(); it != data.end(); ++it)
            SerializeTraits<Pair>::Transfer(*it, *this);
    }

    /// The byte count of the raw data that follows.
    void TransferTypeless(unsigned* byteSize, const char* /*name*/, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        uint32_t size = *byteSize;
        TransferBasicData(size);
    }

    /// The raw bytes, then alignment (also for 0 bytes).
    void TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags /*metaFlags*/ = kNoTransferFlags)
    {
        if (byteSize != 0 && data != nullptr)
            m_Cache.Write(data, byteSize);
        Align();
    }

    /// The StreamingInfo, then alignment.
    void TransferResourceImage(ActiveResourceImage /*image*/, const char* name, StreamingInfo& info, void* /*data*/,
                               unsigned /*size*/)
    {
        Transfer(info, name);
        Align();
    }

    void Align() { m_Cache.Align4Write(); }

private:
    CachedWriter m_Cache;
    BuildTargetSelection m_Target;
};
