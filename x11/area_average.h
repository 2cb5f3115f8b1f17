#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace x11 {

// Resizes a picture of 32-bit pixels by area averaging: every pixel of the result is the mean of
// the source area it covers, each source pixel weighted by the part of it inside that area, per
// byte of the three low bytes (the channel order does not matter), rounded to the nearest. The
// top byte of the result is 0. The weights are worked out once for a pair of sizes, so a frame
// allocates nothing.
class AreaAverage {
public:
    AreaAverage(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight);

    // source: sourceWidth x sourceHeight, dest: destWidth x destHeight, rows packed.
    void Apply(std::span<const uint32_t> source, std::span<uint32_t> dest);

    int32_t SourceWidth() const { return sourceWidth_; }
    int32_t SourceHeight() const { return sourceHeight_; }
    int32_t DestWidth() const { return destWidth_; }
    int32_t DestHeight() const { return destHeight_; }

private:
    // The source pixels one result pixel covers along an axis, with their weights; the weights
    // of one result pixel add up to the source's size along that axis.
    struct Span {
        int32_t First;
        int32_t Count;
        size_t Weights;  // index of the first weight
    };
    static void Plan(int32_t sourceSize, int32_t destSize, std::vector<Span>& spans,
                     std::vector<uint32_t>& weights);

    int32_t sourceWidth_, sourceHeight_, destWidth_, destHeight_;
    std::vector<Span> columns_, rows_;
    std::vector<uint32_t> columnWeights_, rowWeights_;
    std::vector<uint64_t> rowSums_;    // one result row being gathered, three channels a pixel
    std::vector<uint32_t> sourceRow_;  // one source row averaged across, three channels a pixel
};

}  // namespace x11
