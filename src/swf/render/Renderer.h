// Draws shapes into a premultiplied 0xAARRGGBB surface, with a stack of clip masks.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Interrupt.h"
#include "format/Records.h"
#include "render/Geometry.h"
#include "render/Rasterizer.h"
#include "render/ShapeGeometry.h"

namespace swf {

class Paint;

class BitmapSource {
public:
    virtual ~BitmapSource() = default;
    virtual const Bitmap* bitmap(uint16_t id) const = 0;
};

struct RenderTarget {
    uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int stride = 0;  // in pixels
    int originY = 0;  // the device row pixels starts at (layers hold only their own rows)
    uint32_t* row(int y) const { return pixels + size_t(y - originY) * stride; }
};

class Renderer {
public:
    // Another thread's request to end the frame: once set, nothing further is drawn (the frame
    // keeps what it has). Null: none.
    void setInterrupt(const Interrupt* interrupt) { interrupt_ = interrupt; }
    // True when the last frame (since begin) left something out: its drawing budget
    // (kMaxDrawingWorkPerFrame) ran out or an interrupt was requested.
    bool cutShort() const { return cutShort_; }
    // Drawing work the frame has done so far (pixels filled and blended, edge cells and
    // segments), as kMaxDrawingWorkPerFrame counts it; and filter work (kMaxFilterWorkPerFrame).
    uint64_t drawingWork() const { return drawWork_; }
    uint64_t filterWork() const { return filterWork_; }
    // The bitmaps fills name from now on (a loaded movie's own while its objects are drawn).
    void setBitmaps(const BitmapSource* bitmaps) { bitmaps_ = bitmaps; }
    void begin(const RenderTarget& target, const ClipBox& clip, bool antialias, bool smoothBitmaps,
               float stageScale, const BitmapSource* bitmaps);

    // colorOverride: draw every fill in this colour (glyphs).
    void drawShape(const ShapeGeometry& shape, const Matrix& toDevice, const ColorTransform& cx,
                   const RGBA* colorOverride = nullptr);
    void fillRect(float x0, float y0, float x1, float y1, const Matrix& toDevice, uint32_t premultiplied);

    // Masks: between beginMask and endMask every draw goes into a new mask, which then limits
    // all drawing (intersected with the masks under it) until popMask.
    void beginMask();
    void endMask();
    void popMask();
    bool drawingMask() const { return maskDrawing_; }
    size_t maskDepth() const { return masks_.size(); }

    // Layers: between pushLayer and popLayer every draw goes into a transparent layer over the
    // box (device pixels, cut to the drawing area), which popLayer then filters and blends onto
    // what is below, through the masks in effect when it was pushed. False (and no layer) when
    // the box is empty or larger than kMaxLayerPixels: the object is then drawn as it is.
    // reachX and reachY: how far beyond the drawing area the layer may still be drawn.
    bool pushLayer(const ClipBox& box, int reachX = 0, int reachY = 0);
    void popLayer(uint8_t blendMode, const std::vector<Filter>* filters);
    size_t layerDepth() const { return layers_.size(); }
    const ClipBox& drawingArea() const { return clip_; }
    float stageScale() const { return stageScale_; }

    // Used by the span sink.
    void emit(const Paint* paint, int y, int x0, int x1, const uint8_t* cov);
    void emitRun(const Paint* paint, int y, int x0, int x1, uint8_t cov);

private:
    // Charges drawing work; false (and the frame cut short) once the budget is spent or an
    // interrupt is requested: the caller then draws nothing more.
    bool charge(uint64_t work);
    bool interrupted() const { return interrupt_ && interrupt_->requested(); }
    // The work of one segment given to the rasterizer: one, and the rows and columns it
    // crosses within the drawing area.
    uint64_t segmentWork(Point p0, Point p1) const;
    void fillPath(FillRule rule, const Paint& paint);
    std::unique_ptr<Paint> makePaint(const FillStyle& style, const Matrix& toDevice, const ColorTransform& cx,
                                     const RGBA* colorOverride);
    // False when the budget ran out on the way (the rasterizer is then cleared).
    bool addEdges(const std::vector<Edge>& edges, const Matrix& m);
    bool strokeRuns(const LinePath& line, const Matrix& m);

    RenderTarget target_;
    ClipBox clip_;
    bool antialias_ = true, smooth_ = true;
    float stageScale_ = 1;
    const BitmapSource* bitmaps_ = nullptr;
    Rasterizer raster_;
    std::vector<uint8_t> scratch_;
    struct Mask {
        std::vector<uint8_t> alpha;  // surface-sized
    };
    std::vector<Mask> masks_;
    std::vector<Mask> spare_;
    bool maskDrawing_ = false;
    std::vector<Point> points_;
    struct Layer {
        std::vector<uint32_t> pixels;
        size_t used = 0;  // of pixels, for the box
        RenderTarget under;  // the target it blends onto
        ClipBox underClip;
        size_t maskBase = 0;  // masks pushed before the layer apply when it is blended
    };
    size_t maskBase() const { return layers_.empty() ? 0 : layers_.back().maskBase; }
    std::vector<Layer> layers_;
    std::vector<std::vector<uint32_t>> sparePixels_;
    std::vector<uint32_t> filterScratch_[3];
    uint64_t filterWork_ = 0;  // filter work this frame (pixels times kernel taps)
    uint64_t drawWork_ = 0;    // drawing work this frame (pixels filled may pass the budget)
    uint64_t drawBudget_ = 0;  // kMaxDrawingWorkPerFrame, scaled for surfaces over 1920x1080
    bool cutShort_ = false;
    const Interrupt* interrupt_ = nullptr;
};

}  // namespace swf
