/*
 * Describes how GUI styles, their states and their offsets map to JSON members. Each trait names
 * its type and has one Transfer template that serves both reading and writing, so the two
 * directions cannot drift apart. Styles and states wrap their integer texture and font references
 * in a small adapter, which gives them the object form and writes a value that was read straight
 * back into the owner.
 */
#pragma once

// The JSON forms of the immediate-mode GUI style types. Their texture and font
// references are objects with the single member "instanceID".

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Json/JSONSerializeTraits.h"

/// A reference written as {"instanceID": id}. Reading starts from 0, so an
/// object without "instanceID" clears the reference.
struct JSONInstanceIDReference
{
    // Bound to the owner's own field, so the adapter must not outlive the style or state it was
    // made from.
    int& instanceID;
    const char* typeName;
};

template<>
struct JSONSerializeTraits<JSONInstanceIDReference>
{
    // Taken from the instance, because one adapter type stands for both texture and font
    // references.
    static const char* GetTypeString(const JSONInstanceIDReference& data) { return data.typeName; }
    template<class TransferFunction>
    static void Transfer(JSONInstanceIDReference& data, TransferFunction& transfer)
    {
        // Reading {} into a reference that held 42 leaves the local at 0, and 0 is then stored.
        // When writing, the local starts as 42 and the store below puts back the same value.
        int instanceID = TransferFunction::IsWriting() ? data.instanceID : 0;
        transfer.Transfer(instanceID, "instanceID");
        data.instanceID = instanceID;
    }
};

template<>
struct JSONSerializeTraits<RectOffset>
{
    static const char* GetTypeString(const RectOffset&) { return "RectOffset"; }
    template<class TransferFunction>
    static void Transfer(RectOffset& data, TransferFunction& transfer)
    {
        // The strings are the JSON member names; changing one means that JSON written earlier no
        // longer matches the field.
        transfer.Transfer(data.m_Left, "m_Left");
        transfer.Transfer(data.m_Right, "m_Right");
        transfer.Transfer(data.m_Top, "m_Top");
        transfer.Transfer(data.m_Bottom, "m_Bottom");
    }
};

template<>
struct JSONSerializeTraits<GUIStyleState>
{
    static const char* GetTypeString(const GUIStyleState&) { return "GUIStyleState"; }
    template<class TransferFunction>
    static void Transfer(GUIStyleState& data, TransferFunction& transfer)
    {
        // A background of 42 is written as "m_Background": {"instanceID": 42}. On reading, the
        // transfer fills the style state through this local, so nothing has to be copied back
        // afterwards.
        JSONInstanceIDReference background = {data.m_Background, "PPtr<Texture2D>"};
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(data.m_TextColor, "m_TextColor");
    }
};

/// The 26 members of a style, in their serialized order.
template<>
struct JSONSerializeTraits<GUIStyle>
{
    static const char* GetTypeString(const GUIStyle&) { return "GUIStyle"; }
    template<class TransferFunction>
    static void Transfer(GUIStyle& data, TransferFunction& transfer)
    {
        // Each member goes through the transfer under its own field name. Adding or renaming one
        // here changes both the JSON that is written and the JSON that is understood.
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
        // Same adapter as for the state backgrounds, with the font type name; m_Font itself is
        // updated during the transfer call.
        JSONInstanceIDReference font = {data.m_Font, "PPtr<Font>"};
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(data.m_FontSize, "m_FontSize");
        transfer.Transfer(data.m_FontStyle, "m_FontStyle");
        transfer.Transfer(data.m_Alignment, "m_Alignment");
        transfer.Transfer(data.m_WordWrap, "m_WordWrap");
        transfer.Transfer(data.m_RichText, "m_RichText");
        transfer.Transfer(data.m_TextClipping, "m_TextClipping");
        transfer.Transfer(data.m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(data.m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(data.m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(data.m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(data.m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(data.m_StretchHeight, "m_StretchHeight");
    }
};
