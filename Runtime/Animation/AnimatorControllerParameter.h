#pragma once

// One parameter of an animator controller as scripts and tools see it: name,
// type, default value and the controller it belongs to, which hears of every
// change. A plain value, not an engine object.

#include <cstdint>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Objects/PPtr.h"

class AnimatorController;
typedef struct _MonoString MonoString;

enum AnimatorControllerParameterType
{
    AnimatorControllerParameterTypeFloat = 1,
    AnimatorControllerParameterTypeInt = 3,
    AnimatorControllerParameterTypeBool = 4,
    AnimatorControllerParameterTypeTrigger = 9
};

class AnimatorControllerParameter
{
public:
    AnimatorControllerParameter();

    static const char* GetTypeString() { return "AnimatorControllerParameter"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const char* GetName() const { return m_Name.c_str(); }
    /// Changes the name; notifies the controller only when it differs.
    void SetName(const char* name);
    AnimatorControllerParameterType GetType() const { return m_Type; }
    void SetType(AnimatorControllerParameterType type);

    // Type-checked defaults: a wrong type logs an error, leaves the parameter
    // unchanged and reads 0; a setter notifies the controller only on a change.
    float GetDefaultFloat() const;
    void SetDefaultFloat(float value);
    int GetDefaultInt() const;
    void SetDefaultInt(int value);
    bool GetDefaultBool() const;
    void SetDefaultBool(bool value);

    /// The owning controller, loaded when needed; null for no link.
    AnimatorController* GetController() const;
    /// Stores the link; tells nobody.
    void SetController(AnimatorController* controller);

    OrvelStr m_Name;
    AnimatorControllerParameterType m_Type;
    float m_DefaultFloat;
    int32_t m_DefaultInt;
    bool m_DefaultBool;
    PPtr<AnimatorController> m_Controller;

private:
    void NotifyController();
};

/// The script form: as the managed "AnimatorControllerParameter" holds it from byte 16 on.
struct MonoAnimatorControllerParameter
{
    MonoString* m_Name;
    int32_t m_Type;
    float m_DefaultFloat;
    int32_t m_DefaultInt;
    uint8_t m_DefaultBool;
};
static_assert(sizeof(MonoAnimatorControllerParameter) == 24, "the managed parameter's field block is 24 bytes");

/// Parameter to script form: a new managed string for the name, the rest copied.
void AnimatorControllerParameterToMono(const AnimatorControllerParameter& source, MonoAnimatorControllerParameter& destination);
/// Script form to parameter: no type checks, no notification, the controller link untouched.
void AnimatorControllerParameterToCpp(const MonoAnimatorControllerParameter& source, AnimatorControllerParameter& destination);
