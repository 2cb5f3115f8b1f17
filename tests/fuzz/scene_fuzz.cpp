// The scene set up and stepped under fuzzed settings, screen sizes and a replacement picture:
// any of them may make a set-up refuse with a vz::Exception, as a bad picture file does, and
// the frames after it run all the same.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/exception.h"
#include "fuzz_check.h"
#include "gfx/bitmap_file.h"
#include "scene/flight_scene.h"
#include "scene/memory_platform.h"
#include "settings/settings_table.h"

namespace {

constexpr int32_t kMaxScreenSide = 640;
// Larger pictures only cost allocation here; the bitmap reader's own target covers them.
constexpr int64_t kMaxFuzzedPicturePixels = 256 * 1024;

const scene::ScenePictures& BuiltInPictures() {
    static const scene::ScenePictures pictures = scene::LoadPictureFolder(VZ_RESOURCES_DIR);
    return pictures;
}

// Every setting from the input: numbers and colours of any value, switches, and paths that
// either are empty or name the fuzzed picture.
settings::SaverSettings FuzzedSettings(FuzzedDataProvider& input) {
    settings::SaverSettings result;
    for (const settings::SettingRow& row : settings::SettingsTable()) {
        std::visit(
            [&](auto member) {
                using Field = std::remove_reference_t<decltype(result.*member)>;
                if constexpr (std::is_same_v<Field, std::string>) {
                    result.*member = input.ConsumeBool() ? "fuzzed.bmp" : "";
                } else if constexpr (std::is_same_v<Field, bool>) {
                    result.*member = input.ConsumeBool();
                } else {
                    result.*member = input.ConsumeIntegral<Field>();
                }
            },
            row.Member);
    }
    return result;
}

// The picture's size from its header, read as the bitmap reader reads it; 0 when cut short.
int64_t DeclaredPixels(std::span<const uint8_t> bytes) {
    const auto at = [&](size_t i, size_t n) {
        int64_t v = 0;
        for (size_t k = 0; k < n; ++k) v |= int64_t{bytes[i + k]} << (8 * k);
        return v;
    };
    if (bytes.size() < 26) return 0;
    if (at(14, 4) == 12) return at(18, 2) * at(20, 2);
    const int64_t width = static_cast<int32_t>(at(18, 4));
    const int64_t height = static_cast<int32_t>(at(22, 4));
    return std::abs(width) * std::abs(height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int32_t width = input.ConsumeIntegralInRange<int32_t>(1, kMaxScreenSide);
    const int32_t height = input.ConsumeIntegralInRange<int32_t>(1, kMaxScreenSide);
    const int64_t clock = input.ConsumeIntegral<int64_t>();
    const int steps = input.ConsumeIntegralInRange(0, 4);
    const settings::SaverSettings fuzzed = FuzzedSettings(input);
    const std::vector<uint8_t> picture = input.ConsumeRemainingBytes<uint8_t>();
    if (DeclaredPixels(picture) > kMaxFuzzedPicturePixels) return 0;

    scene::ScenePlatform platform = scene::MakeMemoryPlatform(width, height, clock);
    platform.LoadPicture = [&picture](const std::string& path) {
        return gfx::DecodeBitmap(picture, path);
    };
    scene::FlightScene flight(fuzzed, std::move(platform), BuiltInPictures());
    try {
        flight.SetUp();
    } catch (const vz::Exception&) {
    }
    for (int i = 0; i < steps; ++i) flight.Step();
    VZ_FUZZ_CHECK(flight.WorkBitmap->Width() == width && flight.WorkBitmap->Height() == height);
    return 0;
}
