// swflist MOVIE.swf: prints the movie's tags (sprites' tags indented beneath them) and, for every
// script (frame actions, init actions, clip events, button actions), its action records as the
// engine decodes them, one a line with its index, so that what a script does can be read
// without its source.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Limits.h"
#include "format/Actions.h"
#include "format/MovieFile.h"
#include "format/Tags.h"

namespace {

using namespace swf;

const char* tagName(uint16_t code) {
    switch (code) {
    case kTagEnd: return "End";
    case kTagShowFrame: return "ShowFrame";
    case kTagDefineShape: return "DefineShape";
    case kTagPlaceObject: return "PlaceObject";
    case kTagRemoveObject: return "RemoveObject";
    case kTagDefineBits: return "DefineBits";
    case kTagDefineButton: return "DefineButton";
    case kTagJPEGTables: return "JPEGTables";
    case kTagSetBackgroundColor: return "SetBackgroundColor";
    case kTagDefineFont: return "DefineFont";
    case kTagDefineText: return "DefineText";
    case kTagDoAction: return "DoAction";
    case kTagDefineFontInfo: return "DefineFontInfo";
    case kTagDefineBitsLossless: return "DefineBitsLossless";
    case kTagDefineBitsJPEG2: return "DefineBitsJPEG2";
    case kTagDefineShape2: return "DefineShape2";
    case kTagPlaceObject2: return "PlaceObject2";
    case kTagRemoveObject2: return "RemoveObject2";
    case kTagDefineShape3: return "DefineShape3";
    case kTagDefineText2: return "DefineText2";
    case kTagDefineButton2: return "DefineButton2";
    case kTagDefineBitsJPEG3: return "DefineBitsJPEG3";
    case kTagDefineBitsLossless2: return "DefineBitsLossless2";
    case kTagDefineEditText: return "DefineEditText";
    case kTagDefineSprite: return "DefineSprite";
    case kTagFrameLabel: return "FrameLabel";
    case kTagDefineMorphShape: return "DefineMorphShape";
    case kTagDefineFont2: return "DefineFont2";
    case kTagExportAssets: return "ExportAssets";
    case kTagDoInitAction: return "DoInitAction";
    case kTagDefineFontInfo2: return "DefineFontInfo2";
    case kTagFileAttributes: return "FileAttributes";
    case kTagPlaceObject3: return "PlaceObject3";
    case kTagDefineFontAlignZones: return "DefineFontAlignZones";
    case kTagDefineFont3: return "DefineFont3";
    case kTagDefineShape4: return "DefineShape4";
    case kTagDefineMorphShape2: return "DefineMorphShape2";
    case kTagDefineBitsJPEG4: return "DefineBitsJPEG4";
    default: return nullptr;
    }
}

const char* actionName(uint8_t code) {
    switch (code) {
    case kActionEnd: return "End";
    case kActionNextFrame: return "NextFrame";
    case kActionPrevFrame: return "PrevFrame";
    case kActionPlay: return "Play";
    case kActionStop: return "Stop";
    case kActionToggleQuality: return "ToggleQuality";
    case kActionStopSounds: return "StopSounds";
    case kActionAdd: return "Add";
    case kActionSubtract: return "Subtract";
    case kActionMultiply: return "Multiply";
    case kActionDivide: return "Divide";
    case kActionEquals: return "Equals";
    case kActionLess: return "Less";
    case kActionAnd: return "And";
    case kActionOr: return "Or";
    case kActionNot: return "Not";
    case kActionStringEquals: return "StringEquals";
    case kActionStringLength: return "StringLength";
    case kActionStringExtract: return "StringExtract";
    case kActionPop: return "Pop";
    case kActionToInteger: return "ToInteger";
    case kActionGetVariable: return "GetVariable";
    case kActionSetVariable: return "SetVariable";
    case kActionSetTarget2: return "SetTarget2";
    case kActionStringAdd: return "StringAdd";
    case kActionGetProperty: return "GetProperty";
    case kActionSetProperty: return "SetProperty";
    case kActionCloneSprite: return "CloneSprite";
    case kActionRemoveSprite: return "RemoveSprite";
    case kActionTrace: return "Trace";
    case kActionStartDrag: return "StartDrag";
    case kActionEndDrag: return "EndDrag";
    case kActionStringLess: return "StringLess";
    case kActionThrow: return "Throw";
    case kActionCastOp: return "CastOp";
    case kActionImplementsOp: return "ImplementsOp";
    case kActionFSCommand2: return "FSCommand2";
    case kActionRandomNumber: return "RandomNumber";
    case kActionMBStringLength: return "MBStringLength";
    case kActionCharToAscii: return "CharToAscii";
    case kActionAsciiToChar: return "AsciiToChar";
    case kActionGetTime: return "GetTime";
    case kActionMBStringExtract: return "MBStringExtract";
    case kActionMBCharToAscii: return "MBCharToAscii";
    case kActionMBAsciiToChar: return "MBAsciiToChar";
    case kActionDelete: return "Delete";
    case kActionDelete2: return "Delete2";
    case kActionDefineLocal: return "DefineLocal";
    case kActionCallFunction: return "CallFunction";
    case kActionReturn: return "Return";
    case kActionModulo: return "Modulo";
    case kActionNewObject: return "NewObject";
    case kActionDefineLocal2: return "DefineLocal2";
    case kActionInitArray: return "InitArray";
    case kActionInitObject: return "InitObject";
    case kActionTypeOf: return "TypeOf";
    case kActionTargetPath: return "TargetPath";
    case kActionEnumerate: return "Enumerate";
    case kActionAdd2: return "Add2";
    case kActionLess2: return "Less2";
    case kActionEquals2: return "Equals2";
    case kActionToNumber: return "ToNumber";
    case kActionToString: return "ToString";
    case kActionPushDuplicate: return "PushDuplicate";
    case kActionStackSwap: return "StackSwap";
    case kActionGetMember: return "GetMember";
    case kActionSetMember: return "SetMember";
    case kActionIncrement: return "Increment";
    case kActionDecrement: return "Decrement";
    case kActionCallMethod: return "CallMethod";
    case kActionNewMethod: return "NewMethod";
    case kActionInstanceOf: return "InstanceOf";
    case kActionEnumerate2: return "Enumerate2";
    case kActionBitAnd: return "BitAnd";
    case kActionBitOr: return "BitOr";
    case kActionBitXor: return "BitXor";
    case kActionBitLShift: return "BitLShift";
    case kActionBitRShift: return "BitRShift";
    case kActionBitURShift: return "BitURShift";
    case kActionStrictEquals: return "StrictEquals";
    case kActionGreater: return "Greater";
    case kActionStringGreater: return "StringGreater";
    case kActionExtends: return "Extends";
    default: return nullptr;
    }
}

// A string as a script literal: quoted, with control characters escaped.
std::string quoted(const std::string& s) {
    // Each byte is read as unsigned char, so bytes from 0x80 up are never below 0x20 and pass
    // through unescaped; only quote, backslash and bytes under 0x20 are rewritten, e.g. a tab
    // (0x09) becomes \x09.
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch < 0x20) {
            char buf[8];
            // The largest output here is "\x1f" plus the terminator, five bytes, so the 8-byte
            // buffer cannot overflow.
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// %.17g prints enough significant digits to tell any two doubles apart and drops trailing zeros: 3
// prints as "3", while 0.1 prints as "0.10000000000000001". Its longest output, such as
// "-1.2345678901234567e+308", fits in the 32-byte buffer.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The suffix or prefix shows the type the record stored, since several kinds print the same
// digits. A Float 1.5 gives "1.5f", an Integer 7 gives "7i", a Double 7 gives "7", register 3
// gives "r:3", and constant 2 gives "c:2". That last number matches the "2:" entry printed for the
// ConstantPool.
std::string pushed(const act::PushValue& v) {
    switch (v.kind) {
    case act::PushValue::String: return quoted(v.text);
    case act::PushValue::Float: return number(v.number) + "f";
    case act::PushValue::Null: return "null";
    case act::PushValue::Undefined: return "undefined";
    case act::PushValue::Register: return "r:" + number(v.number);
    // Booleans keep their value in the number field, and any nonzero value reads as true.
    case act::PushValue::Boolean: return v.number != 0 ? "true" : "false";
    case act::PushValue::Double: return number(v.number);
    case act::PushValue::Integer: return number(v.number) + "i";
    case act::PushValue::Constant: return "c:" + number(v.number);
    }
    // Reached only if kind holds a value outside the listed enumerators, because the switch has no
    // default.
    return "?";
}

// One record, without its index.
std::string describe(const Action& a, std::vector<const ActionBlock*>& bodies) {
    std::string out;
    if (const auto* s = std::get_if<act::Simple>(&a)) {
        const char* n = actionName(s->code);
        // An opcode that actionName does not know still gets a line, as its hex code, e.g. "Action
        // 0x99".
        if (n) return n;
        char buf[32];
        std::snprintf(buf, sizeof buf, "Action 0x%02x", s->code);
        return buf;
    }
    if (const auto* u = std::get_if<act::Unknown>(&a)) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "Unknown 0x%02x (skipped)", u->code);
        return buf;
    }
    if (const auto* g = std::get_if<act::GotoFrame>(&a)) return "GotoFrame " + std::to_string(g->frame);
    if (const auto* g = std::get_if<act::GetURL>(&a)) return "GetURL " + quoted(g->url) + " " + quoted(g->target);
    if (const auto* s = std::get_if<act::StoreRegister>(&a)) return "StoreRegister " + std::to_string(s->reg);
    if (const auto* c = std::get_if<act::ConstantPool>(&a)) {
        out = "ConstantPool";
        const std::vector<std::string>& strings = c->pool->strings;
        // The pool ["a","b"] prints as `ConstantPool 0:"a" 1:"b"`. These indexes are the ones that
        // "c:N" push values refer to.
        for (size_t i = 0; i < strings.size(); ++i) out += " " + std::to_string(i) + ":" + quoted(strings[i]);
        return out;
    }
    if (const auto* w = std::get_if<act::WaitForFrame>(&a))
        return "WaitForFrame " + std::to_string(w->frame) + " skip " + std::to_string(w->skipCount);
    if (const auto* w = std::get_if<act::WaitForFrame2>(&a)) return "WaitForFrame2 skip " + std::to_string(w->skipCount);
    if (const auto* s = std::get_if<act::SetTarget>(&a)) return "SetTarget " + quoted(s->target);
    if (const auto* g = std::get_if<act::GotoLabel>(&a)) return "GotoLabel " + quoted(g->label);
    if (const auto* p = std::get_if<act::Push>(&a)) {
        out = "Push";
        // The first value follows a space and later ones follow ", ". A String "x" and an Integer
        // 2 print as `Push "x", 2i`.
        for (size_t i = 0; i < p->values.size(); ++i) out += (i ? ", " : " ") + pushed(p->values[i]);
        return out;
    }
    if (const auto* j = std::get_if<act::Jump>(&a)) return "Jump -> " + std::to_string(j->target);
    if (const auto* j = std::get_if<act::If>(&a)) return "If -> " + std::to_string(j->target);
    if (const auto* g = std::get_if<act::GetURL2>(&a))
        return "GetURL2 method " + std::to_string(g->sendVarsMethod) + (g->loadTarget ? " target" : "") +
               (g->loadVariables ? " variables" : "");
    // The std::string wrapper is needed because adding a const char* to a string literal is
    // pointer arithmetic, not concatenation. A zero scene bias is left out of the text.
    if (const auto* g = std::get_if<act::GotoFrame2>(&a))
        return std::string("GotoFrame2") + (g->play ? " play" : "") +
               (g->sceneBias ? " bias " + std::to_string(g->sceneBias) : "");
    if (const auto* f = std::get_if<act::DefineFunction>(&a)) {
        // A version of 2 selects the DefineFunction2 label and, further down, the register count
        // and flag list.
        out = (f->version == 2 ? "DefineFunction2 " : "DefineFunction ") + quoted(f->name) + " (";
        for (size_t i = 0; i < f->params.size(); ++i) {
            if (i) out += ", ";
            out += f->params[i].name;
            // A register of 0 prints no suffix. A parameter x held in register 2 prints as "x:r2".
            if (f->params[i].reg) out += ":r" + std::to_string(f->params[i].reg);
        }
        out += ")";
        if (f->version == 2) {
            out += " registers " + std::to_string(f->registerCount);
            // The flags print in this fixed order, and only the ones that are set appear.
            const std::pair<bool, const char*> flags[] = {
                {f->preloadParent, "preloadParent"},       {f->preloadRoot, "preloadRoot"},
                {f->suppressSuper, "suppressSuper"},       {f->preloadSuper, "preloadSuper"},
                {f->suppressArguments, "suppressArguments"}, {f->preloadArguments, "preloadArguments"},
                {f->suppressThis, "suppressThis"},         {f->preloadThis, "preloadThis"},
                {f->preloadGlobal, "preloadGlobal"}};
            for (const auto& [on, name] : flags)
                if (on) out += std::string(" ") + name;
        }
        // The body is handed back instead of being listed here. That way listBlock prints the
        // function's header line first and its body indented beneath it.
        if (f->body) bodies.push_back(f->body.get());
        return out;
    }
    if (const auto* w = std::get_if<act::With>(&a)) return "With until " + std::to_string(w->end);
    if (const auto* t = std::get_if<act::Try>(&a)) {
        out = "Try";
        if (t->hasCatch)
            out += " catch " + (t->catchInRegister ? "r" + std::to_string(t->catchRegister) : t->catchName) + " at " +
                   std::to_string(t->catchStart);
        if (t->hasFinally) out += " finally at " + std::to_string(t->finallyStart);
        return out + " end " + std::to_string(t->end);
    }
    return "?";
}

