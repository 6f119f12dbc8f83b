#pragma once

// The camera's depth texture passes over its cull results: the depth pass and
// the depth-normals replacement pass (ReplacementPasses.h runs them over the
// visible nodes), each announced to a trace that tests install.

class Shader;
struct ShaderPassContext;

/// Where the depth and replacement passes below say that they run ("RenderSceneDepthPass",
/// "RenderSceneShaderReplacement"): a trace only tests install (with the
/// command buffers' event hook, RenderingCommandBuffer.h). Null, the player's
/// state, keeps nothing.
typedef void (*RenderPassTraceFunc)(const char* pass);
extern RenderPassTraceFunc gRenderPassTrace;

struct CullResults;
/// The camera's depth texture: the depth pass over the visible nodes (traced as "RenderSceneDepthPass").
void RenderSceneDepthPass(CullResults& results, ShaderPassContext& context);
/// The camera's depth-normals texture: the replacement pass over the visible nodes with shader chosen by tag
/// (traced as "RenderSceneShaderReplacement").
void RenderSceneShaderReplacement(CullResults& results, Shader* shader, const char* tag,
                                  ShaderPassContext& context);

