// The bridge between scripts and the display: every timeline (the root and each sprite
// instance) has a ClipObject; what scripts ask of the clip (its frame, its parent, its children
// by name, its properties) goes through the DisplayHost interface the player implements.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "script/Object.h"

namespace swf {
struct ActionBlock;
}

namespace swf::script {

class ClipObject;

// Property numbers of GetProperty / SetProperty (and of the _x ... names).
enum ClipProperty {
    kPropX = 0, kPropY, kPropXScale, kPropYScale, kPropCurrentFrame, kPropTotalFrames, kPropAlpha,
    kPropVisible, kPropWidth, kPropHeight, kPropRotation, kPropTarget, kPropFramesLoaded, kPropName,
    kPropDropTarget, kPropUrl, kPropHighQuality, kPropFocusRect, kPropSoundBufTime, kPropQuality,
    kPropXMouse, kPropYMouse, kPropCount
};
// The property a name stands for ("_x" ...), or -1.
int clipPropertyIndex(const std::string& name, bool caseSensitive);

class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    virtual ClipObject* parentOf(ClipObject* clip) = 0;
    virtual ClipObject* rootOf(ClipObject* clip) = 0;
    virtual ClipObject* level(int n) = 0;
    virtual ClipObject* childNamed(ClipObject* clip, const std::string& name) = 0;
    virtual Value getProperty(ClipObject* clip, int property) = 0;
    virtual void setProperty(ClipObject* clip, int property, const Value& value) = 0;
    // Frames are 0-based here; gotoFrame clamps.
    virtual void gotoFrame(ClipObject* clip, int frame, bool play) = 0;
    // False when there is no such label.
    virtual bool gotoLabel(ClipObject* clip, const std::string& label, bool play) = 0;
    virtual void setPlaying(ClipObject* clip, bool play) = 0;
    virtual bool playing(ClipObject* clip) = 0;
    virtual int currentFrame(ClipObject* clip) = 0;  // 0-based
    virtual int totalFrames(ClipObject* clip) = 0;
    virtual int framesLoaded(ClipObject* clip) = 0;
    virtual std::string name(ClipObject* clip) = 0;
    // The frame actions of one frame of the clip's timeline (0-based), for the Call action.
    virtual std::vector<std::shared_ptr<const ActionBlock>> frameActions(ClipObject* clip, int frame) = 0;
    // The frame of a label, or -1.
    virtual int labelFrame(ClipObject* clip, const std::string& label) = 0;
    // A new empty clip inside clip at the depth (replacing what is there); null when it cannot be.
    virtual ClipObject* createEmptyClip(ClipObject* parent, const std::string& name, int depth) = 0;
};

class ClipObject : public Object {
public:
    ClipObject(Object* proto, DisplayHost* host) : Object(proto), host_(host) {}
    const char* className() const override { return "MovieClip"; }
    bool isClip() const override { return true; }

    // The display side this clip stands for; null once its timeline is gone.
    void* display() const { return display_; }
    void attach(void* display) { display_ = display; }
    void detach() { display_ = nullptr; }
    DisplayHost* host() const { return display_ ? host_ : nullptr; }

    // "_level0.a.b" style.
    std::string targetPath();
    std::vector<std::string> pathNames();
    // "/a/b" style (SWF 4 targets).
    std::string slashPath();

    bool getSpecial(Machine& m, const std::string& name, Value& out) override;
    bool setSpecial(Machine& m, const std::string& name, const Value& v) override;

private:
    DisplayHost* host_;
    void* display_ = nullptr;
};

// Defines the MovieClip class (play, stop, gotoAndPlay ...) on the global object and fills
// protos.movieClip.
void installClipClass(class Machine& m);

}  // namespace swf::script
