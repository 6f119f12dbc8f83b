// The Java bridge of another platform's player, as stubs: every call ignores
// its arguments and answers 0, null or false (0.0 for the floating-point
// ones), or nothing. ExportAndroidJNIBindings would register them from its
// parallel tables, but registration does not walk it in this player, so
// scripts reach none of them. Also the advertising-banner functions, without
// effect here, and the other platforms' empty groups (EmptyExportBindings.cpp).

#include <cstdint>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Core/PlatformStubBindings.h"
#include "Runtime/MonoTypes/ICallString.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
// The stubs stand in the same order as the rows of the two tables below: 99 that return an integer
// or pointer, then 10 that return a float or double, then 37 that return nothing. Debug reads as
// false even after set_debug, which keeps nothing.
unsigned char AndroidJNIHelper_CUSTOM_get_debug() { return 0; }
// No proxy is built and the managed object is not stored, so this call does not keep it alive.
void* AndroidJNIHelper_CUSTOM_CreateJavaProxy(int, MonoObject*) { return nullptr; }
// In JNI, 0 is also the success code, so a caller that checks the result takes the thread to be
// attached although nothing happened.
int32_t AndroidJNI_CUSTOM_AttachCurrentThread() { return 0; }
// Answers the same 0 as the attach call, so an attach and detach pair looks successful from start
// to end.
int32_t AndroidJNI_CUSTOM_DetachCurrentThread() { return 0; }
// A real JNI version packs major and minor numbers, for example 0x00010006 for 1.6. Zero is below
// them all, so a minimum-version check fails.
int32_t AndroidJNI_CUSTOM_GetVersion() { return 0; }
// The null class is the usual start of a chain: looking up a method on it and then calling that
// method gives null or zero at each step, because no stub reads its handles.
void* AndroidJNI_CUSTOM_FindClass(ICallString) { return nullptr; }
// The four reflection conversions give null in both directions, so a member converted to an ID and
// back ends up as null.
void* AndroidJNI_CUSTOM_FromReflectedMethod(void*) { return nullptr; }
void* AndroidJNI_CUSTOM_FromReflectedField(void*) { return nullptr; }
// The last argument, which marks a static member in JNI, has no influence on the answer.
void* AndroidJNI_CUSTOM_ToReflectedMethod(void*, void*, unsigned char) { return nullptr; }
void* AndroidJNI_CUSTOM_ToReflectedField(void*, void*, unsigned char) { return nullptr; }
// JNI also gives null for a class without a superclass, so a loop that climbs the hierarchy ends
// after its first step.
void* AndroidJNI_CUSTOM_GetSuperclass(void*) { return nullptr; }
// Answers 0 even when both handles are the same class, a pair that JNI would call assignable.
unsigned char AndroidJNI_CUSTOM_IsAssignableFrom(void*, void*) { return 0; }
// The 0 reads as success in JNI terms, yet no exception becomes pending: ExceptionOccurred still
// answers null afterwards.
int32_t AndroidJNI_CUSTOM_Throw(void*) { return 0; }
// The message is not read or kept, so it cannot be recovered through the exception calls.
int32_t AndroidJNI_CUSTOM_ThrowNew(void*, ICallString) { return 0; }
// Null means that nothing is pending, so code that checks after each Java call carries on along
// its normal path, even after a null class or method ID.
void* AndroidJNI_CUSTOM_ExceptionOccurred() { return nullptr; }
// Reports success for whatever capacity is asked, and no frame is counted, so pushes and pops need
// not balance here.
int32_t AndroidJNI_CUSTOM_PushLocalFrame(int32_t) { return 0; }
// Does not carry its argument to the outer frame as JNI would: a non-null handle passed in still
// comes back as null.
void* AndroidJNI_CUSTOM_PopLocalFrame(void*) { return nullptr; }
// Gives null even for a non-null handle. No reference is created, which is why the delete calls
// further down have nothing to release.
void* AndroidJNI_CUSTOM_NewGlobalRef(void*) { return nullptr; }
void* AndroidJNI_CUSTOM_NewLocalRef(void*) { return nullptr; }
// Compares nothing: the same handle passed twice gives 0, and so do two nulls, which JNI treats as
// the same object.
unsigned char AndroidJNI_CUSTOM_IsSameObject(void*, void*) { return 0; }
// Success for each requested count, with nothing reserved.
int32_t AndroidJNI_CUSTOM_EnsureLocalCapacity(int32_t) { return 0; }
// Object creation yields null with or without a constructor call, so scripts must be ready for a
// null handle from both this and NewObject.
void* AndroidJNI_CUSTOM_AllocObject(void*) { return nullptr; }
// The constructor arguments in the managed array are not read, so their number and types are not
// checked against the method ID.
void* AndroidJNI_CUSTOM_NewObject(void*, void*, MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_GetObjectClass(void*) { return nullptr; }
// A null object counts as an instance of each class in JNI; here the answer is 0 for that case as
// well.
unsigned char AndroidJNI_CUSTOM_IsInstanceOf(void*, void*) { return 0; }
// The two strings are the member's name and signature in JNI. In JNI a null ID comes with a
// pending exception, but here ExceptionOccurred stays null, so the ID itself is the only sign that
// the lookup found nothing.
void* AndroidJNI_CUSTOM_GetMethodID(void*, ICallString, ICallString) { return nullptr; }
void* AndroidJNI_CUSTOM_GetFieldID(void*, ICallString, ICallString) { return nullptr; }
// The static lookups answer the same as the instance ones, so a null ID does not tell which kind
// was asked for.
void* AndroidJNI_CUSTOM_GetStaticMethodID(void*, ICallString, ICallString) { return nullptr; }
void* AndroidJNI_CUSTOM_GetStaticFieldID(void*, ICallString, ICallString) { return nullptr; }
// A string sent through here does not survive: converting "abc" gives null, its length then reads
// 0, and reading its characters gives null.
void* AndroidJNI_CUSTOM_NewStringUTF(ICallString) { return nullptr; }
int32_t AndroidJNI_CUSTOM_GetStringUTFLength(void*) { return 0; }
// Null, not an empty managed string, although the length call says 0. A script that uses the
// result directly has to allow for null.
MonoString* AndroidJNI_CUSTOM_GetStringUTFChars(void*) { return nullptr; }
// There is one stub per Java result type because the native return type must fit what the managed
// declaration expects. This one hands back a managed string, while CallObjectMethod gives a raw
// handle.
MonoString* AndroidJNI_CUSTOM_CallStringMethod(void*, void*, MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_CallObjectMethod(void*, void*, MonoArray*) { return nullptr; }
int32_t AndroidJNI_CUSTOM_CallIntMethod(void*, void*, MonoArray*) { return 0; }
// A one-byte integer stands in for the Java boolean, and 0 is false.
unsigned char AndroidJNI_CUSTOM_CallBooleanMethod(void*, void*, MonoArray*) { return 0; }
int16_t AndroidJNI_CUSTOM_CallShortMethod(void*, void*, MonoArray*) { return 0; }
// Signed, because a Java byte runs from -128 to 127.
signed char AndroidJNI_CUSTOM_CallByteMethod(void*, void*, MonoArray*) { return 0; }
// Unsigned 16 bits, as a Java char is, unlike the signed short just above. The character it yields
// is NUL.
uint16_t AndroidJNI_CUSTOM_CallCharMethod(void*, void*, MonoArray*) { return 0; }
int64_t AndroidJNI_CUSTOM_CallLongMethod(void*, void*, MonoArray*) { return 0; }
// The field readers follow the same split by type as the method calls. A field set earlier through
// its setter still reads as null or 0, since the setters store nothing.
MonoString* AndroidJNI_CUSTOM_GetStringField(void*, void*) { return nullptr; }
void* AndroidJNI_CUSTOM_GetObjectField(void*, void*) { return nullptr; }
unsigned char AndroidJNI_CUSTOM_GetBooleanField(void*, void*) { return 0; }
signed char AndroidJNI_CUSTOM_GetByteField(void*, void*) { return 0; }
uint16_t AndroidJNI_CUSTOM_GetCharField(void*, void*) { return 0; }
int16_t AndroidJNI_CUSTOM_GetShortField(void*, void*) { return 0; }
// Zero is also a normal field value, so the result alone does not show that nothing was read.
int32_t AndroidJNI_CUSTOM_GetIntField(void*, void*) { return 0; }
int64_t AndroidJNI_CUSTOM_GetLongField(void*, void*) { return 0; }
// The static variants take a class handle first where the instance ones take an object. Neither
// handle is looked at, so mixing them up has no visible effect here.
MonoString* AndroidJNI_CUSTOM_CallStaticStringMethod(void*, void*, MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_CallStaticObjectMethod(void*, void*, MonoArray*) { return nullptr; }
int32_t AndroidJNI_CUSTOM_CallStaticIntMethod(void*, void*, MonoArray*) { return 0; }
unsigned char AndroidJNI_CUSTOM_CallStaticBooleanMethod(void*, void*, MonoArray*) { return 0; }
int16_t AndroidJNI_CUSTOM_CallStaticShortMethod(void*, void*, MonoArray*) { return 0; }
signed char AndroidJNI_CUSTOM_CallStaticByteMethod(void*, void*, MonoArray*) { return 0; }
uint16_t AndroidJNI_CUSTOM_CallStaticCharMethod(void*, void*, MonoArray*) { return 0; }
int64_t AndroidJNI_CUSTOM_CallStaticLongMethod(void*, void*, MonoArray*) { return 0; }
// Static field readers, again one per type. The float and double ones stand further down with the
// other floating-point stubs.
MonoString* AndroidJNI_CUSTOM_GetStaticStringField(void*, void*) { return nullptr; }
void* AndroidJNI_CUSTOM_GetStaticObjectField(void*, void*) { return nullptr; }
unsigned char AndroidJNI_CUSTOM_GetStaticBooleanField(void*, void*) { return 0; }
signed char AndroidJNI_CUSTOM_GetStaticByteField(void*, void*) { return 0; }
uint16_t AndroidJNI_CUSTOM_GetStaticCharField(void*, void*) { return 0; }
int16_t AndroidJNI_CUSTOM_GetStaticShortField(void*, void*) { return 0; }
int32_t AndroidJNI_CUSTOM_GetStaticIntField(void*, void*) { return 0; }
int64_t AndroidJNI_CUSTOM_GetStaticLongField(void*, void*) { return 0; }
// The managed-to-Java array conversions give null for an empty array and a filled one alike, and
// the contents are not read.
void* AndroidJNI_CUSTOM_ToBooleanArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToByteArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToCharArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToShortArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToIntArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToLongArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToFloatArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToDoubleArray(MonoArray*) { return nullptr; }
void* AndroidJNI_CUSTOM_ToObjectArray(MonoArray*) { return nullptr; }
// The way back gives a null array, not one of length 0, so a script must test the result before it
// asks for the length.
MonoArray* AndroidJNI_CUSTOM_FromBooleanArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromByteArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromCharArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromShortArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromIntArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromLongArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromFloatArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromDoubleArray(void*) { return nullptr; }
MonoArray* AndroidJNI_CUSTOM_FromObjectArray(void*) { return nullptr; }
// A loop bounded by this length makes no passes, so the element readers are not reached through
// such a loop.
int32_t AndroidJNI_CUSTOM_GetArrayLength(void*) { return 0; }
// The requested size is not kept: creating an array of 10 gives null, and asking that handle for
// its length gives 0. Negative sizes get the same answer.
void* AndroidJNI_CUSTOM_NewBooleanArray(int32_t) { return nullptr; }
void* AndroidJNI_CUSTOM_NewByteArray(int32_t) { return nullptr; }
void* AndroidJNI_CUSTOM_NewCharArray(int32_t) { return nullptr; }
void* AndroidJNI_CUSTOM_NewShortArray(int32_t) { return nullptr; }
void* AndroidJNI_CUSTOM_NewIntArray(int32_t) { return nullptr; }
void* AndroidJNI_CUSTOM_NewLongArray(int32_t) { return nullptr; }
void* AndroidJNI_CUSTOM_NewFloatArray(int32_t) { return nullptr; }
void* AndroidJNI_CUSTOM_NewDoubleArray(int32_t) { return nullptr; }
// The element class and the initial element are ignored too, so neither handle needs to be valid.
void* AndroidJNI_CUSTOM_NewObjectArray(int32_t, void*, void*) { return nullptr; }
// No index check is made: element 0, 5 or -1 reads as 0 and raises nothing.
unsigned char AndroidJNI_CUSTOM_GetBooleanArrayElement(void*, int32_t) { return 0; }
signed char AndroidJNI_CUSTOM_GetByteArrayElement(void*, int32_t) { return 0; }
uint16_t AndroidJNI_CUSTOM_GetCharArrayElement(void*, int32_t) { return 0; }
int16_t AndroidJNI_CUSTOM_GetShortArrayElement(void*, int32_t) { return 0; }
int32_t AndroidJNI_CUSTOM_GetIntArrayElement(void*, int32_t) { return 0; }
int64_t AndroidJNI_CUSTOM_GetLongArrayElement(void*, int32_t) { return 0; }
// Null here matches what JNI gives for an unfilled slot of an object array.
void* AndroidJNI_CUSTOM_GetObjectArrayElement(void*, int32_t) { return nullptr; }
// The float and double variants of the families above are gathered from here on. On common 64-bit
// platforms a floating-point result comes back in a different register from an integer, so these
// return types must not be swapped for integer ones.
float AndroidJNI_CUSTOM_CallFloatMethod(void*, void*, MonoArray*) { return 0; }
// The integer 0 converts to 0.0 in the declared return type.
double AndroidJNI_CUSTOM_CallDoubleMethod(void*, void*, MonoArray*) { return 0; }
float AndroidJNI_CUSTOM_GetFloatField(void*, void*) { return 0; }
double AndroidJNI_CUSTOM_GetDoubleField(void*, void*) { return 0; }
// Static counterparts of the two calls above, with the same unread class handle and argument
// array.
float AndroidJNI_CUSTOM_CallStaticFloatMethod(void*, void*, MonoArray*) { return 0; }
double AndroidJNI_CUSTOM_CallStaticDoubleMethod(void*, void*, MonoArray*) { return 0; }
float AndroidJNI_CUSTOM_GetStaticFloatField(void*, void*) { return 0; }
double AndroidJNI_CUSTOM_GetStaticDoubleField(void*, void*) { return 0; }
// As with the integer element readers, the index is not checked.
float AndroidJNI_CUSTOM_GetFloatArrayElement(void*, int32_t) { return 0; }
double AndroidJNI_CUSTOM_GetDoubleArrayElement(void*, int32_t) { return 0; }
// From here on the stubs return nothing. The flag is dropped, so get_debug goes on answering 0.
void AndroidJNIHelper_CUSTOM_set_debug(unsigned) {}
// Prints nothing, which fits ExceptionOccurred: no exception is ever pending in this set of stubs.
void AndroidJNI_CUSTOM_ExceptionDescribe() {}
void AndroidJNI_CUSTOM_ExceptionClear() {}
// In JNI this call ends the process. Here it returns, so statements placed after it do run, and
// the message is lost.
void AndroidJNI_CUSTOM_FatalError(ICallString) {}
// Accepts null, which is the only handle that NewGlobalRef gives out.
void AndroidJNI_CUSTOM_DeleteGlobalRef(void*) {}
void AndroidJNI_CUSTOM_DeleteLocalRef(void*) {}
// The Java method is not run, and with no return value the caller gets no sign of that.
void AndroidJNI_CUSTOM_CallVoidMethod(void*, void*, MonoArray*) {}
// Takes the text as ICallString, while the matching reader answers null: writing "abc" and reading
// it back gives null.
void AndroidJNI_CUSTOM_SetStringField(void*, void*, ICallString) {}
void AndroidJNI_CUSTOM_SetObjectField(void*, void*, void*) {}
// Value types mirror those of the field readers, so a getter and its setter agree on width and
// sign.
void AndroidJNI_CUSTOM_SetBooleanField(void*, void*, unsigned char) {}
void AndroidJNI_CUSTOM_SetByteField(void*, void*, signed char) {}
void AndroidJNI_CUSTOM_SetCharField(void*, void*, uint16_t) {}
void AndroidJNI_CUSTOM_SetShortField(void*, void*, int16_t) {}
void AndroidJNI_CUSTOM_SetIntField(void*, void*, int32_t) {}
void AndroidJNI_CUSTOM_SetLongField(void*, void*, int64_t) {}
void AndroidJNI_CUSTOM_SetFloatField(void*, void*, float) {}
void AndroidJNI_CUSTOM_SetDoubleField(void*, void*, double) {}
// The static form of the void call stands between the instance and the static field setters, and
// the tables keep it in that place too.
void AndroidJNI_CUSTOM_CallStaticVoidMethod(void*, void*, MonoArray*) {}
// Static writes are dropped like instance ones, so no state is shared between two scripts through
// these fields.
void AndroidJNI_CUSTOM_SetStaticStringField(void*, void*, ICallString) {}
void AndroidJNI_CUSTOM_SetStaticObjectField(void*, void*, void*) {}
void AndroidJNI_CUSTOM_SetStaticBooleanField(void*, void*, unsigned char) {}
void AndroidJNI_CUSTOM_SetStaticByteField(void*, void*, signed char) {}
void AndroidJNI_CUSTOM_SetStaticCharField(void*, void*, uint16_t) {}
void AndroidJNI_CUSTOM_SetStaticShortField(void*, void*, int16_t) {}
void AndroidJNI_CUSTOM_SetStaticIntField(void*, void*, int32_t) {}
void AndroidJNI_CUSTOM_SetStaticLongField(void*, void*, int64_t) {}
void AndroidJNI_CUSTOM_SetStaticFloatField(void*, void*, float) {}
void AndroidJNI_CUSTOM_SetStaticDoubleField(void*, void*, double) {}
// Element writes are dropped without an index check: storing 7 at index 2 and reading index 2
// gives 0.
void AndroidJNI_CUSTOM_SetBooleanArrayElement(void*, int32_t, unsigned char) {}
void AndroidJNI_CUSTOM_SetByteArrayElement(void*, int32_t, signed char) {}
void AndroidJNI_CUSTOM_SetCharArrayElement(void*, int32_t, uint16_t) {}
void AndroidJNI_CUSTOM_SetShortArrayElement(void*, int32_t, int16_t) {}
void AndroidJNI_CUSTOM_SetIntArrayElement(void*, int32_t, int32_t) {}
void AndroidJNI_CUSTOM_SetLongArrayElement(void*, int32_t, int64_t) {}
void AndroidJNI_CUSTOM_SetFloatArrayElement(void*, int32_t, float) {}
void AndroidJNI_CUSTOM_SetDoubleArrayElement(void*, int32_t, double) {}
// Last stub and last table row, index 145; only the null terminator follows it in both tables.
void AndroidJNI_CUSTOM_SetObjectArrayElement(void*, int32_t, void*) {}
} // namespace

namespace
{
// Each name has the form Namespace.Class::Method with no parameter list, and must match the
// managed declaration exactly. Row i belongs to row i of the function table: row 0 is get_debug,
// row 5 is FindClass, row 109 is set_debug. Two rows, 0 and 109, name members of AndroidJNIHelper,
// whose setter stands among the void calls, far from its getter. A new call needs a stub, a row at
// the same place in both tables, and a new count in the assertion.
const char* const s_AndroidJNI_IcallNames[] = {
    "OrvelEngine.AndroidJNIHelper::get_debug",
    "OrvelEngine.AndroidJNIHelper::CreateJavaProxy",
    "OrvelEngine.AndroidJNI::AttachCurrentThread",
    "OrvelEngine.AndroidJNI::DetachCurrentThread",
    "OrvelEngine.AndroidJNI::GetVersion",
    "OrvelEngine.AndroidJNI::FindClass",
    "OrvelEngine.AndroidJNI::FromReflectedMethod",
    "OrvelEngine.AndroidJNI::FromReflectedField",
    "OrvelEngine.AndroidJNI::ToReflectedMethod",
    "OrvelEngine.AndroidJNI::ToReflectedField",
    "OrvelEngine.AndroidJNI::GetSuperclass",
    "OrvelEngine.AndroidJNI::IsAssignableFrom",
    "OrvelEngine.AndroidJNI::Throw",
    "OrvelEngine.AndroidJNI::ThrowNew",
    "OrvelEngine.AndroidJNI::ExceptionOccurred",
    "OrvelEngine.AndroidJNI::PushLocalFrame",
    "OrvelEngine.AndroidJNI::PopLocalFrame",
    "OrvelEngine.AndroidJNI::NewGlobalRef",
    "OrvelEngine.AndroidJNI::NewLocalRef",
    "OrvelEngine.AndroidJNI::IsSameObject",
    "OrvelEngine.AndroidJNI::EnsureLocalCapacity",
    "OrvelEngine.AndroidJNI::AllocObject",
    "OrvelEngine.AndroidJNI::NewObject",
    "OrvelEngine.AndroidJNI::GetObjectClass",
    "OrvelEngine.AndroidJNI::IsInstanceOf",
    "OrvelEngine.AndroidJNI::GetMethodID",
    "OrvelEngine.AndroidJNI::GetFieldID",
    "OrvelEngine.AndroidJNI::GetStaticMethodID",
    "OrvelEngine.AndroidJNI::GetStaticFieldID",
    "OrvelEngine.AndroidJNI::NewStringUTF",
    "OrvelEngine.AndroidJNI::GetStringUTFLength",
    "OrvelEngine.AndroidJNI::GetStringUTFChars",
    "OrvelEngine.AndroidJNI::CallStringMethod",
    "OrvelEngine.AndroidJNI::CallObjectMethod",
    "OrvelEngine.AndroidJNI::CallIntMethod",
    "OrvelEngine.AndroidJNI::CallBooleanMethod",
    "OrvelEngine.AndroidJNI::CallShortMethod",
    "OrvelEngine.AndroidJNI::CallByteMethod",
    "OrvelEngine.AndroidJNI::CallCharMethod",
    "OrvelEngine.AndroidJNI::CallLongMethod",
    "OrvelEngine.AndroidJNI::GetStringField",
    "OrvelEngine.AndroidJNI::GetObjectField",
    "OrvelEngine.AndroidJNI::GetBooleanField",
    "OrvelEngine.AndroidJNI::GetByteField",
    "OrvelEngine.AndroidJNI::GetCharField",
    "OrvelEngine.AndroidJNI::GetShortField",
    "OrvelEngine.AndroidJNI::GetIntField",
    "OrvelEngine.AndroidJNI::GetLongField",
    "OrvelEngine.AndroidJNI::CallStaticStringMethod",
    "OrvelEngine.AndroidJNI::CallStaticObjectMethod",
    "OrvelEngine.AndroidJNI::CallStaticIntMethod",
    "OrvelEngine.AndroidJNI::CallStaticBooleanMethod",
    "OrvelEngine.AndroidJNI::CallStaticShortMethod",
    "OrvelEngine.AndroidJNI::CallStaticByteMethod",
    "OrvelEngine.AndroidJNI::CallStaticCharMethod",
    "OrvelEngine.AndroidJNI::CallStaticLongMethod",
    "OrvelEngine.AndroidJNI::GetStaticStringField",
    "OrvelEngine.AndroidJNI::GetStaticObjectField",
    "OrvelEngine.AndroidJNI::GetStaticBooleanField",
    "OrvelEngine.AndroidJNI::GetStaticByteField",
    "OrvelEngine.AndroidJNI::GetStaticCharField",
    "OrvelEngine.AndroidJNI::GetStaticShortField",
    "OrvelEngine.AndroidJNI::GetStaticIntField",
    "OrvelEngine.AndroidJNI::GetStaticLongField",
    "OrvelEngine.AndroidJNI::ToBooleanArray",
    "OrvelEngine.AndroidJNI::ToByteArray",
    "OrvelEngine.AndroidJNI::ToCharArray",
    "OrvelEngine.AndroidJNI::ToShortArray",
    "OrvelEngine.AndroidJNI::ToIntArray",
    "OrvelEngine.AndroidJNI::ToLongArray",
    "OrvelEngine.AndroidJNI::ToFloatArray",
    "OrvelEngine.AndroidJNI::ToDoubleArray",
    "OrvelEngine.AndroidJNI::ToObjectArray",
    "OrvelEngine.AndroidJNI::FromBooleanArray",
    "OrvelEngine.AndroidJNI::FromByteArray",
    "OrvelEngine.AndroidJNI::FromCharArray",
    "OrvelEngine.AndroidJNI::FromShortArray",
    "OrvelEngine.AndroidJNI::FromIntArray",
    "OrvelEngine.AndroidJNI::FromLongArray",
    "OrvelEngine.AndroidJNI::FromFloatArray",
    "OrvelEngine.AndroidJNI::FromDoubleArray",
    "OrvelEngine.AndroidJNI::FromObjectArray",
    "OrvelEngine.AndroidJNI::GetArrayLength",
    "OrvelEngine.AndroidJNI::NewBooleanArray",
    "OrvelEngine.AndroidJNI::NewByteArray",
    "OrvelEngine.AndroidJNI::NewCharArray",
    "OrvelEngine.AndroidJNI::NewShortArray",
    "OrvelEngine.AndroidJNI::NewIntArray",
    "OrvelEngine.AndroidJNI::NewLongArray",
    "OrvelEngine.AndroidJNI::NewFloatArray",
    "OrvelEngine.AndroidJNI::NewDoubleArray",
    "OrvelEngine.AndroidJNI::NewObjectArray",
    "OrvelEngine.AndroidJNI::GetBooleanArrayElement",
    "OrvelEngine.AndroidJNI::GetByteArrayElement",
    "OrvelEngine.AndroidJNI::GetCharArrayElement",
    "OrvelEngine.AndroidJNI::GetShortArrayElement",
    "OrvelEngine.AndroidJNI::GetIntArrayElement",
    "OrvelEngine.AndroidJNI::GetLongArrayElement",
    "OrvelEngine.AndroidJNI::GetObjectArrayElement",
    "OrvelEngine.AndroidJNI::CallFloatMethod",
    "OrvelEngine.AndroidJNI::CallDoubleMethod",
    "OrvelEngine.AndroidJNI::GetFloatField",
    "OrvelEngine.AndroidJNI::GetDoubleField",
    "OrvelEngine.AndroidJNI::CallStaticFloatMethod",
    "OrvelEngine.AndroidJNI::CallStaticDoubleMethod",
    "OrvelEngine.AndroidJNI::GetStaticFloatField",
    "OrvelEngine.AndroidJNI::GetStaticDoubleField",
    "OrvelEngine.AndroidJNI::GetFloatArrayElement",
    "OrvelEngine.AndroidJNI::GetDoubleArrayElement",
    "OrvelEngine.AndroidJNIHelper::set_debug",
    "OrvelEngine.AndroidJNI::ExceptionDescribe",
    "OrvelEngine.AndroidJNI::ExceptionClear",
    "OrvelEngine.AndroidJNI::FatalError",
    "OrvelEngine.AndroidJNI::DeleteGlobalRef",
    "OrvelEngine.AndroidJNI::DeleteLocalRef",
    "OrvelEngine.AndroidJNI::CallVoidMethod",
    "OrvelEngine.AndroidJNI::SetStringField",
    "OrvelEngine.AndroidJNI::SetObjectField",
    "OrvelEngine.AndroidJNI::SetBooleanField",
    "OrvelEngine.AndroidJNI::SetByteField",
    "OrvelEngine.AndroidJNI::SetCharField",
    "OrvelEngine.AndroidJNI::SetShortField",
    "OrvelEngine.AndroidJNI::SetIntField",
    "OrvelEngine.AndroidJNI::SetLongField",
    "OrvelEngine.AndroidJNI::SetFloatField",
    "OrvelEngine.AndroidJNI::SetDoubleField",
    "OrvelEngine.AndroidJNI::CallStaticVoidMethod",
    "OrvelEngine.AndroidJNI::SetStaticStringField",
    "OrvelEngine.AndroidJNI::SetStaticObjectField",
    "OrvelEngine.AndroidJNI::SetStaticBooleanField",
    "OrvelEngine.AndroidJNI::SetStaticByteField",
    "OrvelEngine.AndroidJNI::SetStaticCharField",
    "OrvelEngine.AndroidJNI::SetStaticShortField",
    "OrvelEngine.AndroidJNI::SetStaticIntField",
    "OrvelEngine.AndroidJNI::SetStaticLongField",
    "OrvelEngine.AndroidJNI::SetStaticFloatField",
    "OrvelEngine.AndroidJNI::SetStaticDoubleField",
    "OrvelEngine.AndroidJNI::SetBooleanArrayElement",
    "OrvelEngine.AndroidJNI::SetByteArrayElement",
    "OrvelEngine.AndroidJNI::SetCharArrayElement",
    "OrvelEngine.AndroidJNI::SetShortArrayElement",
    "OrvelEngine.AndroidJNI::SetIntArrayElement",
    "OrvelEngine.AndroidJNI::SetLongArrayElement",
    "OrvelEngine.AndroidJNI::SetFloatArrayElement",
    "OrvelEngine.AndroidJNI::SetDoubleArrayElement",
    "OrvelEngine.AndroidJNI::SetObjectArrayElement",
    nullptr};

// The casts drop the signatures, so the compiler cannot notice a function that stands in the wrong
// row or has the wrong parameters. The order has to be kept by hand, in step with the names above.
const void* const s_AndroidJNI_IcallFuncs[] = {
    reinterpret_cast<const void*>(&AndroidJNIHelper_CUSTOM_get_debug),
    reinterpret_cast<const void*>(&AndroidJNIHelper_CUSTOM_CreateJavaProxy),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_AttachCurrentThread),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_DetachCurrentThread),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetVersion),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FindClass),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromReflectedMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromReflectedField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToReflectedMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToReflectedField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetSuperclass),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_IsAssignableFrom),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_Throw),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ThrowNew),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ExceptionOccurred),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_PushLocalFrame),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_PopLocalFrame),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewGlobalRef),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewLocalRef),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_IsSameObject),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_EnsureLocalCapacity),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_AllocObject),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewObject),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetObjectClass),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_IsInstanceOf),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetMethodID),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetFieldID),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticMethodID),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticFieldID),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewStringUTF),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStringUTFLength),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStringUTFChars),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStringMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallObjectMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallIntMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallBooleanMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallShortMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallByteMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallCharMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallLongMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStringField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetObjectField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetBooleanField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetByteField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetCharField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetShortField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetIntField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetLongField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticStringMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticObjectMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticIntMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticBooleanMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticShortMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticByteMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticCharMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticLongMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticStringField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticObjectField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticBooleanField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticByteField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticCharField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticShortField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticIntField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticLongField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToBooleanArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToByteArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToCharArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToShortArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToIntArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToLongArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToFloatArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToDoubleArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ToObjectArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromBooleanArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromByteArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromCharArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromShortArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromIntArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromLongArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromFloatArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromDoubleArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FromObjectArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetArrayLength),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewBooleanArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewByteArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewCharArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewShortArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewIntArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewLongArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewFloatArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewDoubleArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_NewObjectArray),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetBooleanArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetByteArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetCharArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetShortArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetIntArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetLongArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetObjectArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallFloatMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallDoubleMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetFloatField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetDoubleField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticFloatMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticDoubleMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticFloatField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetStaticDoubleField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetFloatArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_GetDoubleArrayElement),
    reinterpret_cast<const void*>(&AndroidJNIHelper_CUSTOM_set_debug),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ExceptionDescribe),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_ExceptionClear),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_FatalError),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_DeleteGlobalRef),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_DeleteLocalRef),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallVoidMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStringField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetObjectField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetBooleanField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetByteField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetCharField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetShortField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetIntField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetLongField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetFloatField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetDoubleField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_CallStaticVoidMethod),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticStringField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticObjectField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticBooleanField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticByteField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticCharField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticShortField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticIntField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticLongField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticFloatField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetStaticDoubleField),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetBooleanArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetByteArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetCharArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetShortArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetIntArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetLongArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetFloatArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetDoubleArrayElement),
    reinterpret_cast<const void*>(&AndroidJNI_CUSTOM_SetObjectArrayElement),
    nullptr};

