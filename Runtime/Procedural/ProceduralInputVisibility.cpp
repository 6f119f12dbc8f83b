/*
 * Decides whether a procedural input is shown by evaluating its visibleIf text as a small
 * expression. EvaluateVisibleIf takes tokens one by one from ReadVisibilityToken, and
 * PlaceVisibilityToken reorders them into reverse Polish form with the help of an operator stack.
 * The finished sequence is then run front to back over a value stack, where input references turn
 * into the material's current values and ApplyVisibilityOperator combines them. Any failure along
 * this path ends in true, so a broken condition leaves its input visible.
 */
#include "Runtime/Procedural/ProceduralInputVisibility.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/SubstanceInput.h"

namespace ProceduralVisibility
{
// Indexed by OperatorType, so the order must follow the enum. || has 0 and binds loosest, * and /
// have 5, the unary operators 6. The last six entries, for parentheses and component codes, are
// not consulted when tokens are placed.
const int32_t OperatorPrecedence[kOperatorTypeCount] = {
    0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8, 8, 8,
};
} // namespace ProceduralVisibility

namespace
{
using namespace ProceduralVisibility;

typedef std::deque<Node> VisibilityNodes;

// The file and line passed on are those of this helper, not of its caller, so the message text has
// to tell which step failed.
void LogVisibilityError(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 1);
}

void LogVisibilityWarning(const char* message)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, 512);
}

/// A message with placeholders, kept to 1022 characters.
void LogVisibilityErrorFormat(const char* format, ...)
{
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, 1023, format, arguments);
    va_end(arguments);
    LogVisibilityError(buffer);
}

Node VisibilityOperatorNode(OperatorType op)
{
    Node node;
    node.kind = kNodeOperator;
    node.op = op;
    node.input = nullptr;
    return node;
}

Node VisibilityBoolNode(bool value)
{
    Node node;
    node.kind = kNodeBool;
    node.op = kOpOr;
    // Must come before the value is set: both share the union's storage, and kind tells which
    // member may be read.
    node.input = nullptr;
    node.boolValue = value;
    return node;
}

Node VisibilityFloatNode(float value)
{
    Node node;
    node.kind = kNodeFloat;
    node.op = kOpOr;
    node.input = nullptr;
    node.floatValue = value;
    return node;
}

// Any float but zero counts as true, so 0.5 is true. Kinds that have no truth value log a warning
// and answer true, in line with showing the input on failure.
bool VisibilityNodeToBool(const Node& node)
{
    switch (node.kind)
    {
        case kNodeBool: return node.boolValue;
        case kNodeFloat: return node.floatValue != 0.0f;
        case kNodeProceduralInput:
            LogVisibilityWarning("ProceduralInput VisibleIf evaluator error: ProceduralInput token should have been converted to bool already.");
            return true;
        case kNodeOperator:
            LogVisibilityWarning("ProceduralInput VisibleIf evaluator error: converting an operator to a bool is not supported.");
            return true;
        default:
            LogVisibilityWarning("ProceduralInput VisibleIf evaluator error: unknown operator type during to-bool conversion.");
            return true;
    }
}

// Lets booleans take part in arithmetic and comparisons as 1 and 0, so true + true gives 2.
float VisibilityNodeToFloat(const Node& node)
{
    switch (node.kind)
    {
        case kNodeBool: return node.boolValue ? 1.0f : 0.0f;
        case kNodeFloat: return node.floatValue;
        case kNodeProceduralInput:
            LogVisibilityWarning("ProceduralInput VisibleIf evaluator error: ProceduralInput token should have been converted to float already.");
            return 1.0f;
        case kNodeOperator:
            LogVisibilityWarning("ProceduralInput VisibleIf evaluator error: converting an operator to a float is not supported.");
            return 1.0f;
        default:
            LogVisibilityWarning("ProceduralInput VisibleIf evaluator error: unknown operator type during to-float conversion.");
            return 1.0f;
    }
}

bool IsVisibilityOperandToken(const Node& node)
{
    return node.kind != kNodeOperator;
}

