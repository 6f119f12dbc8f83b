// Editing a clip's curves at run time: one component or property at a time,
// whole transform curves, clearing, appending, quaternion continuity and the
// compression of rotation curves.

#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Math/CurveClipping.h"
#include "Runtime/Math/RotationCurves.h"
#include "Runtime/Objects/ErrorReporting.h"

namespace
{
// The first four values index the rows of kBaseNames and kRemovalMessages, so the three must keep
// the same order. kFloatList comes last because it has no row in either table and must not be used
// as an index.
enum TransformList
{
    kRotationList,
    kEulerList,
    kPositionList,
    kScaleList,
    kFloatList
};

/// The two base names of each transform list; the first is the stored one.
const char* const kBaseNames[4][2] = {
    {"m_LocalRotation", "localRotation"},
    {"m_LocalEuler", "localEuler"},
    {"m_LocalPosition", "localPosition"},
    {"m_LocalScale", "localScale"},
};

// Logged by SetTransformCurve when a removal names one component, such as "m_LocalScale.x",
// instead of the whole curve. Each text ends in a space because the attribute is appended to it.
const char* const kRemovalMessages[4] = {
    "Can't remove individual animation rotation curve ",
    "Can't remove individual rotation animation curve ",
    "Can't remove individual position animation curve ",
    "Can't remove individual scale animation curve ",
};

// A prefix test, so the component suffix does not matter: "m_LocalPosition.y" and
// "localPosition.y" both match the position row. The list must be one of the four transform lists,
// not kFloatList.
bool BeginsWithBaseName(const OrvelStr& attribute, int list)
{
    return BeginsWith(attribute.c_str(), kBaseNames[list][0]) || BeginsWith(attribute.c_str(), kBaseNames[list][1]);
}

// Picks the record list that SetCurve edits, from the class and the start of the attribute.
// Position asks for class 4 itself, while the other three accept whatever IsTransformType accepts;
// a position attribute on another class therefore ends up as a plain float curve. Anything
// unmatched is a float curve too, so there is no failure value.
TransformList ChooseList(int classID, const OrvelStr& attribute)
{
    const bool transform = OrvelEngine::Animation::IsTransformType(classID);
    if (transform && BeginsWithBaseName(attribute, kRotationList))
        return kRotationList;
    if (transform && BeginsWithBaseName(attribute, kEulerList))
        return kEulerList;
    if (classID == 4 && BeginsWithBaseName(attribute, kPositionList))
        return kPositionList;
    if (transform && BeginsWithBaseName(attribute, kScaleList))
        return kScaleList;
    return kFloatList;
}

/// The component named by the attribute's last character (x 0, y 1, z 2, w 3
/// where the list has it); -1 for none.
int ComponentOf(const OrvelStr& attribute, int componentCount)
{
    // back() needs at least one character, so the empty attribute is answered first.
    if (attribute.empty())
        return -1;
    static const char kNames[4] = {'x', 'y', 'z', 'w'};
    for (int i = 0; i < componentCount; ++i)
    {
        // With three components "m_LocalPosition.y" gives 1 and "m_LocalPosition.w" gives -1; with
        // four, a final w gives 3. A bare "m_LocalPosition" ends in n and gives -1.
        if (attribute.back() == kNames[i])
            return i;
    }
    return -1;
}

// Linear search that returns the first record with this path, or null. The pointer points into the
// array, so it must not be used after an append or erase. The Add functions can leave several
// records with one path, and the later ones are not reached from here.
template<class Records>
auto* FindByPath(Records& records, const OrvelStr& path)
{
    for (auto& record : records)
    {
        if (record.path == path)
            return &record;
    }
    return static_cast<typename Records::value_type*>(nullptr);
}

// A float curve is identified by path, class, script and attribute together; two scripts with an
// equally named property on one object keep separate records. Like FindByPath, it returns a
// pointer into the array that an append or erase invalidates.
AnimationClip::FloatCurve* FindFloatCurve(AnimationClip::FloatCurves& records, const OrvelStr& path, int classID,
                                          PPtr<MonoScript> script, const OrvelStr& attribute)
{
    for (AnimationClip::FloatCurve& record : records)
    {
        if (record.classID == classID && record.path == path && record.attribute == attribute &&
            record.script == script)
            return &record;
    }
    return nullptr;
}

/// Removal or write of a whole transform record's component; true when the
/// clip changed (or the invalid-component error was logged after appending).
template<class Records>
bool SetTransformCurve(Records& records, int list, const OrvelStr& path, const OrvelStr& attribute,
                       const AnimationCurveTpl<float>* curve)
{
    // A null curve means removal. The components of a transform property share one record, so one
    // of them can't be taken out alone.
    if (curve == nullptr)
    {
        // The comparison is exact here, unlike the prefix test that chose the list:
        // "m_LocalPosition" or "localPosition" removes the record, "m_LocalPosition.x" is refused
        // and leaves the clip as it was.
        if (attribute != kBaseNames[list][0] && attribute != kBaseNames[list][1])
        {
            ErrorString(std::string(kRemovalMessages[list]) + attribute.c_str() +
                        " you must remove the entire animation curve with " + kBaseNames[list][0] + ".");
            return false;
        }
        auto* record = FindByPath(records, path);
        // Removing a path that has no record is not an error, but it returns false so that
        // SetCurve sends no notification.
        if (record == nullptr)
            return false;
        records.erase(record);
        return true;
    }

    // Writing a single component keeps the others: the record for the path is reused when there is
    // one, and the new curve is merged into it. Setting x, y and z of a position one after another
    // thus builds one record.
    auto* record = FindByPath(records, path);
    if (record == nullptr)
    {
        typename Records::value_type added;
        added.path = path;
        records.push_back(added);
        // The address is taken after push_back, since the array stores its own copy and may move
        // its records when it grows.
        record = &records.back();
    }
    // Only rotations have a w, so "m_LocalScale.w" is rejected while "m_LocalRotation.w" is
    // component 3.
    const int component = ComponentOf(attribute, list == kRotationList ? 4 : 3);
    if (component < 0)
        ErrorString(std::string("Can't assign curve because ") + attribute.c_str() + " is not a valid Transform property.");
    else
        CombineCurve(*curve, component, record->curve);
    return true;
}

void CopyCurve(const AnimationCurveTpl<float>& source, AnimationCurveTpl<float>& dest)
{
    dest.m_Curve = source.m_Curve;
    dest.m_PreInfinity = source.m_PreInfinity;
    dest.m_PostInfinity = source.m_PostInfinity;
    dest.m_RotationOrder = source.m_RotationOrder;
    // The destination may hold a cache computed from its former keys, so it has to be dropped once
    // the keys are replaced.
    dest.InvalidateCache();
}

/// Splits component `component` of a transform record's curve into out.
template<class Records, int N, class Expand>
bool GetTransformComponent(Records& records, const OrvelStr& path, const OrvelStr& attribute,
                           AnimationCurveTpl<float>* out, Expand expand)
{
    auto* record = FindByPath(records, path);
    if (record == nullptr)
        return false;
    // N is 4 for quaternion records and 3 for vector records; it also sizes the arrays below, so a
    // valid component is a valid index into them.
    const int component = ComponentOf(attribute, N);
    if (component < 0)
    {
        ErrorString(std::string("Can't get curve because ") + attribute.c_str() + " is not a valid Transform property.");
        return false;
    }
    // The expand function writes every component at once through an array of pointers, so N
    // temporary curves are made even though one is wanted.
    AnimationCurveTpl<float> parts[N];
    AnimationCurveTpl<float>* pointers[N];
    for (int i = 0; i < N; ++i)
        pointers[i] = &parts[i];
    expand(record->curve, pointers);
    // Without an out curve the call is a test of whether the component can be read, and it still
    // returns true.
    if (out != nullptr)
        CopyCurve(parts[component], *out);
    return true;
}
} // namespace

