/*
 * Keeps the render states of the blocks being parsed on one process-wide stack. It stores plain
 * pointers and deletes no record, so the code that pops one decides what becomes of it.
 */
#include <vector>

#include "Runtime/Shaders/Lumora/LumoraParserContext.h"

namespace Lumora
{
namespace
{
std::vector<ParserShaderState*>& Stack()
{
    static std::vector<ParserShaderState*> stack;
    return stack;
}
}

void PushParserState(ParserShaderState* state)
{
    Stack().push_back(state);
}

ParserShaderState* PopParserState()
{
    std::vector<ParserShaderState*>& stack = Stack();
    if (stack.empty())
        return nullptr;
    ParserShaderState* top = stack.back();
    stack.pop_back();
    return top;
}

ParserShaderState* TopParserState()
{
    const std::vector<ParserShaderState*>& stack = Stack();
    return stack.empty() ? nullptr : stack.back();
}

int ParserStateStackSize()
{
    return (int)Stack().size();
}

void ClearParserStateStack()
{
    // Swapping with an empty vector also gives the storage back, which clear() would keep.
    std::vector<ParserShaderState*>().swap(Stack());
}
}
