#pragma once

// The halo manager's camera renderable at queue 3000, added by the render
// manager's class start-up and removed by its clean-up.

class RenderManager;

void AddHaloCameraRenderable(RenderManager& manager);
void RemoveHaloCameraRenderable(RenderManager& manager);
