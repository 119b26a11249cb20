#pragma once

// The version every deliverable reports and writes into its state.
inline constexpr const char* cvPluginVersion = "1.0.0";
