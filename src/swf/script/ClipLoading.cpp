// The clip methods that load into a clip: loadMovie(url [, method]), loadVariables(url
// [, method]) and unloadMovie(). They ask the display, as the getURL actions do; the answer
// comes on a later frame (player/MovieLoader).
#include "script/Clip.h"
#include "script/Machine.h"
#include "script/builtins/ClassTable.h"

namespace swf::script {

using builtins::defineMembers;
using builtins::Member;
using builtins::method;

namespace {

ClipObject* thisLiveClip(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !o->isClip()) return nullptr;
    ClipObject* clip = static_cast<ClipObject*>(o)->live();
    return clip && clip->host() ? clip : nullptr;
}

// "GET" and "POST" (any case); anything else sends no variables.
int methodOf(Machine& m, NativeCall& c, size_t i) {
    if (c.count() <= i) return 0;
    std::string s = m.toString(c.arg(i));
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s == "GET" ? 1 : s == "POST" ? 2 : 0;
}

NativeFn loader(DisplayHost::LoadRequest::Kind kind) {
    return [kind](Machine& m, NativeCall& c) -> Value {
        ClipObject* clip = thisLiveClip(c);
        if (!clip) return Value();
        DisplayHost::LoadRequest r;
        r.kind = kind;
        r.clip = clip;
        if (kind != DisplayHost::LoadRequest::Unload) {
            if (c.count() == 0) return Value();
            r.url = m.toString(c.arg(0));
            r.method = methodOf(m, c, 1);
            // An empty address unloads, as the getURL action has it.
            if (r.url.empty()) r.kind = DisplayHost::LoadRequest::Unload;
        }
        clip->host()->requestLoad(r);
        return Value();
    };
}

}  // namespace

void installClipLoading(Machine& m, Object* proto) {
    const Member kProtoMembers[] = {
        method("loadMovie", loader(DisplayHost::LoadRequest::Movie)),
        method("loadVariables", loader(DisplayHost::LoadRequest::Variables)),
        method("unloadMovie", loader(DisplayHost::LoadRequest::Unload)),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script
