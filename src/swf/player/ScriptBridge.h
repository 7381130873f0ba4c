// The display side as scripts see it: a clip is a sprite's (or the root's) timeline, its
// properties those of the timeline's display object.
#pragma once
#include <map>

#include "player/Drawing.h"
#include "player/Timeline.h"
#include "script/Clip.h"

namespace swf {

// The object's matrix to the stage, its own included.
Matrix fullMatrix(const DisplayObject* obj);

class ScriptBridge : public script::DisplayHost {
public:
    ScriptBridge(Timeline* root, const MovieDef& movie) : root_(root), movie_(movie) {}
    // The context gotos run in (set while the player runs a tick).
    void setContext(PlayContext* ctx) { ctx_ = ctx; }
    // Level 0's timeline (a loaded movie may replace it) and the levels above it.
    void setRoot(Timeline* root) { root_ = root; }
    void setLoader(class MovieLoader* loader) { loader_ = loader; }

    script::ClipObject* parentOf(script::ClipObject* clip) override;
    script::ClipObject* rootOf(script::ClipObject* clip) override;
    script::ClipObject* level(int n) override;
    script::ClipObject* childNamed(script::ClipObject* clip, const std::string& name) override;
    void childNames(script::ClipObject* clip, std::vector<std::string>& out) override;
    script::Value getProperty(script::ClipObject* clip, int property) override;
    void setProperty(script::ClipObject* clip, int property, const script::Value& value) override;
    void gotoFrame(script::ClipObject* clip, int frame, bool play) override;
    bool gotoLabel(script::ClipObject* clip, const std::string& label, bool play) override;
    void setPlaying(script::ClipObject* clip, bool play) override;
    bool playing(script::ClipObject* clip) override;
    int currentFrame(script::ClipObject* clip) override;
    int totalFrames(script::ClipObject* clip) override;
    int framesLoaded(script::ClipObject* clip) override;
    // The movie's first frame has passed: from now on the whole file counts as loaded.
    void firstFrameDone() { firstFrame_ = false; }
    std::string name(script::ClipObject* clip) override;
    std::vector<std::shared_ptr<const ActionBlock>> frameActions(script::ClipObject* clip, int frame) override;
    int labelFrame(script::ClipObject* clip, const std::string& label) override;
    script::ClipObject* createEmptyClip(script::ClipObject* parent, const std::string& name, int depth) override;

    script::ClipObject* clipAtPath(const std::string& path) override;
    bool depth(script::ClipObject* clip, int& out) override;
    void swapDepths(script::ClipObject* clip, int depth) override;
    script::ClipObject* instanceAtDepth(script::ClipObject* clip, int depth) override;
    int nextHighestDepth(script::ClipObject* clip) override;
    script::ClipObject* attachClip(script::ClipObject* parent, const std::string& exportName, const std::string& name,
                                   int depth, const std::function<void(script::ClipObject*)>& init) override;
    script::ClipObject* duplicateClip(script::ClipObject* clip, const std::string& name, int depth) override;
    void removeClip(script::ClipObject* clip) override;
    int swfVersion(script::ClipObject* clip) override;
    bool bounds(script::ClipObject* clip, script::ClipObject* space, bool withStrokes, double out[4]) override;
    void convertPoint(script::ClipObject* clip, double& x, double& y, bool toLocal) override;
    bool hitTest(script::ClipObject* clip, double x, double y, bool shapeFlag) override;
    void matrix(script::ClipObject* clip, bool concatenated, double out[6]) override;
    void setMatrix(script::ClipObject* clip, const double m[6]) override;
    void colorTransform(script::ClipObject* clip, double out[8]) override;
    void setColorTransform(script::ClipObject* clip, const double c[8]) override;
    bool setMask(script::ClipObject* clip, script::ClipObject* mask) override;
    bool scrollRect(script::ClipObject* clip, double out[4]) override;
    void setScrollRect(script::ClipObject* clip, const double* r) override;
    void draw(script::ClipObject* clip, const script::DrawCommand& command) override;
    int32_t opaqueBackground(script::ClipObject* clip) override;
    void setOpaqueBackground(script::ClipObject* clip, int32_t rgb) override;
    int blendMode(script::ClipObject* clip) override;
    void setBlendMode(script::ClipObject* clip, int mode) override;
    bool filters(script::ClipObject* clip, std::vector<Filter>& out) override;
    void setFilters(script::ClipObject* clip, const std::vector<Filter>& filters) override;
    bool registerClass(const std::string& symbol, script::Object* ctor) override;
    script::ClipObject* createTextField(script::ClipObject* parent, const std::string& name, int depth, double x,
                                        double y, double width, double height) override;
    // Shows again the variables bound text fields show (after each tick's scripts).
    void refreshTextFields();
    bool requestLoad(const LoadRequest& r) override;
    int levelNumber(script::ClipObject* clip) override;
    double movieBytes(script::ClipObject* clip) override;
    bool staticText(script::ClipObject* clip, std::vector<std::vector<uint32_t>>& lines) override;
    // The class registered for a character's export name (in the given movie, the player's own
    // when null), or null.
    script::Object* classFor(uint16_t characterId, const MovieDef* movie = nullptr) const;

    // Reports the clips of every timeline in the tree to the collector.
    void traceClips(script::Tracer& t);

private:
    bool firstFrame_ = true;
    // A clip's timeline (none for text fields, whose display side is their object).
    static Timeline* timelineOf(script::ClipObject* clip) {
        script::ClipObject* live = clip ? clip->live() : nullptr;
        return live ? live->display().timeline() : nullptr;
    }
    static DisplayObject* fieldOf(script::ClipObject* clip) {
        script::ClipObject* live = clip ? clip->live() : nullptr;
        return live ? live->display().field() : nullptr;
    }
    static DisplayObject* objectOf(script::ClipObject* clip) {
        if (DisplayObject* f = fieldOf(clip)) return f;
        Timeline* t = timelineOf(clip);
        return t ? t->displayObject() : nullptr;
    }
    // What a name in a display list stands for: a clip, or a text field (its parent's clip
    // before SWF 6, where fields have no object of their own).
    script::ClipObject* scriptObjectOf(Timeline* parent, DisplayObject& obj);
    // A new sprite's clip after it was made: the class registered for its symbol, if any.
    script::ClipObject* made(const std::shared_ptr<Timeline>& t);
    Timeline* root_;
    const MovieDef& movie_;
    class MovieLoader* loader_ = nullptr;
    PlayContext* ctx_ = nullptr;
    std::map<std::string, script::Object*> classes_;  // by export name as registered
    std::shared_ptr<DrawingBudget> drawingBudget_ = std::make_shared<DrawingBudget>();
};

}  // namespace swf
