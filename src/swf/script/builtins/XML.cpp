// XMLNode and XML: a small DOM (elements and text nodes with attributes, children and parent
// links) and the player's lenient parser with its status codes.
//
// The tree is held by the nodes themselves (children, parent); the script-visible properties
// (firstChild, childNodes ...) are accessors on XMLNode.prototype that read it. Parent links
// make cycles, which the collector handles. Every walk over a tree (serializing, cloning) is
// iterative, and appendChild refuses to make a node its own ancestor, so no document, however
// deep, reaches the native stack.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Limits.h"
#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

enum NodeType { kElement = 1, kText = 3 };

// A value as XML's methods take text: objects by their toString method alone, and an
// answer that is no string counts as "[type Object]".
std::string textOf(Machine& m, const Value& v) {
    Object* o = v.object();
    if (!o || o->isClip()) return m.toString(v);
    Value f = m.getMember(o, "toString");
    if (m.hasException()) return std::string();
    if (f.isObject() && f.object()->isFunction()) {
        Value r = m.call(f, v, {});
        if (r.isString()) return r.string();
    }
    return o->isFunction() ? "[type Function]" : "[type Object]";
}


// A value as a number the same way: objects by their valueOf alone.
double numberOf(Machine& m, const Value& v) {
    Object* o = v.object();
    if (!o || o->isClip()) return m.toNumber(v);
    Value f = m.getMember(o, "valueOf");
    if (m.hasException() || !f.isObject() || !f.object()->isFunction()) return std::nan("");
    Value r = m.call(f, v, {});
    return r.isObject() ? std::nan("") : m.toNumber(r);
}

class XmlNode : public Object {
public:
    XmlNode(Object* proto, double type) : Object(proto), type(type) {}
    double type;
    Value name = Value::null();   // nodeName: elements' tag, null for text and documents
    Value value = Value::null();  // nodeValue: text nodes' text, null for elements
    Object* attributes = nullptr;  // made when first asked for
    XmlNode* parent = nullptr;
    std::vector<XmlNode*> children;
    // childNodes as scripts see it, rebuilt after the children change.
    ArrayObject* childArray = nullptr;
    bool childArrayStale = true;
    // Each child's place among its siblings (for nextSibling), renumbered after changes.
    size_t index = 0;
    bool indicesStale = false;

    bool isElement() const { return type == kElement; }
    void changed() {
        childArrayStale = true;
        indicesStale = true;
    }
    // The node's place among its parent's children (the parent must be set).
    size_t indexInParent(Machine& m);
    void trace(Tracer& t) const override {
        Object::trace(t);
        t.mark(name);
        t.mark(value);
        t.mark(attributes);
        t.mark(parent);
        t.mark(childArray);
        for (const XmlNode* c : children) t.mark(c);
    }
    size_t footprint() const override { return Object::footprint() + children.size() * sizeof(void*) + 64; }
};

// The document: a node with the declarations, the parse status and the load state. Those
// six are the object's own (not in its table): the setters convert as the player does.
class XmlDocument : public XmlNode {
public:
    explicit XmlDocument(Object* proto) : XmlNode(proto, kElement) {}
    Value contentType = Value("application/x-www-form-urlencoded");
    Value docTypeDecl, xmlDecl, loaded;
    bool ignoreWhite = false;
    bool ignoreWhiteSet = false;  // set on the document itself
    double status = 0;

    // Until the document's own is set, ignoreWhite is what its prototypes say (movies set
    // XML.prototype.ignoreWhite = true once for all their documents), false when they say nothing.
    bool ignoresWhite(Machine& m) {
        if (ignoreWhiteSet || !proto()) return ignoreWhite;
        Value v = m.getMember(proto(), "ignoreWhite");
        return !v.isUndefined() && m.toBoolean(v);
    }

