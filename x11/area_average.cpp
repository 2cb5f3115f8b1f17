/*
 * Resizes in two passes whose weights are planned by the constructor. For each result row, Apply()
 * averages the covered source rows across into sourceRow_, adds them weighted into rowSums_, and
 * divides once at the end, so rounding happens only once. Both rows are members that Apply()
 * overwrites, so one object cannot serve two calls at the same time.
 */
#include "x11/area_average.h"

#include <algorithm>

#include "base/exception.h"

namespace x11 {

// Along an axis, result pixel d covers [d * S, (d + 1) * S) and source pixel s covers
// [s * D, (s + 1) * D), in units of 1 / (S * D) of the whole; the overlaps are the weights.
void AreaAverage::Plan(int32_t sourceSize, int32_t destSize, std::vector<Span>& spans,
                       std::vector<uint32_t>& weights) {
    // From 3 source pixels to 2, result pixel 0 covers [0, 3) and takes pixels 0 and 1 with
    // weights 2 and 1; result pixel 1 covers [3, 6) and takes pixels 1 and 2 with weights 1 and 2.
    const int64_t s = sourceSize, d = destSize;
    for (int64_t i = 0; i < d; ++i) {
        const int64_t from = i * s, to = (i + 1) * s;
        // The end is exclusive: without the - 1, a source pixel starting just there would be
        // counted with weight 0, and for the last result pixel it would lie past the source.
        const int64_t first = from / d, last = (to - 1) / d;
        spans.push_back(
            {static_cast<int32_t>(first), static_cast<int32_t>(last - first + 1), weights.size()});
        for (int64_t k = first; k <= last; ++k) {
            const int64_t overlap = std::min(to, (k + 1) * d) - std::max(from, k * d);
            weights.push_back(static_cast<uint32_t>(overlap));
        }
    }
}

AreaAverage::AreaAverage(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth,
                         int32_t destHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      destWidth_(destWidth),
      destHeight_(destHeight) {
    // With sides up to 32768 a channel summed along one row is at most 255 * 32768, which fits the
    // 32 bits of sourceRow_. Summed over both axes it can need more, hence the 64 bits of
    // rowSums_.
    constexpr int32_t kMaxSide = 1 << 15;
    for (int32_t side : {sourceWidth, sourceHeight, destWidth, destHeight}) {
        if (side <= 0 || side > kMaxSide) throw vz::Exception("A picture size cannot be averaged");
    }
    Plan(sourceWidth, destWidth, columns_, columnWeights_);
    Plan(sourceHeight, destHeight, rows_, rowWeights_);
    rowSums_.resize(static_cast<size_t>(destWidth) * 3);
    sourceRow_.resize(static_cast<size_t>(destWidth) * 3);
}

void AreaAverage::Apply(std::span<const uint32_t> source, std::span<uint32_t> dest) {
    if (source.size() != static_cast<size_t>(sourceWidth_) * sourceHeight_ ||
        dest.size() != static_cast<size_t>(destWidth_) * destHeight_) {
        throw vz::Exception("A picture does not have the size being averaged");
    }
    // Each weight is at most the other axis' size, so a channel sum stays below
    // 255 * sourceWidth * destWidth for a row and 255 * (S * D) over both axes.
    const uint64_t total = static_cast<uint64_t>(sourceWidth_) * sourceHeight_;
    for (int32_t y = 0; y < destHeight_; ++y) {
        // The sums still hold the previous result row.
        std::ranges::fill(rowSums_, 0);
        const Span& rows = rows_[y];
        for (int32_t r = 0; r < rows.Count; ++r) {
            const uint32_t* line = &source[static_cast<size_t>(rows.First + r) * sourceWidth_];
            for (int32_t x = 0; x < destWidth_; ++x) {
                const Span& columns = columns_[x];
                uint32_t c0 = 0, c1 = 0, c2 = 0;
                for (int32_t c = 0; c < columns.Count; ++c) {
                    const uint32_t pixel = line[columns.First + c];
                    const uint32_t w = columnWeights_[columns.Weights + c];
                    c0 += (pixel & 0xFF) * w;
                    c1 += (pixel >> 8 & 0xFF) * w;
                    c2 += (pixel >> 16 & 0xFF) * w;
                }
                sourceRow_[3 * x] = c0;
                sourceRow_[3 * x + 1] = c1;
                sourceRow_[3 * x + 2] = c2;
            }
            const uint64_t w = rowWeights_[rows.Weights + r];
            for (size_t i = 0; i < rowSums_.size(); ++i) rowSums_[i] += w * sourceRow_[i];
        }
        uint32_t* out = &dest[static_cast<size_t>(y) * destWidth_];
        for (int32_t x = 0; x < destWidth_; ++x) {
            const auto channel = [&](int k) {
                // The weights over both axes add up to total, so the quotient is the mean, and
                // half of total rounds it: 10 and 13 averaged into one pixel give (23 + 1) / 2 =
                // 12. It cannot pass 255, so no channel spills into the next byte.
                return static_cast<uint32_t>((rowSums_[3 * x + k] + total / 2) / total);
            };
            out[x] = channel(0) | channel(1) << 8 | channel(2) << 16;
        }
    }
}

}  // namespace x11
