// TextField: the script side of text fields. The members that read and change a field are
// accessors the player puts on TextField.prototype when the first field (or `new TextField`)
// is made, on whatever object TextField.prototype is then; the methods are there from the
// start. MovieClip.createTextField makes fields (ASnative 104, 200); from SWF 8 it returns the
// new field.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include "Limits.h"
#include "script/TextFieldObject.h"
#include "script/builtins/BuiltinUtil.h"
#include "text/Encoding.h"
#include "script/builtins/ClassTable.h"

namespace swf::script {

namespace {

using builtins::intArg;

// Follows a clip object to the clip it currently stands for via live(). The result is null for a
// non-clip, for a clip with no live counterpart, or for a live clip that is not a text field.
TextFieldObject* liveField(Object* o) {
    if (!o || !o->isClip()) return nullptr;
    ClipObject* c = static_cast<ClipObject*>(o)->live();
    return c && c->isTextField() ? static_cast<TextFieldObject*>(c) : nullptr;
}
// Every accessor and method here acts only when this resolves to a live text field. Otherwise it
// returns undefined and changes nothing.
TextFieldObject* self(NativeCall& c) { return liveField(c.thisObject()); }

// Both conversions take the movie's version, so the same bytes can decode differently for
// different SWF versions.
std::u32string charsOf(Machine& m, const std::string& s) { return text::decodeText(s, m.version()); }
std::string stringOf(Machine& m, const std::u32string& s) { return text::encodeText(s, m.version()); }
// The field's text as scripts read it: the paragraph breaks a '\r' of HTML or replaceText made
// (kept as '\n') are no characters of it.
std::string shownText(Machine& m, const std::u32string& s) {
    // Fast path with no paragraph breaks: no copy is made. Otherwise U"a\nb" reads as "ab".
    if (s.find(U'\n') == std::u32string::npos) return stringOf(m, s);
    std::u32string shown;
    for (char32_t c : s)
        if (c != '\n') shown += c;
    return stringOf(m, shown);
}

// --- Variables

// A variable path split into the target's path and the name: "a.b.c", "/a/b:c", "c".
void splitVariable(const std::string& path, std::string& target, std::string& name) {
    // The cut is at the last ':' or '.', whichever comes later. So "/a/b:c" gives target "/a/b"
    // and name "c", and "a.b.c" gives "a.b" and "c". A path with slashes but no ':' or '.' is not
    // split, and all of it becomes the name.
    size_t cut = path.find_last_of(":.");
    if (cut == std::string::npos) {
        target.clear();
        name = path;
        return;
    }
    target = path.substr(0, cut);
    name = path.substr(cut + 1);
}

// The object a target path names from the field's clip: clips by name, _root, _parent,
// _levelN, and from SWF 6 any object a variable holds. Null when there is none.
Object* resolveTarget(Machine& m, TextFieldObject* field, const std::string& path) {
    // A field with no display host has nowhere to start from.
    DisplayHost* d = field->host();
    if (!d) return nullptr;
    // Relative paths start at the clip holding the field, so an empty target path names that clip.
    Object* at = d->parentOf(field);
    size_t i = 0;
    // A leading '/' starts from the root and is consumed here.
    if (!path.empty() && path[0] == '/') {
        at = d->rootOf(field);
        i = 1;
    }
    // Each pass consumes one segment. The walk stops when a segment leads to nothing, and it stops
    // after at most 256 segments.
    for (int guard = 0; at && i < path.size() && guard < 256; ++guard) {
        // '.', '/' and ':' all separate segments, so "a/b.c" walks a, then b, then c.
        size_t end = path.find_first_of("./:", i);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(i, end - i);
        // Skips the separator. At the end of the path, i equals the size, which ends the loop.
        i = end < path.size() ? end + 1 : end;
        // Doubled or trailing separators, as in "a//b" or "a/", give empty parts, which are
        // skipped.
        if (part.empty()) continue;
        // _parent and ".." only climb from a clip. On a non-clip they fall through to the final
        // branch and are read as ordinary members.
        ClipObject* clip = at->isClip() ? static_cast<ClipObject*>(at) : nullptr;
        // The keywords match in any ASCII case. _global needs SWF 6 or later; below that it is
        // read as a member.
        if (equalsIgnoringAsciiCase(part, "_root")) at = d->rootOf(field);
        else if ((equalsIgnoringAsciiCase(part, "_parent") || part == "..") && clip) at = d->parentOf(clip);
        else if (equalsIgnoringAsciiCase(part, "_global") && m.version() >= 6) at = m.global();
        else if (part.size() > 6 && equalsIgnoringAsciiCase(part.substr(0, 6), "_level")) {
            // Only "_level" followed by 1 to 5 digits names a level, so stoi stays in range.
            // "_level3" gives level(3), while "_levelx" or "_level123456" gives null and ends the
            // walk. A bare "_level" is read as a member.
            const std::string n = part.substr(6);
            at = n.size() < 6 && std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; })
                     ? d->level(std::stoi(n))
                     : nullptr;
        } else {
            // Any other segment is a member lookup. A non-object value yields null and ends the
            // walk, and a thrown exception aborts with null.
            Value v = m.getMember(at, part);
            if (m.hasException()) return nullptr;
            at = v.object();
        }
    }
    return at;
}