// Subtracts the closing null entry. With 8-byte pointers the table takes 1176 bytes, which makes
// 147 entries and so 146 calls.
constexpr int kAndroidJNI_IcallCount = (int)(sizeof(s_AndroidJNI_IcallNames) / sizeof(const char*)) - 1;
// Catches a row added or lost in the name table, since the expected number must be changed along
// with it.
static_assert(kAndroidJNI_IcallCount == 146, "146 internal calls");
// Compares sizes in bytes, which works as a count because both tables hold plain pointers. It
// catches a row missing from one table, but not two rows that have changed places.
static_assert(sizeof(s_AndroidJNI_IcallNames) == sizeof(s_AndroidJNI_IcallFuncs), "one function per name");
} // namespace

void ExportAndroidJNIBindings()
{
    // Passes the count without the null terminator, so the closing entries of the tables are not
    // part of the registered range.
    RegisterInternalCallTable(s_AndroidJNI_IcallNames, s_AndroidJNI_IcallFuncs, kAndroidJNI_IcallCount);
}

// The advertising banner and interstitial.

void* OrvelAD_CreateBanner(int, int)
{
    // Null for each type and size, so the banner calls that follow are given a null handle by a
    // caller that passes this result on. Unlike the stubs above, the advertising functions have
    // external linkage and are in neither table.
    return nullptr;
}

