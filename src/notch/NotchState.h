#pragma once

// The three looks of the notch panel: notch-sized (or notch plus a recording pill), a
// short toast below the notch, and the full panel with its tabs.
enum class NotchState { collapsed, toast, expanded };