// Counts both ordinary properties, own or inherited, and the clip properties getSpecial answers;
// the value getSpecial fetches is discarded.
bool hasVariable(Machine& m, Object* target, const std::string& name) {
    if (m.hasProperty(target, name)) return true;
    Value ignored;
    return target->isClip() && target->getSpecial(m, name, ignored);
}

// Shows the variable's value: the text the player makes of it.
void showValue(Machine& m, TextFieldObject* f, const Value& v) {
    // The value is converted as the player's toString would. If that throws, the field is left as
    // it was.
    const std::string s = m.toString(v);
    if (m.hasException()) return;
    // An unchanged value does nothing. The size check is done first because it is cheaper than
    // encoding the field's characters.
    if (s.size() == f->field().chars().size() && s == stringOf(m, f->field().chars())) return;
    if (!m.spendBytes(s.size())) return;  // a field's text costs as making the string did
    const std::u32string chars = charsOf(m, s);
    text::Field& field = f->field();
    // In an HTML field the value is taken as markup and compared with htmlText. In a plain field
    // it replaces the characters directly.
    if (field.html) {
        if (chars != field.htmlText()) field.setHtmlText(chars);
    } else if (chars != field.chars()) {
        field.setPlainText(chars);
    }
}

// Sets the bound variable to the field's text, when its target exists.
// Marks the field as syncing for the scope.
struct Syncing {
    // Sets syncing for the guard's lifetime and clears it on every exit, early returns included.
    // storeVariable, bindTextVariable and refreshTextVariable all return at once while it is set,
    // so a variable write that leads back into this field cannot recurse.
    explicit Syncing(TextFieldObject* f) : field(f) { field->syncing = true; }
    ~Syncing() { field->syncing = false; }
    TextFieldObject* field;
};

// Copies the field's text out to its bound variable; the reverse direction is bindTextVariable and
// refreshTextVariable.
void storeVariable(Machine& m, TextFieldObject* f) {
    text::Field& field = f->field();
    // With no binding there is nothing to store, and while syncing the text came from the variable
    // itself.
    if (field.variable.empty() || f->syncing) return;
    Syncing guard(f);
    std::string target, name;
    splitVariable(field.variable, target, name);
    Object* o = resolveTarget(m, f, target);
    // A target path that resolves to nothing, or a path ending in a separator such as "a.", leaves
    // the variable unset.
    if (!o || name.empty()) return;
    // An HTML field stores its markup. A plain field stores the text without its paragraph breaks,
    // as the text property reads it.
    m.setMember(o, name, Value(field.html ? stringOf(m, field.htmlText()) : shownText(m, field.chars())));
}

// --- Members

void setText(Machine& m, TextFieldObject* f, const std::u32string& chars, bool asHtml) {
    text::Field& field = f->field();
    // The charge is four bytes per character. When the budget refuses it, neither the text nor the
    // bound variable changes.
    if (!m.spendBytes(chars.size() * sizeof(char32_t))) return;
    // Markup is parsed only when both the caller asks for HTML and the field is an HTML field.
    // htmlText on a plain field sets plain text.
    if (asHtml && field.html) field.setHtmlText(chars);
    else field.setPlainText(chars);
    // Every script-made change is pushed out to the bound variable.
    storeVariable(m, f);
}

