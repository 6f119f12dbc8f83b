/*
 * Turns a text component's settings into a mesh drawn by the MeshRenderer on the same game object.
 * The setters store a value and, if it changed, call ApplyToMesh, which obtains a laid-out mesh
 * from TextMeshGenerator and copies it, scaled, flipped and offset, into a mesh this component
 * owns. SetupMeshRenderer hands that mesh to the renderer and fills an empty first material slot
 * from the font; it runs on load and when the component-added message arrives.
 */
#include "Runtime/TextRendering/TextMesh.h"

#include <cstring>

#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Serialize/TransferFunctions/GradientTransfer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
namespace
{
void OnDidAddComponent(void* receiver, int, MessageData&)
{
    // The void pointer is read as an Object first and only then cast down, so the receiver must be
    // a TextMesh; the registration under this class's ID provides for that.
    static_cast<TextMesh*>(static_cast<Object*>(receiver))->SetupMeshRenderer();
}

MeshRenderer* FindMeshRenderer(const Orvel::GameObject* gameObject)
{
    return gameObject != nullptr ? gameObject->QueryComponent<MeshRenderer>() : nullptr;
}

// Tells the setters whether anything changed, so that setting an equal value does not rebuild the
// mesh. A NaN never equals itself and is stored each time.
template<class T>
bool Store(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
}

TextMesh::TextMesh(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_OffsetZ(0.0f), m_Alignment(0), m_Anchor(0), m_CharacterSize(1.0f), m_LineSpacing(1.0f),
      m_TabSize(4.0f), m_FontSize(0), m_FontStyle(0), m_Color(255, 255, 255, 255), m_RichText(true)
{
}

TextMesh::~TextMesh()
{
}

void TextMesh::InitializeClass()
{
    Orvel::GameObject::RegisterMessageHandler(ClassTraits_TextMesh::kClassID, kDidAddComponent, &OnDidAddComponent, 0);
}

// Restores the layout values only. Text, font, font size, style, colour and rich text keep their
// values, and the mesh is not rebuilt here.
void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_CharacterSize = 1.0f;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order and names of these calls define the stored layout. The Align calls follow the
    // string and the bool, which can end off an alignment boundary.
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    // The colour holds no reference: the remapping transfer skips it.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        GradientTransferDetail::TransferKey(transfer, m_Color, "m_Color", kNoTransferFlags);
}

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    // An inactive object gets neither a mesh nor a renderer setup on load.
    if (gameObject != nullptr && gameObject->IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

void TextMesh::MainThreadCleanup()
{
    // The mesh belongs to this component and is destroyed with it. Clearing the pointer keeps
    // GetMesh from handing out the destroyed mesh.
    DestroySingleObject(m_Mesh);
    m_Mesh = nullptr;
    Super::MainThreadCleanup();
}

void TextMesh::SetText(const std::string& text)
{
    if (Store(m_Text, text))
        ApplyToMesh();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    if (Store(m_Font, font))
        ApplyToMesh();
}

void TextMesh::SetFontSize(int size)
{
    if (Store(m_FontSize, size))
        ApplyToMesh();
}

void TextMesh::SetFontStyle(int style)
{
    if (Store(m_FontStyle, style))
        ApplyToMesh();
}

void TextMesh::SetAlignment(short alignment)
{
    if (Store(m_Alignment, alignment))
        ApplyToMesh();
}

void TextMesh::SetAnchor(short anchor)
{
    if (Store(m_Anchor, anchor))
        ApplyToMesh();
}

void TextMesh::SetOffsetZ(float offset)
{
    if (Store(m_OffsetZ, offset))
        ApplyToMesh();
}

void TextMesh::SetCharacterSize(float size)
{
    if (Store(m_CharacterSize, size))
        ApplyToMesh();
}

void TextMesh::SetLineSpacing(float spacing)
{
    if (Store(m_LineSpacing, spacing))
        ApplyToMesh();
}

void TextMesh::SetTabSize(float size)
{
    if (Store(m_TabSize, size))
        ApplyToMesh();
}

void TextMesh::SetRichText(bool richText)
{
    if (Store(m_RichText, richText))
        ApplyToMesh();
}

void TextMesh::SetColor(ColorRGBA32 color)
{
    // Compares the raw bytes of all four channels, in place of the equality test in Store.
    if (std::memcmp(&m_Color, &color, sizeof(color)) == 0)
        return;
    m_Color = color;
    ApplyToMesh();
}

// Falls back to the default font when none is set; callers still check the result for null.
Font* TextMesh::GetFont() const
{
    Font* font = m_Font;
    return font != nullptr ? font : GetDefaultFont();
}

Mesh* TextMesh::GetMesh()
{
    // Created on first use, then reused, so the renderer can keep the same mesh while its contents
    // change.
    if (m_Mesh == nullptr)
        m_Mesh = NewHiddenTextMesh();
    return m_Mesh;
}

void TextMesh::SetupMeshRenderer()
{
    const Orvel::GameObject* gameObject = GetGameObjectPtr();
    MeshRenderer* renderer = FindMeshRenderer(gameObject);
    if (gameObject == nullptr || !gameObject->IsActive() || renderer == nullptr)
        return;
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
    if (renderer->GetMaterialCount() == 0)
        return;
    Orvel::Material* current = renderer->GetMaterial(0);
    // A material that is already assigned is kept; the font's material only fills an empty slot.
    if (current != nullptr)
        return;
    if (Font* font = GetFont())
    {
        PPtr<Orvel::Material> material;
        // The reference is copied by instance ID, without going through the material object
        // itself.
        material.SetInstanceID(font->m_DefaultMaterial.GetInstanceID());
        renderer->SetMaterial(material, 0);
    }
}

void TextMesh::ApplyToMesh()
{
    Mesh& mesh = *GetMesh();
    const UTF16String text(m_Text.c_str());
    Font* font = GetFont();
    TextMeshGenerator* generator =
        TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize, m_LineSpacing, m_RichText, false,
                               m_Color, 1.0f, m_FontSize, m_FontStyle);
    // Without a generated mesh the component's mesh keeps its previous contents.
    if (generator == nullptr || generator->m_Mesh == nullptr)
        return;

    const float w = generator->m_Bounds.width;
    const float h = generator->m_Bounds.height;
    const Vector2f offset = generator->GetTextOffset(Rectf(0.0f, 0.0f, -w, 2.0f * h));
    // Centred lines start at -w / 2 and right-aligned ones at -w, so this addition brings the
    // block's left edge to 0 before the anchor offset takes effect.
    float x = offset.x;
    if (m_Alignment == kCenter)
        x += 0.5f * w;
    else if (m_Alignment == kRight)
        x += w;
    const float s = m_CharacterSize * (font != nullptr ? font->m_PixelScale : 1.0f);
    Matrix4x4f matrix;
    // The translation is not affected by the scale that follows, so x and y are multiplied by s
    // here: 50 pixels at s = 0.1 become 5 units. m_OffsetZ is used unscaled. The negative y scale
    // turns the layout's downward y upward.
    matrix.SetTranslate(Vector3f(x * s, offset.y * s, m_OffsetZ));
    matrix.Scale(Vector3f(s, -s, s));

    mesh.CopyTransformed(*generator->m_Mesh, matrix);
    AABB bounds;
    // The bounds come from the generated mesh's box under the same matrix, so they match the
    // copied vertices without a pass over them.
    TransformAABB(generator->m_Mesh->GetLocalAABB(), matrix, bounds);
    mesh.SetBounds(bounds);
    if (MeshRenderer* renderer = FindMeshRenderer(GetGameObjectPtr()))
        renderer->SetSharedMesh(PPtr<Mesh>(&mesh));
}

}

IMPLEMENT_OBJECT_CLASS(TextRenderingPrivate::TextMesh, TextMesh)
IMPLEMENT_OBJECT_SERIALIZE(TextRenderingPrivate::TextMesh)
