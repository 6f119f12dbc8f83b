#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialize/CacheWrap/ResourceImage.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

class Object;

/// The remapping functor of a RemapPPtrTransfer: given a reference's instance
/// ID and the meta flags in force, the instance ID it should hold.
class GenerateIDFunctor
{
public:
    virtual int GenerateInstanceID(int oldInstanceID, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

/// The transfer kind that visits only object references: each reference's
/// instance ID goes to the functor with the meta flags in force (every field's
/// meta flags ORed over the fields that enclose it); with read back the
/// reference takes the functor's answer.
class RemapPPtrTransfer : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsSwapping() { return false; }
    static constexpr bool NeedsTypeTree() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return true; }

    /// readBack: references take the instance IDs the functor returns.
    RemapPPtrTransfer(TransferInstructionFlags flags, bool readBack);

    /// The functor stays the caller's.
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_GenerateIDFunctor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_GenerateIDFunctor; }
    bool ReadsBack() const { return m_ReadBack; }

    /// Pushes flags ORed with the top of the stack and makes them current.
    void PushMetaFlag(TransferMetaFlags flags);
    /// Pops the top; the entry below becomes current.
    void PopMetaFlag();
    /// ORs flags into the top entry and the current flags.
    void AddMetaFlag(TransferMetaFlags flags);
    /// The meta flags in force.
    TransferMetaFlags GetMetaFlags() const { return m_CachedMetaFlags; }

    /// The functor's instance ID for a reference's, with the flags in force
    /// (the ID itself when there is no functor).
    int RemapInstanceID(int oldInstanceID)
    {
        return m_GenerateIDFunctor != nullptr ? m_GenerateIDFunctor->GenerateInstanceID(oldInstanceID, m_CachedMetaFlags)
                                              : oldInstanceID;
    }

    /// A reference held as an object pointer: visited with its object's
    /// instance ID (0 for none); returns what the pointer holds afterwards, with
    /// read back the new ID's object, preallocated (not threaded).
    Object* RemapObjectPointer(Object* object);

    /// A field: its members, with its meta flags pushed when they are not 0.
    template<class T>
    void Transfer(T& data, const char* /*name*/, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (SerializeTraits<T>::MightContainPPtr())
        {
            if (metaFlags != kNoTransferFlags)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != kNoTransferFlags)
                PopMetaFlag();
        }
    }

    template<class T>
    void TransferBasicData(T&)
    {
    }

    /// Each element in turn as a field with the container's meta flags.
    template<class T>
    void TransferSTLStyleArray(T& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename T::value_type Element;
        if constexpr (SerializeTraits<Element>::MightContainPPtr())
        {
            for (auto it = data.begin(); it != data.end(); ++it)
                Transfer(*it, "data", metaFlags);
        }
    }

    template<class T>
    void TransferSTLStyleMap(T& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferSTLStyleArray(data, metaFlags);
    }

    void TransferTypeless(unsigned*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(unsigned, void*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferResourceImage(ActiveResourceImage, const char*, StreamingInfo&, void*, unsigned) {}
    void Align() {}

private:
    GenerateIDFunctor* m_GenerateIDFunctor;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_CachedMetaFlags;
    bool m_ReadBack;
};