// Any value outside the three named modes reads as "none".
const char* autoSizeName(text::AutoSize a) {
    switch (a) {
    case text::AutoSize::Left: return "left";
    case text::AutoSize::Center: return "center";
    case text::AutoSize::Right: return "right";
    default: return "none";
    }
}

Value nullIfEmpty(const std::string& s) { return s.empty() ? Value::null() : Value(s); }

// The number is made an unsigned 32-bit value and masked to 24 bits, so 0x1FF0000 gives 0xFF0000.
double colorOf(Machine& m, const Value& v) { return double(toUint32(m.toNumber(v)) & 0xFFFFFF); }

// Splits 0xRRGGBB into bytes, so 0x336699 gives r 0x33, g 0x66, b 0x99. Alpha is always opaque.
RGBA rgbOf(uint32_t c) { return RGBA{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}; }
// The inverse of rgbOf; alpha is dropped.
uint32_t rgbValue(const RGBA& c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }

// Reads or writes a field's filters through MovieClip.prototype.filters.
Value clipFilters(Machine& m, TextFieldObject* f, bool set, const Value& v) {
    // Borrows the own filters accessor of MovieClip.prototype and calls it with the field as this.
    // With no such property, or with a missing getter or setter, the read gives undefined and the
    // write does nothing.
    Property* p = m.protos.movieClip ? m.protos.movieClip->findOwn("filters") : nullptr;
    if (!p) return Value();
    if (!set) return p->getter ? m.call(Value(static_cast<Object*>(p->getter)), Value(static_cast<Object*>(f)), {}) : Value();
    if (p->setter) m.call(Value(static_cast<Object*>(p->setter)), Value(static_cast<Object*>(f)), {v});
    return Value();
}

// One accessor pair per TextField property. installMembers wraps each pair into native functions
// that first resolve this to a live field.
struct Member {
    const char* name;
    Value (*get)(Machine&, TextFieldObject*);
    void (*set)(Machine&, TextFieldObject*, const Value&);  // null: read-only
    uint32_t flags = 0;  // the versions that see it (for..in lists it in every version)
};

// Expands to a getter and setter pair for a bool member of text::Field. The setter converts with
// toBoolean and calls changed() so the field notes the change.
#define FIELD_BOOL(member)                                                                   \
    [](Machine&, TextFieldObject* f) { return Value(f->field().member); },                  \
        [](Machine& m, TextFieldObject* f, const Value& v) {                                \
            f->field().member = m.toBoolean(v);                                              \
            f->field().changed();                                                            \
        }

