#pragma once

// Whether an input of a procedural material is to be shown: its visibleIf
// condition, parsed afresh and evaluated over the material's current values.

#include <cstdint>

#include "Runtime/Core/Strings/OrvelString.h"

class ProceduralMaterial;
struct SubstanceInput;

namespace ProceduralVisibility
{
/// What a node of the evaluator is.
enum NodeType : int32_t
{
    kNodeBool = 0,
    kNodeFloat = 1,
    kNodeProceduralInput = 2,
    kNodeOperator = 3
};

/// Operators, and the component codes of input references (17 to 20).
enum OperatorType : int32_t
{
    kOpOr = 0,
    kOpAnd = 1,
    kOpEqual = 2,
    kOpNotEqual = 3,
    kOpGreater = 4,
    kOpGreaterEqual = 5,
    kOpLess = 6,
    kOpLessEqual = 7,
    kOpAdd = 8,
    kOpSubtract = 9,
    kOpMultiply = 10,
    kOpDivide = 11,
    kOpNegate = 12,
    kOpPlus = 13,
    kOpNot = 14,
    kOpOpenParenthesis = 15,
    kOpCloseParenthesis = 16,
    kOpComponentX = 17,
    kOpComponentY = 18,
    kOpComponentZ = 19,
    kOpComponentW = 20,
    kOperatorTypeCount = 21
};

/// Binding strength by operator code; higher binds tighter.
extern const int32_t OperatorPrecedence[kOperatorTypeCount];

/// Token, element of the reverse Polish sequence and value at once.
struct Node
{
    NodeType kind;
    OperatorType op;
    union
    {
        bool boolValue;
        float floatValue;
        const SubstanceInput* input;
    };
};
} // namespace ProceduralVisibility

/// True when the input called name is to be shown. Every failure is logged and
/// answers true; a name the material does not hold answers true too.
bool IsProceduralInputVisible(const ProceduralMaterial* material, const OrvelStr& name);
