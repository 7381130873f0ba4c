// TextSnapshot: the static text a movie clip shows (its DefineText characters), as the player
// lets scripts read it: counted, cut out by position, searched. new TextSnapshot(clip) and
// clip.getTextSnapshot() take the text when they are made; a snapshot made of anything but one
// clip has nothing (its methods answer undefined). The saver shows no selection: nothing is
// ever selected and selecting changes nothing.
#include "script/Clip.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

class TextSnapshotObject : public Object {
public:
    using Object::Object;
    bool valid = false;
    std::vector<std::vector<uint32_t>> lines;  // character codes, line by line
    size_t count() const {
        size_t n = 0;
        for (const auto& l : lines) n += l.size();
        return n;
    }
};

TextSnapshotObject* snapshotOf(NativeCall& c) {
    auto* s = thisAs<TextSnapshotObject>(c);
    return s && s->valid ? s : nullptr;
}

// Takes the clip's static text into the snapshot; false when it is no clip with a timeline.
bool takeText(Machine& m, TextSnapshotObject& s, const Value& clip) {
    Object* o = clip.object();
    if (!o || !o->isClip()) return false;
    auto* c = static_cast<ClipObject*>(o)->live();
    DisplayHost* d = c ? c->host() : nullptr;
    if (!d || !d->staticText(c, s.lines)) return false;
    return m.takeBytes(s.count() * 4);
}

// getText(start, end[, lineEndings]): the characters from start up to end, end taken past
// start (at least one character), both kept inside the text; with lineEndings a line feed where
// a line ends inside the range. Anything but two or three arguments gives undefined.
Value getText(Machine& m, NativeCall& c) {
    TextSnapshotObject* s = snapshotOf(c);
    if (!s || c.count() < 2 || c.count() > 3) return Value();
    const double total = static_cast<double>(s->count());
    if (total == 0) return Value("");
    double start = m.toInteger(c.arg(0));
    double end = m.toInteger(c.arg(1));
    start = std::clamp(start, 0.0, total - 1);
    end = std::clamp(std::max(end, start + 1), 0.0, total);
    const bool lineEndings = c.count() > 2 && m.toBoolean(c.arg(2));
    std::string out;
    size_t at = 0;
    const size_t from = static_cast<size_t>(start), to = static_cast<size_t>(end);
    for (const auto& line : s->lines) {
        if (lineEndings && at > from && at < to && !out.empty()) out += '\n';
        for (uint32_t ch : line) {
            if (at >= from && at < to) appendChar(m, out, ch);
            ++at;
        }
    }
    return madeString(m, std::move(out));
}

// findText(start, text, caseSensitive): where text first occurs at or after start; -1 when
// it does not.
Value findText(Machine& m, NativeCall& c) {
    TextSnapshotObject* s = snapshotOf(c);
    if (!s || c.count() < 3) return Value();
    std::vector<uint32_t> all;
    for (const auto& l : s->lines) all.insert(all.end(), l.begin(), l.end());
    std::vector<uint32_t> needle = decodeChars(m, m.toString(c.arg(1)));
    const bool caseSensitive = m.toBoolean(c.arg(2));
    auto fold = [&](uint32_t ch) { return !caseSensitive && ch < 128 ? static_cast<uint32_t>(std::tolower(int(ch))) : ch; };
    double start = std::max(0.0, m.toInteger(c.arg(0)));
    if (needle.empty() || start + needle.size() > all.size()) return Value(-1);
    if (!m.spendBytes(all.size())) return Value();
    for (size_t i = static_cast<size_t>(start); i + needle.size() <= all.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && fold(all[i + k]) == fold(needle[k])) ++k;
        if (k == needle.size()) return Value(static_cast<double>(i));
    }
    return Value(-1);
}

NativeFn ifValid(Value answer) {
    return [answer](Machine&, NativeCall& c) -> Value { return snapshotOf(c) ? answer : Value(); };
}

}  // namespace

Value makeTextSnapshot(Machine& m, const Value& clip) {
    Value ctor = m.getMember(m.global(), "TextSnapshot");
    if (!ctor.isObject()) return Value();
    return m.construct(ctor, {clip});
}

void installTextSnapshot(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            if (!c.constructing) return Value();
            auto* self = adoptNew(c, m.make<TextSnapshotObject>(m.protos.object));
            self->valid = c.count() == 1 && takeText(m, *self, c.arg(0));
            return Value(self);
        },
        proto);
    defineClass(m, "TextSnapshot", ctor, proto);
    // The members are listed (for..in) newest first, as the player lists them.
    const Member kProtoMembers[] = {
        method("getCount", [](Machine&, NativeCall& c) -> Value {
            TextSnapshotObject* s = snapshotOf(c);
            return s && c.count() == 0 ? Value(static_cast<double>(s->count())) : Value();
        }, 0),
        method("setSelected", ifValid(Value()), 0),
        method("getSelected", ifValid(Value(false)), 0),
        method("getText", getText, 0),
        method("getSelectedText", ifValid(Value("")), 0),
        method("hitTestTextNearPos", ifValid(Value(-1)), 0),
        method("findText", findText, 0),
        method("setSelectColor", ifValid(Value()), 0),
        method("getTextRunInfo", [](Machine& m, NativeCall& c) -> Value {
            return snapshotOf(c) ? Value(static_cast<Object*>(m.newArray())) : Value();
        }, 0),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace swf::script::builtins