// Prints each record in the block with its index right-aligned in four columns after indent
// spaces. Function bodies are listed recursively six columns deeper, directly after the record
// that defines them. Then comes an "(end)" line, followed by the decoder's error if it stopped
// early.
void listBlock(const ActionBlock& block, int indent) {
    for (size_t i = 0; i < block.actions.size(); ++i) {
        // The vector is created fresh for each record, so a body is listed only under the record
        // that defined it.
        std::vector<const ActionBlock*> bodies;
        const std::string text = describe(block.actions[i], bodies);
        // Printing "" with width %*s emits exactly indent spaces.
        std::printf("%*s%4zu  %s\n", indent, "", i, text.c_str());
        for (const ActionBlock* body : bodies) listBlock(*body, indent + 6);
    }
    // The end line's index is the record count, the position just past the last record. A
    // three-record block lists indexes 0 to 2, then "   3  (end)".
    std::printf("%*s%4zu  (end)\n", indent, "", block.actions.size());
    if (!block.error.empty()) std::printf("%*s      decoding stopped: %s\n", indent, "", block.error.c_str());
}

// One ActionBudget, created from kMaxActionRecordsPerMovie, is given to every action decode in the
// listing. That covers frame scripts, init actions, clip events, button actions and the same calls
// inside sprites. swfVersion is passed on to the PlaceObject reader.
struct Lister {
    const MovieFile& file;
    int swfVersion;
    ActionBudget budget{kMaxActionRecordsPerMovie};