// Checks that the clip may be edited, picks a list with ChooseList, then adds, replaces or removes
// one curve there. Each branch reports whether it changed anything, and that result decides about
// the notification at the end. Transform attributes ignore the script, because their records are
// found by path alone.
void AnimationClip::SetCurve(const OrvelStr& path, int classID, PPtr<MonoScript> script, const OrvelStr& attribute,
                             const AnimationCurveTpl<float>* curve, bool notify)
{
    if (!IsLegacy())
    {
        ErrorString("Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips");
        return;
    }
    if (classID == -1)
    {
        ErrorString("Can't assign curve because the type does not inherit from Component.");
        return;
    }

    bool changed = false;
    switch (ChooseList(classID, attribute))
    {
    case kRotationList:
        changed = SetTransformCurve(m_RotationCurves, kRotationList, path, attribute, curve);
        break;
    case kEulerList:
        changed = SetTransformCurve(m_EulerCurves, kEulerList, path, attribute, curve);
        break;
    case kPositionList:
        changed = SetTransformCurve(m_PositionCurves, kPositionList, path, attribute, curve);
        break;
    case kScaleList:
        changed = SetTransformCurve(m_ScaleCurves, kScaleList, path, attribute, curve);
        break;
    case kFloatList:
    {
        // Float curves are handled here and not in SetTransformCurve because their key has four
        // parts and the curve is replaced whole, with no component to merge.
        FloatCurve* record = FindFloatCurve(m_FloatCurves, path, classID, script, attribute);
        if (curve == nullptr)
        {
            // Only a removal that found its record counts as a change.
            if (record != nullptr)
            {
                m_FloatCurves.erase(record);
                changed = true;
            }
        }
        else
        {
            if (record == nullptr)
            {
                FloatCurve added;
                added.path = path;
                added.attribute = attribute;
                added.classID = classID;
                added.script = script;
                m_FloatCurves.push_back(added);
                // Points at the stored copy, not at the local one, so that the curve copied below
                // lands in the clip.
                record = &m_FloatCurves.back();
            }
            CopyCurve(*curve, record->curve);
            changed = true;
        }
        break;
    }
    }

    // A caller that makes many edits can pass notify as false and announce them once itself with
    // ClipWasModified; until then the compiled data and the cached range still describe the former
    // curves.
    if (changed && notify)
    {
        ClipWasModified(true);
        // ClipWasModified has just reset the cached range, so this call, made after it, computes
        // the range anew from the edited curves.
        GetRange();
    }
}