// Order matters here, because accessors are defined in array order.
const Member kMembers[] = {
    // In the player's order: for..in lists them from the last (styleSheet) to the first, in
    // every version.
    {"gridFitType", [](Machine&, TextFieldObject* f) { return Value(f->gridFitType); },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->gridFitType = m.toString(v); }, kOnlySwf8Up},
    {"antiAliasType", [](Machine&, TextFieldObject* f) { return Value(f->antiAliasType); },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->antiAliasType = m.toString(v); }, kOnlySwf8Up},
    {"thickness", [](Machine&, TextFieldObject* f) { return Value(f->thickness); },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->thickness = m.toNumber(v); }, kOnlySwf8Up},
    {"sharpness", [](Machine&, TextFieldObject* f) { return Value(f->sharpness); },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->sharpness = m.toNumber(v); }, kOnlySwf8Up},
    // A field's filters are a display object's, as a clip's are.
    {"filters", [](Machine& m, TextFieldObject* f) { return clipFilters(m, f, false, Value()); },
     [](Machine& m, TextFieldObject* f, const Value& v) { clipFilters(m, f, true, v); }, kOnlySwf8Up},
    {"scroll", [](Machine& m, TextFieldObject* f) {
         // Pulls in the bound variable's current value first, so the scroll position is measured
         // against the text it holds now.
         refreshTextVariable(m, f);
         return Value(double(f->field().scroll()));
     },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->field().setScroll(m.toInteger(v)); }},
    {"maxscroll", [](Machine& m, TextFieldObject* f) {
         refreshTextVariable(m, f);
         // Never less than 1, even when the layout reports 0.
         return Value(double(std::max(1, f->field().layout().maxScroll)));
     }, nullptr},
    {"borderColor", [](Machine&, TextFieldObject* f) { return Value(double(rgbValue(f->field().look.borderColor))); },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         f->field().look.borderColor = rgbOf(uint32_t(colorOf(m, v)));
     }},
    {"backgroundColor",
     [](Machine&, TextFieldObject* f) { return Value(double(rgbValue(f->field().look.backgroundColor))); },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         f->field().look.backgroundColor = rgbOf(uint32_t(colorOf(m, v)));
     }},
    {"textColor",
     [](Machine&, TextFieldObject* f) {
         // Reads the colour that new text gets; 0 when that format sets none.
         const text::TextFormat& n = f->field().text.newTextFormat();
         return Value(double(n.color.value_or(0)));
     },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         // The format carries only a colour, so applying it recolours the text and changes nothing
         // else in it.
         text::TextFormat c;
         c.color = uint32_t(colorOf(m, v));
         text::Field& field = f->field();
         // Recolours every character from 0 to the text's length.
         field.text.setFormat(0, field.text.length(), c);
         text::TextFormat n = field.text.newTextFormat();
         // The new-text format takes the colour too, so text typed or set later is also in it.
         n.apply(c);
         field.text.setNewTextFormat(n);
         field.changed();
     }},
    {"tabIndex", [](Machine&, TextFieldObject* f) { return f->tabIndex; },
     [](Machine&, TextFieldObject* f, const Value& v) {
         // Kept exactly as the script gave it, of any type.
         f->tabIndex = v;
         f->stored(v);
     }},
    {"autoSize", [](Machine&, TextFieldObject* f) { return Value(autoSizeName(f->field().autoSize)); },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         // true maps to left and false to none. A string must match "left", "center" or "right"
         // exactly in lowercase; anything else, such as "LEFT", gives none.
         text::AutoSize a = text::AutoSize::None;
         if (v.isBoolean()) {
             a = v.boolean() ? text::AutoSize::Left : text::AutoSize::None;
         } else {
             const std::string s = m.toString(v);
             if (s == "left") a = text::AutoSize::Left;
             else if (s == "center") a = text::AutoSize::Center;
             else if (s == "right") a = text::AutoSize::Right;
         }
         f->field().autoSize = a;
         f->field().changed();
     }},
    {"text",
     [](Machine& m, TextFieldObject* f) {
         // The read first syncs from the variable, so text reflects a variable the script changed
         // since the last read.
         refreshTextVariable(m, f);
         return Value(shownText(m, f->field().chars()));
     },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         const std::string s = m.toString(v);
         // When converting the value throws, the text is left alone.
         if (!m.hasException()) setText(m, f, charsOf(m, s), false);
     }},
    {"type", [](Machine&, TextFieldObject* f) { return Value(f->field().input ? "input" : "dynamic"); },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         const std::string s = m.toString(v);
         // Matched in any ASCII case. Any other string leaves the type as it was.
         if (equalsIgnoringAsciiCase(s, "input")) f->field().input = true;
         else if (equalsIgnoringAsciiCase(s, "dynamic")) f->field().input = false;
     }},
    {"htmlText",
     [](Machine& m, TextFieldObject* f) {
         refreshTextVariable(m, f);
         text::Field& field = f->field();
         // A plain field answers htmlText with its plain shown text.
         return Value(field.html ? stringOf(m, field.htmlText()) : shownText(m, field.chars()));
     },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         const std::string s = m.toString(v);
         if (!m.hasException()) setText(m, f, charsOf(m, s), true);
     }},
    {"variable", [](Machine&, TextFieldObject* f) { return nullIfEmpty(f->field().variable); },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         // null or undefined ends the binding. The text and the old variable stay as they are.
         if (v.isNullish()) {
             f->field().variable.clear();
             return;
         }
         // A new name binds at once: an existing variable's value is shown, or else the field's
         // initial text is stored into it.
         f->field().variable = m.toString(v);
         bindTextVariable(m, f);
     }},
    {"hscroll", [](Machine&, TextFieldObject* f) { return Value(double(f->field().hscroll())); },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->field().setHScroll(m.toInteger(v)); }},
    {"maxhscroll", [](Machine&, TextFieldObject* f) { return Value(double(f->field().layout().maxHScroll)); }, nullptr},
    {"maxChars",
     [](Machine&, TextFieldObject* f) {
         // 0 stands for no limit and reads as null.
         return f->field().maxChars > 0 ? Value(double(f->field().maxChars)) : Value::null();
     },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         // Negative values clamp to 0, which means unlimited.
         f->field().maxChars = v.isNullish() ? 0 : std::max(0, m.toInt32(v));
     }},
    {"embedFonts", FIELD_BOOL(embedFonts)},
    {"html", FIELD_BOOL(html)},
    {"border", [](Machine&, TextFieldObject* f) { return Value(f->field().look.border); },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->field().look.border = m.toBoolean(v); }},
    {"background", [](Machine&, TextFieldObject* f) { return Value(f->field().look.background); },
     [](Machine& m, TextFieldObject* f, const Value& v) { f->field().look.background = m.toBoolean(v); }},
    {"wordWrap", FIELD_BOOL(wordWrap)},
    {"password", FIELD_BOOL(password)},
    {"multiline", FIELD_BOOL(multiline)},
    {"selectable", FIELD_BOOL(selectable)},
    {"length", [](Machine& m, TextFieldObject* f) {
         // Counts every stored character, including the '\n' paragraph breaks that text leaves
         // out. So "a\nb" has length 3 but reads as "ab".
         refreshTextVariable(m, f);
         return Value(double(f->field().chars().size()));
     }, nullptr},
    {"bottomScroll", [](Machine& m, TextFieldObject* f) {
         refreshTextVariable(m, f);
         text::Field& field = f->field();
         // The last visible line, measured by the layout from the current scroll position.
         return Value(double(field.layout().bottomScroll(field.scroll())));
     }, nullptr},
    {"textWidth", [](Machine& m, TextFieldObject* f) {
         refreshTextVariable(m, f);
         // Measured size rounded to whole pixels; textHeight below does the same.
         return Value(std::round(f->field().layout().textWidth));
     }, nullptr},
    {"textHeight", [](Machine& m, TextFieldObject* f) {
         refreshTextVariable(m, f);
         return Value(std::round(f->field().layout().textHeight));
     }, nullptr},
    {"restrict",
     [](Machine&, TextFieldObject* f) {
         // null when no restriction is set. An empty string is a set restriction and reads back as
         // "".
         return f->field().restrict ? Value(*f->field().restrict) : Value::null();
     },
     [](Machine& m, TextFieldObject* f, const Value& v) {
         // null or undefined removes the restriction rather than storing "null".
         if (v.isNullish()) f->field().restrict.reset();
         else f->field().restrict = m.toString(v);
     }},
    {"condenseWhite", FIELD_BOOL(condenseWhite)},
    {"mouseWheelEnabled", FIELD_BOOL(mouseWheelEnabled)},
    {"styleSheet", [](Machine&, TextFieldObject* f) { return f->styleSheet; },
     [](Machine&, TextFieldObject* f, const Value& v) {
         // Kept as given. Nothing here checks that it is a style sheet.
         f->styleSheet = v;
         f->stored(v);
     }},
};

