// The display's outputs taken away and covered again, as the idle mode does: connects to the
// compositor WAYLAND_DISPLAY names, covers its outputs, takes every one back, covers them again,
// and says after each step what the shell was given and what it has, one line each:
//   covered WxH WxH ...  |  uncovered N  |  covered WxH ...
// Exit code 0 when every step answered, 1 (with the fault) when not.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/exception.h"
#include "wayland/wayland_display.h"

namespace {

// The shell's side, keeping what it is given.
class Held final : public desktop::OutputSink {
public:
    void Add(std::unique_ptr<desktop::Output> output) override {
        outputs_.push_back(std::move(output));
    }
    void Remove(const desktop::Output& output) override {
        std::erase_if(outputs_, [&](const auto& held) { return held.get() == &output; });
    }
    std::string Sizes() const {
        std::vector<std::string> sizes;
        for (const auto& output : outputs_) {
            const desktop::OutputFormat format = output->Format();
            sizes.push_back(std::to_string(format.Width) + "x" + std::to_string(format.Height));
        }
        std::sort(sizes.begin(), sizes.end());
        std::string line;
        for (const std::string& size : sizes) line += " " + size;
        return line;
    }
    size_t Count() const { return outputs_.size(); }

private:
    std::vector<std::unique_ptr<desktop::Output>> outputs_;
};

}  // namespace

int main() {
    try {
        desktop::Options options;
        options.Wayland = true;
        auto connected = wayland::ConnectDisplay(options);
        auto& display = dynamic_cast<wayland::WaylandDisplay&>(*connected);
        Held held;
        display.AddOutputs(held);
        std::printf("covered%s\n", held.Sizes().c_str());
        display.Uncover(held);
        std::printf("uncovered %zu\n", held.Count());
        display.AddOutputs(held);
        std::printf("covered%s\n", held.Sizes().c_str());
        return display.Ending() ? 1 : 0;
    } catch (const vz::Exception& e) {
        std::fprintf(stderr, "cover_again: %s\n", e.what());
        return 1;
    }
}
