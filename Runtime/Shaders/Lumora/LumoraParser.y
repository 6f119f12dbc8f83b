%{
// The Lumora grammar: the shader, its properties, categories, sub-shaders and
// passes; the render-state commands; the program blocks of a pass. Actions
// fill the records of g_ParserCurrentShader and change the state on top of
// the parser-state stack.
//
// Ownership: token texts come from g_ParserAllocator and records from the
// heap. A rule releases the texts and records it consumes in its final action
// only (never in a mid-rule action, whose symbols stay on the stack), so that
// the destructors below free exactly what a failed parse leaves behind.

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/LumoraGrammarTypes.h"
#include "Runtime/Shaders/Lumora/LumoraLexer.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Lumora/PreParseShader.h"
#include "Runtime/Shaders/ShaderErrors.h"

using namespace Lumora;

bool s_IgnoreCurrentSubProgram = false;

namespace
{
void ReleaseText(char* text)
{
    if (text != nullptr && g_ParserAllocator != nullptr)
        g_ParserAllocator->Deallocate(text);
}

void AddWarning(const char* message)
{
    g_ParserCurrentErrors->AddShaderError(message, GetParserLine(), true);
}

void AddError(const char* message)
{
    g_ParserCurrentErrors->AddShaderError(message, GetParserLine(), false);
}

/// Truncation toward zero, saturated to the int range (NaN gives 0).
int TruncateToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return (int)value;
}

std::string UpperCaseAscii(const char* text)
{
    std::string result(text);
    for (char& c : result)
    {
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    return result;
}

int InternName(const char* name)
{
    return GetFastPropertyIndexByName(name);
}

FloatVal ConstantValue(int value)
{
    return FloatVal::Constant((float)value);
}

FloatVal PropertyValue(char* name)
{
    const FloatVal value = FloatVal::Property(InternName(name));
    ReleaseText(name);
    return value;
}

void PushCopyOfTopState()
{
    PushParserState(NewParserRecord<ParserShaderState>(*TopParserState()));
}

void PopAndDestroyState()
{
    DeleteParserRecord(PopParserState());
}

/// Destroys the programs a pass has not taken.
void ClearCurrentPrograms()
{
    for (ParserProgram*& program : g_CurrentPrograms)
    {
        DeleteParserRecord(program);
        program = nullptr;
    }
}

/// Adds the tags of list that state lacks: keys already there keep their values.
void AddMissingTags(ParserTagMap& tags, const ParserTagMap& list)
{
    for (const ParserTagMap::value_type& tag : list)
        tags.insert(tag);
}

int StageFromName(const char* name)
{
    static const char* const kStageNames[kShaderTypeCount] = {"", "vp", "fp", "gp", "hp", "dp"};
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (strcmp(name, kStageNames[stage]) == 0)
            return stage;
    }
    return kShaderNone;
}

ParserSubProgram* AddVector(ParserSubProgram* record, int type, float index, char* name, int components)
{
    if (record != nullptr)
        record->AddVectorParam(type, TruncateToInt(index), components, name);
    ReleaseText(name);
    return record;
}

ParserSubProgram* AddMatrix(ParserSubProgram* record, int type, float index, char* name, int rows)
{
    if (record != nullptr)
        record->AddMatrixParam(type, TruncateToInt(index), name, rows);
    ReleaseText(name);
    return record;
}

ParserSubProgram* AddTexture(ParserSubProgram* record, int index, char* name, int dimension, int sampler)
{
    if (record != nullptr)
        record->AddTextureParam(index, name, dimension, sampler);
    ReleaseText(name);
    return record;
}

void WarnTextureMatrix(const char* name)
{
    const std::string message =
        std::string("Fixed function texture matrix '") + name + "' used; they don't do anything now";
    AddWarning(message.c_str());
}

void DeletePassList(ParserPassList* passes)
{
    if (passes == nullptr)
        return;
    for (ParserBasePass* pass : *passes)
        DeleteParserRecord(pass);
    DeleteParserRecord(passes);
}

uint32_t Combiner(int first, int operation, int second)
{
    return ((uint32_t)first << 16) | ((uint32_t)operation << 8) | (uint32_t)second;
}
}
%}

%code requires {
#include "Runtime/Shaders/Lumora/LumoraGrammarTypes.h"
}