#undef FIELD_BOOL

// TextField.prototype as it stands now, also where the movie's version hides it (SWF 5).
Object* textFieldPrototype(Machine& m) {
    // Looked up anew on each call, so a movie that replaces _global.TextField or its prototype
    // gets the replacement. An accessor-valued prototype yields null.
    Object* ctor = m.getMember(Value(m.global()), "TextField").object();
    const Property* p = ctor ? ctor->findOwn("prototype") : nullptr;
    return p && !p->isAccessor() ? p->value.object() : nullptr;
}

// Puts the accessors on TextField.prototype as it stands now (once per prototype object).
void installMembers(Machine& m) {
    Object* proto = textFieldPrototype(m);
    // An own "text" property marks a prototype that already has the accessors, which keeps
    // installation to once per prototype object.
    if (!proto || proto->findOwn("text")) return;
    for (const Member& mem : kMembers) {
        // Points into the static kMembers array, so the captured pointer outlives every closure
        // made here.
        const Member* mp = &mem;
        NativeFunction* get = m.newNative([mp](Machine& m, NativeCall& c) -> Value {
            TextFieldObject* f = self(c);
            return f ? mp->get(m, f) : Value();
        });
        NativeFunction* set = nullptr;
        if (mem.set)
            set = m.newNative([mp](Machine& m, NativeCall& c) -> Value {
                if (TextFieldObject* f = self(c)) mp->set(m, f, c.arg(0));
                return Value();
            });
        // Every accessor is undeletable and also carries its member's version flags.
        proto->defineAccessor(mem.name, get, set, kDontDelete | mem.flags);
    }
}