// Reads no handle, so a caller may destroy a banner that was not created, or the same one twice,
// without effect.
void OrvelAD_DestroyBanner(void*) {}
// Visibility is not recorded: BannerAdVisible answers false even after a call that asks to show
// the banner.
void OrvelAD_ShowBanner(void*, bool) {}
// The position is not kept either, so it cannot be read back through BannerPosition.
void OrvelAD_MoveBanner(void*, float, float) {}
void OrvelAD_LayoutBanner(void*, int) {}

bool OrvelAD_BannerTypeAvailable(int)
{
    // No banner type is available, which tells a caller in advance that creating one will give
    // null.
    return false;
}

// Writes neither output, so the two floats keep the values the caller gave them before the call.
// The same holds for BannerSize.
void OrvelAD_BannerPosition(void*, float*, float*) {}
void OrvelAD_BannerSize(void*, float*, float*) {}

bool OrvelAD_BannerAdLoaded(void*)
{
    // Stays false however often it is asked, so code that waits for a banner to load must have
    // another way out.
    return false;
}

bool OrvelAD_BannerAdVisible(void*)
{
    // Agrees with ShowBanner, which shows nothing.
    return false;
}

void* OrvelAD_CreateInterstitial(bool)
{
    // Null whatever the flag says, in line with InterstitialAvailable, which answers false.
    return nullptr;
}

void OrvelAD_DestroyInterstitial(void*) {}
// Returns at once without showing anything, so a caller cannot count on an advert having
// interrupted the game.
void OrvelAD_ShowInterstitial(void*) {}
// Starts no load, so InterstitialAdLoaded goes on answering false after it.
void OrvelAD_ReloadInterstitial(void*) {}

bool OrvelAD_InterstitialAvailable()
{
    // Takes no handle, so it can be asked before an interstitial is created, and the answer
    // matches the null that creation gives.
    return false;
}

bool OrvelAD_InterstitialAdLoaded(void*)
{
    // False for null and non-null handles alike, because the handle is not examined.
    return false;
}