%define api.token.prefix {TK_}

%union {
    int intVal;
    float floatVal;
    bool boolVal;
    char* strVal;
    uint32_t combiner;
    Lumora::FloatVal value;
    Lumora::ParserVector4 vector4;
    Lumora::ParserVectorValue vectorValue;
    Lumora::ParserProperties* properties;
    Lumora::ParserStringList* strings;
    Lumora::ParserTagMap* tags;
    Lumora::ParserPassList* passes;
    Lumora::ParserBasePass* pass;
    Lumora::ParserGrabPass* grabPass;
    Lumora::ParserProgram* program;
    Lumora::ParserSubProgram* subProgram;
    Lumora::ParserSetTexture* setTexture;
    Lumora::ParserSetTextureList* setTextures;
}

%token SHADER PROPERTIES CATEGORY SUBSHADER PASS USEPASS GRABPASS FALLBACK DEPENDENCY CUSTOMEDITOR TAGS NAME LOD
%token RANGE BINDCHANNELS BIND ON OFF
%token LIGHTING SEPARATESPECULAR ZWRITE OFFSET ALPHATOMASK CULL MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS
%token GPUPROGRAMID PROGRAM SUBPROGRAM ZTEST ALPHATEST FOG STENCIL COLORMASK COLORMATERIAL COLOR BLEND BLENDOP
%token SETTEXTURE FLOAT VECTOR MATRIX MATRIXHALF KEYWORDS CONSTBUFFER BINDCB SETBUFFER GPUPROGRAMINDEX
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL VECTORHALF SCALARHALF VECTORSHORT SCALARSHORT
%token CONSTANTCOLOR COMBINE ONE QUAD DOUBLE LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token MODE DENSITY
%token ST_REF ST_READMASK ST_WRITEMASK ST_COMP ST_PASS ST_FAIL ST_ZFAIL ST_COMPFRONT ST_PASSFRONT ST_FAILFRONT
%token ST_ZFAILFRONT ST_COMPBACK ST_PASSBACK ST_FAILBACK ST_ZFAILBACK
%token <intVal> CULL_FACE BLEND_FACTOR BLEND_OP TEXTURE_DIMENSION COMBINER_SOURCE FOG_MODE COMPARE_FUNC STENCIL_OP
%token <intVal> VERTEX_COMPONENT COLOR_MASK TEXGEN_MODE COLOR_MATERIAL_MODE
%token <strVal> IDENTIFIER STRING BRACKET_NAME
%token <floatVal> NUMBER

%type <properties> property_list
%type <strings> attribute_list keyword_list
%type <tags> tag_list
%type <vector4> vector_constant
%type <intVal> texture_options combiner_source combiner_operator
%type <passes> pass_list
%type <pass> pass
%type <grabPass> grab_pass_body
%type <program> sub_program_list
%type <subProgram> sub_program_body
%type <setTexture> set_texture set_texture_commands
%type <setTextures> set_texture_list
%type <combiner> combiner combiner_expression
%type <value> float_value blend_factor_value blend_op_value color_mask_value compare_value stencil_op_value
%type <value> cull_value on_off_value
%type <boolVal> on_off_flag
%type <vectorValue> vector_value

%destructor { ReleaseText($$); } <strVal>
%destructor { DeleteParserRecord($$); } <properties> <strings> <tags> <pass> <grabPass> <program> <subProgram>
%destructor { DeleteParserRecord($$); } <setTexture> <setTextures>
%destructor { DeletePassList($$); } <passes>

%start shader

%%

shader
    : SHADER STRING
        {
            g_ParserCurrentShader->name = $2;
            g_LastParsedShaderName = $2;
        }
      '{' properties_block shader_body '}'
        { ReleaseText($2); }
    ;

properties_block
    : %empty
    | PROPERTIES '{' property_list '}'
        {
            g_ParserCurrentShader->properties.swap(*$3);
            DeleteParserRecord($3);
        }
    ;

shader_body
    : %empty
    | shader_body body_item
    ;

body_item
    : category
    | sub_shader
    | fallback_item
    | custom_editor_item
    ;

category
    : CATEGORY '{' { PushCopyOfTopState(); } state_commands shader_body '}'
        { PopAndDestroyState(); }
    ;

