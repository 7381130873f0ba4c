// The members the built-in classes register: for each object, its own names in the order for..in
// walks them, each with its attributes, the versions that see it and what it is (a function, an
// accessor, a constant and its value). Scripts see all of these (for..in, ASSetPropFlags,
// delete, assignments, version checks), so the tables the classes are declared by must give
// exactly this.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptEnv.h"
#include "script/Machine.h"

using namespace swf::script;

namespace {

using Env = swftest::ScriptEnv<Host>;

// One member as "name/flags/kind": flags E (don't enum), D (don't delete), R (read-only),
// 6 7 8 9 (only from that version), i (ignored by SWF 6); kind f (function), a (getter and
// setter), g (getter alone), or =value for data.
std::string describe(Machine& m, const std::string& name, const Property& p) {
    // The flag letters always come out in this fixed order, whatever the bit values, so a member
    // that is don't-enum, don't-delete and from SWF 6 on reads "ED6", and one with no flags leaves
    // the segment empty, as in "polar//f".
    std::string flags;
    if (p.flags & kDontEnum) flags += 'E';
    if (p.flags & kDontDelete) flags += 'D';
    if (p.flags & kReadOnly) flags += 'R';
    if (p.flags & kOnlySwf6Up) flags += '6';
    if (p.flags & kOnlySwf7Up) flags += '7';
    if (p.flags & kOnlySwf8Up) flags += '8';
    if (p.flags & kOnlySwf9Up) flags += '9';
    // Each flag is tested on its own, so several version letters can appear together, as in
    // "replaceText/ED67/f".
    if (p.flags & kIgnoreSwf6) flags += 'i';
    // An accessor is checked before the value, so its kind depends only on whether it has a setter
    // ("a", or "g" when getter-only, as for NetStream's time). Only data members fall through to
    // the value: a function gives "f", any other object "=object", and everything else "=" plus
    // the machine's own string conversion.
    std::string kind;
    if (p.isAccessor()) kind = p.setter ? "a" : "g";
    else if (p.value.isObject()) kind = p.value.object()->isFunction() ? "f" : "=object";
    else kind = "=" + m.toString(p.value);
    // The two slashes are always written, even when flags is empty, so every entry has exactly
    // three parts.
    return name + "/" + flags + "/" + kind;
}

// The object's own members, newest first (for..in order), hidden ones included.
std::string listing(Env& e, const std::string& path) {
    // "_global" is the global object itself, so it is taken from the machine directly. Every other
    // path, dotted ones such as "flash.geom.Point.prototype" included, is handed whole to
    // e.global, and its value's object() is used.
    Object* o = path == "_global" ? e.machine.global() : e.global(path).object();
    // A path that does not resolve to an object yields a string no table entry has, so the case
    // fails with a readable message instead of dereferencing null.
    if (!o) return "(no object)";
    std::vector<std::string> names;
    // ownNames gives the order the comparison depends on: newest first, hidden members included. A
    // class that registers the same members in another order therefore fails here even if every
    // flag and value is right.
    o->ownNames(names);
    std::string out;
    // Each name from ownNames is looked up again as an own member, so its flags and value are read
    // from the object itself rather than from anything inherited.
    for (const std::string& name : names) {
        // Spaces go only between entries, so an object with no own members gives an empty string,
        // and the result matches the table's single-space layout exactly.
        if (!out.empty()) out += ' ';
        out += describe(e.machine, name, *o->findOwn(name));
    }
    return out;
}

// Each case pairs a path to an object with the full listing expected for it.
struct Case {
    // Either "_global" or a dotted path that e.global resolves from the global scope.
    const char* path;
    // Space-separated entries in describe's "name/flags/kind" form, in for..in order, newest
    // member first.
    const char* members;
};

// Every entry must match byte for byte, so a change to a member's registration order, flags, kind
// or value, or an added or dropped member, fails its case. Numeric constants are written as the
// machine's toString renders them, for example MIN_VALUE as 4.94065645841247e-324. A non-function
// object shows only as "=object", so these strings do not check which object it is.
const Case kCases[] = {
    // As the engine registered them before its classes were declared by tables.
    {"_global",
     "clearTimeout/ED/f clearInterval/ED/f setTimeout/ED/f setInterval/ED/f Color/E/f "
     "MovieClip/E/f TextSnapshot/E/f SharedObject/E/f TextField/E/f TextFormat/E/f MovieClipLoader/E/f Sound/E/f LoadVars/E/f "
     "XML/E/f XMLNode/E/f Button/E/f XMLSocket/E/f PrintJob/E/f LocalConnection/E/f Video/E/f NetStream/E/f "
     "NetConnection/E/f Camera/E/f Microphone/E/f ContextMenuItem/E/f ContextMenu/E/f "
     "Accessibility/E/=object Selection/E/=object Mouse/E/=object Key/E/=object "
     "flash/E8/=object ASnative/ED/f Stage/E/=object System/E/=object AsBroadcaster/E/f "
     "getVersion/ED/f unescape/ED/f escape/ED/f isFinite/ED/f isNaN/ED/f parseFloat/ED/f "
     "parseInt/ED/f Infinity/ED/=Infinity NaN/ED/=NaN Date/E/f Math/E/=object Boolean/E/f "
     "Number/E/f String/E/f Array/E/f Error/E/f ASSetPropFlags/ED/f Function/E6/f Object/E/f"},
    {"Object.prototype",
     "unwatch/ED6/f watch/ED6/f addProperty/ED6/f isPrototypeOf/ED6/f "
     "isPropertyEnumerable/ED6/f hasOwnProperty/ED6/f valueOf/ED/f toLocaleString/ED/f "
     "toString/ED/f constructor/ED/f"},
    {"Function.prototype",
     "apply/ED6/f call/ED6/f constructor/ED/f"},
    {"Array",
     "NUMERIC//=16 RETURNINDEXEDARRAY//=8 UNIQUESORT//=4 DESCENDING//=2 CASEINSENSITIVE//=1 "
     "prototype/ED/=object constructor/ED/f"},
    {"Array.prototype",
     "sortOn/ED/f sort/ED/f reverse/ED/f toString/ED/f join/ED/f concat/ED/f slice/ED/f "
     "splice/ED/f unshift/ED/f shift/ED/f pop/ED/f push/ED/f constructor/ED/f"},
    {"String.prototype",
     "toUpperCase/ED/f toLowerCase/ED/f split/ED/f substr/ED/f substring/ED/f slice/ED/f "
     "lastIndexOf/ED/f indexOf/ED/f concat/ED/f charCodeAt/ED/f charAt/ED/f valueOf/ED/f "
     "toString/ED/f constructor/ED/f"},
    {"Number",
     "POSITIVE_INFINITY/EDR/=Infinity NEGATIVE_INFINITY/EDR/=-Infinity NaN/EDR/=NaN "
     "MIN_VALUE/EDR/=4.94065645841247e-324 MAX_VALUE/EDR/=1.79769313486231e+308 "
     "prototype/EDR/=object constructor/EDR/f"},
    {"Number.prototype",
     "valueOf/ED/f toString/ED/f constructor/ED/f"},
    {"Boolean.prototype",
     "valueOf/ED/f toString/ED/f constructor/ED/f"},
    {"Math",
     "random/ED/f min/ED/f max/ED/f pow/ED/f atan2/ED/f tan/ED/f sqrt/ED/f sin/ED/f round/ED/f "
     "log/ED/f floor/ED/f exp/ED/f cos/ED/f ceil/ED/f atan/ED/f asin/ED/f acos/ED/f abs/ED/f "
     "SQRT2/EDR/=1.4142135623731 SQRT1_2/EDR/=0.707106781186548 PI/EDR/=3.14159265358979 "
     "LOG2E/EDR/=1.44269504088896 LOG10E/EDR/=0.434294481903252 LN2/EDR/=0.693147180559945 "
     "LN10/EDR/=2.30258509299405 E/EDR/=2.71828182845905"},
    {"Date.prototype",
     "setTime/ED/f setUTCYear/ED/f setYear/ED/f setUTCMilliseconds/ED/f setMilliseconds/ED/f "
     "setUTCSeconds/ED/f setSeconds/ED/f setUTCMinutes/ED/f setMinutes/ED/f setUTCHours/ED/f "
     "setHours/ED/f setUTCDate/ED/f setDate/ED/f setUTCMonth/ED/f setMonth/ED/f "
     "setUTCFullYear/ED/f setFullYear/ED/f getUTCMilliseconds/ED/f getMilliseconds/ED/f "
     "getUTCSeconds/ED/f getSeconds/ED/f getUTCMinutes/ED/f getMinutes/ED/f getUTCHours/ED/f "
     "getHours/ED/f getUTCDay/ED/f getDay/ED/f getUTCDate/ED/f getDate/ED/f getUTCMonth/ED/f "
     "getMonth/ED/f getUTCYear/ED/f getYear/ED/f getUTCFullYear/ED/f getFullYear/ED/f "
     "getTimezoneOffset/ED/f toString/ED/f valueOf/ED/f getTime/ED/f constructor/ED/f"},
    {"Error.prototype",
     "toString/ED/f name/ED/=Error message/ED/=Error constructor/ED/f"},
    {"AsBroadcaster",
     "broadcastMessage/ED/f removeListener/ED/f addListener/ED/f initialize/ED/f prototype/ED6/=object constructor/ED/f"},
    {"System",
     "IME/ED/=object security/ED/=object showSettings/ED/f setClipboard/ED/f "
     "useCodepage/ED/=false capabilities/ED/=object"},
    {"System.security",
     "sandboxType/DR/=localWithFile loadPolicyFile/ED/f allowInsecureDomain/ED/f allowDomain/ED/f"},
    {"System.IME",
     "_listeners/E6/=object removeListener/E6/f addListener/E6/f broadcastMessage/E6/f "
     "doConversion/ED/f setCompositionString/ED/f setConversionMode/ED/f setEnabled/ED/f "
     "getConversionMode/ED/f getEnabled/ED/f UNKNOWN/EDR/=UNKNOWN KOREAN/EDR/=KOREAN "
     "JAPANESE_KATAKANA_HALF/EDR/=JAPANESE_KATAKANA_HALF "
     "JAPANESE_KATAKANA_FULL/EDR/=JAPANESE_KATAKANA_FULL "
     "JAPANESE_HIRAGANA/EDR/=JAPANESE_HIRAGANA CHINESE/EDR/=CHINESE "
     "ALPHANUMERIC_HALF/EDR/=ALPHANUMERIC_HALF ALPHANUMERIC_FULL/EDR/=ALPHANUMERIC_FULL"},
    {"Key",
     "_listeners/EDR6/=object removeListener/EDR6/f addListener/EDR6/f broadcastMessage/EDR6/f "
     "isToggled/EDR/f isDown/EDR/f isAccessible/EDR/f getCode/EDR/f getAscii/EDR/f UP/EDR/=38 "
     "TAB/EDR/=9 SPACE/EDR/=32 SHIFT/EDR/=16 RIGHT/EDR/=39 PGUP/EDR/=33 PGDN/EDR/=34 "
     "LEFT/EDR/=37 INSERT/EDR/=45 HOME/EDR/=36 ESCAPE/EDR/=27 ENTER/EDR/=13 END/EDR/=35 "
     "DOWN/EDR/=40 DELETEKEY/EDR/=46 CONTROL/EDR/=17 CAPSLOCK/EDR/=20 BACKSPACE/EDR/=8 "
     "ALT/EDR/=18 constructor/EDR/f"},
    {"Mouse",
     "_listeners/EDR6/=object removeListener/EDR6/f addListener/EDR6/f broadcastMessage/EDR6/f "
     "show/EDR/f hide/EDR/f constructor/EDR/f"},
    {"Selection",
     "_listeners/EDR6/=object removeListener/EDR6/f addListener/EDR6/f broadcastMessage/EDR6/f "
     "setSelection/EDR/f getCaretIndex/EDR/f getEndIndex/EDR/f getBeginIndex/EDR/f "
     "setFocus/EDR/f getFocus/EDR/f constructor/EDR/f"},
    {"Accessibility",
     "updateProperties/DR6/f sendEvent/DR6/f isActive/DR6/f constructor/EDR/f"},
    {"ContextMenu.prototype",
     "hideBuiltInItems/ED7/f copy/ED7/f constructor/ED/f"},
    {"LocalConnection.prototype",
     "send/ED6/f domain/ED6/f close/ED6/f connect/ED6/f constructor/ED/f"},
    {"PrintJob.prototype",
     "send/ED7/f addPage/ED7/f start/ED7/f constructor/ED7/f"},
    {"flash.external.ExternalInterface",
     "_toXML/EDR/f _toJS/EDR/f _toAS/EDR/f _objectToXML/EDR/f _objectToJS/EDR/f "
     "_objectToAS/EDR/f _callIn/EDR/f _arrayToXML/EDR/f _arrayToJS/EDR/f _arrayToAS/EDR/f "
     "_argumentsToXML/EDR/f _argumentsToAS/EDR/f _jsQuoteString/EDR/f _unescapeXML/EDR/f "
     "_escapeXML/EDR/f _objectID/EDR/f _initJS/EDR/f _evalJS/EDR/f _callOut/EDR/f "
     "_addCallback/EDR/f addCallback/EDR/f call/EDR/f available/EDR/g prototype/EDR/=object "
     "constructor/EDR/f"},
    {"flash.geom.Point",
     "polar//f interpolate//f distance//f prototype/ED/=object constructor/ED/f"},
    {"flash.geom.Point.prototype",
     "toString//f offset//f normalize//f equals//f clone//f subtract//f add//f length//g "
     "constructor/ED/f"},
    {"flash.geom.Rectangle.prototype",
     "size//a bottomRight//a topLeft//a bottom//a right//a top//a left//a union//f "
     "intersects//f intersection//f offsetPoint//f offset//f inflatePoint//f inflate//f "
     "equals//f containsRectangle//f containsPoint//f contains//f isEmpty//f setEmpty//f "
     "clone//f toString//f constructor/ED/f"},
    {"flash.geom.Matrix.prototype",
     "toString//f transformPoint//f translate//f scale//f rotate//f invert//f identity//f "
     "deltaTransformPoint//f createGradientBox//f createBox//f concat//f clone//f "
     "constructor/ED/f"},
    {"flash.geom.ColorTransform.prototype",
     "toString//f concat/8/f rgb//a alphaOffset//a blueOffset//a greenOffset//a redOffset//a "
     "alphaMultiplier//a blueMultiplier//a greenMultiplier//a redMultiplier//a "
     "constructor/ED/f"},
    {"NetConnection.prototype",
     "addHeader/ED/f call/ED/f close/ED/f connect/ED/f constructor/ED/f"},
    {"NetStream.prototype",
     "liveDelay/ED/g currentFps/ED/g bytesTotal/ED/g bytesLoaded/ED/g bufferLength/ED/g "
     "time/ED/g bufferTime/ED/g setBufferTime/ED/f receiveVideo/ED/f receiveAudio/ED/f "
     "publish/ED/f send/ED/f attachVideo/ED/f attachAudio/ED/f seek/ED/f close/ED/f pause/ED/f "
     "play/ED/f constructor/ED/f"},
    {"Video.prototype",
     "height//g width//g smoothing//a deblocking//a clear/ED/f attachVideo/ED/f "
     "constructor/ED/f"},
    {"MovieClipLoader.prototype",
     "getProgress/ED7/f unloadClip/ED7/f loadClip/ED7/f _listeners/ED7/=object "
     "broadcastMessage/ED7/f removeListener/ED7/f addListener/ED7/f constructor/ED7/f"},
    {"LoadVars.prototype",
     "toString/ED6/f sendAndLoad/ED6/f send/ED6/f onLoad/ED6/f onData/ED6/f load/ED6/f "
     "getBytesTotal/ED6/f getBytesLoaded/ED6/f decode/ED6/f addRequestHeader/ED6/f "
     "contentType/ED6/=application/x-www-form-urlencoded constructor/ED/f"},
    {"XMLNode.prototype",
     "toString//f getPrefixForNamespace//f getNamespaceForPrefix//f hasChildNodes//f "
     "cloneNode//f removeNode//f insertBefore//f appendChild//f previousSibling//a prefix//a "
     "parentNode//a nodeValue//a nodeType//a nodeName//a nextSibling//a namespaceURI//a "
     "localName//a lastChild//a firstChild//a childNodes//a attributes//a constructor/ED/f"},
    {"XML.prototype",
     "sendAndLoad//f send//f parseXML//f onLoad//f onData//f load//f getBytesTotal//f "
     "getBytesLoaded//f createTextNode//f createElement//f addRequestHeader//f "
     "__constructor__/E6/f"},
    {"TextField.prototype",
     "getDepth/ED6/f removeTextField/ED6/f replaceSel/ED6/f replaceText/ED67/f "
     "setNewTextFormat/ED6/f getNewTextFormat/ED6/f setTextFormat/ED6/f getTextFormat/ED6/f "
     "constructor/ED/f"},
    {"TextField.StyleSheet.prototype",
     "getStyleNames/ED/f clear/ED/f setStyle/ED/f getStyle/ED/f parseCSSFontFamily/ED/f "
     "onData/ED/f load/ED/f parseCSS/ED/f parseCSSInternal/ED/f _copy/ED/f constructor/ED/f"},
    {"Button.prototype",
     "tabIndex//a scale9Grid//a filters//a cacheAsBitmap//a blendMode//a getDepth//f "
     "useHandCursor//=true enabled//=true constructor/ED/f"},
    {"Color.prototype",
     "setTransform/ED/f getTransform/ED/f setRGB/ED/f getRGB/ED/f constructor/E/f"},
    {"MovieClip.prototype",
     "filters/ED8/a blendMode/ED8/a unloadMovie/ED/f loadVariables/ED/f loadMovie/ED/f "
     "createTextField/ED/f scrollRect/ED8/a transform/ED8/a clear/ED6/f opaqueBackground/ED8/a "
     "lineGradientStyle/ED8/f lineStyle/ED6/f endFill/ED6/f beginGradientFill/ED6/f "
     "beginFill/ED6/f curveTo/ED6/f lineTo/ED6/f moveTo/ED6/f useHandCursor/E/=true enabled/E/=true setMask/ED6/f stopDrag/ED/f "
     "startDrag/ED/f hitTest/ED/f globalToLocal/ED/f localToGlobal/ED/f getRect/ED8/f "
     "getBounds/ED/f removeMovieClip/ED/f duplicateMovieClip/ED/f attachMovie/ED/f "
     "getTextSnapshot/ED6/f getSWFVersion/ED/f getNextHighestDepth/ED7/f getInstanceAtDepth/ED7/f swapDepths/ED/f "
     "getDepth/ED6/f getBytesTotal/ED/f getBytesLoaded/ED/f createEmptyMovieClip/ED6/f "
     "prevFrame/ED/f nextFrame/ED/f gotoAndStop/ED/f gotoAndPlay/ED/f stop/ED/f play/ED/f "
     "constructor/E/f"},
};

// One test walks every case against the same environment, so the members the classes register are
// compared just as they stand once that environment is built.
TEST(ScriptClassTable, BuiltInClassesRegisterTheirMembersInOrderWithTheirFlags) {
    // A single environment serves all cases; no case changes the objects it lists.
    Env e(8);
    // EXPECT_EQ lets the loop carry on after a mismatch, so every failing path is reported in one
    // run, each tagged with its path.
    for (const Case& c : kCases) EXPECT_EQ(listing(e, c.path), c.members) << c.path;
}

}  // namespace
