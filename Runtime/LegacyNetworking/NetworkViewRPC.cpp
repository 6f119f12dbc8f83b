/*
 * Sends script RPC calls through network views and runs the ones that arrive. On the way out the
 * arguments are checked against the method's declaration and written after a header of view id and
 * mode. On the way in NetworkViewRPCCallScript reads that header, relays the call where needed,
 * finds the view and invokes the method on its game object's scripts. Parameters carry no type
 * tags, so both ends rely on ClassifyRPCType giving the same kinds in the same order.
 */
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"

#include <cstddef>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Platform/Mono/MonoExtensions.h"
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Core/Allocator/ForwardLinearAllocator.h"
#include "Runtime/LegacyNetworking/BitstreamPacker.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
const size_t kRPCArenaBlockSize = 1024;

/// What one parameter (or argument) of an RPC method travels as.
enum RPCValueKind
{
    kRPCUnsupported,
    kRPCBool,
    kRPCInt,
    kRPCFloat,
    kRPCString,
    kRPCPlayer,
    kRPCViewID,
    kRPCVector3,
    kRPCQuaternion,
    kRPCArray,
    kRPCMessageInfo
};

// The element fields are filled for array parameters; a default-constructed value means
// unsupported, which the callers turn into a refusal.
struct RPCValueType
{
    RPCValueKind kind = kRPCUnsupported;
    MonoClass* elementClass = nullptr;
    int elementSize = 0;
};

/// The raw size of an array element that travels, 0 for an element class that does not.
int RPCArrayElementSize(MonoClass* element)
{
    // These sizes serve both as the managed element size and as the bytes sent per element,
    // because arrays are copied as one raw block. Three vectors therefore take 3 * 12 = 36 bytes
    // after the count.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (element == mono_get_boolean_class() || element == mono_get_byte_class())
        return 1;
    if (element == mono_get_int32_class() || element == mono_get_single_class() || element == core.networkPlayer)
        return 4;
    if (element == core.networkViewID || element == core.vector3)
        return 12;
    if (element == core.quaternion)
        return 16;
    return 0;
}

RPCValueType ClassifyRPCType(MonoType* type)
{
    RPCValueType result;
    // A by-reference parameter stays unsupported, whatever type it refers to.
    if (type == nullptr || mono_type_is_byref(type))
        return result;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    MonoClass* klass = mono_class_from_mono_type(type);
    // A byte travels as an array element but not as a parameter of its own, since there is no case
    // for it here.
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN: result.kind = kRPCBool; break;
    case MONO_TYPE_I4: result.kind = kRPCInt; break;
    case MONO_TYPE_R4: result.kind = kRPCFloat; break;
    case MONO_TYPE_STRING: result.kind = kRPCString; break;
    case MONO_TYPE_VALUETYPE:
        // Structs share one type code, so the class decides among them. Any other struct, and an
        // enum too, stays unsupported.
        if (klass == nullptr)
            break;
        if (klass == core.networkPlayer)
            result.kind = kRPCPlayer;
        else if (klass == core.networkViewID)
            result.kind = kRPCViewID;
        else if (klass == core.vector3)
            result.kind = kRPCVector3;
        else if (klass == core.quaternion)
            result.kind = kRPCQuaternion;
        else if (klass == core.networkMessageInfo)
            result.kind = kRPCMessageInfo;
        break;
    case MONO_TYPE_SZARRAY:
        if (klass == nullptr)
            break;
        result.elementClass = mono_class_get_element_class(klass);
        result.elementSize = RPCArrayElementSize(result.elementClass);
        if (result.elementSize != 0)
            result.kind = kRPCArray;
        break;
    default: break;
    }
    return result;
}

const char* RPCClassName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

/// The sender's player index; this peer's own address (a call invoked here
/// before it is sent, an instantiation made here) is this peer's player.
int RPCSenderIndex(NetworkManager& manager, const SystemAddress& sender)
{
    const int index = manager.GetIndexFromSystemAddress(sender);
    if (index != -1)
        return index;
    if (manager.GetPeer() != nullptr && manager.GetPeer()->IsActive() && sender == manager.GetPlayerAddress())
        return manager.GetPlayerID();
    return -1;
}