sub_shader
    : SUBSHADER '{' { PushCopyOfTopState(); } pass_list '}'
        {
            ParserSubShader* subShader = NewParserRecord<ParserSubShader>();
            subShader->tags = TopParserState()->tags;
            subShader->lod = TopParserState()->lod;
            subShader->passes.swap(*$4);
            DeleteParserRecord($4);
            PopAndDestroyState();
            g_ParserCurrentShader->subShaders.push_back(subShader);
        }
    ;

pass_list
    : state_commands pass
        {
            $$ = NewParserRecord<ParserPassList>();
            $$->push_back($2);
        }
    | pass_list state_commands pass
        {
            $1->push_back($3);
            $$ = $1;
        }
    ;

fallback_item
    : FALLBACK STRING
        {
            g_ParserCurrentShader->fallback = $2;
            ReleaseText($2);
        }
    | FALLBACK STRING ',' NUMBER
        {
            g_ParserCurrentShader->fallback = $2;
            ReleaseText($2);
        }
    | FALLBACK OFF
        { g_ParserCurrentShader->fallbackOff = true; }
    | DEPENDENCY STRING '=' STRING
        {
            g_ParserCurrentShader->dependencies.push_back(std::make_pair(std::string($2), std::string($4)));
            ReleaseText($2);
            ReleaseText($4);
        }
    ;

custom_editor_item
    : CUSTOMEDITOR STRING
        {
            g_ParserCurrentShader->customEditor = $2;
            ReleaseText($2);
        }
    ;

pass
    : PASS '{'
        {
            PushCopyOfTopState();
            ClearCurrentPrograms();
        }
      state_commands set_texture_list '}'
        {
            ParserPass* pass = NewParserRecord<ParserPass>();
            pass->state = *TopParserState();
            pass->setTextures.swap(*$5);
            DeleteParserRecord($5);
            for (int stage = 0; stage < kShaderTypeCount; ++stage)
            {
                pass->programs[stage] = g_CurrentPrograms[stage];
                g_CurrentPrograms[stage] = nullptr;
            }
            PopAndDestroyState();
            $$ = pass;
        }
    | USEPASS STRING
        {
            ParserUsePass* pass = NewParserRecord<ParserUsePass>();
            pass->name = $2;
            ReleaseText($2);
            $$ = pass;
        }
    | GRABPASS '{' grab_pass_body '}'
        { $$ = $3; }
    ;

grab_pass_body
    : %empty
        { $$ = NewParserRecord<ParserGrabPass>(); }
    | grab_pass_body TAGS '{' tag_list '}'
        {
            AddMissingTags($1->tags, *$4);
            DeleteParserRecord($4);
            $$ = $1;
        }
    | grab_pass_body NAME STRING
        {
            $1->name = UpperCaseAscii($3);
            ReleaseText($3);
            $$ = $1;
        }
    | grab_pass_body STRING
        {
            $1->textureName = $2;
            ReleaseText($2);
            $$ = $1;
        }
    ;

tag_list
    : %empty
        { $$ = NewParserRecord<ParserTagMap>(); }
    | tag_list STRING '=' STRING
        {
            const int value = shadertag::GetShaderTagID($4);
            const int key = shadertag::GetShaderTagID($2);
            (*$1)[key] = value;
            ReleaseText($2);
            ReleaseText($4);
            $$ = $1;
        }
    | tag_list IDENTIFIER '=' IDENTIFIER
        {
            const int value = shadertag::GetShaderTagID($4);
            const int key = shadertag::GetShaderTagID($2);
            (*$1)[key] = value;
            ReleaseText($2);
            ReleaseText($4);
            $$ = $1;
        }
    ;