    // Returns a new reader positioned at the start of the tag's body, which lies at t.offset
    // inside file.body. Offsets must therefore be relative to file.body.
    Reader bodyOf(const Tag& t) const { return Reader(file.body.data() + t.offset, t.length); }

    void listActions(const std::shared_ptr<const ActionBlock>& block, int indent) {
        if (block) listBlock(*block, indent);
    }

    // Each tag goes through two passes. The first switch builds a summary for the tag's own line.
    // The second, on a fresh reader, prints details and scripts indented beneath it. The frame
    // counter restarts for each tag list, so a sprite numbers its own frames from 1. nesting
    // limits how deep sprites are followed.
    void listTags(const std::vector<Tag>& tags, int indent, int nesting) {
        int frame = 1;
        for (const Tag& t : tags) {
            const char* name = tagName(t.code);
            Reader r = bodyOf(t);
            std::string extra;
            switch (t.code) {
            case kTagShowFrame:
                // Post-increment means the first ShowFrame reads "(end of frame 1)".
                extra = "(end of frame " + std::to_string(frame++) + ")";
                break;
            case kTagFrameLabel:
                // strnlen stops at a NUL or at the end of the tag's remaining bytes, whichever
                // comes first. A label with no terminator therefore stops at the tag boundary.
                extra = quoted(std::string(reinterpret_cast<const char*>(r.here()),
                                           strnlen(reinterpret_cast<const char*>(r.here()), r.remaining())));
                break;
            case kTagDefineSprite:
            case kTagDefineButton:
            case kTagDefineButton2:
            case kTagDefineShape:
            case kTagDefineShape2:
            case kTagDefineShape3:
            case kTagDefineShape4:
            case kTagDefineEditText:
            case kTagDefineText:
            case kTagDefineText2:
            case kTagDefineMorphShape:
            case kTagDefineMorphShape2:
                // Each of these tag types starts its body with a 16-bit character id, and only
                // that id is read here.
                extra = "id " + std::to_string(r.readU16());
                break;
            default:
                break;
            }
            if (name) std::printf("%*s%s %s\n", indent, "", name, extra.c_str());
            else std::printf("%*sTag %u (%u bytes)\n", indent, "", t.code, t.length);
            // The reader is reset because the first switch may already have consumed the id bytes,
            // and the readers below start from the beginning of the body.
            r = bodyOf(t);
            switch (t.code) {
            case kTagDoAction:
                // The whole DoAction body is action bytes.
                listActions(decodeActions(r.here(), r.remaining(), budget), indent + 2);
                break;
            case kTagDoInitAction: {
                // DoInitAction places the target sprite id before its action bytes, so the id is
                // read first and decoding starts after it.
                const uint16_t sprite = r.readU16();
                std::printf("%*s(for sprite %u)\n", indent + 2, "", sprite);
                listActions(decodeActions(r.here(), r.remaining(), budget), indent + 2);
                break;
            }
            case kTagPlaceObject2:
            case kTagPlaceObject3: {
                PlaceObject p;
                // The tag code picks the record layout, 2 or 3. The movie's version and the shared
                // budget are passed through.
                readPlaceObject(r, t.code == kTagPlaceObject2 ? 2 : 3, swfVersion, p, &budget);
                // The strings made from to_string and quoted are temporaries that last until this
                // full expression ends. Their c_str() pointers therefore remain valid while printf
                // runs.
                std::printf("%*sdepth %u%s%s%s\n", indent + 2, "", p.depth, p.move ? " move" : "",
                            p.characterId ? (" character " + std::to_string(*p.characterId)).c_str() : "",
                            p.name ? (" name " + quoted(*p.name)).c_str() : "");
                for (const ClipAction& c : p.clipActions) {
                    // The event mask prints in hex, and the key code appears only when it is
                    // nonzero.
                    std::printf("%*sclip event 0x%x%s\n", indent + 2, "", c.events,
                                c.keyCode ? (" key " + std::to_string(c.keyCode)).c_str() : "");
                    listActions(c.actions, indent + 4);
                }
                break;
            }
            case kTagDefineButton:
            case kTagDefineButton2: {
                DefineButton b;
                readDefineButton(r, t.code == kTagDefineButton ? 1 : 2, b, &budget);
                for (const ButtonAction& a : b.actions) {
                    std::printf("%*sbutton condition 0x%x%s\n", indent + 2, "", a.conditions,
                                a.keyCode ? (" key " + std::to_string(a.keyCode)).c_str() : "");
                    listActions(a.actions, indent + 4);
                }
                break;
            }
            case kTagDefineEditText: {
                DefineEditText e;
                // If the record fails to parse, only the tag's own line is printed.
                if (!readDefineEditText(r, e)) break;
                std::printf("%*sfont %u height %u%s%s%s%s%s%s", indent + 2, "", e.fontId, e.fontHeight,
                            e.useOutlines ? " outlines" : "", e.html ? " html" : "", e.multiline ? " multiline" : "",
                            e.wordWrap ? " wrap" : "", e.autoSize ? " autosize" : "", e.readOnly ? "" : " editable");
                if (!e.variableName.empty()) std::printf(" variable %s", quoted(e.variableName).c_str());
                // Only the first 80 bytes of the initial text are shown.
                if (e.hasText) std::printf(" text %s", quoted(e.initialText.substr(0, 80)).c_str());
                std::printf("\n");
                break;
            }
            case kTagDefineFont:
            case kTagDefineFont2:
            case kTagDefineFont3: {
                DefineFont f;
                // The tag code maps to the reader version: DefineFont is 1, DefineFont2 is 2 and
                // DefineFont3 is 3.
                const int version = t.code == kTagDefineFont ? 1 : t.code == kTagDefineFont2 ? 2 : 3;
                if (!readDefineFont(r, version, f)) break;
                std::string chars;
                for (uint16_t c : f.codeTable) {
                    if (chars.size() >= 80) {
                        chars += "...";
                        break;
                    }
                    if (c >= 0x20 && c < 0x7f) chars += char(c);
                    else chars += "\\u" + std::to_string(c);
                }
                std::printf("%*sfont %u %s%s%s, %zu glyphs%s%s\n", indent + 2, "", f.fontId, quoted(f.fontName).c_str(),
                            f.bold ? " bold" : "", f.italic ? " italic" : "", f.glyphShapeTable.size(),
                            chars.empty() ? "" : " ", chars.empty() ? "" : quoted(chars).c_str());
                break;
            }
            case kTagDefineFontInfo:
            case kTagDefineFontInfo2: {
                DefineFontInfo f;
                if (!readDefineFontInfo(r, t.code == kTagDefineFontInfo ? 1 : 2, 0xffff, f)) break;
                std::printf("%*sfor font %u %s%s%s\n", indent + 2, "", f.fontId, quoted(f.fontName).c_str(),
                            f.fontFlagsBold ? " bold" : "", f.fontFlagsItalic ? " italic" : "");
                break;
            }
            case kTagDefineSprite: {
                // Skips the two 16-bit fields that come before the nested tags. The first of them
                // is the id printed on the tag line.
                r.readU16();
                r.readU16();
                // Past 32 levels of nesting, a sprite's inner tags are not listed, which bounds
                // the recursion.
                if (nesting >= 32) break;
                std::vector<Tag> inner;
                std::string error, truncation;
                Reader rest = r.sub(r.remaining());
                // The base offset of t.offset + 4 accounts for the four bytes just skipped. Inner
                // tag offsets then index file.body directly, as bodyOf expects. The error string
                // is discarded, and only truncation is shown.
                readTags(rest, t.offset + 4, inner, error, truncation);
                listTags(inner, indent + 4, nesting + 1);
                if (!truncation.empty()) std::printf("%*s(%s)\n", indent + 4, "", truncation.c_str());
                break;
            }
            default:
                break;
            }
        }
    }
};

}  // namespace

// Exits with 2 on a usage error, 1 if the file cannot be opened or the movie cannot be parsed, and
// 0 otherwise. A truncated movie is still listed and still exits 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: swflist MOVIE.swf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "swflist: cannot read %s\n", argv[1]);
        return 1;
    }
    // The extra parentheses around the first iterator stop this line from parsing as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MovieFile file;
    std::string error;
    if (!readMovieFile(bytes.data(), bytes.size(), file, error)) {
        std::fprintf(stderr, "swflist: %s\n", error.c_str());
        return 1;
    }
    const MovieHeader& h = file.header;
    // At most three characters of the signature are printed. Width and height are the frame
    // rectangle's extents in twips.
    std::printf("%.3s version %u, %d x %d twips, %.2f frames a second, %u frames\n", h.signature, h.version,
                h.frameSize.xMax - h.frameSize.xMin, h.frameSize.yMax - h.frameSize.yMin, h.frameRate,
                h.frameCount);
    Lister lister{file, h.version};
    lister.listTags(file.tags, 0, 0);
    // The truncation note is printed after all the tags that were read.
    if (!file.truncation.empty()) std::printf("(%s)\n", file.truncation.c_str());
    return 0;
}
