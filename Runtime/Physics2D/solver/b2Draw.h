/*
 * Declares a colour type and an abstract drawing interface that carries a flag mask. A concrete
 * drawer derives from b2Draw and supplies the pure virtual drawing calls, while the base class
 * itself only stores the mask.
 */
#pragma once

#include "Runtime/Physics2D/solver/b2Math.h"

/// A colour with components in [0, 1].
struct b2Color
{
    b2Color() : r(0.5f), g(0.5f), b(0.5f) {}
    // Components are stored as given, without clamping.
    b2Color(float rIn, float gIn, float bIn) : r(rIn), g(gIn), b(bIn) {}
    void Set(float rIn, float gIn, float bIn)
    {
        r = rIn;
        g = gIn;
        b = bIn;
    }
    float r, g, b;
};

/// The debug-draw interface the world draws through; the flags choose what it draws.
class b2Draw
{
public:
    b2Draw();
    // Virtual, so that a derived drawer can be destroyed through a b2Draw pointer.
    virtual ~b2Draw();

    // Each flag is its own bit, so flags combine: shapes and joints together are 0x0003.
    enum
    {
        e_shapeBit = 0x0001,
        e_jointBit = 0x0002,
        e_aabbBit = 0x0004,
        e_pairBit = 0x0008,
        e_centerOfMassBit = 0x0010
    };

    void SetFlags(uint32 flags);
    uint32 GetFlags() const;
    /// Sets the given bits.
    void AppendFlags(uint32 flags);
    /// Clears the given bits.
    void ClearFlags(uint32 flags);

    virtual void DrawPolygonOutline(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) = 0;
    virtual void DrawPolygonFilled(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) = 0;
    virtual void DrawCircleOutline(const b2Vec2& center, float radius, const b2Color& color) = 0;
    virtual void DrawCircleFilled(const b2Vec2& center, float radius, const b2Vec2& axis, const b2Color& color) = 0;
    virtual void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) = 0;
    virtual void DrawTransform(const b2Transform& xf) = 0;

protected:
    uint32 m_drawFlags;
};
