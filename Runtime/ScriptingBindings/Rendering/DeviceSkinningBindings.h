#pragma once

/// Registers the player's own device-skinning calls (DeviceSkinningBindings.inc).
void ExportDeviceSkinningBindings();

// The calls themselves, for the tests.
bool DeviceSkinning_Get_Custom_PropCapability();
void DeviceSkinning_Set_Custom_PropCapability(bool value);
