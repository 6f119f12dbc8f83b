/*
 * Describes to the serializer how the GUI's value types are laid out, so that one Transfer
 * template per type serves whichever transfer function it is given. GUIStyle hands its members
 * over one by one, and its eight states and four offsets go on to the traits of GUIStyleState and
 * RectOffset. Texture and font are plain instance IDs in memory, so they are wrapped in
 * StyleReference on the way, which routes them through the PPtr transfer. Order, names and
 * alignment calls together make up the stored form: changing one of them changes what existing
 * data is read as.
 */
#pragma once

// The binary forms of the GUI's value types, as script fields of the managed
// RectOffset and GUIStyle store them: "RectOffset", "GUIStyleState" and
// "GUIStyle" in its stored order, the style's texture and font as references.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/TransferFunctions/ScriptValueTransfers.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/VectorTransfer.h"

template<>
struct SerializeTraits<RectOffset>
{
    typedef RectOffset value_type;
    static const char* GetTypeString(const void* = nullptr) { return "RectOffset"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // Four integers of 4 bytes each.
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The order is left, right, top, bottom, and stored data depends on it.
        transfer.Transfer(data.m_Left, "m_Left");
        transfer.Transfer(data.m_Right, "m_Right");
        transfer.Transfer(data.m_Top, "m_Top");
        transfer.Transfer(data.m_Bottom, "m_Bottom");
    }
};

/// A style's object reference, kept as an instance ID, transferred as a
/// reference of the named type.
template<const char* (*typeName)()>
struct StyleReference
{
    // A reference to the style's own field, so an ID written by a reading transfer lands in the
    // style itself. The wrapper must not outlive that style.
    int& instanceID;
};

// These functions serve as template arguments, which makes the background and the font distinct
// types with their own type strings although both hold just an int.
inline const char* StyleBackgroundTypeName()
{
    return "PPtr<Texture2D>";
}
inline const char* StyleFontTypeName()
{
    return "PPtr<Font>";
}

template<const char* (*typeName)()>
struct SerializeTraits<StyleReference<typeName> >
{
    typedef StyleReference<typeName> value_type;
    static const char* GetTypeString(const void* = nullptr) { return typeName(); }
    // The field is an int in memory but stands for an object, so code that looks for object
    // references must not skip it.
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 12; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // Goes through the PPtr form and not the int form; the raw instance ID is not what gets
        // described to the transfer.
        TransferPPtrInstanceID(data.instanceID, transfer);
    }
};

template<>
struct SerializeTraits<GUIStyleState>
{
    typedef GUIStyleState value_type;
    static const char* GetTypeString(const void* = nullptr) { return "GUIStyleState"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // 12 bytes for the background reference and 16 for the text colour.
    static constexpr size_t MinimumStreamedSize() { return 28; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The wrapper is a local, but it refers to data.m_Background, so the result of a read
        // survives it.
        StyleReference<&StyleBackgroundTypeName> background = {data.m_Background};
        transfer.Transfer(background, "m_Background");
        StyleTextColor color = {data.m_TextColor};
        transfer.Transfer(color, "m_TextColor");
    }
};

template<>
struct SerializeTraits<GUIStyle>
{
    typedef GUIStyle value_type;
    static const char* GetTypeString(const void* = nullptr) { return "GUIStyle"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // In transfer order: 4 for the length of an empty name, eight states, four offsets, the font,
    // three integers, two flags padded to 4, two integers, the content offset, two fixed sizes,
    // and two more padded flags. That is 348 bytes, and the sum has to follow when a member is
    // added to Transfer.
    static constexpr size_t MinimumStreamedSize() { return 4 + 8 * 28 + 4 * 16 + 12 + 12 + 4 + 8 + 8 + 8 + 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_Name, "m_Name");
        transfer.Transfer(data.m_Normal, "m_Normal");
        transfer.Transfer(data.m_Hover, "m_Hover");
        transfer.Transfer(data.m_Active, "m_Active");
        transfer.Transfer(data.m_Focused, "m_Focused");
        transfer.Transfer(data.m_OnNormal, "m_OnNormal");
        transfer.Transfer(data.m_OnHover, "m_OnHover");
        transfer.Transfer(data.m_OnActive, "m_OnActive");
        transfer.Transfer(data.m_OnFocused, "m_OnFocused");
        transfer.Transfer(data.m_Border, "m_Border");
        transfer.Transfer(data.m_Margin, "m_Margin");
        transfer.Transfer(data.m_Padding, "m_Padding");
        transfer.Transfer(data.m_Overflow, "m_Overflow");
        StyleReference<&StyleFontTypeName> font = {data.m_Font};
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(data.m_FontSize, "m_FontSize");
        transfer.Transfer(data.m_FontStyle, "m_FontStyle");
        transfer.Transfer(data.m_Alignment, "m_Alignment");
        transfer.Transfer(data.m_WordWrap, "m_WordWrap");
        transfer.Transfer(data.m_RichText, "m_RichText");
        // The two flags before this do not fill 4 bytes; aligning lets m_TextClipping start on a
        // 4-byte boundary.
        transfer.Align();
        transfer.Transfer(data.m_TextClipping, "m_TextClipping");
        transfer.Transfer(data.m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(data.m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(data.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(data.m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(data.m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(data.m_StretchHeight, "m_StretchHeight");
        // Pads the two stretch flags, so whatever follows the style, such as the next one in an
        // array, starts aligned.
        transfer.Align();
    }
};