/// Places one token: operands to the output, operators through the stack.
/// False after a mismatched closing parenthesis (logged).
bool PlaceVisibilityToken(const Node& token, VisibilityNodes& output, VisibilityNodes& operators)
{
    if (IsVisibilityOperandToken(token))
    {
        output.push_back(token);
        return true;
    }
    if (token.op == kOpOpenParenthesis)
    {
        operators.push_back(token);
        return true;
    }
    if (token.op == kOpCloseParenthesis)
    {
        // Moves operators to the output until the matching opening parenthesis, which is dropped.
        // For (1 + 2) * 3 the + leaves the stack here, giving 1 2 + before the * arrives.
        for (;;)
        {
            if (operators.empty())
            {
                LogVisibilityError("ProceduralInput VisibleIf evaluator error: mismatched parentheses.");
                return false;
            }
            const Node top = operators.back();
            operators.pop_back();
            if (top.op == kOpOpenParenthesis)
                return true;
            output.push_back(top);
        }
    }
    // The >= makes equal precedence group from the left: in 8 - 3 - 2 the first minus is output
    // before the second is pushed, giving 8 3 - 2 - and so 3. In 1 + 2 * 3 the + has 4 against 5
    // for *, so it waits, giving 1 2 3 * +. An opening parenthesis stops the loop, which keeps
    // operators outside a group from being pulled into it.
    while (!operators.empty() && operators.back().op != kOpOpenParenthesis &&
           OperatorPrecedence[operators.back().op] >= OperatorPrecedence[token.op])
    {
        output.push_back(operators.back());
        operators.pop_back();
    }
    operators.push_back(token);
    return true;
}

// The token is filled in only with kVisibilityTokenRead; with kVisibilityReadFailed the reason has
// been logged already.
enum VisibilityReadResult
{
    kVisibilityTokenRead,
    kVisibilityTextComplete,
    kVisibilityReadFailed
};

/// Reads the token at text + position into token and advances position.
VisibilityReadResult ReadVisibilityToken(const ProceduralMaterial& material, const char* text, size_t& position, Node& token)
{
    // Each attempt below scans again from here. %n gives the characters consumed, leading blanks
    // included, so the next read starts right behind the token.
    const char* at = text + position;
    int count = 0;

    char one[2] = {0, 0};
    // Signs are tried before numbers because %f would take a sign into the number: 3-1 would then
    // read as the operands 3 and -1 with no operator between them. Whether a sign is unary is
    // settled in EvaluateVisibleIf.
    if (sscanf(at, "%1s%n", one, &count) == 1 && (one[0] == '+' || one[0] == '-'))
    {
        token = VisibilityOperatorNode(one[0] == '+' ? kOpAdd : kOpSubtract);
        position += (size_t)count;
        return kVisibilityTokenRead;
    }

    float number = 0.0f;
    if (sscanf(at, "%f%n", &number, &count) == 1)
    {
        token = VisibilityFloatNode(number);
        position += (size_t)count;
        return kVisibilityTokenRead;
    }

    char two[3] = {0, 0, 0};
    // Pairs are tried before single characters, or >= would be read as > and a stray =. Text such
    // as >5 matches no pair and falls through.
    if (sscanf(at, "%2s%n", two, &count) == 1)
    {
        static const struct { const char* text; OperatorType op; } pairs[] = {
            {"||", kOpOr}, {"&&", kOpAnd}, {"==", kOpEqual}, {"!=", kOpNotEqual}, {">=", kOpGreaterEqual}, {"<=", kOpLessEqual},
        };
        for (const auto& pair : pairs)
        {
            if (strcmp(two, pair.text) == 0)
            {
                token = VisibilityOperatorNode(pair.op);
                position += (size_t)count;
                return kVisibilityTokenRead;
            }
        }
    }

    if (sscanf(at, "%1s%n", one, &count) == 1)
    {
        static const struct { char text; OperatorType op; } singles[] = {
            {'!', kOpNot}, {'(', kOpOpenParenthesis}, {'[', kOpOpenParenthesis}, {')', kOpCloseParenthesis},
            {']', kOpCloseParenthesis}, {'*', kOpMultiply}, {'/', kOpDivide}, {'<', kOpLess}, {'>', kOpGreater},
        };
        for (const auto& single : singles)
        {
            if (one[0] == single.text)
            {
                token = VisibilityOperatorNode(single.op);
                position += (size_t)count;
                return kVisibilityTokenRead;
            }
        }
    }

    // A reference counts once its name is assigned, whether or not the format
    // reached its end; the count then stays the one of the last format here
    // that did.
    char name[128];
    memset(name, 0, sizeof(name));
    // A name cannot contain a dot, so in input.size.x it ends at size and .x is left for the
    // component check below.
    if (sscanf(at, " input[\"%127[a-zA-Z0-9_$]\"]%n", name, &count) == 1 ||
        sscanf(at, " input.%127[a-zA-Z0-9_$]%n", name, &count) == 1)
    {
        position += (size_t)count;
        const SubstanceInput* input = material.FindSubstanceInput(std::string(name));
        if (input == nullptr)
        {
            // An unknown name stands for true instead of failing, so the rest of the expression
            // still counts.
            token = VisibilityBoolNode(true);
            return kVisibilityTokenRead;
        }
        OperatorType component = kOpComponentX;
        char letter[2] = {0, 0};
        int suffixCount = 0;
        if (sscanf(text + position, ".%1[xyzw]%n", letter, &suffixCount) == 1)
        {
            // The component's place counted from 1: z needs at least 3 components and becomes
            // kOpComponentX + 2, which is kOpComponentZ. Asking a two-component input for z ends
            // the whole evaluation.
            const int required = letter[0] == 'x' ? 1 : letter[0] == 'y' ? 2 : letter[0] == 'z' ? 3 : 4;
            if (GetSubstanceInputComponentCount(input->internalType) < required)
            {
                LogVisibilityErrorFormat("ProceduralInput VisibleIf evaluator error: component %c does not exist for input %s.", letter[0], name);
                return kVisibilityReadFailed;
            }
            component = (OperatorType)(kOpComponentX + required - 1);
            position += (size_t)suffixCount;
        }
        // Only the pointer and the component are kept, and the node does not own the input; the
        // value is fetched during evaluation.
        token.kind = kNodeProceduralInput;
        token.op = component;
        token.input = input;
        return kVisibilityTokenRead;
    }

    char four[5] = {0, 0, 0, 0, 0};
    if (sscanf(at, "%4s%n", four, &count) == 1 && strncmp(four, "true", 4) == 0)
    {
        token = VisibilityBoolNode(true);
        position += (size_t)count;
        return kVisibilityTokenRead;
    }
    char five[6] = {0, 0, 0, 0, 0, 0};
    if (sscanf(at, "%5s%n", five, &count) == 1 && strncmp(five, "false", 5) == 0)
    {
        token = VisibilityBoolNode(false);
        position += (size_t)count;
        return kVisibilityTokenRead;
    }

    // Nothing matched, so either only white space is left and the text is done, or the remainder
    // is reported. Empty text also ends up here.
    if (at[strspn(at, " \t\n\v\f\r")] == '\0')
        return kVisibilityTextComplete;
    LogVisibilityErrorFormat("ProceduralInput VisibleIf evaluator error: unrecognized token at the end of the visibleIf expression: %s", at);
    return kVisibilityReadFailed;
}

