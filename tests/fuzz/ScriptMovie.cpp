#include "ScriptMovie.h"

#include "SwfWriter.h"

namespace swffuzz {

using namespace swftest;

std::vector<uint8_t> scriptMovie(const uint8_t* data, size_t size) {
    const uint8_t pick = size ? data[0] : 0;
    const int version = pick >= 5 && pick <= 10 ? pick : 5 + pick % 6;
    const Bytes body(size ? data + 1 : data, data + size);

    ShapeBuilder square;
    square.rect(0, 0, 400, 400, square.solidFill({200, 40, 40, 255}));
    // "plain": two frames with a label, for gotos and properties. "runs": the body in its first
    // frame (this is the clip) and, from SWF 6, on each enterFrame.
    const Bytes plain = defineSprite(2, 2, {placeObject2(Place(1, 1)), showFrame(), frameLabel("two"), showFrame()});
    const Bytes runs = defineSprite(3, 2, {doAction(body), showFrame(), showFrame()});
    Bytes placeRuns = version >= 6 ? placeWithClipEvents(3, 3, "runs", {{0x02, body}})
                                   : [] { Place p(3, 3); p.name = "runs"; return placeObject2(p); }();
    Place placePlain(2, 2);
    placePlain.name = "plain";

    MovieSpec header;
    header.width = 40;
    header.height = 30;
    header.frameCount = 3;
    header.version = version;
    return movie(header, {square.define(1, 1), plain, runs, placeObject2(placePlain), placeRuns, doAction(body),
                        showFrame(), frameLabel("second"), doAction(body), showFrame(), showFrame()});
}

}  // namespace swffuzz
