// What the Video class's accessors need from a video object on the stage: the display list's
// video objects derive from VideoState as well as from their own kind.
#pragma once

namespace swf::script::builtins {

class VideoState {
public:
    virtual ~VideoState() = default;
    // The decoded picture's size; 0 while nothing plays (always, in a saver that opens no stream).
    virtual int videoWidth() const { return 0; }
    virtual int videoHeight() const { return 0; }
    int deblocking = 0;
    bool smoothing = false;
};

}  // namespace swf::script::builtins
