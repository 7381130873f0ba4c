// Coverage-accumulation scanline rasterizer. Lines add signed area to a cell buffer; sweep()
// integrates each row into coverage and hands the row to a span callback. Anti-aliased (exact
// area) or aliased (pixel centres), non-zero or even-odd.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace swf {

enum class FillRule { NonZero, EvenOdd };

struct ClipBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open, device pixels
};

class Rasterizer {
public:
    // Span callbacks: row y, pixels [x0, x1), coverage per pixel (index 0 is x0), 0..255; or one
    // coverage for the whole run (the inside of a shape, where no edge passes).
    struct Sink {
        virtual void span(int y, int x0, int x1, const uint8_t* coverage) = 0;
        virtual void run(int y, int x0, int x1, uint8_t coverage) = 0;
    };

    void reset(const ClipBox& clip, bool antialias);
    void clear();  // drops the path added so far
    void addLine(float x0, float y0, float x1, float y1);
    bool empty() const { return minRow_ > maxRow_; }
    // Emits the covered rows and clears the buffer for the next path.
    void sweep(FillRule rule, Sink& sink);
    const ClipBox& clip() const { return clip_; }

private:
    void addClippedLine(float x0, float y0, float x1, float y1);
    void accumulateAA(float x0, float y0, float x1, float y1);
    void accumulateAliased(float x0, float y0, float x1, float y1);
    void touch(int row, int x0, int x1) {
        if (x0 < rowMin_[row]) rowMin_[row] = x0;
        if (x1 > rowMax_[row]) rowMax_[row] = x1;
        if (row < minRow_) minRow_ = row;
        if (row > maxRow_) maxRow_ = row;
        uint8_t* blocks = blocks_.data() + size_t(row) * blocksPerRow_;
        for (int b = x0 >> kBlockShift, e = (x1 - 1) >> kBlockShift; b <= e; ++b) blocks[b] = 1;
    }
    // Cells are marked in blocks so that a sweep passes over the untouched inside of a shape
    // without reading it.
    static constexpr int kBlockShift = 6;

    ClipBox clip_;
    bool antialias_ = true;
    int width_ = 0, height_ = 0, stride_ = 0;  // of the clip box; stride has two spare cells
    std::vector<float> cells_;
    std::vector<int> rowMin_, rowMax_;
    std::vector<uint8_t> blocks_;
    int blocksPerRow_ = 0;
    std::vector<uint8_t> coverage_;
    int minRow_ = 0, maxRow_ = -1;
};

}  // namespace swf
