/*
 * Declares one registration function, a begin and end pair, and a set of getters that take no
 * arguments and return one integer apiece, so that a test can call them directly instead of going
 * through a managed caller.
 */
#pragma once

/// Registers the player's own render-statistics calls (RenderStatisticsBindings.inc).
void ExportRenderStatisticsBindings();

// The calls themselves, for the tests.
void RenderStatistics_CUSTOM_Begin();
void RenderStatistics_CUSTOM_End();
int RenderStatistics_Get_Custom_PropDrawCalls();
int RenderStatistics_Get_Custom_PropTriangles();
int RenderStatistics_Get_Custom_PropBatches();
int RenderStatistics_Get_Custom_PropSetPassCalls();
int RenderStatistics_Get_Custom_PropDynamicBatches();
int RenderStatistics_Get_Custom_PropDynamicBatchedObjects();
int RenderStatistics_Get_Custom_PropDeviceSkinnedMeshes();
int RenderStatistics_Get_Custom_PropDeviceSkinnedVertices();
int RenderStatistics_Get_Custom_PropShadowCasters();
int RenderStatistics_Get_Custom_PropVisibleLocalLights();
