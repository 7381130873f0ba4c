// TextFormat: a bag of optional format fields (text/TextFormat.h) behind accessors on the
// prototype, which the player puts there when the first TextFormat is made. Each setter
// converts its value the player's way: null and undefined unset a field, integers outside 32
// bits (and NaN) become -2147483648, margins are never negative, colours are 32-bit unsigned,
// align keeps its value when given a name it does not know, display becomes "block".
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Limits.h"
#include "script/builtins/BuiltinUtil.h"
#include "text/Layout.h"
#include "text/TextFormat.h"

namespace swf::script::builtins {

namespace {

class TextFormatObject : public Object {
public:
    using Object::Object;
    text::TextFormat format;
    size_t footprint() const override { return Object::footprint() + sizeof(text::TextFormat); }
};

TextFormatObject* self(NativeCall& c) { return dynamic_cast<TextFormatObject*>(c.thisObject()); }

// The player's conversion of a double to a 32-bit integer: truncation, and -2147483648 for
// NaN, the infinities and everything out of range.
int32_t playerInt(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(d);
}

// The setters call an object value's valueOf twice and its toString once (display: toString
// twice), whatever the field's type, with no fallback from one to the other:
// a valueOf that gives an object reads as NaN, a toString that gives anything but a string
// as "[type Object]". Functions and clips convert as usual.
double numberOf(Machine& m, const Value& v) {
    if (!v.isObject() || v.object()->isClip()) return m.toNumber(v);
    Value r = m.callMethod(v, "valueOf", {});
    if (m.hasException() || r.isObject()) return std::nan("");
    return m.toNumber(r);
}
std::string stringOf(Machine& m, const Value& v) {
    if (!v.isObject() || v.object()->isClip() || v.object()->isFunction()) return m.toString(v);
    Value r = m.callMethod(v, "toString", {});
    if (m.hasException()) return std::string();
    return r.isString() ? r.string() : std::string("[type Object]");
}

struct Converted {
    double number = 0;
    std::string string;
};
Converted convert(Machine& m, const Value& v, bool stringTwice = false) {
    Converted out;
    out.number = numberOf(m, v);
    if (m.hasException()) return out;
    numberOf(m, v);
    if (m.hasException()) return out;
    if (stringTwice) {
        stringOf(m, v);
        if (m.hasException()) return out;
    }
    out.string = stringOf(m, v);
    return out;
}

// Integers: SWF 8 truncates (-2147483648 for what does not fit, NaN included); older movies
// take ECMAScript's ToInt32. Before SWF 8, indent, blockIndent and leading are never negative
// either; margins never are.
int32_t fieldInt(Machine& m, double d) { return m.version() >= 8 ? playerInt(d) : toInt32(d); }

enum class Kind { Bool, Int, NonNegative, Margin, Color, Number, String, Align, Display, TabStops };

struct Field {
    const char* name;
    Kind kind;
    bool swf8;  // exists for SWF 8 movies and later only
};

constexpr Field kFields[] = {
    {"align", Kind::Align, false},       {"blockIndent", Kind::NonNegative, false},
    {"bold", Kind::Bool, false},         {"bullet", Kind::Bool, false},
    {"color", Kind::Color, false},       {"display", Kind::Display, false},
    {"font", Kind::String, false},       {"indent", Kind::NonNegative, false},
    {"italic", Kind::Bool, false},       {"kerning", Kind::Bool, true},
    {"leading", Kind::NonNegative, false},       {"leftMargin", Kind::Margin, false},
    {"letterSpacing", Kind::Number, true}, {"rightMargin", Kind::Margin, false},
    {"size", Kind::Int, false},          {"tabStops", Kind::TabStops, false},
    {"target", Kind::String, false},     {"underline", Kind::Bool, false},
    {"url", Kind::String, false},
};

// The optional member a field name stands for, by kind.
std::optional<bool>* boolField(text::TextFormat& f, const std::string& n) {
    if (n == "bold") return &f.bold;
    if (n == "bullet") return &f.bullet;
    if (n == "italic") return &f.italic;
    if (n == "kerning") return &f.kerning;
    if (n == "underline") return &f.underline;
    return nullptr;
}
std::optional<int32_t>* intField(text::TextFormat& f, const std::string& n) {
    if (n == "blockIndent") return &f.blockIndent;
    if (n == "indent") return &f.indent;
    if (n == "leading") return &f.leading;
    if (n == "leftMargin") return &f.leftMargin;
    if (n == "rightMargin") return &f.rightMargin;
    if (n == "size") return &f.size;
    return nullptr;
}
std::optional<std::string>* stringField(text::TextFormat& f, const std::string& n) {
    if (n == "font") return &f.font;
    if (n == "target") return &f.target;
    if (n == "url") return &f.url;
    return nullptr;
}

Value getField(Machine& m, text::TextFormat& f, const Field& field) {
    const std::string n = field.name;
    switch (field.kind) {
    case Kind::Bool: {
        auto* p = boolField(f, n);
        return *p ? Value(**p) : Value::null();
    }
    case Kind::Int:
    case Kind::NonNegative:
    case Kind::Margin: {
        auto* p = intField(f, n);
        return *p ? Value(double(**p)) : Value::null();
    }
    case Kind::Color: return f.color ? Value(double(*f.color)) : Value::null();
    case Kind::Number: return f.letterSpacing ? Value(*f.letterSpacing) : Value::null();
    case Kind::String: {
        auto* p = stringField(f, n);
        return *p ? Value(**p) : Value::null();
    }
    case Kind::Align: return f.align ? Value(text::alignName(*f.align)) : Value::null();
    case Kind::Display: return Value(f.display);
    case Kind::TabStops: {
        if (!f.tabStops) return Value::null();
        std::vector<Value> stops;
        for (int32_t s : *f.tabStops) stops.push_back(Value(double(s)));
        return Value(m.newArray(stops));
    }
    }
    return Value();
}

void setField(Machine& m, text::TextFormat& f, const Field& field, const Value& v) {
    const std::string n = field.name;
    if (v.isNullish()) {
        switch (field.kind) {
        case Kind::Align: return;
        case Kind::Display: f.display = "block"; return;
        case Kind::Bool: boolField(f, n)->reset(); return;
        case Kind::Int:
        case Kind::NonNegative:
        case Kind::Margin: intField(f, n)->reset(); return;
        case Kind::Color: f.color.reset(); return;
        case Kind::Number: f.letterSpacing.reset(); return;
        case Kind::String: stringField(f, n)->reset(); return;
        case Kind::TabStops: f.tabStops.reset(); return;
        }
    }
    Converted c = convert(m, v, field.kind == Kind::Display);
    if (m.hasException()) return;
    switch (field.kind) {
    case Kind::Bool: *boolField(f, n) = m.toBoolean(v); break;
    case Kind::Int: *intField(f, n) = fieldInt(m, c.number); break;
    case Kind::NonNegative:
        if (m.version() >= 8) *intField(f, n) = playerInt(c.number);
        else *intField(f, n) = std::max(0, toInt32(c.number));
        break;
    case Kind::Margin:
        if (m.version() >= 8) *intField(f, n) = playerInt(c.number > 0 ? c.number : 0);
        else *intField(f, n) = std::max(0, toInt32(c.number));
        break;
    case Kind::Color: f.color = toUint32(c.number); break;
    case Kind::Number: f.letterSpacing = c.number; break;
    case Kind::String: *stringField(f, n) = c.string; break;
    case Kind::Align:
        if (auto a = text::alignFromName(c.string)) f.align = *a;
        break;
    case Kind::Display:
        f.display = c.string == "inline" || c.string == "none" ? c.string : "block";
        break;
    case Kind::TabStops: {
        // Anything with a length: its elements as integers. Nothing of length 0 empties a
        // list that is set and leaves an unset one unset.
        double len = m.toNumber(m.getMember(v, "length"));
        if (m.hasException()) return;
        uint32_t count = std::isfinite(len) && len > 0 ? uint32_t(std::min(len, double(swf::kMaxTabStops))) : 0;
        if (count == 0) {
            if (f.tabStops) f.tabStops->clear();
            return;
        }
        std::vector<int32_t> stops;
        for (uint32_t i = 0; i < count; ++i) {
            stops.push_back(fieldInt(m, m.toNumber(m.getMember(v, std::to_string(i)))));
            if (m.hasException()) return;
        }
        f.tabStops = std::move(stops);
        break;
    }
    }
}

// getTextExtent(text [, width]): the size the text takes in this format with the device
// metrics (or wrapped at width when given).
Value getTextExtent(Machine& m, NativeCall& c) {
    TextFormatObject* o = self(c);
    if (!o || c.count() == 0) return Value();
    text::TextFormat f = text::defaultFormat();
    f.apply(o->format);
    const std::string s = m.toString(c.arg(0));
    if (m.hasException() || !m.spendBytes(s.size())) return Value();  // measuring costs like making
    std::vector<uint32_t> chars = decodeChars(m, s);
    double width = c.count() > 1 ? m.toNumber(c.arg(1)) : 0;
    text::Extent e = text::measureExtent(chars, f, width > 0 ? width : 0);
    Object* r = m.newObject();
    r->define("ascent", Value(e.ascent));
    r->define("descent", Value(e.descent));
    r->define("width", Value(e.width));
    r->define("height", Value(e.height));
    r->define("textFieldHeight", Value(e.fieldHeight));
    r->define("textFieldWidth", Value(e.fieldWidth));
    return Value(r);
}

}  // namespace

Object* newTextFormatObject(Machine& m, const text::TextFormat& f) {
    Value made = m.construct(m.getMember(Value(m.global()), "TextFormat"), {});
    auto* o = dynamic_cast<TextFormatObject*>(made.object());
    if (!o) return nullptr;
    o->format = f;
    return o;
}

const text::TextFormat* textFormatOf(Object* o) {
    auto* t = dynamic_cast<TextFormatObject*>(o);
    return t ? &t->format : nullptr;
}

void installTextFormat(Machine& m) {
    Object* proto = m.newObject();
    // The constructor fills this prototype on first use, even after a script replaced
    // TextFormat.prototype: it stays reachable for the collector.
    m.addRoot([proto](Tracer& t) { t.mark(proto); });
    auto installed = std::make_shared<bool>(false);
    NativeFunction* ctor = m.newConstructor(
        [installed, proto](Machine& m, NativeCall& c) -> Value {
            if (!*installed) {
                *installed = true;
                for (const Field& field : kFields) {
                    if (field.swf8 && m.version() < 8) continue;
                    const Field* fp = &field;
                    NativeFunction* get = m.newNative([fp](Machine& m, NativeCall& c) -> Value {
                        TextFormatObject* o = self(c);
                        return o ? getField(m, o->format, *fp) : Value();
                    });
                    NativeFunction* set = m.newNative([fp](Machine& m, NativeCall& c) -> Value {
                        if (TextFormatObject* o = self(c)) setField(m, o->format, *fp, c.arg(0));
                        return Value();
                    });
                    proto->defineAccessor(field.name, get, set, 0);
                }
            }
            if (!c.constructing) return Value();
            TextFormatObject* o = adoptNew(c, m.make<TextFormatObject>(proto));
            // Each format gets a bare function of its own: no prototype link, no constructor.
            o->define("getTextExtent", Value(m.make<NativeFunction>(nullptr, getTextExtent)));
            // new TextFormat(font, size, color, bold, italic, underline, url, target, align,
            //                leftMargin, rightMargin, indent, leading)
            static const char* const order[] = {"font", "size", "color", "bold", "italic", "underline", "url",
                                                "target", "align", "leftMargin", "rightMargin", "indent", "leading"};
            for (size_t i = 0; i < c.count() && i < 13; ++i)
                for (const Field& field : kFields)
                    if (std::string(field.name) == order[i]) {
                        setField(m, o->format, field, c.arg(i));
                        if (m.hasException()) return Value(o);
                    }
            return Value(o);
        },
        proto);
    defineClass(m, "TextFormat", ctor, proto);
}

}  // namespace swf::script::builtins