    bool getSpecial(Machine& m, const std::string& n, Value& out) override {
        if (m.sameName(n, "contentType")) out = contentType;
        else if (m.sameName(n, "docTypeDecl")) out = docTypeDecl;
        else if (m.sameName(n, "xmlDecl")) out = xmlDecl;
        else if (m.sameName(n, "ignoreWhite")) out = Value(ignoresWhite(m));
        else if (m.sameName(n, "loaded")) out = loaded;
        else if (m.sameName(n, "status")) out = Value(status);
        else return false;
        return true;
    }
    bool setSpecial(Machine& m, const std::string& n, const Value& v) override {
        bool mine = m.sameName(n, "contentType") || m.sameName(n, "docTypeDecl") || m.sameName(n, "xmlDecl") ||
                    m.sameName(n, "ignoreWhite") || m.sameName(n, "loaded") || m.sameName(n, "status");
        if (!mine) return false;
        // Undefined leaves each of the six as it was, in every version: what was set before
        // stays, and the first values stay too.
        if (v.isUndefined()) return true;
        // The player converts every other value to a string first (objects' toString runs),
        // then keeps the string, a truth value or a number.
        Value text(textOf(m, v));
        if (m.sameName(n, "contentType")) contentType = text;
        else if (m.sameName(n, "docTypeDecl")) docTypeDecl = text;
        else if (m.sameName(n, "xmlDecl")) xmlDecl = text;
        else if (m.sameName(n, "ignoreWhite")) {
            ignoreWhite = m.toBoolean(v);
            ignoreWhiteSet = true;
        }
        else if (m.sameName(n, "loaded")) loaded = Value(m.toBoolean(v));
        else status = toInt32(numberOf(m, v));
        return true;
    }
    void trace(Tracer& t) const override {
        XmlNode::trace(t);
        t.mark(contentType);
        t.mark(docTypeDecl);
        t.mark(xmlDecl);
        t.mark(loaded);
    }
};

XmlNode* asNode(const Value& v) { return v.isObject() ? dynamic_cast<XmlNode*>(v.object()) : nullptr; }
XmlNode* thisNode(const NativeCall& c) { return asNode(c.thisValue); }

// The prototype new nodes get: XMLNode.prototype as it is when they are made (a movie may put
// its own class there), the player's own when that is no object.
struct XmlClasses {
    Object* nodeProto = nullptr;
    Object* nodeCtor = nullptr;
};

XmlNode* newNode(Machine& m, const XmlClasses& k, double type) {
    Object* proto = k.nodeProto;
    if (k.nodeCtor) {
        Value p = m.getMember(k.nodeCtor, "prototype");
        if (p.isObject()) proto = p.object();
    }
    return m.make<XmlNode>(proto, type);
}

Object* attributesOf(Machine& m, XmlNode* n) {
    if (!n->attributes) n->attributes = m.newObject();
    return n->attributes;
}

// Charges n steps of work on a tree against the frame's action budget (an action per 16
// steps), so moving nodes about in huge trees stops the scripts instead of hanging them.
bool chargeWork(Machine& m, size_t n) {
    for (size_t i = 0; i <= n / 16; ++i)
        if (!m.spendAction()) return false;
    return true;
}

size_t XmlNode::indexInParent(Machine& m) {
    if (parent->indicesStale) {
        chargeWork(m, parent->children.size());
        for (size_t i = 0; i < parent->children.size(); ++i) parent->children[i]->index = i;
        parent->indicesStale = false;
    }
    return index;
}

void detach(Machine& m, XmlNode* n) {
    XmlNode* p = n->parent;
    if (!p) return;
    size_t i = n->indexInParent(m);
    if (i < p->children.size() && p->children[i] == n) p->children.erase(p->children.begin() + static_cast<long>(i));
    p->changed();
    n->parent = nullptr;
}

// Whether a is b or one of b's ancestors. A node without children is no one's ancestor, so
// the common case (a new node appended) costs nothing however deep the tree.
bool isAncestorOrSelf(Machine& m, const XmlNode* a, const XmlNode* b) {
    if (a->children.empty()) return a == b;
    size_t steps = 0;
    bool found = false;
    for (const XmlNode* p = b; p && !found; p = p->parent, ++steps) found = p == a;
    chargeWork(m, steps);
    return found;
}

