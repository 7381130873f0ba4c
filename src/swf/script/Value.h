// Script values: undefined, null, boolean, number, string and object references. A value is
// small and copied freely; objects belong to the machine's heap and are referenced by pointer
// (the collector finds them from the roots, see Heap.h).
#pragma once
#include "format/Numbers.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace swf::script {

class Object;

enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

class Value {
public:
    Value() = default;
    Value(bool b) : type_(Type::Boolean), b_(b) {}
    Value(double n) : type_(Type::Number), n_(n) {}
    Value(int n) : type_(Type::Number), n_(n) {}
    Value(unsigned n) : type_(Type::Number), n_(n) {}
    Value(std::string s) : type_(Type::String), s_(std::make_shared<const std::string>(std::move(s))) {}
    Value(const char* s) : type_(Type::String), s_(std::make_shared<const std::string>(s)) {}
    // A null object pointer makes null.
    Value(Object* o) : type_(o ? Type::Object : Type::Null), o_(o) {}
    // A pointer to any kind of object (an array, a function, a clip) is an object reference too.
    template <class T, std::enable_if_t<std::is_convertible_v<T*, Object*>, int> = 0>
    Value(T* o) : Value(static_cast<Object*>(o)) {}
    Value(std::nullptr_t) : type_(Type::Null) {}
    // Other pointers (a const object, an incomplete kind, anything but characters) would
    // otherwise become booleans: they make no value.
    template <class T, std::enable_if_t<!std::is_convertible_v<T*, Object*> &&
                                            !std::is_same_v<std::remove_cv_t<T>, char>, int> = 0>
    Value(T*) = delete;

    static Value null() { Value v; v.type_ = Type::Null; return v; }
    static Value undefined() { return Value(); }

    Type type() const { return type_; }
    bool isUndefined() const { return type_ == Type::Undefined; }
    bool isNull() const { return type_ == Type::Null; }
    bool isNullish() const { return type_ == Type::Undefined || type_ == Type::Null; }
    bool isBoolean() const { return type_ == Type::Boolean; }
    bool isNumber() const { return type_ == Type::Number; }
    bool isString() const { return type_ == Type::String; }
    bool isObject() const { return type_ == Type::Object; }

    // The payload of the kind the value is; each is a neutral value for the other kinds.
    bool boolean() const { return type_ == Type::Boolean && b_; }
    double number() const { return type_ == Type::Number ? n_ : 0; }
    const std::string& string() const { return s_ ? *s_ : emptyString(); }
    Object* object() const { return type_ == Type::Object ? o_ : nullptr; }

    // Same type and same payload (strict equality). The player has NaN equal to NaN.
    bool strictEquals(const Value& o) const;

private:
    Type type_ = Type::Undefined;
    bool b_ = false;
    double n_ = 0;
    Object* o_ = nullptr;
    // Strings are shared: copies of a value never copy its text.
    std::shared_ptr<const std::string> s_;
    static const std::string& emptyString();
};

inline const std::string& Value::emptyString() {
    static const std::string empty;
    return empty;
}

// A number as the player prints it: integers as integers, otherwise 15 significant digits,
// exponent form ("1e+21", "1.5e-7") for very large and very small magnitudes, "NaN",
// "Infinity", "-Infinity".
std::string numberToString(double n);

// A number in the given radix (2..36), as Number.prototype.toString(radix) prints it.
std::string numberToStringRadix(double n, int radix);

// The numeric value of a string. From SWF 5 on: leading white space skipped, then a decimal with
// its exponent, or from SWF 6 "0x" hex (signed too); anything after it, trailing white space
// included, makes NaN, as do an empty or blank string and "Infinity". SWF 4 movies read as many
// leading digits as parse, else 0. (Number(), isNaN and isFinite over the same strings in SWF 5, 6
// and later movies agree on these rules; that "Infinity" is no number rests on SWF 5 cases alone.)
double stringToNumber(const std::string& s, int version);

// ECMAScript ToInt32 / ToUint32 of a number: the engine's one integer rule (format/Numbers.h).
using swf::toInt32;
using swf::toUint32;

// Whether a name is an array index ("0", "17", not "01" or "-1"), and which.
bool isArrayIndex(const std::string& name, uint32_t& index);
// The index an array takes a name for when a script stores it: digits with an optional minus
// sign (no leading zero), read in 32-bit arithmetic that wraps, as the player reads them
// ("4294967295" is -1, "2147483648" is -2^31).
bool arrayIndexOf(const std::string& name, int32_t& index);

// Appends one character code as UTF-8.
void appendUtf8(std::string& out, uint32_t c);

// Counts UTF-8 characters; SWF 5 movies count bytes (their strings are in the local code page).
size_t stringLength(const std::string& s, int version);

}  // namespace swf::script
