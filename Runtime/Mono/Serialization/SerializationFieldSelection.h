#pragma once

// Which fields of a script class get commands, the depth limit that stops
// composition cycles, which classes nest by value, and access to array and
// List<T> fields.

#include "Runtime/Mono/Serialization/SerializationCommands.h"

/// What the builder knows of one field while it decides and emits.
struct TransferField_Info
{
    MonoClassField* field;
    MonoClass* fieldClass;
    MonoType* fieldType;
    int fieldTypeCode;
    uint32_t fieldAttributes;
    const char* fieldName;
    TransferRequestSignature signature;
    TransferMetaFlags metaFlags;
    int depth;
    const CoreScriptingClasses* coreClasses;
};

/// A collection field: one level deeper, with its elements' class and type code.
struct TransferArrayField_Info : TransferField_Info
{
    MonoClass* elementClass;
    int elementTypeCode;
};

/// The nesting depth from which class, array and list fields are dropped.
enum
{
    kSerializationDepthLimit = 8
};

/// Whether the field is serialized; sets its meta flags and may set the builder's depth-limit flag.
bool ShouldTransferField(SerializationCommandQueueBuilder& builder, MonoClass* klass, int depth,
                         TransferField_Info& info, const CoreScriptingClasses& coreClasses);
/// Fills the record from the field and the request, then decides.
bool InitializeTransferFieldFromScriptingField(TransferField_Info& info, MonoClassField* field, MonoClass* klass,
                                               const BuildSerializationCommandQueueArgs& request,
                                               SerializationCommandQueueBuilder& builder);
/// Whether objects of the class may be serialized by value inside another object.
bool CanTransferTypeAsNestedObject(MonoClass* klass);
/// A single-dimension array class or List<T>.
bool IsLinearCollection(MonoClass* klass);

/// An array or List<T> field of one instance.
class LinearCollectionField
{
public:
    /// For a list field that is null a new list object is made (stored only by SetArray).
    LinearCollectionField(const GeneralMonoObject& owner, MonoClassField* field);

    bool IsValid() const { return m_ArrayField != nullptr; }
    MonoClass* GetElementClass() const { return m_ElementClass; }
    ArrayInfo GetArray() const;
    void SetArray(const ArrayInfo& info);
    int32_t GetSizeFieldFromListObject() const;
    void SetSizeFieldInListObject(int32_t count);

private:
    MonoClassField* m_ArrayField;
    GeneralMonoObject m_ArrayOwner;
    MonoClass* m_ElementClass;
    bool m_IsArray;
    MonoClassField* m_ListField;
    GeneralMonoObject m_Instance;
    int m_SizeOffset;
};

/// Stores an object reference into managed memory.
inline void StoreScriptingObjectReference(void* address, void* object)
{
    // The collector scans conservatively and needs no write barrier.
    *static_cast<void**>(address) = object;
}
inline MonoObject* LoadScriptingObjectReference(const void* address)
{
    return *static_cast<MonoObject* const*>(address);
}