// The mode takes 3 bits. The low two select how the call is handled here and the third is carried
// along unchanged: mode 6 is read back as 6, and mode & 3 then gives 2.
void WriteRPCMode(BitStream& stream, int mode)
{
    const unsigned char bits = (unsigned char)(mode & 7);
    stream.WriteBits(&bits, 3, true);
}

bool ReadRPCMode(BitStream& stream, int& mode)
{
    unsigned char bits = 0;
    if (!stream.ReadBits(&bits, 3, true))
        return false;
    mode = bits & 7;
    return true;
}

/// Copies the unread bits of from onto the end of to.
void CopyUnreadBits(BitStream& from, BitStream& to)
{
    // Whole bytes go first and the remainder last, right-aligned on both sides so that no padding
    // slips in. With 21 unread bits, two bytes are copied and then 5 bits.
    unsigned char byte = 0;
    while (from.GetNumberOfUnreadBits() >= 8)
    {
        from.ReadBits(&byte, 8, true);
        to.WriteBits(&byte, 8, true);
    }
    const unsigned rest = from.GetNumberOfUnreadBits();
    if (rest != 0 && from.ReadBits(&byte, rest, true))
        to.WriteBits(&byte, rest, true);
}

// Writes one argument in the form that UnpackAndInvokeRPCMethod reads for the same kind. The
// argument must be non-null and of the declared type, which PackRPCParameters checks first,
// because the bytes are copied from the unboxed value without another look at its class.
void WriteRPCValue(BitstreamPacker& packer, const RPCValueType& type, MonoObject* argument)
{
    // Strings and arrays are passed as themselves; the other kinds are boxed values.
    void* data = type.kind == kRPCString || type.kind == kRPCArray ? nullptr : mono_object_unbox(argument);
    switch (type.kind)
    {
    case kRPCBool:
    {
        bool value = *static_cast<const MonoBoolean*>(data) != 0;
        packer.Serialize(value);
        break;
    }
    case kRPCInt:
    case kRPCPlayer:
    {
        // A player is copied as 4 raw bytes just like an integer, so the two kinds share one
        // encoding.
        unsigned int value = 0;
        std::memcpy(&value, data, 4);
        packer.Serialize(value);
        break;
    }
    case kRPCFloat:
    {
        float value = 0.0f;
        std::memcpy(&value, data, 4);
        packer.Serialize(value);
        break;
    }
    case kRPCString: PackString(packer.GetBitStream(), argument); break;
    case kRPCViewID:
    {
        NetworkViewID value;
        // The 12 bytes cover level prefix, id and type in one copy, which relies on those three
        // fields being adjacent and in this order in NetworkViewID. The packer then gets the id as
        // a whole instead of raw bytes.
        std::memcpy(&value.m_LevelPrefix, data, 12);
        packer.Serialize(value);
        break;
    }
    case kRPCVector3:
    {
        Vector3f value;
        std::memcpy(&value.x, data, 12);
        packer.Serialize(value);
        break;
    }
    case kRPCQuaternion:
    {
        Quaternionf value;
        std::memcpy(&value.x, data, 16);
        packer.Serialize(value);
        break;
    }
    case kRPCArray:
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(argument);
        // The count goes ahead of the elements so the receiver can size its array. An empty array
        // sends the count alone, and no element address is taken for it.
        unsigned int count = (unsigned int)mono_array_length(array);
        packer.Serialize(count);
        int bytes = (int)((size_t)count * (size_t)type.elementSize);
        if (bytes > 0)
            packer.Serialize(static_cast<char*>(scripting_array_element_ptr(array, 0, type.elementSize)), bytes);
        break;
    }
    default: break;
    }
}

/// Arena memory holding size bytes read by read(void*).
template<class Read>
void* ReadRPCValueInto(ForwardLinearAllocator& arena, size_t size, size_t alignment, Read read)
{
    void* memory = arena.allocate(size, alignment);
    if (memory != nullptr)
        read(memory);
    return memory;
}
} // namespace

namespace
{
/// Every script RPC name the scripting bridge announced: a script class may be
/// set up before the network manager exists (while the managers load).
std::set<std::string>& ScriptRPCNames()
{
    // Being local to the function, the set is built on first use, so a name can be announced at
    // any point of start-up. Announcing a name twice keeps one entry.
    static std::set<std::string> names;
    return names;
}
}

