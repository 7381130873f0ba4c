// Action records: the bytes of DoAction, DoInitAction, button and clip-event actions and of
// function bodies, decoded once at load. Jump targets, with/try block ends and function bodies
// are resolved to record indices, so the machine never looks at bytes again. A malformed action
// ends its block there (the block keeps the records before it).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace swf {

// Action codes, as named by the SWF format.
enum ActionCode : uint8_t {
    kActionEnd = 0x00,
    kActionNextFrame = 0x04, kActionPrevFrame = 0x05, kActionPlay = 0x06, kActionStop = 0x07,
    kActionToggleQuality = 0x08, kActionStopSounds = 0x09,
    kActionAdd = 0x0A, kActionSubtract = 0x0B, kActionMultiply = 0x0C, kActionDivide = 0x0D,
    kActionEquals = 0x0E, kActionLess = 0x0F, kActionAnd = 0x10, kActionOr = 0x11, kActionNot = 0x12,
    kActionStringEquals = 0x13, kActionStringLength = 0x14, kActionStringExtract = 0x15,
    kActionPop = 0x17, kActionToInteger = 0x18,
    kActionGetVariable = 0x1C, kActionSetVariable = 0x1D,
    kActionSetTarget2 = 0x20, kActionStringAdd = 0x21, kActionGetProperty = 0x22,
    kActionSetProperty = 0x23, kActionCloneSprite = 0x24, kActionRemoveSprite = 0x25,
    kActionTrace = 0x26, kActionStartDrag = 0x27, kActionEndDrag = 0x28, kActionStringLess = 0x29,
    kActionThrow = 0x2A, kActionCastOp = 0x2B, kActionImplementsOp = 0x2C, kActionFSCommand2 = 0x2D,
    kActionRandomNumber = 0x30, kActionMBStringLength = 0x31, kActionCharToAscii = 0x32,
    kActionAsciiToChar = 0x33, kActionGetTime = 0x34, kActionMBStringExtract = 0x35,
    kActionMBCharToAscii = 0x36, kActionMBAsciiToChar = 0x37,
    kActionDelete = 0x3A, kActionDelete2 = 0x3B, kActionDefineLocal = 0x3C, kActionCallFunction = 0x3D,
    kActionReturn = 0x3E, kActionModulo = 0x3F, kActionNewObject = 0x40, kActionDefineLocal2 = 0x41,
    kActionInitArray = 0x42, kActionInitObject = 0x43, kActionTypeOf = 0x44, kActionTargetPath = 0x45,
    kActionEnumerate = 0x46, kActionAdd2 = 0x47, kActionLess2 = 0x48, kActionEquals2 = 0x49,
    kActionToNumber = 0x4A, kActionToString = 0x4B, kActionPushDuplicate = 0x4C,
    kActionStackSwap = 0x4D, kActionGetMember = 0x4E, kActionSetMember = 0x4F,
    kActionIncrement = 0x50, kActionDecrement = 0x51, kActionCallMethod = 0x52,
    kActionNewMethod = 0x53, kActionInstanceOf = 0x54, kActionEnumerate2 = 0x55,
    kActionBitAnd = 0x60, kActionBitOr = 0x61, kActionBitXor = 0x62, kActionBitLShift = 0x63,
    kActionBitRShift = 0x64, kActionBitURShift = 0x65, kActionStrictEquals = 0x66,
    kActionGreater = 0x67, kActionStringGreater = 0x68, kActionExtends = 0x69,
    kActionGotoFrame = 0x81, kActionGetURL = 0x83, kActionStoreRegister = 0x87,
    kActionConstantPool = 0x88, kActionWaitForFrame = 0x8A, kActionSetTarget = 0x8B,
    kActionGotoLabel = 0x8C, kActionWaitForFrame2 = 0x8D, kActionDefineFunction2 = 0x8E,
    kActionTry = 0x8F, kActionWith = 0x94, kActionPush = 0x96, kActionJump = 0x99,
    kActionGetURL2 = 0x9A, kActionDefineFunction = 0x9B, kActionIf = 0x9D, kActionCall = 0x9E,
    kActionGotoFrame2 = 0x9F,
};

struct ActionBlock;

