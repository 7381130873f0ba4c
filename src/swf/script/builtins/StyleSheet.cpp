// TextField.StyleSheet (SWF 7 and later): styles by selector in the object's _css, each a plain
// object of declarations; parseCSS reads a style sheet text into them (text/Css.h),
// parseCSSFontFamily maps generic family names. The methods work on any object they are called
// on, as the player's do.
#include "script/builtins/BuiltinUtil.h"
#include "text/Css.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

// A string the way the style sheet methods read their argument: an object's own toString,
// "[type Object]" when that gives no string.
std::string argString(Machine& m, const Value& v) {
    if (!v.isObject() || v.object()->isClip() || v.object()->isFunction()) return m.toString(v);
    Value r = m.callMethod(v, "toString", {});
    if (m.hasException()) return std::string();
    return r.isString() ? r.string() : std::string("[type Object]");
}

// The enumerable own properties of o in a new object.
Object* copyOf(Machine& m, Object* o) {
    Object* out = m.newObject();
    std::vector<std::string> names;
    o->ownNames(names);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        Property* p = o->findOwn(*it);
        if (!p || (p->flags & kDontEnum)) continue;
        out->define(*it, m.getMember(o, *it));
        if (m.hasException()) break;
    }
    return out;
}

// The object's _css table, made when missing.
Object* cssOf(Machine& m, Object* self) {
    Value css = m.getMember(self, "_css");
    if (css.isObject()) return css.object();
    Object* made = m.newObject();
    m.setMember(self, "_css", Value(made));
    return made;
}

}  // namespace

void installStyleSheet(Machine& m) {
    if (m.version() < 7) return;
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            if (Object* self = c.constructing ? c.thisObject() : nullptr) {
                self->define("_css", Value(m.newObject()), kDontEnum);
                self->define("_styles", Value(m.newObject()), kDontEnum);
            }
            return Value();
        },
        proto);
    proto->changeFlags("constructor", kDontEnum | kDontDelete, 0);

    const Member kProtoMembers[] = {
        method("_copy", [](Machine& m, NativeCall& c) -> Value {
            Object* o = c.arg(0).object();
            return o ? Value(copyOf(m, o)) : Value::null();
        }),
        method("parseCSSInternal", [](Machine& m, NativeCall& c) -> Value {
            text::CssRules rules;
            if (c.count() == 0) return Value::null();
            const std::string css = m.toString(c.arg(0));
            if (m.hasException() || !m.spendBytes(css.size())) return Value::null();  // reading costs like making
            if (!text::parseCss(css, rules, m.version() < 8)) return Value::null();
            Object* out = m.newObject();
            for (const auto& [selector, decls] : rules) {
                Object* style = m.newObject();
                for (const auto& [name, value] : decls) style->define(name, Value(value));
                out->define(selector, Value(style));
            }
            return Value(out);
        }),
        method("parseCSS", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            if (!self) return Value(false);
            Value parsed = m.callMethod(c.thisValue, "parseCSSInternal", {c.arg(0)});
            if (m.hasException() || !parsed.isObject()) return Value(false);
            Object* css = cssOf(m, self);
            std::vector<std::string> names;
            parsed.object()->ownNames(names);
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
                Value style = m.callMethod(c.thisValue, "_copy", {m.getMember(parsed.object(), *it)});
                if (m.hasException()) return Value(false);
                m.setMember(css, *it, style);
            }
            return Value(true);
        }),
        // load(url): the style sheet's text arrives through onData on a later frame; onData(text)
        // parses it and reports onLoad(true), or onLoad(false) when nothing arrived or the text is
        // no style sheet.
        method("load", [](Machine& m, NativeCall& c) -> Value {
            return loadInto(m, c.thisObject(), c.count() ? c.arg(0) : Value());
        }),
        method("onData", [](Machine& m, NativeCall& c) -> Value {
            bool ok = false;
            if (!c.arg(0).isUndefined()) {
                ok = m.toBoolean(m.callMethod(c.thisValue, "parseCSS", {c.arg(0)}));
                if (m.hasException()) return Value();
                if (ok) m.setMember(c.thisValue, "loaded", Value(true));
            }
            m.callMethod(c.thisValue, "onLoad", {Value(ok)});
            return Value();
        }),
        method("parseCSSFontFamily", [](Machine& m, NativeCall& c) -> Value {
            if (c.count() == 0) return Value();
            return Value(text::cssFontFamily(argString(m, c.arg(0))));
        }),
        method("getStyle", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            if (!self) return Value::null();
            Value style = m.getMember(cssOf(m, self), m.toString(c.arg(0)));
            return style.isObject() ? Value(copyOf(m, style.object())) : Value::null();
        }),
        method("setStyle", [](Machine& m, NativeCall& c) -> Value {
            Object* self = c.thisObject();
            if (!self || c.count() == 0) return Value();
            Object* css = cssOf(m, self);
            const std::string name = m.toString(c.arg(0));
            if (Object* style = c.arg(1).object()) m.setMember(css, name, Value(copyOf(m, style)));
            else m.deleteMember(css, name);
            return Value();
        }),
        method("clear", [](Machine& m, NativeCall& c) -> Value {
            if (Object* self = c.thisObject()) m.setMember(self, "_css", Value(m.newObject()));
            return Value();
        }),
        method("getStyleNames", [](Machine& m, NativeCall& c) -> Value {
            ArrayObject* out = m.newArray();
            Object* self = c.thisObject();
            if (!self) return Value(out);
            Object* css = cssOf(m, self);
            std::vector<std::string> names;
            css->ownNames(names);
            for (const std::string& n : names) {
                Property* p = css->findOwn(n);
                if (p && !(p->flags & kDontEnum)) out->push(Value(n));
            }
            return Value(out);
        }),
    };
    defineMembers(m, proto, kProtoMembers);

    // StyleSheet hangs off TextField; until scripts have text fields, a bare TextField holds it.
    Value tf = m.getMember(Value(m.global()), "TextField");
    Object* textField = tf.object();
    if (!textField) {
        textField = m.newConstructor([](Machine&, NativeCall&) -> Value { return Value(); });
        m.global()->define("TextField", Value(textField), kDontEnum);
    }
    textField->define("StyleSheet", Value(ctor), kDontEnum);
}

}  // namespace swf::script::builtins