void RegisterRPC(const char* name)
{
    if (name == nullptr)
        return;
    // The name is remembered even when a manager exists, so that RegisterScriptRPCs can give the
    // full set to a manager created later.
    ScriptRPCNames().insert(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name, NetworkViewRPCCallScript);
}

void RegisterScriptRPCs(NetworkManager& manager)
{
    for (const std::string& name : ScriptRPCNames())
        manager.RegisterRPC(name.c_str(), NetworkViewRPCCallScript);
}

void PackString(BitStream& stream, MonoObject* string)
{
    // A null string is encoded as an empty one, so the receiver gets an empty string and not null.
    const std::string text = string != nullptr ? scripting_cpp_string_for(reinterpret_cast<MonoString*>(string)) : std::string();
    StringCompressor::Instance()->EncodeString(text, kRPCStringLimit, &stream);
}

bool UnpackString(BitStream& stream, void*& string)
{
    std::string text;
    if (!StringCompressor::Instance()->DecodeString(&text, kRPCStringLimit, &stream))
    {
        string = nullptr;
        return false;
    }
    string = scripting_string_new(text.c_str(), (int)text.size());
    return true;
}

// Looks up an RPC method on one script and answers in three ways: 1 with out set, 0 when the
// script is loaded but has no such method, and -1 after a refusal. WalkRPCMethods passes over a 0
// and ends on a -1, so the two must stay distinct.
int FindRPCMethod(Object* script, const char* name, ScriptingMethodMono& out, Object* context)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    DizoDadurized* behaviour = dynamic_cast<DizoDadurized*>(script);
    if (behaviour == nullptr)
    {
        if (manager != nullptr)
            manager->NetworkError(context, "RPC call failed because the observed object is not a script.");
        return -1;
    }
    MonoClass* klass = behaviour->GetClass();
    const ScriptingMethodMono method =
        klass != nullptr ? Scripting::GetMethodWithSearchOptions(klass, name, 0) : ScriptingMethodMono::Null;
    if (method.IsNull())
    {
        // A live instance shows that the class did load, so the method is merely absent and
        // another script on the object may still have it. Without an instance the absence proves
        // nothing, and the search is refused.
        if (behaviour->GetInstance() != nullptr)
            return 0;
        if (manager != nullptr)
            manager->NetworkError(context, "RPC call failed because the script couldn't be loaded. The function was '%s'.", name);
        return -1;
    }
    MonoClass* attribute = GetCoreScriptingClasses().rPC;
    // Method names arrive from other peers, so a method can be called this way when its
    // declaration carries the attribute, not merely because its name matches.
    if (attribute == nullptr || !scripting_method_has_attribute(method, attribute))
    {
        if (manager != nullptr)
            manager->NetworkError(context,
                                  "RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add "
                                  "the RPC attribute in front of the function declaration",
                                  name, RPCClassName(klass));
        return -1;
    }
    out = method;
    return 1;
}

namespace
{
/// How a walk over a game object's scripts for an RPC method ended.
enum RPCMethodWalk
{
    kRPCWalkNoMethod, ///< no script declares the method
    kRPCWalkRefused,  ///< a script could not be searched or declares it without the attribute (logged)
    kRPCWalkStopped,  ///< the visitor ended the walk
    kRPCWalkFinished, ///< every script declaring the method was visited
};

/// Visits, in component order, every script of `gameObject` declaring the RPC
/// method `name`; `visit(script, method)` returns whether to go on.
template <typename Visit>
RPCMethodWalk WalkRPCMethods(Orvel::GameObject& gameObject, const char* name, Object* context, Visit visit)
{
    bool found = false;
    // The count is read again after each script: a called script may change the components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class id check is what makes the static_cast below valid; other components are
        // passed over.
        if (gameObject.GetComponentClassIDAtIndex(i) != ClassTraits_DizoDadurized::kClassID)
            continue;
        DizoDadurized& script = static_cast<DizoDadurized&>(gameObject.GetComponentAtIndex(i));
        ScriptingMethodMono method;
        const int result = FindRPCMethod(&script, name, method, context);
        // One refused script ends the whole walk, even if earlier scripts were already visited.
        if (result < 0)
            return kRPCWalkRefused;
        if (result == 0)
            continue;
        found = true;
        if (!visit(script, method))
            return kRPCWalkStopped;
    }
    return found ? kRPCWalkFinished : kRPCWalkNoMethod;
}
} // namespace