// Inserts child into parent before the child at `at` (or at the end); false when that would
// make a node its own ancestor or the scripts' budget is spent.
bool insertChild(Machine& m, XmlNode* parent, XmlNode* child, size_t at) {
    if (isAncestorOrSelf(m, child, parent) || m.hasException()) return false;
    if (child->parent == parent && child->indexInParent(m) < at) --at;  // its own place goes
    detach(m, child);
    at = std::min(at, parent->children.size());
    parent->children.insert(parent->children.begin() + static_cast<long>(at), child);
    child->parent = parent;
    parent->changed();
    return true;
}

// The attributes as for..in lists them (newest first), enumerable ones only: a parsed
// element's as they were written.
std::vector<std::string> attributeNames(Machine& m, Object* attrs) {
    std::vector<std::string> names;
    if (!attrs) return names;
    attrs->ownNames(names);
    std::vector<std::string> out;
    for (const std::string& n : names) {
        const Property* p = attrs->findOwn(n);
        if (p && !(p->flags & kDontEnum) && visibleInVersion(p->flags, m.version())) out.push_back(n);
    }
    return out;
}

// --- Parsing

const char* const kSpace = " \t\r\n";
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Text with the five named entities and numeric character references replaced; any other
// '&' stays as it is.
std::string decodeEntities(const Machine& m, const std::string& s, size_t from, size_t to) {
    std::string out;
    out.reserve(to - from);
    static const struct {
        const char* name;
        char ch;
    } kNamed[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    for (size_t i = from; i < to; ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        bool done = false;
        for (const auto& e : kNamed) {
            size_t len = std::strlen(e.name);
            if (i + 1 + len <= to && s.compare(i + 1, len, e.name) == 0) {
                out += e.ch;
                i += len;
                done = true;
                break;
            }
        }
        if (done) continue;
        if (i + 2 < to && s[i + 1] == '#') {
            size_t j = i + 2;
            bool hex = j < to && (s[j] == 'x' || s[j] == 'X');
            if (hex) ++j;
            uint32_t cp = 0;
            size_t digits = 0;
            for (; j < to && digits < 8; ++j, ++digits) {
                char c = s[j];
                int d = c >= '0' && c <= '9' ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (d < 0) break;
                cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            if (digits > 0 && j < to && s[j] == ';' && cp > 0 && cp <= 0x10ffff) {
                appendChar(m, out, cp);
                i = j;
                continue;
            }
        }
        out += '&';
    }
    return out;
}

struct Parser {
    Machine& m;
    const XmlClasses& k;
    const std::string& s;
    XmlNode* root;
    XmlDocument* doc;  // null when parsing into a plain node
    bool ignoreWhite;
    size_t nodes = 0;
    int status = 0;

    bool add(std::vector<XmlNode*>& open, XmlNode* n) {
        if (++nodes > kMaxXmlNodes) {
            status = -7;
            return false;
        }
        insertChild(m, open.back(), n, SIZE_MAX);
        return true;
    }
    void text(std::vector<XmlNode*>& open, size_t from, size_t to, bool raw) {
        if (from >= to) return;
        if (!raw && ignoreWhite && s.find_first_not_of(kSpace, from) >= to) return;
        XmlNode* t = newNode(m, k, kText);
        t->value = Value(raw ? s.substr(from, to - from) : decodeEntities(m, s, from, to));
        add(open, t);
    }

    void run() {
        std::vector<XmlNode*> open{root};
        size_t n = s.size(), i = 0;
        while (i < n && status == 0) {
            if (s[i] != '<') {
                size_t end = s.find('<', i);
                if (end == std::string::npos) end = n;
                text(open, i, end, false);
                i = end;
                continue;
            }
            if (s.compare(i, 4, "<!--") == 0) {
                size_t end = s.find("-->", i + 4);
                if (end == std::string::npos) status = -5;
                else i = end + 3;
                continue;
            }
            if (s.compare(i, 9, "<![CDATA[") == 0) {
                size_t end = s.find("]]>", i + 9);
                if (end == std::string::npos) {
                    status = -2;
                    continue;
                }
                XmlNode* t = newNode(m, k, kText);
                t->value = Value(s.substr(i + 9, end - i - 9));
                add(open, t);
                i = end + 3;
                continue;
            }
            if (s.compare(i, 2, "<!") == 0) {
                // A doctype, internal subset in brackets included.
                size_t j = i + 2;
                int depth = 0;
                for (; j < n; ++j) {
                    if (s[j] == '[') ++depth;
                    else if (s[j] == ']' && depth > 0) --depth;
                    else if (s[j] == '>' && depth == 0) break;
                }
                if (j >= n) {
                    status = -4;
                    continue;
                }
                if (doc) doc->docTypeDecl = Value(s.substr(i, j + 1 - i));
                i = j + 1;
                continue;
            }
            if (s.compare(i, 2, "<?") == 0) {
                size_t end = s.find("?>", i + 2);
                if (end == std::string::npos) {
                    status = -3;
                    continue;
                }
                if (doc) {
                    std::string decl = s.substr(i, end + 2 - i);
                    doc->xmlDecl = Value(doc->xmlDecl.isString() ? doc->xmlDecl.string() + decl : decl);
                }
                i = end + 2;
                continue;
            }
            if (s.compare(i, 2, "</") == 0) {
                size_t end = s.find('>', i + 2);
                if (end == std::string::npos) {
                    status = -6;
                    continue;
                }
                size_t a = s.find_first_not_of(kSpace, i + 2);
                size_t b = s.find_last_not_of(kSpace, end - 1);
                std::string name = a < end && b >= a ? s.substr(a, b + 1 - a) : std::string();
                XmlNode* top = open.back();
                if (open.size() == 1 || !top->name.isString() || top->name.string() != name) {
                    status = -10;
                    continue;
                }
                open.pop_back();
                i = end + 1;
                continue;
            }
            i = element(open, i + 1);
        }
        if (status == 0 && open.size() > 1) status = -9;
    }

    // A start tag from after its '<'; returns where parsing goes on.
    size_t element(std::vector<XmlNode*>& open, size_t i) {
        size_t n = s.size();
        size_t nameEnd = i;
        while (nameEnd < n && !isSpace(s[nameEnd]) && s[nameEnd] != '>' && s[nameEnd] != '/') ++nameEnd;
        if (nameEnd == i || nameEnd >= n) {
            status = -6;
            return n;
        }
        XmlNode* e = newNode(m, k, kElement);
        e->name = Value(s.substr(i, nameEnd - i));
        size_t j = nameEnd;
        bool empty = false;
        // The attributes as written; they are set last to first (for..in, newest first, then
        // lists them as written). A repeated attribute keeps its first value.
        std::vector<std::pair<std::string, Value>> found;
        std::set<std::string> seen;
        for (;;) {
            while (j < n && isSpace(s[j])) ++j;
            if (j >= n) {
                status = -6;
                return n;
            }
            if (s[j] == '>') {
                ++j;
                break;
            }
            if (s[j] == '/') {
                if (j + 1 < n && s[j + 1] == '>') {
                    empty = true;
                    j += 2;
                    break;
                }
                status = -6;
                return n;
            }
            size_t an = j;
            while (j < n && !isSpace(s[j]) && s[j] != '=' && s[j] != '>' && s[j] != '/') ++j;
            std::string attr = s.substr(an, j - an);
            while (j < n && isSpace(s[j])) ++j;
            if (attr.empty() || j >= n || s[j] != '=') {
                status = -6;
                return n;
            }
            ++j;
            while (j < n && isSpace(s[j])) ++j;
            if (j >= n || (s[j] != '"' && s[j] != '\'')) {
                status = -6;
                return n;
            }
            size_t close = s.find(s[j], j + 1);
            if (close == std::string::npos) {
                status = -8;
                return n;
            }
            // Attributes count against the parse's cap like nodes: one element may not
            // hold millions of them.
            if (++nodes > kMaxXmlNodes) {
                status = -7;
                return n;
            }
            if (seen.insert(m.caseSensitive() ? attr : lowerAscii(attr)).second)
                found.emplace_back(attr, Value(decodeEntities(m, s, j + 1, close)));
            j = close + 1;
        }
        if (!found.empty()) {
            Object* attrs = attributesOf(m, e);
            for (auto it = found.rbegin(); it != found.rend(); ++it) attrs->define(it->first, it->second);
        }
        if (!add(open, e)) return n;
        if (!empty) {
            if (static_cast<int>(open.size()) > kMaxXmlDepth) {
                status = -7;
                return n;
            }
            open.push_back(e);
        }
        return j;
    }
};

void clearChildren(XmlNode* n) {
    for (XmlNode* c : n->children) c->parent = nullptr;
    n->children.clear();
    n->changed();
}

void parseInto(Machine& m, const XmlClasses& k, XmlNode* target, const std::string& text) {
    auto* doc = dynamic_cast<XmlDocument*>(target);
    clearChildren(target);
    if (doc) {
        doc->xmlDecl = Value();
        doc->docTypeDecl = Value();
    }
    if (!m.spendBytes(text.size())) return;
    Parser p{m, k, text, target, doc, doc && doc->ignoresWhite(m)};
    p.run();
    if (doc) doc->status = p.status;
}

// --- Serializing

void openTag(Machine& m, XmlNode* n, std::string& out) {
    out += '<';
    out += m.toString(n->name);
    Object* attrs = n->attributes;
    for (const std::string& a : attributeNames(m, attrs)) {
        if (m.hasException()) return;
        out += ' ';
        out += a;
        out += "=\"";
        out += xmlEscape(m.toString(m.getMember(attrs, a)));
        out += '"';
    }
}

bool hasTags(const XmlNode* n) { return n->isElement() && !n->name.isNull() && !n->name.isUndefined(); }

std::string serialize(Machine& m, XmlNode* top) {
    std::string out;
    if (auto* doc = dynamic_cast<XmlDocument*>(top)) {
        if (doc->xmlDecl.isString()) out += doc->xmlDecl.string();
        else if (!doc->xmlDecl.isUndefined() && !doc->xmlDecl.isNull()) out += m.toString(doc->xmlDecl);
        if (doc->docTypeDecl.isString()) out += doc->docTypeDecl.string();
        else if (!doc->docTypeDecl.isUndefined() && !doc->docTypeDecl.isNull()) out += m.toString(doc->docTypeDecl);
    }
    // (node, next child to write); a node's closing tag is written when its children are done.
    std::vector<std::pair<XmlNode*, size_t>> stack{{top, 0}};
    bool first = true;
    size_t charged = 0;
    while (!stack.empty() && !m.hasException()) {
        // The text made so far is paid for; past the string cap the scripts stop.
        if (out.size() > kMaxStringBytes) {
            m.abort("a string grew too long");
            break;
        }
        if (!m.spendAction() || !m.takeBytes(out.size() - charged)) break;
        charged = out.size();
        auto& [n, next] = stack.back();
        if (next == 0 && first) {
            first = false;
            if (!n->isElement()) {
                if (!n->value.isNull() && !n->value.isUndefined()) out += xmlEscape(m.toString(n->value));
                stack.pop_back();
                first = true;
                continue;
            }
            if (hasTags(n)) {
                openTag(m, n, out);
                out += n->children.empty() ? " />" : ">";
            }
        }
        if (next < n->children.size()) {
            XmlNode* c = n->children[next++];
            stack.emplace_back(c, 0);
            first = true;
            continue;
        }
        if (hasTags(n) && !n->children.empty()) {
            out += "</";
            out += m.toString(n->name);
            out += '>';
        }
        stack.pop_back();
    }
    return out;
}

XmlNode* cloneOne(Machine& m, const XmlClasses& k, XmlNode* src) {
    XmlNode* c = newNode(m, k, src->type);
    c->name = src->name;
    c->value = src->value;
    if (src->attributes) {
        Object* to = attributesOf(m, c);
        for (const std::string& a : attributeNames(m, src->attributes))
            to->define(a, m.getMember(src->attributes, a));
    }
    return c;
}

XmlNode* cloneTree(Machine& m, const XmlClasses& k, XmlNode* src, bool deep) {
    XmlNode* top = cloneOne(m, k, src);
    if (!deep) return top;
    std::vector<std::pair<XmlNode*, XmlNode*>> work{{src, top}};
    size_t made = 1;
    while (!work.empty() && !m.hasException()) {
        auto [from, to] = work.back();
        work.pop_back();
        for (XmlNode* child : from->children) {
            if (++made > kMaxXmlNodes || !m.spendAction()) return top;
            XmlNode* c = cloneOne(m, k, child);
            insertChild(m, to, c, SIZE_MAX);
            work.emplace_back(child, c);
        }
    }
    return top;
}

// --- Namespaces

std::string prefixOf(const std::string& name) {
    size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

// The URI bound to a prefix at n ("xmlns:p" or, for no prefix, "xmlns"), nearest first.
Value namespaceFor(Machine& m, XmlNode* n, const std::string& prefix) {
    std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (XmlNode* p = n; p; p = p->parent) {
        if (p->attributes && p->attributes->hasOwn(attr)) return m.getMember(p->attributes, attr);
    }
    return Value::null();
}

Value prefixFor(Machine& m, XmlNode* n, const std::string& uri) {
    for (XmlNode* p = n; p; p = p->parent) {
        if (!p->attributes) continue;
        for (const std::string& a : attributeNames(m, p->attributes)) {
            if (a.compare(0, 5, "xmlns") != 0 || m.toString(m.getMember(p->attributes, a)) != uri) continue;
            if (a == "xmlns") return Value("");
            if (a.size() > 6 && a[5] == ':') return Value(a.substr(6));
        }
    }
    return Value::null();
}

ArrayObject* childNodes(Machine& m, XmlNode* n) {
    if (!n->childArray || n->childArrayStale) {
        ArrayObject* a = m.newArray();
        for (XmlNode* c : n->children) a->push(Value(c));
        n->childArray = a;
        n->childArrayStale = false;
    }
    return n->childArray;
}

Value nodeOrNull(XmlNode* n) { return n ? Value(n) : Value::null(); }

using Getter = Value (*)(Machine&, XmlNode*);
using Setter = void (*)(Machine&, XmlNode*, const Value&);

struct Accessor {
    const char* name;
    Getter get;
    Setter set;
};

const Accessor kAccessors[] = {
    {"attributes", [](Machine& m, XmlNode* n) { return Value(attributesOf(m, n)); },
     [](Machine&, XmlNode* n, const Value& v) {
         if (v.isObject()) n->attributes = v.object();
     }},
    {"childNodes", [](Machine& m, XmlNode* n) { return Value(childNodes(m, n)); }, nullptr},
    {"firstChild", [](Machine&, XmlNode* n) { return nodeOrNull(n->children.empty() ? nullptr : n->children.front()); },
     nullptr},
    {"lastChild", [](Machine&, XmlNode* n) { return nodeOrNull(n->children.empty() ? nullptr : n->children.back()); },
     nullptr},
    {"localName",
     [](Machine& m, XmlNode* n) -> Value {
         if (!n->isElement() || n->name.isNull() || n->name.isUndefined()) return Value::null();
         std::string s = m.toString(n->name);
         size_t colon = s.find(':');
         return Value(colon == std::string::npos ? s : s.substr(colon + 1));
     },
     nullptr},
    {"namespaceURI",
     [](Machine& m, XmlNode* n) -> Value {
         if (!n->isElement() || n->name.isNull() || n->name.isUndefined()) return Value::null();
         Value v = namespaceFor(m, n, prefixOf(m.toString(n->name)));
         return v.isNull() ? Value("") : v;
     },
     nullptr},
    {"nextSibling",
     [](Machine& m, XmlNode* n) -> Value {
         if (!n->parent) return Value::null();
         size_t i = n->indexInParent(m) + 1;
         return nodeOrNull(i < n->parent->children.size() ? n->parent->children[i] : nullptr);
     },
     nullptr},
    {"nodeName", [](Machine&, XmlNode* n) { return n->name; },
     [](Machine& m, XmlNode* n, const Value& v) { n->name = v.isUndefined() || v.isNull() ? v : Value(m.toString(v)); }},
    {"nodeType", [](Machine&, XmlNode* n) { return Value(n->type); }, nullptr},
    {"nodeValue", [](Machine&, XmlNode* n) { return n->value; },
     [](Machine& m, XmlNode* n, const Value& v) {
         n->value = v.isUndefined() || v.isNull() ? v : Value(m.toString(v));
     }},
    {"parentNode", [](Machine&, XmlNode* n) { return nodeOrNull(n->parent); }, nullptr},
    {"prefix",
     [](Machine& m, XmlNode* n) -> Value {
         if (!n->isElement() || n->name.isNull() || n->name.isUndefined()) return Value::null();
         return Value(prefixOf(m.toString(n->name)));
     },
     nullptr},
    {"previousSibling",
     [](Machine& m, XmlNode* n) -> Value {
         if (!n->parent) return Value::null();
         size_t i = n->indexInParent(m);
         return nodeOrNull(i > 0 ? n->parent->children[i - 1] : nullptr);
     },
     nullptr},
};

}  // namespace

std::string xmlEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

bool xmlDocumentText(Machine& m, Object* o, std::string& out) {
    auto* doc = dynamic_cast<XmlDocument*>(o);
    if (!doc || m.hasException()) return false;
    out = serialize(m, doc);
    return !m.hasException();
}

void installXml(Machine& m) {
    auto k = std::make_shared<XmlClasses>();

    // XMLNode(type, value): an element named value (type 1) or a text node holding it.
    Object* nodeProto = m.newObject();
    k->nodeProto = nodeProto;
    NativeFunction* nodeCtor = m.newConstructor(
        [k](Machine& m, NativeCall& c) -> Value {
            if (!c.constructing) return Value();
            auto* n = adoptNew(c, m.make<XmlNode>(k->nodeProto, m.toNumber(c.arg(0))));
            if (c.count() > 1 && !c.arg(1).isUndefined()) {
                Value v(m.toString(c.arg(1)));
                if (n->isElement()) n->name = v;
                else n->value = v;
            }
            return Value(n);
        },
        nodeProto);
    defineClass(m, "XMLNode", nodeCtor, nodeProto);
    k->nodeCtor = nodeCtor;
    m.addRoot([k](Tracer& t) {
        t.mark(k->nodeProto);
        t.mark(k->nodeCtor);
    });

    for (const Accessor& a : kAccessors) {
        Getter get = a.get;
        Setter set = a.set;
        NativeFunction* g = m.newNative([get](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            return n ? get(m, n) : Value();
        });
        NativeFunction* s = m.newNative([set](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            if (n && set && c.count() > 0) set(m, n, c.arg(0));
            return Value();
        });
        nodeProto->defineAccessor(a.name, g, s, 0);
    }

    const Member kNodeProtoMembers[] = {
        method("appendChild", [](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            XmlNode* child = asNode(c.arg(0));
            if (n && child) insertChild(m, n, child, SIZE_MAX);
            return Value();
        }, 0),
        method("insertBefore", [](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            XmlNode* child = asNode(c.arg(0));
            XmlNode* before = asNode(c.arg(1));
            if (!n || !child || !before || before->parent != n || child == before) return Value();
            insertChild(m, n, child, before->indexInParent(m));
            return Value();
        }, 0),
        method("removeNode", [](Machine& m, NativeCall& c) -> Value {
            if (XmlNode* n = thisNode(c)) detach(m, n);
            return Value();
        }, 0),
        method("cloneNode", [k](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            if (!n) return Value();
            return Value(cloneTree(m, *k, n, m.toBoolean(c.arg(0))));
        }, 0),
        method("hasChildNodes", [](Machine&, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            return n ? Value(!n->children.empty()) : Value();
        }, 0),
        method("getNamespaceForPrefix", [](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            if (!n || c.count() == 0) return Value::null();
            return namespaceFor(m, n, m.toString(c.arg(0)));
        }, 0),
        method("getPrefixForNamespace", [](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            if (!n || c.count() == 0) return Value::null();
            return prefixFor(m, n, m.toString(c.arg(0)));
        }, 0),
        method("toString", [](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            return n ? Value(serialize(m, n)) : Value();
        }, 0),
    };
    defineMembers(m, nodeProto, kNodeProtoMembers);

    // XML(text): a document, parsed from text when one is given. Its prototype is an XMLNode
    // made by the player without a constructor property of its own.
    Object* xmlProto = m.make<Object>(nodeProto);
    xmlProto->define("__constructor__", Value(nodeCtor), kDontEnum | kOnlySwf6Up);
    NativeFunction* xmlCtor = m.newNative([k](Machine& m, NativeCall& c) -> Value {
        if (!c.constructing) return Value();
        auto* doc = adoptNew(c, m.make<XmlDocument>(k->nodeProto));
        if (c.count() > 0 && !c.arg(0).isUndefined()) parseInto(m, *k, doc, textOf(m, c.arg(0)));
        return Value(doc);
    });
    xmlCtor->define("prototype", Value(xmlProto), kDontEnum | kDontDelete);
    m.global()->define("XML", Value(xmlCtor), kDontEnum);

    const Member kXmlProtoMembers[] = {
        scriptLike("addRequestHeader", addRequestHeader, 0),
        method("createElement", [k](Machine& m, NativeCall& c) -> Value {
            if (c.arg(0).isUndefined()) return Value();
            XmlNode* n = newNode(m, *k, kElement);
            n->name = Value(textOf(m, c.arg(0)));
            return Value(n);
        }, 0),
        method("createTextNode", [k](Machine& m, NativeCall& c) -> Value {
            if (c.arg(0).isUndefined()) return Value();
            XmlNode* n = newNode(m, *k, kText);
            n->value = Value(textOf(m, c.arg(0)));
            return Value(n);
        }, 0),
        scriptLike("getBytesLoaded", [](Machine& m, NativeCall& c) {
            return m.getMember(c.thisValue, "_bytesLoaded");
        }, 0),
        scriptLike("getBytesTotal", [](Machine& m, NativeCall& c) {
            return m.getMember(c.thisValue, "_bytesTotal");
        }, 0),
        method("load", [](Machine& m, NativeCall& c) -> Value {
            return loadInto(m, c.thisObject(), c.count() ? c.arg(0) : Value());
        }, 0),
        scriptLike("onData", onDataParsedBy("parseXML"), 0),  // the document parsed
        scriptLike("onLoad", [](Machine&, NativeCall&) { return Value(); }, 0),
        method("parseXML", [k](Machine& m, NativeCall& c) -> Value {
            XmlNode* n = thisNode(c);
            if (!n || c.arg(0).isUndefined()) return Value();
            parseInto(m, *k, n, textOf(m, c.arg(0)));
            return Value();
        }, 0),
        method("send", [](Machine&, NativeCall& c) -> Value {
            // The answer would go to a browser window: the saver opens none, so nothing is
            // sent (not even to the host, which treats getURL's "fscommand:" as commands).
            return Value(c.count() > 0 && !c.arg(0).isUndefined());
        }, 0),
        method("sendAndLoad", [](Machine& m, NativeCall& c) -> Value {
            Object* target = c.arg(1).object();
            if (c.count() == 0 || !target) return Value(false);
            return loadInto(m, target, c.arg(0));
        }, 0),
    };
    defineMembers(m, xmlProto, kXmlProtoMembers);
}

}  // namespace swf::script::builtins
