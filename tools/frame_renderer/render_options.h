#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/saver_settings.h"

namespace frame_renderer {

// How each written frame is stored: a PNG file, or its bare pixels (R, G, B bytes, row by row),
// which cost no compression and compare byte for byte with a screenshot's.
enum class FrameFormat { Png, Rgb };

struct RenderOptions {
    int32_t Width = 1024;
    int32_t Height = 768;
    int64_t ClockSeconds = 1700000000;
    int32_t Frames = 10;
    int32_t Every = 1;  // write every Every-th frame, and always the last
    std::string OutputDir = ".";
    FrameFormat Format = FrameFormat::Png;
    std::string ResourcesDir;
    settings::SaverSettings Settings;
    bool Help = false;
};

// Parses the command line (arguments after the program name). Settings start at the store's
// defaults, then come from --settings FILE (the store's text form), then from each
// --set Name=text in order. Raises vz::Exception for anything it cannot use.
RenderOptions ParseRenderOptions(const std::vector<std::string>& args);

extern const char* const kRenderUsage;

}  // namespace frame_renderer