// Checks the arguments against one method's declaration and, when write is set, appends them to
// the stream. Each argument is written as soon as it passes, so a false result can leave earlier
// ones in the stream, and the caller has to drop it.
bool PackRPCParameters(DizoDadurized&, const ScriptingMethodMono& method, BitStream& stream, MonoArray* args, Object* context, bool write)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    const size_t supplied = args != nullptr ? (size_t)mono_array_length(args) : 0;
    const int declared = scripting_method_get_argument_count(method);
    const char* name = scripting_method_get_name(method);
    // One argument may be missing, to leave room for a trailing message info that the receiver
    // fills in itself. A method taking an int and a NetworkMessageInfo is called with one
    // argument: 1 + 1 equals 2, so the call passes here.
    if (supplied != (size_t)declared && supplied + 1 != (size_t)declared)
    {
        manager->NetworkError(context,
                              "Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc declaration. "
                              "Expected %d but got %zd parameters.",
                              name, declared, supplied);
        return false;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    BitstreamPacker packer(stream, false);
    for (int i = 0; i < declared; ++i)
    {
        MonoType* type = scripting_method_get_nth_argumenttype(method, i);
        MonoClass* parameterClass = type != nullptr ? mono_class_from_mono_type(type) : nullptr;
        // Reached when one argument is missing, and i is then the last parameter. It has to be the
        // message info by value; a missing argument of another type is the same mismatch as above.
        if ((size_t)i == supplied)
        {
            if (parameterClass == core.networkMessageInfo && !mono_type_is_byref(type))
                return true;
            manager->NetworkError(context,
                                  "Sending RPC '%s' failed because the number of supplied parameters doesn't match the RPC declaration. "
                                  "Expected %d but got %zd parameters.",
                                  name, declared, supplied);
            return false;
        }
        MonoObject* argument = Scripting::GetScriptingArrayObjectElementNoRefImpl(args, i);
        if (argument == nullptr)
        {
            manager->NetworkError(context, "Sending RPC failed because '%s' parameter %d was null", name, i);
            return false;
        }
        MonoClass* argumentClass = mono_object_get_class(argument);
        const int parameterKind = mono_type_get_type(type);
        const int argumentKind = mono_type_get_type(mono_class_get_type(argumentClass));
        // Value types and arrays must be of the declared class: their bytes travel as they are.
        const bool classMatters = mono_class_is_valuetype(parameterClass) || parameterKind == MONO_TYPE_SZARRAY;
        // The kind is compared first, then the exact class where it matters. A Vector3 passed for
        // a Quaternion has the same kind, a value type, and is caught by the class; two strings
        // need no class check.
        if (argumentKind != parameterKind || (classMatters && argumentClass != parameterClass))
        {
            manager->NetworkError(context, "Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. Expected '%s' but got '%s'",
                                  name, i, RPCClassName(parameterClass), RPCClassName(argumentClass));
            return false;
        }
        const RPCValueType valueType = ClassifyRPCType(type);
        // A message info supplied by the caller is refused, because the receiving side builds its
        // own and reads nothing from the stream for it.
        if (valueType.kind == kRPCUnsupported || valueType.kind == kRPCMessageInfo)
        {
            manager->NetworkError(context, "Sending RPC failed because '%s' parameter %d (%s) is not supported.", name, i,
                                  RPCClassName(parameterClass));
            return false;
        }
        // On a checking pass the argument has now been validated in full, and the stream stays
        // untouched.
        if (!write)
            continue;
        if (valueType.kind == kRPCString &&
            scripting_cpp_string_for(reinterpret_cast<MonoString*>(argument)).size() >= (size_t)kRPCStringLimit)
            manager->NetworkError(context, "Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
        WriteRPCValue(packer, valueType, argument);
    }
    return true;
}

bool PackRPCParameters(Orvel::GameObject& gameObject, const char* name, BitStream& stream, MonoArray* args, Object* context)
{
    // The arguments are written once, by the first script; every later one only checks them.
    bool first = true;
    // Later scripts are still checked because the receiver may invoke any of them with the same
    // bits. If the second script's declaration does not match the arguments, the whole call is
    // refused although the first one has already written its parameters.
    const RPCMethodWalk walk =
        WalkRPCMethods(gameObject, name, context, [&](DizoDadurized& script, const ScriptingMethodMono& method) {
            if (!PackRPCParameters(script, method, stream, args, context, first))
                return false;
            first = false;
            return true;
        });
    if (walk == kRPCWalkNoMethod)
    {
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkError(context, "RPC call failed because the function '%s' does not exist in the any script attached to'%s'", name,
                                  gameObject.GetName());
        return false;
    }
    return walk == kRPCWalkFinished;
}

// Decodes one value per declared parameter, in order, and then invokes the method. Returns true
// when the script ran without an exception; the caller uses that to decide whether to try the next
// script. The stream must stand at the first parameter, and its read offset is not restored on
// failure.
bool UnpackAndInvokeRPCMethod(DizoDadurized& script, const ScriptingMethodMono& method, BitStream& stream, const SystemAddress& sender,
                              const NetworkViewID& viewID, uint64_t timestamp, Object* context)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr)
        return false;
    const int declared = scripting_method_get_argument_count(method);
    // The decoded value types live in this arena, and the argument list holds pointers into it, so
    // the arena has to outlast the invocation below.
    ForwardLinearAllocator arena(kRPCArenaBlockSize, kMemTempAlloc);
    BitstreamPacker packer(stream, true);
    // At least one slot is kept so that data() points at real storage even for a method without
    // parameters.
    std::vector<void*> arguments((size_t)(declared > 0 ? declared : 1), nullptr);
    // The strings and arrays made here stay reachable for the collector
    // through this managed array, which the stack holds.
    MonoArray* volatile keepAlive = nullptr;
    bool mismatch = false;
    // Decoding stops at the first failure, since without type tags every later value would be read
    // from the wrong position. The slots left null are never passed on, because the method is then
    // not invoked.
    for (int i = 0; i < declared && !mismatch && packer.HasReadOK(); ++i)
    {
        const RPCValueType type = ClassifyRPCType(scripting_method_get_nth_argumenttype(method, i));
        void* value = nullptr;
        switch (type.kind)
        {
        case kRPCBool:
            value = ReadRPCValueInto(arena, 1, 1, [&packer](void* out) {
                bool flag = false;
                packer.Serialize(flag);
                *static_cast<MonoBoolean*>(out) = flag ? 1 : 0;
            });
            break;
        case kRPCInt:
        case kRPCPlayer:
            value = ReadRPCValueInto(arena, 4, 4, [&packer](void* out) {
                unsigned int number = 0;
                packer.Serialize(number);
                std::memcpy(out, &number, 4);
            });
            break;
        case kRPCFloat:
            value = ReadRPCValueInto(arena, 4, 4, [&packer](void* out) {
                float number = 0.0f;
                packer.Serialize(number);
                std::memcpy(out, &number, 4);
            });
            break;
        case kRPCViewID:
            value = ReadRPCValueInto(arena, 12, 4, [&packer](void* out) {
                NetworkViewID id;
                packer.Serialize(id);
                // Mirrors the copy in WriteRPCValue: level prefix, id and type fill the managed
                // struct's 12 bytes in that order.
                std::memcpy(out, &id.m_LevelPrefix, 12);
            });
            break;
        case kRPCVector3:
            value = ReadRPCValueInto(arena, 12, 4, [&packer](void* out) {
                Vector3f vector(0.0f, 0.0f, 0.0f);
                packer.Serialize(vector);
                std::memcpy(out, &vector.x, 12);
            });
            break;
        case kRPCQuaternion:
            value = ReadRPCValueInto(arena, 16, 4, [&packer](void* out) {
                Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
                packer.Serialize(rotation);
                std::memcpy(out, &rotation.x, 16);
            });
            break;
        case kRPCString:
            // A string that cannot be decoded means the call was cut short.
            if (!UnpackString(stream, value))
                packer.m_ReadOK = false;
            break;
        case kRPCArray:
        {
            unsigned int count = 0;
            packer.Serialize(count);
            if (!packer.HasReadOK())
                break;
            // The product is taken in 64 bits so that it cannot wrap. A count of 1073741824 with
            // 16-byte elements gives 17179869184 and is refused, while in 32 bits it would come
            // out as 0 and pass.
            const uint64_t bytes = (uint64_t)count * (uint64_t)type.elementSize;
            // The count comes from the peer: refused before the array is made
            // when the message cannot hold its elements.
            if (bytes > stream.GetNumberOfUnreadBits() / 8)
            {
                mismatch = true;
                break;
            }
            MonoArray* array = scripting_array_new(type.elementClass, type.elementSize, count);
            // An empty array skips the read and is passed as a real array of length 0, not as
            // null.
            if (array == nullptr || (count != 0 && !stream.Read(static_cast<char*>(scripting_array_element_ptr(array, 0, type.elementSize)),
                                                                (unsigned int)bytes)))
            {
                mismatch = true;
                break;
            }
            value = array;
            break;
        }
        case kRPCMessageInfo:
            // Consumes nothing from the stream, matching the sender, which stops before this
            // parameter. The timestamp is divided down to seconds, so 2500 becomes 2.5, and the
            // sender index is -1 when the address is not known.
            value = ReadRPCValueInto(arena, sizeof(NetworkMessageInfo), alignof(NetworkMessageInfo), [&](void* out) {
                NetworkMessageInfo info;
                info.timestamp = (double)timestamp / 1000.0;
                info.sender = RPCSenderIndex(*manager, sender);
                info.viewID = viewID;
                std::memcpy(out, &info, sizeof(info));
            });
            break;
        default: mismatch = true; break;
        }
        // The argument list is ordinary heap memory that the collector does not scan, so each new
        // object is stored here before the next one is created. The holding array is made on the
        // first string or array, which spares calls with plain values an allocation.
        if ((type.kind == kRPCString || type.kind == kRPCArray) && value != nullptr)
        {
            if (keepAlive == nullptr)
                keepAlive = scripting_array_new(mono_get_object_class(), sizeof(void*), (uint32_t)declared);
            Scripting::SetScriptingArrayObjectElementImpl(keepAlive, i, static_cast<MonoObject*>(value));
        }
        arguments[(size_t)i] = value;
    }
    const char* methodName = scripting_method_get_name(method);
    // Both kinds of failure meet here, ahead of any script code, so a method never runs with part
    // of its parameters.
    if (mismatch || !packer.HasReadOK())
    {
        manager->NetworkError(context,
                              "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '%s' of '%s'.",
                              methodName, RPCClassName(script.GetClass()));
        return false;
    }
    if (!mono_orvel_thread_is_attached())
    {
        manager->NetworkError(context, "Thread is not attached to scripting runtime");
        return false;
    }
    MonoObject* instance = script.GetInstance();
    // A script without an instance cannot be called; the false result lets the walk go on to the
    // next one.
    if (instance == nullptr)
        return false;
    MonoObject* exception = nullptr;
    // The previous setting is saved and put back instead of being cleared, so that a call made
    // from within another one leaves the outer call's setting in force.
    const bool postponed = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    MonoObject* result = scripting_method_invoke(method, instance, arguments.data(), &exception);
    SetDisableImmediateDestruction(postponed);
    // Clearing the volatile pointer after the invocation keeps the managed objects referenced from
    // the stack until the method has returned.
    keepAlive = nullptr;
    // An exception is logged against the script and counts as a failed invocation, so the next
    // script with the method gets its turn.
    if (exception != nullptr)
    {
        Scripting::LogException(reinterpret_cast<MonoException*>(exception), script.GetInstanceID(), std::string());
        return false;
    }
    // A method that returns nothing yields null here. Any other result is handed to the script,
    // which can carry it on as a coroutine.
    if (result != nullptr)
        script.HandleCoroutineReturnValue(method, result);
    return true;
}

