/*
 * Decides field by field what a command queue will cover, and reaches the managed array behind an
 * array or List<T> field. InitializeTransferFieldFromScriptingField copies the runtime's metadata
 * into a record and hands it to ShouldTransferField, which first applies the tests that drop a
 * field and only then looks for a reason to keep it. The builder passed through both carries
 * depthLimitReported, so fields that share a builder log the depth error once.
 * LinearCollectionField resolves its field when constructed; GetArray then reads array and count,
 * and SetArray writes them back.
 */
#include "Runtime/Mono/Serialization/SerializationFieldSelection.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace
{
// Flag bits as the CLI metadata defines them; they are tested against what the runtime returns for
// a field or class, so they cannot be renumbered.
enum
{
    kFieldAttributeStatic = 0x10,
    kFieldAttributeInitOnly = 0x20,
    kFieldAttributeNotSerialized = 0x80,
    kTypeAttributeSerializable = 0x2000,
    // Every examined field carries this meta flag.
    kExaminedFieldMetaFlags = 2048
};

// The object the depth error is about: the class's script, on the main thread only.
int DepthLimitContextInstanceID(MonoClass* klass)
{
    // Other threads do not touch the script manager; their error is logged with instance ID 0.
    if (!Thread::CurrentThreadIsMainThread())
        return 0;
    MonoScript* script = GetMonoScriptManager().FindRuntimeScript(klass);
    return script != nullptr ? script->GetInstanceID() : 0;
}

void ReportDepthLimit(SerializationCommandQueueBuilder& builder, MonoClass* klass)
{
    const char* nameSpace = scripting_class_get_namespace(klass);
    std::string name = scripting_class_get_name(klass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        name = std::string(nameSpace) + "::" + name;
    const std::string message = "Serialization depth limit exceeded at '" + name +
                                "'. There may be an object composition cycle in one or more of your serialized classes.";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 1, DepthLimitContextInstanceID(klass));
    builder.depthLimitReported = true;
}

bool IsDerivedFromEngineObject(MonoClass* klass, const CoreScriptingClasses& coreClasses)
{
    return coreClasses.object != nullptr && scripting_class_is_subclass_of(klass, coreClasses.object);
}
}

bool ShouldTransferField(SerializationCommandQueueBuilder& builder, MonoClass* klass, int depth,
                         TransferField_Info& info, const CoreScriptingClasses& coreClasses)
{
    info.metaFlags = (TransferMetaFlags)kExaminedFieldMetaFlags;
    // The mask is 0x10 | 0x20 | 0x80 = 0xB0, so a static, readonly or NotSerialized field is
    // dropped even if it is public or carries an attribute.
    if ((info.fieldAttributes & (kFieldAttributeStatic | kFieldAttributeInitOnly | kFieldAttributeNotSerialized)) != 0)
        return false;
    if (info.fieldTypeCode == kScriptingTypeClass && info.fieldClass != nullptr)
    {
        MonoClass* multicastDelegate = scripting_class_from_name(scripting_get_corlib(), "System", "MulticastDelegate");
        if (multicastDelegate != nullptr && scripting_class_is_subclass_of(info.fieldClass, multicastDelegate))
            return false;
        // Catches only a field of exactly the class that holds it; a cycle through a second class,
        // or through an array of the class, runs on until the depth limit.
        if (info.fieldClass == klass && !IsDerivedFromEngineObject(klass, coreClasses))
            return false;
    }
    // At depth 7 such a field still passes this test, at 8 it is dropped. Strings, numbers and
    // value types have other type codes and are not limited here.
    if (depth >= kSerializationDepthLimit && info.fieldClass != nullptr &&
        (info.fieldTypeCode == kScriptingTypeClass || info.fieldTypeCode == kScriptingTypeSZArray ||
         Scripting::IsSystemCollectionsGenericList(info.fieldClass)))
    {
        if (!builder.depthLimitReported)
            ReportDepthLimit(builder, klass);
        return false;
    }
    if (info.fieldName == nullptr || std::strchr(info.fieldName, '.') != nullptr)
        return false;
    // From here one reason is enough to keep the field: being public, an attribute on its class,
    // or one on itself. A null attribute class counts as absent.
    if (Scripting::IsFieldFlagsPublic((int)info.fieldAttributes))
        return true;
    if (coreClasses.serializePrivateVariables != nullptr &&
        scripting_class_has_attribute(klass, coreClasses.serializePrivateVariables))
        return true;
    return coreClasses.serializeField != nullptr &&
           scripting_field_has_attribute(klass, info.field, coreClasses.serializeField);
}

bool InitializeTransferFieldFromScriptingField(TransferField_Info& info, MonoClassField* field, MonoClass* klass,
                                               const BuildSerializationCommandQueueArgs& request,
                                               SerializationCommandQueueBuilder& builder)
{
    info.field = field;
    info.fieldType = scripting_field_get_type(field);
    info.fieldClass = scripting_class_from_type(info.fieldType);
    info.fieldTypeCode = scripting_type_get_type(info.fieldType);
    info.fieldAttributes = scripting_field_get_flags(field);
    info.fieldName = scripting_field_get_name(field);
    info.signature = request.signature;
    // Only a starting value: ShouldTransferField overwrites it before its first test, so rejected
    // fields carry the examined flag too.
    info.metaFlags = kNoTransferFlags;
    info.depth = request.depth;
    info.coreClasses = request.coreClasses;
    return ShouldTransferField(builder, klass, request.depth, info, *request.coreClasses);
}