property_list
    : %empty
        { $$ = NewParserRecord<ParserProperties>(); }
    | property_list attribute_list IDENTIFIER '(' STRING ',' COLOR ')' '=' vector_constant
        {
            $1->AddColorProperty($3, $5, *$2, $10.v);
            DeleteParserRecord($2);
            ReleaseText($3);
            ReleaseText($5);
            $$ = $1;
        }
    | property_list attribute_list IDENTIFIER '(' STRING ',' VECTOR ')' '=' vector_constant
        {
            $1->AddVectorProperty($3, $5, *$2, $10.v);
            DeleteParserRecord($2);
            ReleaseText($3);
            ReleaseText($5);
            $$ = $1;
        }
    | property_list attribute_list IDENTIFIER '(' STRING ',' FLOAT ')' '=' vector_constant
        {
            $1->AddVectorProperty($3, $5, *$2, $10.v);
            DeleteParserRecord($2);
            ReleaseText($3);
            ReleaseText($5);
            $$ = $1;
        }
    | property_list attribute_list IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        {
            $1->AddFloatProperty($3, $5, *$2, $10);
            DeleteParserRecord($2);
            ReleaseText($3);
            ReleaseText($5);
            $$ = $1;
        }
    | property_list attribute_list IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        {
            $1->AddRangeProperty($3, $5, *$2, $15, $9, $11);
            DeleteParserRecord($2);
            ReleaseText($3);
            ReleaseText($5);
            $$ = $1;
        }
    | property_list attribute_list IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING
        {
            ParserTextureProperty texture;
            texture.name = $10;
            texture.dimension = $7;
            $1->AddTextureProperty($3, $5, *$2, texture);
            DeleteParserRecord($2);
            ReleaseText($3);
            ReleaseText($5);
            ReleaseText($10);
            $$ = $1;
        }
    | property_list attribute_list IDENTIFIER '(' STRING ',' TEXTURE_DIMENSION ')' '=' STRING '{' texture_options '}'
        {
            ParserTextureProperty texture;
            texture.name = $10;
            texture.dimension = $7;
            $1->AddTextureProperty($3, $5, *$2, texture);
            DeleteParserRecord($2);
            ReleaseText($3);
            ReleaseText($5);
            ReleaseText($10);
            $$ = $1;
        }
    ;

attribute_list
    : %empty
        { $$ = NewParserRecord<ParserStringList>(); }
    | attribute_list BRACKET_NAME
        {
            $1->push_back($2);
            ReleaseText($2);
            $$ = $1;
        }
    ;

vector_constant
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$ = ParserVector4{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$ = ParserVector4{{$2, $4, $6, 1.0f}}; }
    ;

texture_options
    : %empty
        { $$ = kTexDimAny; }
    | texture_options TEXTURE_DIMENSION
        { $$ = $2; }
    | texture_options TEXGEN TEXGEN_MODE
        {
            AddWarning("Fixed function TexGen used; it doesn't do anything now");
            $$ = $1;
        }
    | texture_options MATRIX BRACKET_NAME
        {
            WarnTextureMatrix($3);
            ReleaseText($3);
            $$ = $1;
        }
    | texture_options LIGHTMAPMODE
        { $$ = $1; }
    ;

/* Render-state commands: each changes the state on top of the stack. */

state_commands
    : %empty
    | state_commands state_command
    ;