// Runs an arriving call on the game object's scripts in component order until one succeeds. With
// two scripts declaring the method, the second runs when the first fails to decode, has no
// instance or throws; after a success it is not called.
void UnpackAndInvokeRPCMethod(Orvel::GameObject& gameObject, const char* name, BitStream& stream, const SystemAddress& sender,
                              const NetworkViewID& viewID, uint64_t timestamp, Object* context)
{
    const unsigned int start = stream.GetReadOffset();
    // The first script whose invocation succeeds ends the walk; each one reads the parameters afresh.
    const RPCMethodWalk walk =
        WalkRPCMethods(gameObject, name, context, [&](DizoDadurized& script, const ScriptingMethodMono& method) {
            // An earlier attempt may have consumed some or all of the parameters, so each one
            // starts from the saved offset.
            stream.SetReadOffset(start);
            return !UnpackAndInvokeRPCMethod(script, method, stream, sender, viewID, timestamp, context);
        });
    if (walk == kRPCWalkNoMethod)
    {
        if (NetworkManager* manager = GetNetworkManagerPtr())
            manager->NetworkError(context, "RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                                  gameObject.GetName());
    }
}

// Handles an arriving script call. The message holds the view id, 3 bits of mode, for mode 3 a
// relay bit and, if that is set, a 32-bit target player, and then the parameters. The header has
// to be read in exactly this order, since the parameters begin wherever it ends.
void NetworkViewRPCCallScript(RPCParameters* parameters)
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || parameters == nullptr)
        return;
    const char* name = parameters->functionName != nullptr ? parameters->functionName : "";
    BitStream stream;
    // The input is copied bit for bit with left alignment: 19 bits are two full bytes and the top
    // 3 bits of the third.
    if (parameters->input != nullptr && parameters->numberOfBitsOfData != 0)
        stream.WriteBits(parameters->input, parameters->numberOfBitsOfData, false);
    NetworkViewID viewID;
    int mode = 0;
    if (!viewID.Read(stream) || !ReadRPCMode(stream, mode))
    {
        manager->NetworkError(nullptr, "Received RPC '%s' from %s is too short for its view id and mode", name,
                              parameters->sender.ToString(true).c_str());
        return;
    }
    manager->NetworkLog(nullptr, "Received RPC '%s'- mode %d - sender %s", name, mode & 3, parameters->sender.ToString(true).c_str());

    // Low bits of 3 mean a call aimed at one player. The relay bit tells whether this peer is that
    // target or has to pass the call on.
    if ((mode & 3) == 3)
    {
        bool relay = false;
        if (!stream.Read(relay))
        {
            manager->NetworkError(nullptr, "Received RPC '%s' from %s is too short for its relay bit", name,
                                  parameters->sender.ToString(true).c_str());
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            if (!stream.Read(target))
            {
                manager->NetworkError(nullptr, "Received RPC '%s' from %s is too short for its relay target", name,
                                      parameters->sender.ToString(true).c_str());
                return;
            }
            manager->NetworkLog(nullptr, "Relaying RPC '%s' to player %d", name, (int)target);
            // The message is rebuilt with the relay bit cleared and without the target number, so
            // the target takes it as a call of its own. The parameters are copied as raw bits and
            // need not be understood here, and the view need not exist on this peer.
            BitStream relayed;
            viewID.Write(relayed);
            WriteRPCMode(relayed, mode);
            relayed.Write0();
            CopyUnreadBits(stream, relayed);
            manager->PerformRPCRelaySpecific(name, relayed, (int)target);
            return;
        }
    }

    NetworkView* view = manager->ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        manager->NetworkWarning(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                                viewID.ToString().c_str());
        return;
    }
    // The group is checked before the relay below, so a call in a disabled group is neither passed
    // on nor invoked here.
    if (!manager->MayReceiveFromPlayer(parameters->sender, (int)view->GetGroup()))
    {
        manager->NetworkInfo(view, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    // The relay is given the same stream, so the read offset is put back to the first parameter
    // before the local invocation. Relaying first also means the call is passed on before any
    // local script code runs.
    const unsigned int start = stream.GetReadOffset();
    manager->PeformRPCRelayAll(name, mode, viewID, view->GetGroup(), parameters->remoteTimestamp, parameters->sender, stream);
    stream.SetReadOffset(start);
    Orvel::GameObject* gameObject = view->GetGameObjectPtr();
    if (gameObject != nullptr)
        UnpackAndInvokeRPCMethod(*gameObject, name, stream, parameters->sender, viewID, parameters->remoteTimestamp, view);
}

namespace
{
/// The manager when a call of the view may be sent: connected, the view's
/// group enabled, the view on a game object.
NetworkManager* RPCSendingManager(NetworkView& view, const std::string& name)
{
    // Shared gate for both ways of sending. A missing connection is reported as an error and a
    // disabled group as information, while a view without a game object gives null with no
    // message; callers stop on null in each case.
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeerType() == kDisconnected)
    {
        ErrorStringObject("Can't send RPC function since no connection was started.", view.GetInstanceID());
        return nullptr;
    }
    if (!manager->MaySend((int)view.GetGroup()))
    {
        manager->NetworkInfo(&view, "RPC %s is ignored since the group of its network view is disabled.", name.c_str());
        return nullptr;
    }
    return view.GetGameObjectPtr() != nullptr ? manager : nullptr;
}
} // namespace