bool CanTransferTypeAsNestedObject(MonoClass* klass)
{
    if (klass == nullptr || (scripting_class_get_flags(klass) & kTypeAttributeSerializable) == 0)
        return false;
    if (scripting_class_is_abstract(klass) || scripting_class_is_interface(klass))
        return false;
    // Core library classes are refused even when flagged serializable; any other image must belong
    // to an assembly the manager has indexed, -1 meaning it has not.
    MonoImage* image = scripting_class_get_image(klass);
    if (image == scripting_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

bool IsLinearCollection(MonoClass* klass)
{
    if (klass == nullptr)
        return false;
    if (Scripting::IsSystemCollectionsGenericList(klass))
        return true;
    // Arrays of several dimensions have a different type code and yield false.
    return scripting_type_get_type(scripting_class_get_type(klass)) == kScriptingTypeSZArray;
}

// Collections.

LinearCollectionField::LinearCollectionField(const GeneralMonoObject& owner, MonoClassField* field)
    : m_ArrayField(nullptr),
      m_ArrayOwner(GeneralMonoObject::Managed(nullptr, nullptr)),
      m_ElementClass(nullptr),
      m_IsArray(false),
      m_ListField(nullptr),
      m_Instance(owner),
      m_SizeOffset(-1)
{
    MonoType* fieldType = scripting_field_get_type(field);
    MonoClass* fieldClass = scripting_class_from_type(fieldType);
    m_IsArray = scripting_type_get_type(fieldType) == kScriptingTypeSZArray;
    if (m_IsArray)
    {
        // The reference to an array sits in the owner itself, so the owner is also the array's
        // owner. m_SizeOffset stays -1 because an array knows its own length.
        m_ArrayField = field;
        m_ArrayOwner = owner;
        m_ElementClass = scripting_type_get_class_or_element_class(fieldType);
        return;
    }
    // A List<T> keeps its elements in an inner array. If that field is not found, IsValid is
    // false, GetArray reports no array and SetArray does nothing.
    m_ArrayField = Scripting::BackingArrayFieldForListOfT(fieldClass);
    if (m_ArrayField == nullptr)
        return;
    m_ElementClass = scripting_type_get_class_or_element_class(scripting_field_get_type(m_ArrayField));
    MonoClassField* sizeField = scripting_class_get_field_from_name(fieldClass, "_size");
    m_SizeOffset = sizeField != nullptr ? scripting_field_get_offset(sizeField) : -1;
    m_ListField = field;
    // Without an instance the element class is still known, but m_ArrayOwner stays empty.
    if (owner.data == nullptr)
        return;
    MonoObject* list = LoadScriptingObjectReference(owner.FieldAddress(scripting_field_get_offset(field)));
    if (list == nullptr)
    {
        list = scripting_object_new(fieldClass);
        Scripting::RuntimeObjectInitLogException(list);
    }
    m_ArrayOwner = GeneralMonoObject::Managed(list, fieldClass);
}

ArrayInfo LinearCollectionField::GetArray() const
{
    ArrayInfo info = {nullptr, -1};
    if (m_ArrayField == nullptr || m_ArrayOwner.data == nullptr)
        return info;
    info.array = reinterpret_cast<MonoArray*>(
        LoadScriptingObjectReference(m_ArrayOwner.FieldAddress(scripting_field_get_offset(m_ArrayField))));
    if (info.array == nullptr)
        return info;
    // A list's array may be longer than its contents: with room for 8 and a _size of 3, the count
    // is 3.
    info.count = m_IsArray ? (int32_t)scripting_array_length(info.array) : GetSizeFieldFromListObject();
    return info;
}

void LinearCollectionField::SetArray(const ArrayInfo& info)
{
    if (m_ArrayField == nullptr || m_ArrayOwner.data == nullptr)
        return;
    StoreScriptingObjectReference(m_ArrayOwner.FieldAddress(scripting_field_get_offset(m_ArrayField)), info.array);
    if (m_IsArray)
        return;
    // The list gets its array and size before the owner's field is pointed at it. For a list made
    // by the constructor, that last store is what attaches it; for an existing one it rewrites the
    // same reference.
    SetSizeFieldInListObject(info.count);
    if (m_Instance.data != nullptr)
        StoreScriptingObjectReference(m_Instance.FieldAddress(scripting_field_get_offset(m_ListField)),
                                      m_ArrayOwner.data);
}

int32_t LinearCollectionField::GetSizeFieldFromListObject() const
{
    if (m_SizeOffset < 0 || m_ArrayOwner.data == nullptr)
        return 0;
    int32_t size;
    std::memcpy(&size, m_ArrayOwner.FieldAddress(m_SizeOffset), sizeof(size));
    return size;
}

void LinearCollectionField::SetSizeFieldInListObject(int32_t count)
{
    if (m_SizeOffset < 0 || m_ArrayOwner.data == nullptr)
        return;
    std::memcpy(m_ArrayOwner.FieldAddress(m_SizeOffset), &count, sizeof(count));
}
