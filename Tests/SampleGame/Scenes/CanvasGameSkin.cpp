// The immediate-mode GUI's default skin in the built-in resource file:
// "GameSkin/GameSkin.guiskin" (path ID 11000), a scripted object of the
// engine assembly's GUISkin (its script asset "GUISkin" at path ID 12001),
// with the skin's textures at path IDs 11001 to 11026. Each texture is a
// small framed square of its own colour; the styles name them, with their
// offsets and text colours. What the "Canvas" scene draws in this skin is
// checked by check_canvas_imgui.py, which keeps the colours below.

#include <cstdint>
#include <vector>

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleTransfer.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/CacheWrap/CachedWriter.h"
#include "Runtime/Serialize/CacheWrap/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/SampleGame/SceneWriting.h"

namespace
{
// Also the base of the texture IDs: row i of the texture table is stored at kSkinPathID + 1 + i,
// so "GameSkin/button.png", row 5, gets 11006.
const int64_t kSkinPathID = 11000;
const int64_t kSkinScriptPathID = 12001;
const int kTextureSize = 12;
const int kTextureFrame = 2;

/// The skin's textures in path-ID order from 11001.
struct SkinTexture
{
    // Carries the "GameSkin/" prefix, while the style table names the same texture without it;
    // TextureIndex adds the prefix before comparing.
    const char* name;
    ColorRGBA32 fill;
    ColorRGBA32 frame;
};
// A row's position fixes both its path ID and its place in the texture list built later.
// Inserting, removing or reordering rows shifts the IDs of the rows after the change, so a new
// texture goes at the end to keep the others where they are.
const SkinTexture kSkinTextures[] = {
    {"GameSkin/box.png", ColorRGBA32(38, 40, 48, 255), ColorRGBA32(96, 100, 112, 255)},
    {"GameSkin/button active.png", ColorRGBA32(40, 54, 92, 255), ColorRGBA32(150, 170, 210, 255)},
    {"GameSkin/button hover.png", ColorRGBA32(84, 108, 160, 255), ColorRGBA32(170, 190, 230, 255)},
    {"GameSkin/button on hover.png", ColorRGBA32(72, 140, 104, 255), ColorRGBA32(170, 220, 190, 255)},
    {"GameSkin/button on.png", ColorRGBA32(56, 120, 88, 255), ColorRGBA32(150, 210, 180, 255)},
    {"GameSkin/button.png", ColorRGBA32(64, 84, 128, 255), ColorRGBA32(150, 170, 210, 255)},
    {"GameSkin/horizontal scrollbar thumb.png", ColorRGBA32(110, 110, 120, 255), ColorRGBA32(150, 150, 160, 255)},
    {"GameSkin/horizontal scrollbar.png", ColorRGBA32(30, 30, 34, 255), ColorRGBA32(70, 70, 78, 255)},
    {"GameSkin/horizontalslider.png", ColorRGBA32(30, 30, 34, 255), ColorRGBA32(80, 80, 90, 255)},
    {"GameSkin/slider thumb active.png", ColorRGBA32(90, 120, 180, 255), ColorRGBA32(170, 190, 230, 255)},
    {"GameSkin/slider thumb.png", ColorRGBA32(120, 120, 130, 255), ColorRGBA32(170, 170, 180, 255)},
    {"GameSkin/slidert humb hover.png", ColorRGBA32(140, 140, 150, 255), ColorRGBA32(190, 190, 200, 255)},
    {"GameSkin/toggle active.png", ColorRGBA32(40, 54, 92, 255), ColorRGBA32(150, 170, 210, 255)},
    {"GameSkin/toggle hover.png", ColorRGBA32(84, 108, 160, 255), ColorRGBA32(170, 190, 230, 255)},
    {"GameSkin/toggle on hover.png", ColorRGBA32(72, 140, 104, 255), ColorRGBA32(170, 220, 190, 255)},
    {"GameSkin/toggle on.png", ColorRGBA32(56, 120, 88, 255), ColorRGBA32(150, 210, 180, 255)},
    {"GameSkin/toggle on active.png", ColorRGBA32(40, 92, 66, 255), ColorRGBA32(150, 210, 180, 255)},
    {"GameSkin/toggle.png", ColorRGBA32(64, 84, 128, 255), ColorRGBA32(150, 170, 210, 255)},
    {"GameSkin/vertical scrollbar thumb.png", ColorRGBA32(110, 110, 120, 255), ColorRGBA32(150, 150, 160, 255)},
    {"GameSkin/vertical scrollbar.png", ColorRGBA32(30, 30, 34, 255), ColorRGBA32(70, 70, 78, 255)},
    {"GameSkin/verticalslider.png", ColorRGBA32(30, 30, 34, 255), ColorRGBA32(80, 80, 90, 255)},
    {"GameSkin/window on.png", ColorRGBA32(44, 44, 52, 255), ColorRGBA32(120, 120, 136, 255)},
    {"GameSkin/window.png", ColorRGBA32(34, 34, 40, 255), ColorRGBA32(100, 100, 116, 255)},
    {"GameSkin/textfield.png", ColorRGBA32(20, 20, 24, 255), ColorRGBA32(90, 90, 100, 255)},
    {"GameSkin/textfield on.png", ColorRGBA32(24, 24, 30, 255), ColorRGBA32(140, 150, 190, 255)},
    {"GameSkin/textfield hover.png", ColorRGBA32(28, 28, 34, 255), ColorRGBA32(110, 110, 124, 255)},
};
// Taken from the table itself, so a new row is created, stored and found by name without another
// edit.
const int kTextureCount = (int)(sizeof(kSkinTextures) / sizeof(kSkinTextures[0]));

/// The index of a texture of the table by its name, -1 for none.
int TextureIndex(const char* name)
{
    // States without a texture arrive here as null, and a std::string must not be built from a
    // null pointer, so this test comes before the search.
    if (name == nullptr)
        return -1;
    // Compares text, not pointers, and the first match wins: "box.png" becomes "GameSkin/box.png"
    // and gives 0.
    for (int i = 0; i < kTextureCount; ++i)
        if (std::string(kSkinTextures[i].name) == std::string("GameSkin/") + name)
            return i;
    // A misspelt name ends here just like an unused state and silently leaves the style without a
    // background. Names must therefore match the table letter for letter, including "slidert humb
    // hover.png".
    return -1;
}

/// One style of the skin: its name, its states' textures (normal, hover,
/// active, focused, then the four "on" states; null for none), its offsets
/// (left, right, top, bottom) and text.
struct SkinStyle
{
    const char* name;
    // A row may list fewer than eight names, and the language sets the rest to null. {"box.png"}
    // fills the normal state alone; the window row spells out three nulls to reach its fifth
    // entry, the "on" normal state.
    const char* states[8];
    int border[4], margin[4], padding[4], overflow[4];
    // A grey level used for red, green and blue alike in all eight states: 0.8 gives (0.8, 0.8,
    // 0.8) at full alpha. The slider and scrollbar rows have 0, which is black.
    float text;
    int alignment;
    bool wordWrap;
    bool stretchWidth;
    // The horizontal slider and scrollbar rows fix the height and stretch in width; their vertical
    // counterparts fix the width and do not stretch. 0 stands in the dimension a row does not fix.
    float fixedWidth, fixedHeight;
};

// In the order of the managed GUISkin's style fields.
const SkinStyle kSkinStyles[] = {
    {"box", {"box.png"}, {6, 6, 6, 6}, {4, 4, 4, 4}, {4, 4, 4, 4}, {0, 0, 0, 0}, 0.8f, 1, false, true, 0, 0},
    {"button",
     {"button.png", "button hover.png", "button active.png", nullptr, "button on.png", "button on hover.png",
      "button active.png", nullptr},
     {6, 6, 4, 4}, {4, 4, 3, 3}, {6, 6, 3, 3}, {0, 0, 0, 0}, 0.9f, 4, false, true, 0, 0},
    {"toggle",
     {"toggle.png", "toggle hover.png", "toggle active.png", nullptr, "toggle on.png", "toggle on hover.png",
      "toggle on active.png", nullptr},
     {5, 5, 5, 5}, {4, 4, 2, 2}, {16, 2, 3, 3}, {0, 0, 0, 0}, 0.9f, 0, false, true, 0, 0},
    {"label", {nullptr}, {0, 0, 0, 0}, {4, 4, 2, 2}, {2, 2, 3, 3}, {0, 0, 0, 0}, 0.9f, 0, true, true, 0, 0},
    {"textfield",
     {"textfield.png", "textfield hover.png", nullptr, "textfield on.png", "textfield on.png"},
     {4, 4, 4, 4}, {4, 4, 2, 2}, {3, 3, 3, 3}, {0, 0, 0, 0}, 0.8f, 0, false, true, 0, 0},
    {"textarea",
     {"textfield.png", "textfield hover.png", nullptr, "textfield on.png", "textfield on.png"},
     {4, 4, 4, 4}, {4, 4, 2, 2}, {3, 3, 3, 3}, {0, 0, 0, 0}, 0.8f, 0, true, true, 0, 0},
    {"window", {"window.png", nullptr, nullptr, nullptr, "window on.png"}, {8, 8, 18, 8}, {0, 0, 0, 0},
     {8, 8, 20, 8}, {0, 0, 0, 0}, 0.9f, 1, false, true, 0, 0},
    {"horizontalslider", {"horizontalslider.png"}, {3, 3, 0, 0}, {4, 4, 4, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f,
     0, false, true, 0, 12},
    {"horizontalsliderthumb", {"slider thumb.png", "slidert humb hover.png", "slider thumb active.png"},
     {4, 4, 4, 4}, {0, 0, 0, 0}, {6, 6, 6, 6}, {0, 0, 0, 0}, 0.0f, 0, false, false, 10, 12},
    {"verticalslider", {"verticalslider.png"}, {0, 0, 3, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f, 0,
     false, false, 12, 0},
    {"verticalsliderthumb", {"slider thumb.png", "slidert humb hover.png", "slider thumb active.png"},
     {4, 4, 4, 4}, {0, 0, 0, 0}, {6, 6, 6, 6}, {0, 0, 0, 0}, 0.0f, 0, false, false, 12, 10},
    {"horizontalscrollbar", {"horizontal scrollbar.png"}, {9, 9, 0, 0}, {4, 4, 1, 4}, {0, 0, 0, 0},
     {0, 0, 0, 0}, 0.0f, 0, false, true, 0, 15},
    {"horizontalscrollbarthumb", {"horizontal scrollbar thumb.png"}, {6, 6, 6, 6}, {0, 0, 0, 0}, {8, 8, 0, 0},
     {0, 0, 0, 0}, 0.0f, 0, false, true, 0, 13},
    {"verticalscrollbar", {"vertical scrollbar.png"}, {0, 0, 9, 9}, {1, 4, 4, 4}, {0, 0, 0, 0}, {0, 0, 0, 0},
     0.0f, 0, false, false, 15, 0},
    {"verticalscrollbarthumb", {"vertical scrollbar thumb.png"}, {6, 6, 6, 6}, {0, 0, 0, 0}, {0, 0, 8, 8},
     {0, 0, 0, 0}, 0.0f, 0, false, false, 13, 0},
};

// Takes a reference to an array of exactly four, so a list of another length does not compile. The
// window's border {8, 8, 18, 8} becomes left 8, right 8, top 18, bottom 8.
RectOffset Offset(const int (&sides)[4])
{
    RectOffset offset;
    offset.m_Left = sides[0];
    offset.m_Right = sides[1];
    offset.m_Top = sides[2];
    offset.m_Bottom = sides[3];
    return offset;
}

/// The stored form of one value as a script field holds it, references
/// written as the file's own.
template<class T>
void AppendStreamed(dynamic_array<uint8_t>& bytes, T& value)
{
    // The value is streamed into a temporary buffer of its own and then copied, so the writer
    // never touches what bytes already holds.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    MemoryCacheWriter memoryWriter(data);
    StreamedBinaryWrite<false> stream;
    CachedWriter& writer = stream.Init(kFileLocalReferences, BuildTargetSelection::NoTarget());
    writer.InitWrite(memoryWriter);
    stream.Transfer(value, "value");
    // Writing has to be completed before data is copied below, since the cached writer sits
    // between the stream and that buffer.
    writer.CompleteWriting();
    // Appends at the end, so the order of the calls is the order of the fields in the stored
    // object.
    bytes.insert(bytes.end(), data.begin(), data.end());
}
} // namespace

/// The default skin with its script asset and textures.
void AddGameSkinResources(SampleData::DataFile& resources, SampleData::FileWriterPersistentManager& persistent)
{
    // Runs parallel to kSkinTextures: an index from TextureIndex is used directly on this list.
    std::vector<Texture2D*> textures;
    for (int i = 0; i < kTextureCount; ++i)
    {
        Texture2D* texture = SampleData::MakeFramedTexture(kSkinTextures[i].name, kTextureSize, kSkinTextures[i].fill,
                                                           kTextureFrame, kSkinTextures[i].frame);
        // Ties the texture's run-time instance ID to its path ID. The styles refer to textures by
        // instance ID, so this must be in place before they are streamed, and the path ID must
        // equal the one passed to Add.
        persistent.pathIDs[texture->GetInstanceID()] = kSkinPathID + 1 + i;
        persistent.fileIndices[texture->GetInstanceID()] = 0;
        SampleData::Add(resources, kSkinPathID + 1 + i, *texture);
        textures.push_back(texture);
    }

    // The script asset gets its names and its ID mapping before the skin is written, because the
    // skin's own bytes include the reference to it.
    MonoScript* script = static_cast<MonoScript*>(SampleData::Make(ClassTraits_MonoScript::kClassID));
    script->SetName("GUISkin");
    script->m_ClassName = "GUISkin";
    script->m_Namespace = "OrvelEngine";
    script->m_AssemblyName = "OrvelEngine.dll";
    persistent.pathIDs[script->GetInstanceID()] = kSkinScriptPathID;
    persistent.fileIndices[script->GetInstanceID()] = 0;
    SampleData::Add(resources, kSkinScriptPathID, *script);

    DizoDadurized* skin = static_cast<DizoDadurized*>(SampleData::Make(ClassTraits_DizoDadurized::kClassID));
    skin->SetName("GameSkin");
    skin->m_Script = PPtr<MonoScript>(script);
    // Starts the buffer with the object's native part. The script's fields follow directly behind
    // it, so nothing else may be appended in between.
    dynamic_array<uint8_t> bytes = SerializedFileBuilder::WriteNativeObjectBytes(*skin, kFileLocalReferences);
    // The script's fields: the font (none: the styles draw in the default
    // font), each style, then the custom styles.
    int font = 0;
    // An instance ID of 0 means no object here, the same value a state without a background gets
    // below.
    StyleReference<&StyleFontTypeName> noFont = {font};
    AppendStreamed(bytes, noFont);
    // No count goes before the styles, so their position tells them apart: the rows must stay in
    // field order, and a missing row would shift everything after it.
    for (const SkinStyle& entry : kSkinStyles)
    {
        // A fresh style for each row, so no setting carries over from the previous one.
        GUIStyle style;
        style.m_Name = entry.name;
        // The pointers must follow the order of SkinStyle::states, as the loop pairs them by
        // index: the button's entry 4, "button on.png", goes to m_OnNormal.
        GUIStyleState* states[8] = {&style.m_Normal,   &style.m_Hover,   &style.m_Active,   &style.m_Focused,
                                    &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused};
        for (int s = 0; s < 8; ++s)
        {
            const int texture = TextureIndex(entry.states[s]);
            // Stores an instance ID, not a path ID. For "button hover.png" the index is 2, so
            // textures[2] is taken, which was mapped to 11003; -1 becomes 0.
            states[s]->m_Background = texture >= 0 ? textures[texture]->GetInstanceID() : 0;
            // Set for states without a texture too, so every state has the row's text colour.
            states[s]->m_TextColor = ColorRGBAf(entry.text, entry.text, entry.text, 1.0f);
        }
        style.m_Border = Offset(entry.border);
        style.m_Margin = Offset(entry.margin);
        style.m_Padding = Offset(entry.padding);
        style.m_Overflow = Offset(entry.overflow);
        style.m_Alignment = entry.alignment;
        style.m_WordWrap = entry.wordWrap;
        style.m_StretchWidth = entry.stretchWidth;
        style.m_FixedWidth = entry.fixedWidth;
        style.m_FixedHeight = entry.fixedHeight;
        // The same for all styles, so it has no column in the table.
        style.m_TextClipping = 1;
        AppendStreamed(bytes, style);
    }
    // No custom styles: an empty array.
    SerializedFileBuilder::AppendValue<int32_t>(bytes, 0, false);
    resources.AddScriptType(0, kSkinScriptPathID);
    // The bytes are passed in directly, unlike the textures and the script, which go through
    // SampleData::Add: the skin object in memory holds no styles, and the full stored form exists
    // only in this buffer.
    resources.AddObject(kSkinPathID, skin->GetClassID(), bytes, 0);
}