// Builds the message once and uses it for both the local call and the network. If the arguments do
// not fit the declaration, nothing is invoked or sent.
void NetworkView::RPCCall(const std::string& name, int mode, MonoArray* args)
{
    NetworkManager* manager = RPCSendingManager(*this, name);
    if (manager == nullptr)
        return;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    BitStream stream;
    m_ViewID.Write(stream);
    WriteRPCMode(stream, mode);
    // Marks the end of the header, so that the local call below can start at the parameters. With
    // a 16-bit view id and 3 bits of mode this is offset 19, and with a 32-bit id it is 35.
    const unsigned int parametersStart = stream.GetWriteOffset();
    if (!PackRPCParameters(*gameObject, name.c_str(), stream, args, this))
        return;
    // Copied before the local call, because the script may change this view or even destroy it.
    // Past that call the code uses the copies and no longer reads the members.
    const NetworkViewID viewID = m_ViewID;
    const uint32_t group = m_Group;
    if ((mode & 3) == 2)
    {
        // The local call decodes the packed stream instead of using the arguments directly, so it
        // goes through the same conversion as on a remote peer. This peer's own address stands as
        // the sender.
        stream.SetReadOffset(parametersStart);
        UnpackAndInvokeRPCMethod(*gameObject, name.c_str(), stream, manager->GetPlayerAddress(), viewID, manager->GetTimestamp(), this);
    }
    manager->PerformRPC(name, mode, stream, viewID, group);
}

