// The display side as scripts see it: clips are timelines, their properties those of their
// display objects. The next display-object model replaces this file, not the machine.
#pragma once
#include "player/Timeline.h"
#include "script/Clip.h"

namespace swf {

class ScriptBridge : public script::DisplayHost {
public:
    explicit ScriptBridge(Timeline* root) : root_(root) {}
    // The context gotos run in (set while the player runs a tick).
    void setContext(PlayContext* ctx) { ctx_ = ctx; }

    script::ClipObject* parentOf(script::ClipObject* clip) override;
    script::ClipObject* rootOf(script::ClipObject* clip) override;
    script::ClipObject* level(int n) override;
    script::ClipObject* childNamed(script::ClipObject* clip, const std::string& name) override;
    script::Value getProperty(script::ClipObject* clip, int property) override;
    void setProperty(script::ClipObject* clip, int property, const script::Value& value) override;
    void gotoFrame(script::ClipObject* clip, int frame, bool play) override;
    bool gotoLabel(script::ClipObject* clip, const std::string& label, bool play) override;
    void setPlaying(script::ClipObject* clip, bool play) override;
    bool playing(script::ClipObject* clip) override;
    int currentFrame(script::ClipObject* clip) override;
    int totalFrames(script::ClipObject* clip) override;
    int framesLoaded(script::ClipObject* clip) override;
    std::string name(script::ClipObject* clip) override;
    std::vector<std::shared_ptr<const ActionBlock>> frameActions(script::ClipObject* clip, int frame) override;
    int labelFrame(script::ClipObject* clip, const std::string& label) override;
    script::ClipObject* createEmptyClip(script::ClipObject* parent, const std::string& name, int depth) override;

    // Reports the clips of every timeline in the tree to the collector.
    void traceClips(script::Tracer& t);

private:
    static Timeline* timelineOf(script::ClipObject* clip) {
        return clip ? static_cast<Timeline*>(clip->display()) : nullptr;
    }
    Timeline* root_;
    PlayContext* ctx_ = nullptr;
};

}  // namespace swf