state_command
    : LOD NUMBER
        { TopParserState()->lod = TruncateToInt($2); }
    | NAME STRING
        {
            TopParserState()->name = UpperCaseAscii($2);
            ReleaseText($2);
        }
    | TAGS '{' tag_list '}'
        {
            AddMissingTags(TopParserState()->tags, *$3);
            DeleteParserRecord($3);
        }
    | GPUPROGRAMID NUMBER
        { TopParserState()->gpuProgramID = TruncateToInt($2); }
    | ZTEST compare_value
        { TopParserState()->zTest = $2; }
    | ZTEST ON
        { TopParserState()->zTest = ConstantValue(4); }
    | ZTEST OFF
        { TopParserState()->zTest = ConstantValue(0); }
    | ZWRITE on_off_value
        { TopParserState()->zWrite = $2; }
    | CULL cull_value
        { TopParserState()->culling = $2; }
    | CULL OFF
        { TopParserState()->culling = ConstantValue(0); }
    | OFFSET float_value ',' float_value
        {
            TopParserState()->offsetFactor = $2;
            TopParserState()->offsetUnits = $4;
        }
    | ALPHATOMASK on_off_value
        { TopParserState()->alphaToMask = $2; }
    | BLEND blend_factor_value blend_factor_value
        {
            ParserShaderState* state = TopParserState();
            state->srcBlend = state->srcBlendAlpha = $2;
            state->destBlend = state->destBlendAlpha = $3;
        }
    | BLEND blend_factor_value blend_factor_value ',' blend_factor_value blend_factor_value
        {
            ParserShaderState* state = TopParserState();
            state->srcBlend = $2;
            state->destBlend = $3;
            state->srcBlendAlpha = $5;
            state->destBlendAlpha = $6;
        }
    | BLEND OFF
        {
            ParserShaderState* state = TopParserState();
            state->srcBlend = state->srcBlendAlpha = ConstantValue(1);
            state->destBlend = state->destBlendAlpha = ConstantValue(0);
        }
    | BLENDOP blend_op_value
        { TopParserState()->blendOp = TopParserState()->blendOpAlpha = $2; }
    | BLENDOP blend_op_value ',' blend_op_value
        {
            TopParserState()->blendOp = $2;
            TopParserState()->blendOpAlpha = $4;
        }
    | COLORMASK color_mask_value
        { TopParserState()->colorMask = $2; }
    | STENCIL '{' { PushCopyOfTopState(); } stencil_commands '}'
        {
            ParserShaderState* block = PopParserState();
            ParserShaderState* state = TopParserState();
            for (int face = 0; face < kStencilFaceCount; ++face)
                state->stencilOp[face] = block->stencilOp[face];
            state->stencilReadMask = block->stencilReadMask;
            state->stencilWriteMask = block->stencilWriteMask;
            state->stencilRef = block->stencilRef;
            DeleteParserRecord(block);
        }
    | LIGHTING on_off_flag
        { TopParserState()->lighting = $2; }
    | program_block
    | SEPARATESPECULAR on_off_flag
    | COLOR vector_value
    | COLORMATERIAL COLOR_MATERIAL_MODE
    | ALPHATEST compare_value float_value
    | ALPHATEST ON float_value
    | ALPHATEST OFF
    | MATERIAL '{' { PushCopyOfTopState(); } material_commands '}'
        { PopAndDestroyState(); }
    | FOG '{' { PushCopyOfTopState(); } fog_commands '}'
        { PopAndDestroyState(); }
    | BINDCHANNELS '{' bind_list '}'
    ;

