#pragma once
// The names of the cross-fade shapes, apart from the renderer, so that the
// window's state can name its default without pulling the renderer in.

#include <cstdint>

// The shape of the "X-Fade" popup menu. Plain int32 because the settings file
// stores it as a number; values outside 0..11 render like fsLinear.
using TFadeShape = std::int32_t;
inline constexpr TFadeShape fsLinear = 0;
inline constexpr TFadeShape fsSine = 1;
inline constexpr TFadeShape fsSineHalf = 2;
inline constexpr TFadeShape fsTrapez10 = 3;
inline constexpr TFadeShape fsTrapez20 = 4;
inline constexpr TFadeShape fsTrapez30 = 5;
inline constexpr TFadeShape fsTrapez40 = 6;
inline constexpr TFadeShape fsTrapez50 = 7;
inline constexpr TFadeShape fsTrapez60 = 8;
inline constexpr TFadeShape fsTrapez70 = 9;
inline constexpr TFadeShape fsTrapez80 = 10;
inline constexpr TFadeShape fsTrapez90 = 11;
inline constexpr TFadeShape FadeShapeCount = 12;