// Reads one curve as floats. For class 4 the "m_" names of rotation, position and scale are split
// out of their transform records; any other request is looked up among the float curves with all
// four parts of the key. False means that nothing was found or that the component was not valid,
// and out is then left untouched.
bool AnimationClip::GetCurve(const OrvelStr& path, int classID, PPtr<MonoScript> script, const OrvelStr& attribute,
                             AnimationCurveTpl<float>* out)
{
    if (classID == 4)
    {
        if (BeginsWith(attribute.c_str(), "m_LocalRotation"))
            return GetTransformComponent<QuaternionCurves, 4>(m_RotationCurves, path, attribute, out,
                                                              ExpandQuaternionCurve);
        if (BeginsWith(attribute.c_str(), "m_LocalPosition"))
            return GetTransformComponent<Vector3Curves, 3>(m_PositionCurves, path, attribute, out, ExpandVector3Curve);
        if (BeginsWith(attribute.c_str(), "m_LocalScale"))
            return GetTransformComponent<Vector3Curves, 3>(m_ScaleCurves, path, attribute, out, ExpandVector3Curve);
    }
    FloatCurve* record = FindFloatCurve(m_FloatCurves, path, classID, script, attribute);
    if (record == nullptr)
        return false;
    if (out != nullptr)
        CopyCurve(record->curve, *out);
    return true;
}

