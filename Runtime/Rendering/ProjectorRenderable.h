#pragma once

// The projectors' camera renderables: one per added projector, kept here
// because the render manager and the cull results are this area's. The render
// manager's class start-up installs the projector hooks, its clean-up drops
// them with every renderable left.

/// Lets projectors add and remove their camera renderables.
void InstallProjectorRenderableHooks();
/// Forgets the hooks and every projector renderable.
void UninstallProjectorRenderableHooks();
