// The movie's ways out of the process: LocalConnection, flash.external.ExternalInterface,
// flash.net.FileReference and FileReferenceList, PrintJob, XMLSocket. In a screen saver none of them
// reaches anything: no other movie listens, there is no container to call, no file dialog opens
// and nothing is printed. The objects and their members exist as the player has them; every
// request answers as it does when the other side is missing.
#include "script/builtins/ClassHelpers.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

constexpr uint32_t kConstant = kDontEnum | kDontDelete | kReadOnly;

// --- LocalConnection

void installLocalConnection(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = plainClass(m, proto);
    defineClass(m, "LocalConnection", ctor, proto);
    const uint32_t flags = kHidden | kOnlySwf6Up;
    // The name is free (no other movie runs), but nothing will ever arrive on it.
    const Member kProtoMembers[] = {
        method("connect", [](Machine& m, NativeCall& c) -> Value {
            return Value(c.arg(0).isString() && !m.toString(c.arg(0)).empty());
        }, flags),
        method("close", nothingNative, flags),
        method("domain", [](Machine&, NativeCall&) -> Value { return Value("localhost"); }, flags),
        // send: accepted, then reported as not delivered (no movie listens on the name).
        method("send", [](Machine& m, NativeCall& c) -> Value {
            if (c.count() < 2 || !c.arg(0).isString() || !c.arg(1).isString()) return Value(false);
            deferStatus(m, c.thisObject(), "", "error");
            return Value(true);
        }, flags),
    };
    defineMembers(m, proto, kProtoMembers);
}

// --- ExternalInterface

std::string escapeXml(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (out.size() > kMaxStringBytes) break;  // too long to keep: the caller refuses it
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += ch;
        }
    }
    return out;
}

std::string unescapeXml(const std::string& s) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        if (s[i] == '&') {
            for (const auto& [entity, ch] : entities) {
                if (s.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
                    out += ch;
                    i += std::char_traits<char>::length(entity);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += s[i++];
    }
    return out;
}

void installExternalInterface(Machine& m) {
    Object* package = flashPackage(m, "external");
    Object* proto = m.newObject();
    NativeFunction* ctor = plainClass(m, proto);
    definePackageClass(package, "ExternalInterface", ctor, proto, kDontEnum | kOnlySwf8Up);
    Object* ei = ctor;
    ei->define("constructor", m.getMember(m.global(), "Function"));

    // No container hosts the movie: nothing is available, a call gives null, a callback is
    // not registered.
    const Member kExternalInterfaceMembers[] = {
        accessor("available", [](Machine&, NativeCall&) -> Value { return Value(false); }, nullptr),
        scriptedMethod("call", [](Machine&, NativeCall&) -> Value { return Value::null(); }),
        scriptedMethod("addCallback", [](Machine&, NativeCall&) -> Value { return Value(false); }),
        // The player's own helpers behind call and addCallback.
        method("_addCallback", [](Machine&, NativeCall&) -> Value { return Value(false); }),
        method("_callOut", [](Machine&, NativeCall&) -> Value { return Value::null(); }),
        method("_evalJS", [](Machine&, NativeCall&) -> Value { return Value::null(); }),
        method("_initJS", nothingNative),
        method("_objectID", [](Machine&, NativeCall&) -> Value { return Value::null(); }),
        // Escaping grows a string up to six times: the result is charged and capped like a join.
        method("_escapeXML", [](Machine& m, NativeCall& c) -> Value {
            std::string out = escapeXml(m.toString(c.arg(0)));
            return joinPieces(m, {out});
        }),
        method("_unescapeXML", [](Machine& m, NativeCall& c) -> Value {
            return Value(unescapeXml(m.toString(c.arg(0))));
        }),
        method("_jsQuoteString", [](Machine& m, NativeCall& c) -> Value {
            std::string out;
            for (char ch : m.toString(c.arg(0))) {
                if (out.size() > kMaxStringBytes) break;  // joinPieces refuses it
                if (ch == '"' || ch == '\\') out += '\\';
                out += ch;
            }
            return joinPieces(m, {out});
        }),
    };
    defineMembers(m, ei, kExternalInterfaceMembers);
    for (const char* name : {"_argumentsToAS", "_argumentsToXML", "_arrayToAS", "_arrayToJS", "_arrayToXML", "_callIn",
                             "_objectToAS", "_objectToJS", "_objectToXML", "_toAS", "_toJS", "_toXML"})
        defineScriptedMethod(m, ei, name, nothingNative);
    ei->changeFlags("", kConstant, 0);
}

// --- FileReference, FileReferenceList

// A class whose prototype is a broadcaster with browse (and more) from SWF 8 on.
Object* fileClass(Machine& m, Object* package, const char* name, NativeFn init,
                  std::initializer_list<const char*> methods) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [init](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            Object* self = c.thisObject();
            if (!self) return Value();
            ArrayObject* listeners = m.newArray();
            listeners->define("constructor", m.getMember(m.global(), "Array"), kHidden);
            self->define("_listeners", Value(listeners));
            return init(m, c);
        },
        proto);
    definePackageClass(package, name, ctor, proto);
    initializeBroadcaster(m, proto);
    proto->changeFlags("", kHidden, 0);
    // No dialog opens: browse answers that it did, and the listeners hear onCancel on the next
    // frame, as when the user closes the dialog; nothing is ever selected or sent.
    proto->defineNative(m, "browse", [](Machine& m, NativeCall& c) -> Value {
        Object* self = c.thisObject();
        return Value(deferCall(m, self, "broadcastMessage", {Value("onCancel"), Value(self)}));
    }, kHidden | kOnlySwf8Up);
    for (const char* method : methods)
        proto->defineNative(m, method, [](Machine&, NativeCall&) -> Value { return Value(false); },
                            kHidden | kOnlySwf8Up);
    return proto;
}