// --- Formats

Value formatValue(Machine& m, const text::TextFormat& f) {
    // undefined when no TextFormat object could be made.
    Object* o = builtins::newTextFormatObject(m, f);
    return o ? Value(o) : Value();
}

// getTextFormat([begin [, end]]) and setTextFormat([begin [, end],] format): the range the
// leading arguments give, false when they name none.
bool rangeOf(Machine& m, NativeCall& c, size_t count, size_t length, size_t& begin, size_t& end) {
    // With no range arguments the whole text is used. With one index b the range is the single
    // character [b, b+1): b 3 in a 10-character text gives [3, 4), while b 10 or -1 gives false.
    begin = 0;
    end = length;
    if (count == 0) return true;
    const double b = intArg(m, c, 0, 0);
    if (count == 1) {
        if (b < 0 || b >= double(length)) return false;
        begin = size_t(b);
        end = begin + 1;
        return true;
    }
    // A range starts at 0 at the earliest and ends at the end of the text at the latest.
    const double from = std::max(0.0, b), e = intArg(m, c, 1, 0);
    // With two indices, begin is raised to 0 and end lowered to the length. Begin -2 and end 20 on
    // 10 characters gives [0, 10). An end at or before the begin, or a begin past the text, gives
    // false.
    if (e <= from || from >= double(length)) return false;
    begin = size_t(from);
    end = size_t(std::min(e, double(length)));
    return true;
}

Value getTextFormat(Machine& m, NativeCall& c) {
    TextFieldObject* f = self(c);
    if (!f) return Value();
    text::StyledText& t = f->field().text;
    // Budgeted at one value per run, since every run may be read.
    if (!m.spendValues(t.runs().size())) return Value();  // a format is read from every run
    size_t begin, end;
    // Arguments past the second are ignored.
    if (!rangeOf(m, c, std::min<size_t>(c.count(), 2), t.length(), begin, end)) {
        // A range that names nothing gives undefined, unless the text is empty, in which case the
        // new-text format answers.
        if (c.count() == 0 || t.length() == 0) return formatValue(m, t.newTextFormat());
        return Value();
    }
    // With no characters there are no runs to read, so the format new text would get stands in.
    if (t.length() == 0) return formatValue(m, t.newTextFormat());
    return formatValue(m, t.format(begin, end));
}

// The format is always the last argument and up to two indices before it give the range.
// setTextFormat(2, 5, fmt) formats [2, 5), and setTextFormat(fmt) formats the whole text.
Value setTextFormat(Machine& m, NativeCall& c) {
    TextFieldObject* f = self(c);
    if (!f || c.count() == 0) return Value();
    // A last argument that is not a TextFormat object makes the call do nothing.
    const text::TextFormat* fmt = builtins::textFormatOf(c.arg(c.count() - 1).object());
    if (!fmt) return Value();
    text::StyledText& t = f->field().text;
    if (!m.spendValues(t.runs().size())) return Value();  // every run is visited, split or merged
    size_t begin, end;
    // The format argument is left out of the count before the range is read.
    if (!rangeOf(m, c, std::min<size_t>(c.count() - 1, 2), t.length(), begin, end)) return Value();
    t.setFormat(begin, end, *fmt);
    f->field().changed();
    return Value();
}

