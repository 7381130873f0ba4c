#include "player/ScriptBridge.h"

#include <cmath>

#include "script/Machine.h"

namespace swf {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void traceTree(Timeline* t, script::Tracer& tracer, int depth) {
    if (!t || depth > 64) return;
    if (t->clip()) tracer.mark(t->clip());
    for (auto& [d, obj] : t->displayList())
        if (obj.timeline) traceTree(obj.timeline.get(), tracer, depth + 1);
}

}  // namespace

script::ClipObject* ScriptBridge::parentOf(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    return t && t->parent() ? t->parent()->clip() : nullptr;
}

script::ClipObject* ScriptBridge::rootOf(script::ClipObject*) { return root_ ? root_->clip() : nullptr; }

script::ClipObject* ScriptBridge::level(int n) { return n == 0 && root_ ? root_->clip() : nullptr; }

script::ClipObject* ScriptBridge::childNamed(script::ClipObject* clip, const std::string& name) {
    Timeline* t = timelineOf(clip);
    if (!t) return nullptr;
    const bool cs = ctx_ && ctx_->machine ? ctx_->machine->caseSensitive() : true;
    const std::string key = cs ? name : lower(name);
    for (auto& [depth, obj] : t->displayList()) {
        if (!obj.timeline || !obj.timeline->clip() || obj.name.empty()) continue;
        if ((cs ? obj.name : lower(obj.name)) == key) return obj.timeline->clip();
    }
    return nullptr;
}

script::Value ScriptBridge::getProperty(script::ClipObject* clip, int property) {
    using namespace script;
    Timeline* t = timelineOf(clip);
    if (!t) return Value();
    DisplayObject* d = t->displayObject();
    const Matrix m = d ? d->matrix : Matrix{};
    switch (property) {
    case kPropX: return Value(std::round(m.tx) / 20.0);
    case kPropY: return Value(std::round(m.ty) / 20.0);
    case kPropXScale: return Value(std::sqrt(double(m.a) * m.a + double(m.b) * m.b) * 100.0);
    case kPropYScale: return Value(std::sqrt(double(m.c) * m.c + double(m.d) * m.d) * 100.0);
    case kPropCurrentFrame: return Value(std::max(1, t->currentFrame() + 1));
    case kPropTotalFrames:
    case kPropFramesLoaded: return Value(t->frameCount());
    case kPropAlpha: return Value(d ? d->colorTransform.mult[3] * 100.0 : 100.0);
    case kPropVisible: return Value(d ? d->visible : true);
    case kPropRotation: return Value(std::atan2(double(m.b), double(m.a)) * 180.0 / kPi);
    case kPropTarget: return Value(clip->slashPath());
    case kPropName: return Value(d ? d->name : std::string());
    case kPropWidth:
    case kPropHeight: return Value(0.0);
    case kPropUrl: return Value("");
    case kPropHighQuality: return Value(1.0);
    case kPropFocusRect: return Value(true);
    case kPropSoundBufTime: return Value(5.0);
    case kPropQuality: return Value("HIGH");
    case kPropDropTarget: return Value("");
    default: return Value(0.0);
    }
}

void ScriptBridge::setProperty(script::ClipObject* clip, int property, const script::Value& value) {
    using namespace script;
    Timeline* t = timelineOf(clip);
    DisplayObject* d = t ? t->displayObject() : nullptr;
    if (!d || !ctx_ || !ctx_->machine) return;
    double v = ctx_->machine->toNumber(value);
    switch (property) {
    case kPropX:
        if (std::isfinite(v)) d->matrix.tx = static_cast<float>(v * 20);
        break;
    case kPropY:
        if (std::isfinite(v)) d->matrix.ty = static_cast<float>(v * 20);
        break;
    case kPropXScale:
    case kPropYScale: {
        if (!std::isfinite(v)) break;
        float& p = property == kPropXScale ? d->matrix.a : d->matrix.d;
        float& q = property == kPropXScale ? d->matrix.b : d->matrix.c;
        double cur = std::sqrt(double(p) * p + double(q) * q);
        double want = v / 100.0;
        if (cur > 0) {
            p = static_cast<float>(p * want / cur);
            q = static_cast<float>(q * want / cur);
        } else {
            p = static_cast<float>(want);
        }
        break;
    }
    case kPropAlpha:
        if (std::isfinite(v)) d->colorTransform.mult[3] = static_cast<float>(v / 100.0);
        break;
    case kPropVisible:
        d->visible = ctx_->machine->toBoolean(value);
        break;
    case kPropName:
        d->name = ctx_->machine->toString(value);
        break;
    case kPropRotation: {
        if (!std::isfinite(v)) break;
        double sx = std::sqrt(double(d->matrix.a) * d->matrix.a + double(d->matrix.b) * d->matrix.b);
        double sy = std::sqrt(double(d->matrix.c) * d->matrix.c + double(d->matrix.d) * d->matrix.d);
        double r = v * kPi / 180.0;
        d->matrix.a = static_cast<float>(sx * std::cos(r));
        d->matrix.b = static_cast<float>(sx * std::sin(r));
        d->matrix.c = static_cast<float>(-sy * std::sin(r));
        d->matrix.d = static_cast<float>(sy * std::cos(r));
        break;
    }
    default:
        break;
    }
}

void ScriptBridge::gotoFrame(script::ClipObject* clip, int frame, bool play) {
    Timeline* t = timelineOf(clip);
    if (!t || !ctx_) return;
    t->gotoFrame(frame, *ctx_);
    t->setPlaying(play);
}

bool ScriptBridge::gotoLabel(script::ClipObject* clip, const std::string& label, bool play) {
    Timeline* t = timelineOf(clip);
    if (!t || !ctx_) return false;
    int f = t->findLabel(label);
    if (f < 0) return false;
    t->gotoFrame(f, *ctx_);
    t->setPlaying(play);
    return true;
}

void ScriptBridge::setPlaying(script::ClipObject* clip, bool play) {
    if (Timeline* t = timelineOf(clip)) t->setPlaying(play);
}

bool ScriptBridge::playing(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    return t && t->playing();
}

int ScriptBridge::currentFrame(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    return t ? std::max(0, t->currentFrame()) : 0;
}

int ScriptBridge::totalFrames(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    return t ? t->frameCount() : 0;
}

int ScriptBridge::framesLoaded(script::ClipObject* clip) { return totalFrames(clip); }

std::string ScriptBridge::name(script::ClipObject* clip) {
    Timeline* t = timelineOf(clip);
    DisplayObject* d = t ? t->displayObject() : nullptr;
    return d ? d->name : std::string();
}

std::vector<std::shared_ptr<const ActionBlock>> ScriptBridge::frameActions(script::ClipObject* clip, int frame) {
    Timeline* t = timelineOf(clip);
    return t ? t->frameActions(frame) : std::vector<std::shared_ptr<const ActionBlock>>{};
}

int ScriptBridge::labelFrame(script::ClipObject* clip, const std::string& label) {
    Timeline* t = timelineOf(clip);
    return t ? t->findLabel(label) : -1;
}

script::ClipObject* ScriptBridge::createEmptyClip(script::ClipObject* parent, const std::string& name, int depth) {
    Timeline* t = timelineOf(parent);
    if (!t || !ctx_) return nullptr;
    Timeline* made = t->createEmptyChild(name, depth, *ctx_);
    return made ? made->clip() : nullptr;
}

void ScriptBridge::traceClips(script::Tracer& t) { traceTree(root_, t, 0); }

}  // namespace swf