float_value
    : NUMBER            { $$ = FloatVal::Constant($1); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    ;

blend_factor_value
    : BLEND_FACTOR      { $$ = ConstantValue($1); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    ;

blend_op_value
    : BLEND_OP          { $$ = ConstantValue($1); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    ;

color_mask_value
    : COLOR_MASK        { $$ = ConstantValue($1); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    | OFF               { $$ = ConstantValue(0); }
    ;

compare_value
    : COMPARE_FUNC      { $$ = ConstantValue($1); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    ;

stencil_op_value
    : STENCIL_OP        { $$ = ConstantValue($1); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    ;

cull_value
    : CULL_FACE         { $$ = ConstantValue($1); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    ;

on_off_value
    : ON                { $$ = ConstantValue(1); }
    | OFF               { $$ = ConstantValue(0); }
    | BRACKET_NAME      { $$ = PropertyValue($1); }
    ;

on_off_flag
    : ON                { $$ = true; }
    | OFF               { $$ = false; }
    ;

vector_value
    : '(' float_value ',' float_value ',' float_value ',' float_value ')'
        { $$ = ParserVectorValue{{$2, $4, $6, $8}, -1}; }
    | '(' float_value ',' float_value ',' float_value ')'
        { $$ = ParserVectorValue{{$2, $4, $6, FloatVal::Constant(1.0f)}, -1}; }
    | BRACKET_NAME
        {
            const FloatVal zero = FloatVal::Constant(0.0f);
            $$ = ParserVectorValue{{zero, zero, zero, zero}, InternName($1)};
            ReleaseText($1);
        }
    ;

stencil_commands
    : %empty
    | stencil_commands stencil_command
    ;

stencil_command
    : ST_REF float_value            { TopParserState()->stencilRef = $2; }
    | ST_READMASK float_value       { TopParserState()->stencilReadMask = $2; }
    | ST_WRITEMASK float_value      { TopParserState()->stencilWriteMask = $2; }
    | ST_COMP compare_value         { TopParserState()->stencilOp[kStencilFaceGeneral].comp = $2; }
    | ST_PASS stencil_op_value      { TopParserState()->stencilOp[kStencilFaceGeneral].pass = $2; }
    | ST_FAIL stencil_op_value      { TopParserState()->stencilOp[kStencilFaceGeneral].fail = $2; }
    | ST_ZFAIL stencil_op_value     { TopParserState()->stencilOp[kStencilFaceGeneral].zFail = $2; }
    | ST_COMPFRONT compare_value    { TopParserState()->stencilOp[kStencilFaceFront].comp = $2; }
    | ST_PASSFRONT stencil_op_value { TopParserState()->stencilOp[kStencilFaceFront].pass = $2; }
    | ST_FAILFRONT stencil_op_value { TopParserState()->stencilOp[kStencilFaceFront].fail = $2; }
    | ST_ZFAILFRONT stencil_op_value { TopParserState()->stencilOp[kStencilFaceFront].zFail = $2; }
    | ST_COMPBACK compare_value     { TopParserState()->stencilOp[kStencilFaceBack].comp = $2; }
    | ST_PASSBACK stencil_op_value  { TopParserState()->stencilOp[kStencilFaceBack].pass = $2; }
    | ST_FAILBACK stencil_op_value  { TopParserState()->stencilOp[kStencilFaceBack].fail = $2; }
    | ST_ZFAILBACK stencil_op_value { TopParserState()->stencilOp[kStencilFaceBack].zFail = $2; }
    ;

material_commands
    : %empty
    | material_commands AMBIENT vector_value
    | material_commands DIFFUSE vector_value
    | material_commands SPECULAR vector_value
    | material_commands EMISSION vector_value
    | material_commands SHININESS float_value
    ;

fog_commands
    : %empty
    | fog_commands COLOR vector_value
    | fog_commands MODE FOG_MODE
    | fog_commands DENSITY float_value
    | fog_commands RANGE float_value ',' float_value
    ;

bind_list
    : bind_item
    | bind_list bind_item
    ;

bind_item
    : BIND STRING ',' VERTEX_COMPONENT
        {
            ParserBindChannels channels;
            channels.Bind(GetShaderChannelFromName(OrvelStr($2)), $4, true, g_ParserCurrentErrors);
            ReleaseText($2);
        }
    ;

/* Set-texture stages of a pass. */

set_texture_list
    : %empty
        { $$ = NewParserRecord<ParserSetTextureList>(); }
    | set_texture_list set_texture
        {
            $1->push_back(*$2);
            DeleteParserRecord($2);
            $$ = $1;
        }
    ;

set_texture
    : SETTEXTURE BRACKET_NAME
        {
            $$ = NewParserRecord<ParserSetTexture>();
            $$->texture = InternName($2);
            ReleaseText($2);
        }
    | SETTEXTURE BRACKET_NAME '{' set_texture_commands '}'
        {
            $4->texture = InternName($2);
            ReleaseText($2);
            $$ = $4;
        }
    ;

set_texture_commands
    : %empty
        { $$ = NewParserRecord<ParserSetTexture>(); }
    | set_texture_commands CONSTANTCOLOR vector_value
        {
            for (int i = 0; i < 4; ++i)
                $1->constantColor[i] = $3.v[i];
            $1->constantColorProperty = $3.property;
            $1->hasConstantColor = 1;
            $$ = $1;
        }
    | set_texture_commands COMBINE combiner
        {
            $1->colorCombiner = $3;
            $1->alphaCombiner = $3;
            $$ = $1;
        }
    | set_texture_commands COMBINE combiner ',' combiner
        {
            $1->colorCombiner = $3;
            $1->alphaCombiner = $5 | ParserSetTexture::kAlphaCombinerBits;
            $$ = $1;
        }
    | set_texture_commands MATRIX BRACKET_NAME
        {
            if (strcmp($3, "orvel_LightmapMatrix") == 0)
                $1->usesLightmapMatrix = 1;
            else
                WarnTextureMatrix($3);
            ReleaseText($3);
            $$ = $1;
        }
    ;

combiner
    : combiner_expression           { $$ = $1 | (1u << 24); }
    | combiner_expression DOUBLE    { $$ = $1 | (2u << 24); }
    | combiner_expression QUAD      { $$ = $1 | (4u << 24); }
    ;

combiner_expression
    : combiner_source
        { $$ = Combiner($1, 0, 0); }
    | combiner_source combiner_operator combiner_source
        { $$ = Combiner($1, $2, $3); }
    | combiner_source '*' combiner_source
        { $$ = Combiner($1, 1, $3); }
    | combiner_source '*' combiner_source '+' combiner_source
        { $$ = Combiner($1, 160 + $3, $5); }
    | combiner_source '*' combiner_source '+' '-' combiner_source
        {
            AddWarning("Support for SetTexture combiner *+- has been removed");
            $$ = Combiner($1, 160 + $3, $6);
        }
    | combiner_source '*' combiner_source '-' combiner_source
        {
            AddWarning("Support for SetTexture combiner *- has been removed");
            $$ = Combiner($1, 160 + $3, $5);
        }
    ;

combiner_source
    : COMBINER_SOURCE               { $$ = $1; }
    | ONE '-' COMBINER_SOURCE       { $$ = $3 + 8; }
    ;

combiner_operator
    : '+'                           { $$ = 2; }
    | '+' '-'
        {
            AddWarning("Support for SetTexture combiner +- has been removed");
            $$ = 2;
        }
    | '-'                           { $$ = 4; }
    | DOT3
        {
            AddWarning("Support for SetTexture combiner dot3 has been removed");
            $$ = 2;
        }
    | DOT3RGBA
        {
            AddWarning("Support for SetTexture combiner dot3rgba has been removed");
            $$ = 2;
        }
    | LERP '(' COMBINER_SOURCE ')'  { $$ = 128 + $3; }
    ;

/* Program blocks. */

program_block
    : PROGRAM STRING '{' sub_program_list '}'
        {
            const int stage = StageFromName($2);
            if (stage == kShaderNone)
            {
                AddError("Shader program had errors");
                DeleteParserRecord($4);
            }
            else
            {
                if (g_CurrentPrograms[stage] != nullptr)
                {
                    const std::string message = std::string("Shader program of type '") + $2 + "' already exists";
                    AddError(message.c_str());
                    DeleteParserRecord(g_CurrentPrograms[stage]);
                }
                g_CurrentPrograms[stage] = $4;
            }
            ReleaseText($2);
        }
    ;

sub_program_list
    : %empty
        { $$ = NewParserRecord<ParserProgram>(); }
    | sub_program_list SUBPROGRAM STRING '{'
        { s_IgnoreCurrentSubProgram = ComputeIgnoreCurrentSubProgram(g_ParserCurrentRendererType, $3); }
      sub_program_body '}'
        {
            if ($6 != nullptr)
                $1->subPrograms.push_back($6);
            s_IgnoreCurrentSubProgram = false;
            ReleaseText($3);
            $$ = $1;
        }
    | sub_program_list SUBPROGRAM '{' sub_program_body '}'
        {
            if ($4 != nullptr)
                $1->subPrograms.push_back($4);
            s_IgnoreCurrentSubProgram = false;
            $$ = $1;
        }
    ;

keyword_list
    : %empty
        { $$ = NewParserRecord<ParserStringList>(); }
    | keyword_list STRING
        {
            $1->push_back($2);
            ReleaseText($2);
            $$ = $1;
        }
    ;

sub_program_body
    : %empty
        { $$ = s_IgnoreCurrentSubProgram ? nullptr : NewParserRecord<ParserSubProgram>(); }
    | sub_program_body STRING
        {
            if ($1 != nullptr)
            {
                const size_t length = strlen($2);
                $1->code.assign((const uint8_t*)$2, (const uint8_t*)$2 + length);
            }
            ReleaseText($2);
            $$ = $1;
        }
    | sub_program_body GPUPROGRAMINDEX NUMBER
        {
            if ($1 != nullptr)
                $1->gpuProgramIndex = TruncateToInt($3);
            $$ = $1;
        }
    | sub_program_body KEYWORDS '{' keyword_list '}'
        {
            if ($1 != nullptr)
                $1->SetKeywords(*$4);
            DeleteParserRecord($4);
            $$ = $1;
        }
    | sub_program_body BIND STRING VERTEX_COMPONENT
        {
            if ($1 != nullptr)
                $1->channels.Bind(GetShaderChannelFromName(OrvelStr($3)), $4, false, nullptr);
            ReleaseText($3);
            $$ = $1;
        }
    | sub_program_body FLOAT NUMBER BRACKET_NAME
        { $$ = AddVector($1, kShaderParamFloat, $3, $4, 1); }
    | sub_program_body VECTOR NUMBER BRACKET_NAME
        { $$ = AddVector($1, kShaderParamFloat, $3, $4, 4); }
    | sub_program_body VECTOR NUMBER BRACKET_NAME NUMBER
        { $$ = AddVector($1, kShaderParamFloat, $3, $4, TruncateToInt($5)); }
    | sub_program_body SCALARINT NUMBER BRACKET_NAME
        { $$ = AddVector($1, kShaderParamInt, $3, $4, 1); }
    | sub_program_body VECTORINT NUMBER BRACKET_NAME NUMBER
        { $$ = AddVector($1, kShaderParamInt, $3, $4, TruncateToInt($5)); }
    | sub_program_body SCALARBOOL NUMBER BRACKET_NAME
        { $$ = AddVector($1, kShaderParamBool, $3, $4, 1); }
    | sub_program_body VECTORBOOL NUMBER BRACKET_NAME NUMBER
        { $$ = AddVector($1, kShaderParamBool, $3, $4, TruncateToInt($5)); }
    | sub_program_body SCALARHALF NUMBER BRACKET_NAME
        { $$ = AddVector($1, kShaderParamHalf, $3, $4, 1); }
    | sub_program_body VECTORHALF NUMBER BRACKET_NAME NUMBER
        { $$ = AddVector($1, kShaderParamHalf, $3, $4, TruncateToInt($5)); }
    | sub_program_body SCALARSHORT NUMBER BRACKET_NAME
        { $$ = AddVector($1, kShaderParamShort, $3, $4, 1); }
    | sub_program_body VECTORSHORT NUMBER BRACKET_NAME NUMBER
        { $$ = AddVector($1, kShaderParamShort, $3, $4, TruncateToInt($5)); }
    | sub_program_body MATRIX NUMBER BRACKET_NAME
        { $$ = AddMatrix($1, kShaderParamFloat, $3, $4, 4); }
    | sub_program_body MATRIX NUMBER BRACKET_NAME NUMBER
        { $$ = AddMatrix($1, kShaderParamFloat, $3, $4, TruncateToInt($5)); }
    | sub_program_body MATRIXHALF NUMBER BRACKET_NAME
        { $$ = AddMatrix($1, kShaderParamHalf, $3, $4, 4); }
    | sub_program_body MATRIXHALF NUMBER BRACKET_NAME NUMBER
        { $$ = AddMatrix($1, kShaderParamHalf, $3, $4, TruncateToInt($5)); }
    | sub_program_body SETTEXTURE NUMBER BRACKET_NAME TEXTURE_DIMENSION NUMBER
        { $$ = AddTexture($1, TruncateToInt($3), $4, $5, TruncateToInt($6)); }
    | sub_program_body SETTEXTURE NUMBER BRACKET_NAME TEXTURE_DIMENSION
        { $$ = AddTexture($1, TruncateToInt($3), $4, $5, TruncateToInt($3)); }
    | sub_program_body SETTEXTURE BRACKET_NAME TEXTURE_DIMENSION
        {
            const int index = $1 != nullptr ? (int)$1->textureParams.size() : 0;
            $$ = AddTexture($1, index, $3, $4, index);
        }
    | sub_program_body CONSTBUFFER STRING NUMBER
        {
            if ($1 != nullptr)
                $1->SetConstBuffer($3, TruncateToInt($4));
            ReleaseText($3);
            $$ = $1;
        }
    | sub_program_body BINDCB STRING NUMBER
        {
            if ($1 != nullptr)
                $1->BindCB($3, TruncateToInt($4));
            ReleaseText($3);
            $$ = $1;
        }
    | sub_program_body SETBUFFER NUMBER BRACKET_NAME
        {
            if ($1 != nullptr)
                $1->AddBufferParam(TruncateToInt($3), $4);
            ReleaseText($4);
            $$ = $1;
        }
    ;

%%

void yyerror(const char* message)
{
    const std::string text = std::string("Parse error: ") + message;
    g_ParserCurrentErrors->AddShaderError(text.c_str(), Lumora::GetParserLine(), false);
}
