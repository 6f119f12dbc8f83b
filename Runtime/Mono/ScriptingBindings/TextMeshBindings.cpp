/*
 * Connects the script-side TextMesh properties to the native component. An accessor resolves the
 * managed wrapper through Self and then forwards to one native getter or setter; strings, fonts,
 * colours and the 16-bit alignment and anchor values are converted on the way. The functions have
 * internal linkage, so scripts reach them through the table that ExportTextRenderingBindings
 * registers.
 */
#include "Runtime/Mono/Types/ICallString.h"
#include "Runtime/Mono/Types/MonoString.h"
#include "Runtime/Mono/ScriptingBindings/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMesh.h"

namespace
{
typedef TextRenderingPrivate::Font Font;

TextMesh& Self(MonoObject* self)
{
    return ReadOnlyScriptingObjectOfType<TextMesh>(self).GetReference();
}

/// A script's colour channel as a byte: clamped below at 0, 255 above 1, else rounded.
uint8_t ColorByte(float value)
{
    // Written as a negated test so that NaN, which fails every comparison, also yields 0 and does
    // not reach the integer cast below.
    if (!(value > 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    // Adding one half before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128,
    // and 1.0 gives 255.5, cut to 255.
    return (uint8_t)(int)(value * 255.0f + 0.5f);
}

// OrvelEngine.TextMesh
MonoString* TextMesh_Get_Custom_PropText(MonoObject* self)
{
    return scripting_string_new(Self(self).GetText().c_str());
}

void TextMesh_Set_Custom_PropText(MonoObject* self, MonoString* value)
{
    TextMesh& text = Self(self);
    text.SetText(ICallString(value).AsUTF8());
}

MonoObject* TextMesh_Get_Custom_PropFont(MonoObject* self)
{
    return Scripting::ScriptingWrapperFor(Self(self).GetFont());
}

void TextMesh_Set_Custom_PropFont(MonoObject* self, MonoObject* value)
{
    TextMesh& text = Self(self);
    PPtr<Font> font;
    // The font is set by instance ID, read from the managed wrapper, and not by a native pointer.
    // A null font is passed on as ID 0.
    font.SetInstanceID(value != nullptr ? ReadOnlyScriptingObjectOfType<Object>(value).GetInstanceIDFromWrapper() : 0);
    text.SetFont(font);
}

int TextMesh_Get_Custom_PropFontSize(MonoObject* self) { return Self(self).GetFontSize(); }
void TextMesh_Set_Custom_PropFontSize(MonoObject* self, int value) { Self(self).SetFontSize(value); }
int TextMesh_Get_Custom_PropFontStyle(MonoObject* self) { return Self(self).GetFontStyle(); }
void TextMesh_Set_Custom_PropFontStyle(MonoObject* self, int value) { Self(self).SetFontStyle(value); }
float TextMesh_Get_Custom_PropOffsetZ(MonoObject* self) { return Self(self).GetOffsetZ(); }
void TextMesh_Set_Custom_PropOffsetZ(MonoObject* self, float value) { Self(self).SetOffsetZ(value); }
int TextMesh_Get_Custom_PropAlignment(MonoObject* self) { return Self(self).GetAlignment(); }
// The native setter gets a short, so the low 16 bits of the script's int arrive: 65537 is passed
// on as 1. The anchor setter narrows the same way.
void TextMesh_Set_Custom_PropAlignment(MonoObject* self, int value) { Self(self).SetAlignment((short)value); }
int TextMesh_Get_Custom_PropAnchor(MonoObject* self) { return Self(self).GetAnchor(); }
void TextMesh_Set_Custom_PropAnchor(MonoObject* self, int value) { Self(self).SetAnchor((short)value); }
float TextMesh_Get_Custom_PropCharacterSize(MonoObject* self) { return Self(self).GetCharacterSize(); }
void TextMesh_Set_Custom_PropCharacterSize(MonoObject* self, float value) { Self(self).SetCharacterSize(value); }
float TextMesh_Get_Custom_PropLineSpacing(MonoObject* self) { return Self(self).GetLineSpacing(); }
void TextMesh_Set_Custom_PropLineSpacing(MonoObject* self, float value) { Self(self).SetLineSpacing(value); }
float TextMesh_Get_Custom_PropTabSize(MonoObject* self) { return Self(self).GetTabSize(); }
void TextMesh_Set_Custom_PropTabSize(MonoObject* self, float value) { Self(self).SetTabSize(value); }
bool TextMesh_Get_Custom_PropRichText(MonoObject* self) { return Self(self).GetRichText(); }
void TextMesh_Set_Custom_PropRichText(MonoObject* self, bool value) { Self(self).SetRichText(value); }

void TextMesh_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf& value)
{
    // Colours travel as bytes, so a script may read back a slightly different value than it set:
    // 0.5 is sent as 128 and 128 / 255 reads as about 0.502.
    const ColorRGBA32 color = Self(self).GetColor();
    value = ColorRGBAf(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

void TextMesh_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value)
{
    TextMesh& text = Self(self);
    text.SetColor(ColorRGBA32(ColorByte(value.r), ColorByte(value.g), ColorByte(value.b), ColorByte(value.a)));
}
}

void ExportTextRenderingBindings()
{
// Has to be defined before the include below, which takes its list of calls from the file named
// here.
#define ORVEL_ICALL_TABLE "Runtime/Mono/ScriptingBindings/TextMeshBindings.inc"
#include "Runtime/Mono/ScriptingBindings/InternalCallRegistration.h"
}