/// The value of an input reference, read now.
Node ReadVisibilityInputValue(const Node& reference)
{
    const SubstanceInput& input = *reference.input;
    if (input.type == kSubstancePropertyBoolean)
        return VisibilityBoolNode(input.value.scalar[0] != 0.0f);
    // The component codes are consecutive, so the difference is the index: kOpComponentZ, 19, less
    // 17 gives 2. The reader has already checked that the input has this component.
    return VisibilityFloatNode(input.value.scalar[reference.op - kOpComponentX]);
}

/// Applies one operator to the value stack; false after an error (logged).
bool ApplyVisibilityOperator(OperatorType op, VisibilityNodes& values)
{
    const char* notEnough = "ProceduralInput VisibleIf evaluator error: not enough operands during RPN evaluation.";
    if (op == kOpNegate || op == kOpPlus || op == kOpNot)
    {
        if (values.empty())
        {
            LogVisibilityError(notEnough);
            return false;
        }
        const Node operand = values.back();
        values.pop_back();
        if (op == kOpNot)
            values.push_back(VisibilityBoolNode(!VisibilityNodeToBool(operand)));
        else
            values.push_back(VisibilityFloatNode(op == kOpNegate ? -VisibilityNodeToFloat(operand) : VisibilityNodeToFloat(operand)));
        return true;
    }
    // What remains must lie in the enum's binary range, 0 to 11. An opening parenthesis that was
    // never closed arrives here as 15, which is how (1 + 2 is caught.
    if (op < kOpOr || op > kOpDivide)
    {
        LogVisibilityError("ProceduralInput VisibleIf evaluator error: unrecognized operand during RPN evaluation.");
        return false;
    }
    if (values.size() < 2)
    {
        LogVisibilityError(notEnough);
        return false;
    }
    // The right operand was pushed last and comes off first; the other order would turn 8 - 3 into
    // 3 - 8.
    const Node right = values.back();
    values.pop_back();
    const Node left = values.back();
    values.pop_back();
    switch (op)
    {
        // Both operands are already computed, so || and && skip no evaluation. Comparisons go
        // through float, which lets a boolean input be compared with 1 as well as with true.
        case kOpOr: values.push_back(VisibilityBoolNode(VisibilityNodeToBool(left) || VisibilityNodeToBool(right))); break;
        case kOpAnd: values.push_back(VisibilityBoolNode(VisibilityNodeToBool(left) && VisibilityNodeToBool(right))); break;
        case kOpEqual: values.push_back(VisibilityBoolNode(VisibilityNodeToFloat(left) == VisibilityNodeToFloat(right))); break;
        case kOpNotEqual: values.push_back(VisibilityBoolNode(VisibilityNodeToFloat(left) != VisibilityNodeToFloat(right))); break;
        case kOpGreater: values.push_back(VisibilityBoolNode(VisibilityNodeToFloat(left) > VisibilityNodeToFloat(right))); break;
        case kOpGreaterEqual: values.push_back(VisibilityBoolNode(VisibilityNodeToFloat(left) >= VisibilityNodeToFloat(right))); break;
        case kOpLess: values.push_back(VisibilityBoolNode(VisibilityNodeToFloat(left) < VisibilityNodeToFloat(right))); break;
        case kOpLessEqual: values.push_back(VisibilityBoolNode(VisibilityNodeToFloat(left) <= VisibilityNodeToFloat(right))); break;
        case kOpAdd: values.push_back(VisibilityFloatNode(VisibilityNodeToFloat(left) + VisibilityNodeToFloat(right))); break;
        case kOpSubtract: values.push_back(VisibilityFloatNode(VisibilityNodeToFloat(left) - VisibilityNodeToFloat(right))); break;
        case kOpMultiply: values.push_back(VisibilityFloatNode(VisibilityNodeToFloat(left) * VisibilityNodeToFloat(right))); break;
        default: values.push_back(VisibilityFloatNode(VisibilityNodeToFloat(left) / VisibilityNodeToFloat(right))); break;
    }
    return true;
}