Value replaceText(Machine& m, NativeCall& c) {
    TextFieldObject* f = self(c);
    // Needs begin, end and the new text; with fewer arguments nothing changes.
    if (!f || c.count() < 3) return Value();
    text::Field& field = f->field();
    const double b = m.toInteger(c.arg(0)), e = m.toInteger(c.arg(1));
    // A negative begin, or an end before the begin, changes nothing.
    if (b < 0 || e < b) return Value();
    const std::string s = m.toString(c.arg(2));
    if (m.hasException()) return Value();
    // Charged for the new string plus a full-width copy of the current text, and one value per
    // run.
    if (!m.spendBytes(s.size() + field.text.length() * sizeof(char32_t)) || !m.spendValues(field.text.runs().size()))
        return Value();
    std::u32string chars = charsOf(m, s);
    // '\n' is a line end; '\r' breaks the paragraph without being part of the text.
    for (char32_t& ch : chars)
        ch = ch == '\n' ? U'\r' : ch == '\r' ? U'\n' : ch;
    const size_t length = field.text.length();
    // Both ends clamp to the length. On 10 characters, 5 and 50 replaces [5, 10), and 20 and 30
    // inserts at the end.
    const size_t begin = size_t(std::min(b, double(length))), end = size_t(std::min(e, double(length)));
    // Before SWF 8 an empty string removes nothing.
    if (!chars.empty() || m.version() >= 8) field.text.replace(begin, end, chars);
    // After the edit, new text takes the format of the first character.
    if (field.text.length()) field.text.setNewTextFormat(field.text.formatAt(0));
    field.changed();
    // The edited text is pushed out to the bound variable.
    storeVariable(m, f);
    return Value();
}

}  // namespace

// When display() is false, any name is answered by the live object's own member, or undefined when
// there is none. It always counts as found there, so hasVariable sees every name on such a field.
bool TextFieldObject::getSpecial(Machine& m, const std::string& name, Value& out) {
    if (display()) return ClipObject::getSpecial(m, name, out);
    ClipObject* now = live();
    out = now ? m.getMember(now, name) : Value();
    return true;
}

TextFieldObject* newTextField(Machine& m, DisplayHost* host, std::shared_ptr<text::Field> field) {
    // Must come first: the accessors go on the prototype the field is then made with.
    installMembers(m);
    auto* o = m.make<TextFieldObject>(textFieldPrototype(m), host, std::move(field));
    builtins::initializeBroadcaster(m, o);
    // The field is pushed onto its own _listeners array, when that is an array.
    if (Object* listeners = m.getMember(o, "_listeners").object())
        if (listeners->isArray()) static_cast<ArrayObject*>(listeners)->push(Value(o));
    return o;
}

void bindTextVariable(Machine& m, TextFieldObject* f) {
    text::Field& field = f->field();
    // Binding needs a display host, because targets resolve from the field's place in the display
    // list.
    if (field.variable.empty() || !f->host() || f->syncing) return;
    Syncing guard(f);
    std::string target, name;
    splitVariable(field.variable, target, name);
    Object* o = resolveTarget(m, f, target);
    if (!o || name.empty() || m.hasException()) return;
    // An existing variable wins and the field shows its value. Only a missing variable is created,
    // and only when the field has initial text.
    if (hasVariable(m, o, name)) {
        showValue(m, f, m.getMember(o, name));
        return;
    }
    if (field.initialText) m.setMember(o, name, Value(stringOf(m, *field.initialText)));
}

void refreshTextVariable(Machine& m, TextFieldObject* f) {
    text::Field& field = f->field();
    // Called before every text-dependent read. Doing nothing while an exception is pending keeps a
    // read from running script on top of it.
    if (field.variable.empty() || !f->host() || m.hasException() || f->syncing) return;
    Syncing guard(f);
    std::string target, name;
    splitVariable(field.variable, target, name);
    Object* o = resolveTarget(m, f, target);
    // Unlike binding, refreshing reads only from clip targets.
    if (!o || !o->isClip() || name.empty() || m.hasException()) return;
    if (hasVariable(m, o, name)) showValue(m, f, m.getMember(o, name));
}

