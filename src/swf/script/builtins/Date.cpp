// Date: a time value in milliseconds since 1970 UTC (NaN when invalid), read and set in UTC or
// in local time. Local time comes from the host's clock and time zone offset, never from the
// machine running the saver.
#include <cmath>
#include <cstdio>
#include <limits>

#include "script/builtins/BuiltinUtil.h"
#include "script/builtins/ClassTable.h"

namespace swf::script::builtins {

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMsPerDay = 86400000.0;

class DateObject : public Object {
public:
    DateObject(Object* proto, double t) : Object(proto), time(t) {}
    const char* className() const override { return "Date"; }
    double time;
};

// --- The calendar arithmetic of ECMAScript (proleptic Gregorian, UTC).

double day(double t) { return std::floor(t / kMsPerDay); }
double timeWithinDay(double t) {
    double r = std::fmod(t, kMsPerDay);
    return r < 0 ? r + kMsPerDay : r;
}
double daysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    if (std::fmod(y, 400) != 0) return 365;
    return 366;
}
double dayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}
double timeFromYear(double y) { return kMsPerDay * dayFromYear(y); }
double yearFromTime(double t) {
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    // The estimate is off by at most one year; the bounded steps also end for magnitudes
    // where y + 1 == y.
    for (int i = 0; i < 4 && timeFromYear(y) > t; ++i) --y;
    for (int i = 0; i < 4 && timeFromYear(y + 1) <= t; ++i) ++y;
    return y;
}
bool leap(double t) { return daysInYear(yearFromTime(t)) == 366; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
const int kMonthStart[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
int monthFromTime(double t) {
    double d = dayWithinYear(t);
    const int* s = kMonthStart[leap(t) ? 1 : 0];
    int mo = 0;
    while (mo < 11 && d >= s[mo + 1]) ++mo;
    return mo;
}
double dateFromTime(double t) {
    return dayWithinYear(t) - kMonthStart[leap(t) ? 1 : 0][monthFromTime(t)] + 1;
}
double weekDay(double t) {
    double r = std::fmod(day(t) + 4, 7);
    return r < 0 ? r + 7 : r;
}
// The player takes the hour and the milliseconds from the time cut to whole milliseconds
// toward zero, the minutes and seconds from the time as it is: half a millisecond before
// 1970 reads 00:59:59.000 on Dec 31, one millisecond before reads 23:59:59.999.
double hourFromTime(double t) { return std::floor(timeWithinDay(std::trunc(t)) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::floor(std::fmod(timeWithinDay(std::trunc(t)), 1000)); }

double toIntegerD(double d) { return std::isnan(d) ? 0 : std::trunc(d); }

double timeClip(double t) {
    // The player keeps any finite time, far beyond ECMAScript's range.
    if (!std::isfinite(t)) return kNaN;
    return toIntegerD(t);
}

double offsetMs(Machine& m, double utc) {
    double o = m.timezoneOffsetMinutes(std::isfinite(utc) ? utc : 0);
    return std::isfinite(o) ? o * 60000.0 : 0;
}
double localTime(Machine& m, double utc) { return utc + offsetMs(m, utc); }
double utcFromLocal(Machine& m, double local) { return local - offsetMs(m, local - offsetMs(m, local)); }

DateObject* thisDate(const NativeCall& c) { return dynamic_cast<DateObject*>(c.thisObject()); }

const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// "Sat Jun 25 13:50:50 GMT+0000 1983", in local time.
std::string dateToString(Machine& m, double utc) {
    if (std::isnan(utc)) return "Invalid Date";
    // The player shows an infinite time as the epoch on a Sunday.
    if (std::isinf(utc)) return "Sun Jan 1 00:00:00 GMT+0000 1970";
    double off = offsetMs(m, utc);
    double t = utc + off;
    int offMin = static_cast<int>(off / 60000.0);
    char buf[96];
    int absOff = offMin < 0 ? -offMin : offMin;
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %.0f", kDays[static_cast<int>(weekDay(t))],
                  kMonths[monthFromTime(t)], static_cast<int>(dateFromTime(t)), static_cast<int>(hourFromTime(t)),
                  static_cast<int>(minFromTime(t)), static_cast<int>(secFromTime(t)), offMin < 0 ? '-' : '+',
                  absOff / 60, absOff % 60, yearFromTime(t));
    return buf;
}

// Fields to a time as the player combines them: year and month first (an invalid year or
// month becomes 0), then days and times added as they are, so NaN and infinities come through.
static double combine(const double f[7]) {
    double mo = std::trunc(f[1]);
    double ym = std::trunc(f[0]) + std::floor(mo / 12);
    double mm = std::fmod(mo, 12);
    if (mm < 0) mm += 12;
    if (!std::isfinite(ym)) ym = 0;
    if (!std::isfinite(mm)) mm = 0;
    double days = dayFromYear(ym) + kMonthStart[daysInYear(ym) == 366 ? 1 : 0][static_cast<int>(mm)] +
                  std::trunc(f[2]) - 1;
    return days * kMsPerDay + std::trunc(f[3]) * 3600000.0 + std::trunc(f[4]) * 60000.0 +
           std::trunc(f[5]) * 1000.0 + std::trunc(f[6]);
}

// The time of Date.UTC or of new Date(y, m, ...) as the player computes it: an argument that
// is undefined ends the list (the fields after it take their defaults, day 1 and zeros); a year
// below 100 counts from 1900; year and month combine first, and an invalid year or month
// becomes 0; the other fields add up as they are, so NaN and infinities come through.
// Undefined when the year or month is missing.
// A time or a field as Date reads it: undefined given, the empty string or an object that
// gives an object are NaN in every version (an object that gives undefined follows the version).
static double timeNumber(Machine& m, const Value& arg) {
    if (arg.isUndefined()) return kNaN;
    Value v = m.valueOf(arg);
    if (v.isObject() || (v.isString() && v.string().empty())) return kNaN;
    return m.toNumber(v);
}

static Value timeFromFields(Machine& m, const NativeCall& c) {
    double f[7] = {kNaN, kNaN, 1, 0, 0, 0, 0};
    size_t n = 0;
    while (n < 7 && n < c.count() && !c.arg(n).isUndefined()) {
        f[n] = timeNumber(m, c.arg(n));
        ++n;
    }
    if (n < 2) return Value();
    if (std::isfinite(f[0]) && f[0] < 100) f[0] += 1900;
    return Value(combine(f));
}

namespace {

enum Field { Year, Month, Date_, Hours, Minutes, Seconds, Ms };

// setX(v1, v2, ...) beginning at the given field: the fields from first on take the
// arguments, the others keep their values. An invalid date stays invalid. A year that is no
// number is year 0 (setYear: 0..99 count from 1900), a month that is none is January; the
// other fields carry NaN through. Results beyond ECMAScript's range are invalid.
Value setFields(Machine& m, NativeCall& c, Field first, bool utc, bool shortYear = false) {
    DateObject* d = thisDate(c);
    if (!d) return Value();
    // The arguments are read first (their valueOf runs) even when the date is invalid;
    // undefined is no number in every version.
    int limit = first <= Date_ ? Date_ : Ms;  // dates set y/m/d, times h/m/s/ms
    size_t n = std::max<size_t>(c.count(), 1);
    double given[7];
    size_t count = 0;
    for (size_t i = 0; i < n && first + static_cast<int>(i) <= limit; ++i) given[count++] = timeNumber(m, c.arg(i));
    double t = d->time;
    if (std::isnan(t)) return Value(kNaN);
    if (!utc) t = localTime(m, t);
    double f[7] = {yearFromTime(t), static_cast<double>(monthFromTime(t)), dateFromTime(t), hourFromTime(t),
                   minFromTime(t), secFromTime(t), msFromTime(t)};
    if (std::isinf(t)) f[0] = 1970, f[1] = 0, f[2] = 1, f[3] = f[4] = f[5] = f[6] = 0;
    for (size_t i = 0; i < count; ++i) {
        int field = first + static_cast<int>(i);
        double v = given[i];
        if (field == Year) {
            if (!std::isfinite(v)) v = 0;
            else if (shortYear && v >= 0 && v < 100) v = 1900 + std::trunc(v);
        } else if (field == Month && std::isnan(v)) {
            v = 0;
        }
        f[field] = v;
    }
    double r = combine(f);
    if (!utc) r = utcFromLocal(m, r);
    d->time = std::isfinite(r) && std::fabs(r) <= 8.64e15 ? std::trunc(r) : kNaN;
    return Value(d->time);
}

double monthD(double t);
double yearMinus1900(double t);

// The fields the player reads from an infinite time: 1 January 1970, a Sunday, midnight.
double infiniteField(double (*f)(double)) {
    if (f == yearFromTime) return 1970;
    if (f == yearMinus1900) return 70;
    if (f == dateFromTime) return 1;
    return 0;
}

template <double (*F)(double)>
NativeFn getter(bool utc) {
    return [utc](Machine& m, NativeCall& c) -> Value {
        DateObject* d = thisDate(c);
        if (!d) return Value();
        if (std::isnan(d->time)) return Value(kNaN);
        if (std::isinf(d->time)) return Value(infiniteField(F));
        return Value(F(utc ? d->time : localTime(m, d->time)));
    };
}

double monthD(double t) { return monthFromTime(t); }
double yearMinus1900(double t) { return yearFromTime(t) - 1900; }

}  // namespace

bool dateTimeOf(const Object* o, double& t) {
    const auto* d = dynamic_cast<const DateObject*>(o);
    if (!d) return false;
    t = d->time;
    return true;
}

void installDate(Machine& m) {
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            if (!c.constructing) return Value(dateToString(m, timeClip(m.now())));
            double t;
            if (c.count() == 0 || c.arg(0).isUndefined()) {
                t = m.now();
            } else {
                // Year and month make a local time; a lone value (or one whose month is
                // undefined) is the time itself, kept as it is (fractions, infinities).
                if (c.count() == 1 || c.arg(1).isUndefined()) t = timeNumber(m, c.arg(0));
                else t = utcFromLocal(m, m.toNumber(timeFromFields(m, c)));
            }
            auto* d = adoptNew(c, m.make<DateObject>(m.protos.object, t));
            return Value(d);
        },
        proto);
    defineClass(m, "Date", ctor, proto);
    ctor->defineNative(m, "UTC", [](Machine& m, NativeCall& c) -> Value {
        return timeFromFields(m, c);
    });

    const Member kProtoMembers[] = {
        method("getTime", [](Machine&, NativeCall& c) -> Value {
            DateObject* d = thisDate(c);
            return d ? Value(d->time) : Value();
        }),
        method("valueOf", [](Machine&, NativeCall& c) -> Value {
            DateObject* d = thisDate(c);
            return d ? Value(d->time) : Value();
        }),
        method("toString", [](Machine& m, NativeCall& c) -> Value {
            DateObject* d = thisDate(c);
            if (!d) return Value();
            return Value(dateToString(m, d->time));
        }),
        method("getTimezoneOffset", [](Machine& m, NativeCall& c) -> Value {
            DateObject* d = thisDate(c);
            if (!d) return Value();
            return Value(-offsetMs(m, std::isnan(d->time) ? m.now() : d->time) / 60000.0);
        }),
    };
    defineMembers(m, proto, kProtoMembers);
    struct G {
        const char* local;
        const char* utc;
        NativeFn (*make)(bool);
    };
    const G getters[] = {
        {"getFullYear", "getUTCFullYear", getter<yearFromTime>},
        {"getYear", "getUTCYear", getter<yearMinus1900>},
        {"getMonth", "getUTCMonth", getter<monthD>},
        {"getDate", "getUTCDate", getter<dateFromTime>},
        {"getDay", "getUTCDay", getter<weekDay>},
        {"getHours", "getUTCHours", getter<hourFromTime>},
        {"getMinutes", "getUTCMinutes", getter<minFromTime>},
        {"getSeconds", "getUTCSeconds", getter<secFromTime>},
        {"getMilliseconds", "getUTCMilliseconds", getter<msFromTime>},
    };
    for (const G& x : getters) {
        proto->defineNative(m, x.local, x.make(false));
        proto->defineNative(m, x.utc, x.make(true));
    }
    struct S {
        const char* local;
        const char* utc;
        Field first;
    };
    const S setters[] = {
        {"setFullYear", "setUTCFullYear", Year}, {"setMonth", "setUTCMonth", Month},
        {"setDate", "setUTCDate", Date_},        {"setHours", "setUTCHours", Hours},
        {"setMinutes", "setUTCMinutes", Minutes}, {"setSeconds", "setUTCSeconds", Seconds},
        {"setMilliseconds", "setUTCMilliseconds", Ms},
    };
    for (const S& x : setters) {
        Field f = x.first;
        proto->defineNative(m, x.local, [f](Machine& m, NativeCall& c) { return setFields(m, c, f, false); });
        proto->defineNative(m, x.utc, [f](Machine& m, NativeCall& c) { return setFields(m, c, f, true); });
    }
    // setYear: like setFullYear, with 0..99 meaning 1900..1999.
    auto setYear = [](bool utc) {
        return [utc](Machine& m, NativeCall& c) -> Value { return setFields(m, c, Year, utc, true); };
    };
    const Member kYearAndTimeSetters[] = {
        method("setYear", setYear(false)),
        method("setUTCYear", setYear(true)),
        method("setTime", [](Machine& m, NativeCall& c) -> Value {
            DateObject* d = thisDate(c);
            if (!d) return Value();
            d->time = timeClip(c.count() > 0 ? timeNumber(m, c.arg(0)) : kNaN);
            return Value(d->time);
        }),
    };
    defineMembers(m, proto, kYearAndTimeSetters);
}

}  // namespace swf::script::builtins