// The whole text is parsed before any value is combined, so a syntax error near the end is found
// first. As an example, 1 + 2 * 3 > 6 becomes 1 2 3 * + 6 >, reduces to 7 > 6 and gives true.
bool EvaluateVisibleIf(const ProceduralMaterial& material, const char* text)
{
    std::unique_ptr<VisibilityNodes> output(new VisibilityNodes());
    std::unique_ptr<VisibilityNodes> operators(new VisibilityNodes());
    std::unique_ptr<VisibilityNodes> values(new VisibilityNodes());

    // Before the first token the reader acts as after an opening parenthesis.
    Node previous = VisibilityOperatorNode(kOpOpenParenthesis);
    size_t position = 0;
    for (;;)
    {
        Node token;
        const VisibilityReadResult read = ReadVisibilityToken(material, text, position, token);
        if (read == kVisibilityReadFailed)
            return true;
        if (read == kVisibilityTextComplete)
            break;
        // A sign is unary at the start, after an operator or after an opening parenthesis: the
        // minus in 2 * -3 becomes kOpNegate, the one in (2) - 3 stays kOpSubtract. This has to
        // happen before placing, since the two have different precedence, 6 against 4.
        if (token.kind == kNodeOperator && (token.op == kOpAdd || token.op == kOpSubtract) && previous.kind == kNodeOperator &&
            previous.op != kOpCloseParenthesis)
            token.op = token.op == kOpAdd ? kOpPlus : kOpNegate;
        previous = token;
        if (!PlaceVisibilityToken(token, *output, *operators))
            return true;
    }
    while (!operators->empty())
    {
        output->push_back(operators->back());
        operators->pop_back();
    }
    // Blank text or a bare pair of parentheses holds no condition, so the input is shown without a
    // message.
    if (output->empty())
        return true;

    while (!output->empty())
    {
        const Node node = output->front();
        output->pop_front();
        if (node.kind == kNodeProceduralInput)
            values->push_back(ReadVisibilityInputValue(node));
        else if (node.kind != kNodeOperator)
            values->push_back(node);
        else if (!ApplyVisibilityOperator(node.op, *values))
            return true;
    }
    if (values->empty())
    {
        LogVisibilityError("ProceduralInput VisibleIf evaluator error: empty stack at the end of RPN evaluation.");
        return true;
    }
    // A well-formed expression leaves exactly one value. Operands with no operator between them,
    // as in 1 2, leave two.
    if (values->size() > 1)
    {
        LogVisibilityError("ProceduralInput VisibleIf evaluator error: too many operands left in the stack at the end of RPN evaluation.");
        return true;
    }
    return VisibilityNodeToBool(values->back());
}
} // namespace

bool IsProceduralInputVisible(const ProceduralMaterial* material, const OrvelStr& name)
{
    if (material == nullptr)
        return true;
    const SubstanceInput* input = material->FindSubstanceInput(std::string(name.c_str(), name.size()));
    if (input == nullptr || input->visibleIf.empty())
        return true;
    return EvaluateVisibleIf(*material, input->visibleIf.c_str());
}

bool ProceduralMaterial::IsProceduralInputVisible(const std::string& name) const
{
    const OrvelStr copy(name.c_str(), name.size());
    // The leading :: selects the free function; without it the name would resolve to this member.
    return ::IsProceduralInputVisible(this, copy);
}
