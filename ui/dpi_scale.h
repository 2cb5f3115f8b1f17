#pragma once

#include <windows.h>

#include <cstdint>

namespace ui {

// Pixels at 96 DPI to pixels at one DPI: the form's layout, fonts, glyphs and pictures all scale
// by it, so the form keeps its proportions at any DPI.
struct DpiScale {
    int32_t Dpi = 96;

    int32_t operator()(int32_t pixels) const { return MulDiv(pixels, Dpi, 96); }
    bool Unscaled() const { return Dpi == 96; }
    // 192, 288...: every source pixel becomes a square of whole pixels.
    bool Whole() const { return Dpi % 96 == 0; }
};

// The scale of the monitor that holds `point` (screen pixels). Without per-monitor DPI in the
// system it is the system's DPI, the same for every monitor.
DpiScale ScaleAt(POINT point);
// The same for a monitor: its effective DPI, or the system's.
DpiScale ScaleOf(HMONITOR monitor);

// Lets the calling thread's new windows see each monitor's own DPI, where the system offers it;
// elsewhere nothing changes and the system's DPI applies.
void UseMonitorDpi();

// A copy of `bitmap` stretched to width x height: pixel for pixel (each source pixel a block)
// for glyphs, whose transparent colour must not blend into their edges, or smoothed for a
// picture at a scale that is not whole. Null when the copy cannot be made.
HBITMAP ScaledBitmap(HBITMAP bitmap, int32_t width, int32_t height, bool smooth);

}  // namespace ui