// Empties the six curve lists but keeps the events, so the range computed next can still come from
// them. It notifies even if the lists were empty already.
void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ClipWasModified(true);
}

// Appends without searching for a record of the same path and without notifying, which keeps bulk
// building cheap. The caller has to avoid duplicate paths and call ClipWasModified when done.
void AnimationClip::AddQuaternionCurve(const AnimationCurveTpl<Quaternionf>& curve, const OrvelStr& path)
{
    QuaternionCurve& record = m_RotationCurves.push_back_construct();
    record.curve = curve;
    record.path = path;
}

namespace
{
// Shared by the euler, position and scale variants. As with rotations, nothing is searched or
// announced, and the reference is used before any further append can move the record.
void AppendVector3Curve(AnimationClip::Vector3Curves& records, const AnimationCurveTpl<Vector3f>& curve,
                        const OrvelStr& path)
{
    AnimationClip::Vector3Curve& record = records.push_back_construct();
    record.curve = curve;
    record.path = path;
}
} // namespace

void AnimationClip::AddEulerCurve(const AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path)
{
    AppendVector3Curve(m_EulerCurves, curve, path);
}

void AnimationClip::AddPositionCurve(const AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path)
{
    AppendVector3Curve(m_PositionCurves, curve, path);
}

void AnimationClip::AddScaleCurve(const AnimationCurveTpl<Vector3f>& curve, const OrvelStr& path)
{
    AppendVector3Curve(m_ScaleCurves, curve, path);
}

// The script is not set, so the record keeps a default script reference; SetCurve and GetCurve
// find it only when they are given an equal one.
void AnimationClip::AddFloatCurve(const AnimationCurveTpl<float>& curve, const OrvelStr& path, int classID,
                                  const OrvelStr& attribute)
{
    FloatCurve& record = m_FloatCurves.push_back_construct();
    record.curve = curve;
    record.path = path;
    record.classID = classID;
    record.attribute = attribute;
}

// A quaternion and its negative are the same rotation, but interpolating between keys of opposite
// sign takes the long way round; the slopes have to follow any sign change. Only the legacy states
// are refreshed through the callback: ClipWasModified is not called, so the compiled data and
// cached range stay.
void AnimationClip::EnsureQuaternionContinuity()
{
    for (QuaternionCurve& record : m_RotationCurves)
        EnsureQuaternionContinuityAndRecalculateSlope(record.curve);
    if (gDidModifyClipCallback != nullptr)
        gDidModifyClipCallback(this, m_AnimationStates);
}

void AnimationClip::CompressCurves(dynamic_array<CompressedAnimationCurve, 8>& out)
{
    out.clear();
    out.resize_initialized(m_RotationCurves.size());
    // Limits the message to one per call, however many curves begin before zero.
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const AnimationCurveTpl<Quaternionf>& curve = m_RotationCurves[i].curve;
        // Only the first key is tested, which relies on keys being in time order. The small
        // tolerance lets rounding errors pass: a first key at -0.000005 is silent, one at -0.5 is
        // logged. The key count is checked first because an empty curve has no key 0.
        if (!warned && curve.GetKeyCount() > 0 && curve.GetKey(0).time < -0.00001f)
        {
            warned = true;
            const std::string message = std::string("Animation Clip ") + GetName() +
                                        " contains negative time keys. This may cause your animation to look wrong, "
                                        "as negative time keys are not supported in compressed animation clips!";
            DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID());
        }
        // The curve is packed even after the message. Entry i belongs to rotation record i, and
        // DecompressCurves relies on the same indexing.
        out[i].CompressQuatCurve(m_RotationCurves[i]);
    }
}

void AnimationClip::DecompressCurves(dynamic_array<CompressedAnimationCurve, 8>& compressed)
{
    // The list takes exactly the size of the input, so rotation records beyond it are dropped and
    // an empty input empties the list.
    m_RotationCurves.resize_initialized(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
        compressed[i].DecompressQuatCurve(m_RotationCurves[i]);
}