namespace act {

// An action without operands (the stack carries them).
struct Simple { uint8_t code = 0; };
// An action this engine does not know: skipped by its length, as the player does.
struct Unknown { uint8_t code = 0; };

struct GotoFrame { uint16_t frame = 0; };
struct GetURL { std::string url, target; };
struct StoreRegister { uint8_t reg = 0; };
// What a pool's strings or a block's (its functions' included) name of the two that change how a
// function is called: "arguments" and "super", as written and in any case.
enum Mentions : uint8_t {
    kMentionsArguments = 1,
    kMentionsArgumentsAnyCase = 2,
    kMentionsSuper = 4,
    kMentionsSuperAnyCase = 8,
};
uint8_t mentionsOf(const std::string& s);
// A constant pool as decoded, shared by every run of its action (running one costs no copy).
struct Pool {
    std::vector<std::string> strings;
    uint8_t mentions = 0;
};
struct ConstantPool { std::shared_ptr<const Pool> pool; };
// WaitForFrame: when the frame is not loaded, skip the next skipCount actions.
struct WaitForFrame { uint16_t frame = 0; uint8_t skipCount = 0; };
struct WaitForFrame2 { uint8_t skipCount = 0; };
struct SetTarget { std::string target; };
struct GotoLabel { std::string label; };

struct PushValue {
    enum Kind : uint8_t { String, Float, Null, Undefined, Register, Boolean, Double, Integer, Constant };
    Kind kind = Undefined;
    double number = 0;     // Float, Double, Integer; Boolean as 0/1; Register and Constant index
    std::string text;      // String
};
struct Push { std::vector<PushValue> values; };

// Jumps and ifs hold the index of the record they go to; an index at the end of the block ends
// it, and a target that is not the start of an action in this block ends it too (-1).
struct Jump { int32_t target = -1; };
struct If { int32_t target = -1; };
struct GetURL2 { uint8_t sendVarsMethod = 0; bool loadTarget = false, loadVariables = false; };
struct GotoFrame2 { bool play = false; uint16_t sceneBias = 0; };

struct FunctionParam {
    uint8_t reg = 0;  // 0: passed as a local variable
    std::string name;
};
// DefineFunction and DefineFunction2 (version 2 has registers and the preload flags).
struct DefineFunction {
    int version = 1;
    std::string name;
    std::vector<FunctionParam> params;
    uint8_t registerCount = 0;
    bool preloadParent = false, preloadRoot = false, suppressSuper = false, preloadSuper = false;
    bool suppressArguments = false, preloadArguments = false, suppressThis = false;
    bool preloadThis = false, preloadGlobal = false;
    std::shared_ptr<const ActionBlock> body;
};
// With: the next records up to end run with the object on the scope chain.
struct With { int32_t end = -1; };
struct Try {
    bool catchInRegister = false;
    uint8_t catchRegister = 0;
    std::string catchName;
    bool hasCatch = false, hasFinally = false;
    int32_t catchStart = -1, finallyStart = -1, end = -1;
};

}  // namespace act

using Action = std::variant<act::Simple, act::Unknown, act::GotoFrame, act::GetURL, act::StoreRegister,
                            act::ConstantPool, act::WaitForFrame, act::WaitForFrame2, act::SetTarget,
                            act::GotoLabel, act::Push, act::Jump, act::If, act::GetURL2, act::GotoFrame2,
                            act::DefineFunction, act::With, act::Try>;

// The position of record kind T among Action's alternatives, so that a switch over a record's
// index() names its cases: `case kActionKind<act::Jump>:`.
template <class T, class V>
struct ActionKindOf;
template <class T, class... Ts>
struct ActionKindOf<T, std::variant<Ts...>> {
    static constexpr size_t value = [] {
        size_t i = 0;
        (void)((std::is_same_v<T, Ts> ? false : (++i, true)) && ...);
        return i;
    }();
    static_assert(value < sizeof...(Ts), "not a kind of action record");
};
template <class T>
inline constexpr size_t kActionKind = ActionKindOf<T, Action>::value;

struct ActionBlock {
    std::vector<Action> actions;
    uint8_t mentions = 0;  // act::Mentions of its strings, pools and function bodies
    // Why decoding stopped before the end of the bytes (empty when it did not).
    std::string error;
};

// Counts what a movie decodes, so that a movie of nested bodies cannot decode without end.
struct ActionBudget {
    size_t recordsLeft;
};

// Decodes one block of action bytes (up to ActionEnd or the end of the data).
std::shared_ptr<const ActionBlock> decodeActions(const uint8_t* data, size_t size, ActionBudget& budget);

}  // namespace swf