// Sends a call to one player, directly when that player is in this peer's table and otherwise by
// way of player 0. The relay fields go between the mode and the parameters, where
// NetworkViewRPCCallScript looks for them.
void NetworkView::RPCCallSpecificTarget(const std::string& name, int player, MonoArray* args)
{
    NetworkManager* manager = RPCSendingManager(*this, name);
    if (manager == nullptr)
        return;
    Orvel::GameObject* gameObject = GetGameObjectPtr();
    BitStream stream;
    m_ViewID.Write(stream);
    WriteRPCMode(stream, 3);
    // The lookup settles the route. A known player gets a 0 bit and the parameters; an unknown one
    // is an error on the server, which has nobody else to pass the call to.
    PlayerTable* entry = manager->GetPlayerEntry(player);
    if (entry != nullptr)
    {
        stream.Write0();
    }
    else if (manager->IsServer())
    {
        ErrorStringObject("Can't send RPC function because the target is not connected to the server.", GetInstanceID());
        return;
    }
    else
    {
        // A client without a direct entry asks for a relay: a 1 bit, then the target's number.
        // With a 16-bit view id the header is 16 + 3 + 1 + 32 = 52 bits, and the receiver strips
        // the number when it passes the call on.
        stream.Write1();
        stream.Write((int32_t)player);
        entry = manager->GetPlayerEntry(0);
    }
    // The parameters come last, after the relay fields, so a relaying peer can copy all the
    // remaining bits without knowing the method.
    if (!PackRPCParameters(*gameObject, name.c_str(), stream, args, this))
        return;
    manager->PerformRPCSpecificTarget(name.c_str(), entry, stream, m_Group);
}