void installFileReference(Machine& m) {
    Object* net = flashPackage(m, "net");
    fileClass(m, net, "FileReference", [](Machine& m, NativeCall& c) -> Value {
        initializeFileReference(m, c.thisObject());
        return Value();
    }, {"upload", "download", "cancel"});
    // fileList: an empty array. (A newer player leaves it undefined until files are chosen.)
    fileClass(m, net, "FileReferenceList", [](Machine& m, NativeCall& c) -> Value {
        Value list = m.construct(m.getMember(m.global(), "Array"), {});
        c.thisObject()->define("fileList", list);
        return Value();
    }, {});
}

// --- PrintJob

void installPrintJob(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            noteConstructed(m, c);
            // The page's measures appear on the prototype when the first job is made (on
            // whatever object the prototype is by then).
            Object* p = c.callee ? m.getMember(c.callee, "prototype").object() : nullptr;
            // No job started: each reads 0 on a job, undefined on the prototype itself (listed
            // newest first by for..in).
            if (p && !p->hasOwn("orientation")) {
                for (const char* name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"})
                    defineNativeAccessor(
                        m, p, name,
                        [name](Machine&, NativeCall& c) -> Value {
                            Object* self = c.thisObject();
                            return self && !self->hasOwn(name) ? Value(0) : Value();
                        },
                        nothingNative);
            }
            return Value();
        },
        proto);
    defineClass(m, "PrintJob", ctor, proto);
    // Before SWF 7 the class is there, but its prototype shows neither its methods nor its links.
    proto->changeFlags("constructor", kOnlySwf7Up, 0);
    proto->changeFlags("__proto__", kOnlySwf7Up, 0);
    // The saver never prints: start is refused, so no page is added and nothing is sent.
    const Member kProtoMembers[] = {
        method("start", [](Machine&, NativeCall&) -> Value { return Value(false); }, kHidden | kOnlySwf7Up),
        method("addPage", [](Machine&, NativeCall&) -> Value { return Value(false); }, kHidden | kOnlySwf7Up),
        method("send", nothingNative, kHidden | kOnlySwf7Up),
    };
    defineMembers(m, proto, kProtoMembers);
}

// --- XMLSocket

// The saver opens no connection: connect answers false and the socket hears onConnect(false)
// at the next frame, as a failed connection is reported; send and close have nothing to act on.
// onData's default parses what arrived as XML and hands the document to onXML.
void installXmlSocket(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = plainClass(m, proto);
    defineClass(m, "XMLSocket", ctor, proto);
    const Member kProtoMembers[] = {
        method("connect", [](Machine& m, NativeCall& c) -> Value {
            deferCall(m, c.thisObject(), "onConnect", {Value(false)});
            return Value(false);
        }),
        method("send", nothingNative),
        method("close", nothingNative),
        method("onData", [](Machine& m, NativeCall& c) -> Value {
            Value doc = m.construct(m.getMember(m.global(), "XML"), {c.arg(0)});
            if (m.hasException()) return Value();
            m.callMethod(c.thisValue, "onXML", {doc});
            return Value();
        }),
    };
    defineMembers(m, proto, kProtoMembers);
}

}  // namespace

void initializeFileReference(Machine& m, Object* o) {
    if (!o) return;
    for (const char* name : {"creationDate", "creator", "modificationDate", "name", "size", "type"})
        defineNativeAccessor(m, o, name, nothingNative, nothingNative);
    o->define("postData", Value(m.toString(Value())));
}

void installConnections(Machine& m) {
    installLocalConnection(m);
    installExternalInterface(m);
    installFileReference(m);
    addNativeNumber(m, 2204, 200, [](Machine& m, NativeCall& c) -> Value {
        initializeFileReference(m, c.arg(0).isObject() ? c.arg(0).object() : c.thisObject());
        return Value();
    });
    installPrintJob(m);
    installXmlSocket(m);
}

}  // namespace swf::script::builtins