void installTextFieldMethods(Machine& m) {
    Object* clipProto = m.protos.movieClip;
    if (!clipProto) return;
    NativeFn create = [](Machine& m, NativeCall& c) -> Value {
        Object* o = c.thisObject();
        ClipObject* clip = o && o->isClip() ? static_cast<ClipObject*>(o)->live() : nullptr;
        // Only a live clip that is not itself a text field can create one.
        DisplayHost* d = clip && !clip->isTextField() ? clip->host() : nullptr;
        // Needs name, depth, x, y, width and height.
        if (!d || c.count() < 6) return Value();
        auto num = [&](size_t i) {
            const double v = m.toNumber(c.arg(i));
            // NaN or infinite coordinates and sizes become 0.
            return std::isfinite(v) ? v : 0.0;
        };
        const std::string name = m.toString(c.arg(0));
        const int depth = m.toInt32(c.arg(1));
        ClipObject* made = d->createTextField(clip, name, depth, num(2), num(3), num(4), num(5));
        // Before SWF 8 the call returns undefined even when a field was made.
        if (!made || m.version() < 8) return Value();
        return Value(made);
    };
    clipProto->defineNative(m, "createTextField", create);
    // The same function is reachable by number as ASnative(104, 200).
    builtins::addNativeNumber(m, 104, 200, create);
}

namespace builtins {

void installTextField(Machine& m) {
    NativeFunction* ctor = m.newConstructor([](Machine& m, NativeCall& c) -> Value {
        installMembers(m);
        // Called as a function it returns undefined. With new it returns the new object, after the
        // accessors are on the current prototype.
        return c.constructing ? c.thisValue : Value();
    });
    Object* proto = m.getMember(ctor, "prototype").object();
    defineClass(m, "TextField", ctor, proto);
    // The class is there in SWF 5, its prototype is not, nor does the prototype lead on to
    // Object.prototype there: new TextField() has the members alone.
    ctor->changeFlags("prototype", kOnlySwf6Up, 0);
    proto->changeFlags("__proto__", kOnlySwf6Up, 0);
    const Member kProtoMembers[] = {
        method("getTextFormat", getTextFormat),
        method("setTextFormat", setTextFormat),
        method("getNewTextFormat", [](Machine& m, NativeCall& c) -> Value {
            TextFieldObject* f = self(c);
            return f ? formatValue(m, f->field().text.newTextFormat()) : Value();
        }),
        method("setNewTextFormat", [](Machine&, NativeCall& c) -> Value {
            TextFieldObject* f = self(c);
            const text::TextFormat* fmt = builtins::textFormatOf(c.arg(0).object());
            if (!f || !fmt) return Value();
            // The given format is applied onto the current one, so new text takes its settings.
            text::TextFormat n = f->field().text.newTextFormat();
            n.apply(*fmt);
            f->field().text.setNewTextFormat(n);
            return Value();
        }),
        method("replaceText", replaceText, kHidden | kOnlySwf7Up),
        method("replaceSel", [](Machine&, NativeCall&) -> Value { return Value(); }),
        method("removeTextField", [](Machine&, NativeCall& c) -> Value {
            TextFieldObject* f = self(c);
            // A field with no display host is left where it is.
            if (f && f->host()) f->host()->removeClip(f);
            return Value();
        }),
        method("getDepth", [](Machine&, NativeCall& c) -> Value {
            TextFieldObject* f = self(c);
            int depth = 0;
            // undefined when the host cannot report a depth for the field.
            if (!f || !f->host() || !f->host()->depth(f, depth)) return Value();
            return Value(double(depth));
        }),
    };
    defineMembers(m, proto, kProtoMembers);
    // A SWF 5 movie sees none of the methods.
    for (const Member& mem : kProtoMembers) proto->changeFlags(mem.name, kOnlySwf6Up, 0);
    ctor->defineNative(m, "getFontList", [](Machine& m, NativeCall&) -> Value {
        // A fixed list of the three device font names, whatever the host has.
        return Value(m.newArray({Value("_sans"), Value("_serif"), Value("_typewriter")}));
    });
}

}  // namespace builtins

}  // namespace swf::script
