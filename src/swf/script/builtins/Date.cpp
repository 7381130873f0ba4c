// Date: a time value in milliseconds since 1970 UTC (NaN when invalid), read and set in UTC or
// in local time. Local time comes from the host's clock and time zone offset, never from the
// machine running the saver.
#include <cmath>
#include <cstdio>
#include <limits>

#include "script/builtins/BuiltinUtil.h"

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
    while (timeFromYear(y) > t) --y;
    while (timeFromYear(y + 1) <= t) ++y;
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
double hourFromTime(double t) { return std::floor(timeWithinDay(t) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::fmod(timeWithinDay(t), 1000); }

double toIntegerD(double d) { return std::isnan(d) ? 0 : std::trunc(d); }

double makeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) return kNaN;
    return toIntegerD(h) * 3600000.0 + toIntegerD(m) * 60000.0 + toIntegerD(s) * 1000.0 + toIntegerD(ms);
}
double makeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return kNaN;
    year = toIntegerD(year);
    month = toIntegerD(month);
    date = toIntegerD(date);
    double y = year + std::floor(month / 12);
    double mn = std::fmod(month, 12);
    if (mn < 0) mn += 12;
    if (std::fabs(y) > 400000) return kNaN;
    double t = timeFromYear(y);
    double d = day(t) + kMonthStart[daysInYear(y) == 366 ? 1 : 0][static_cast<int>(mn)];
    return d + date - 1;
}
double makeDate(double d, double t) {
    if (!std::isfinite(d) || !std::isfinite(t)) return kNaN;
    return d * kMsPerDay + t;
}
double timeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return kNaN;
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

// The time of Date.UTC or of new Date(y, m, ...): year (0..99 mean 1900..1999), month, then
// the optional fields.
double timeFromFields(Machine& m, const NativeCall& c) {
    double f[7] = {kNaN, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 7 && i < c.count(); ++i) f[i] = m.toNumber(c.arg(i));
    double y = f[0];
    if (std::isfinite(y)) {
        double yi = toIntegerD(y);
        if (yi >= 0 && yi <= 99) y = 1900 + yi;
    }
    return makeDate(makeDay(y, f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
}

namespace {

enum Field { Year, Month, Date_, Hours, Minutes, Seconds, Ms };

// setX(v1, v2, ...) beginning at the given field: the fields from first on take the
// arguments, the others keep their values.
Value setFields(Machine& m, NativeCall& c, Field first, bool utc) {
    DateObject* d = thisDate(c);
    if (!d) return Value();
    double t = d->time;
    if (std::isnan(t)) {
        if (first != Year) return Value(kNaN);
        t = 0;  // setFullYear on an invalid date starts from +0
    } else if (!utc) {
        t = localTime(m, t);
    }
    double f[7] = {yearFromTime(t), static_cast<double>(monthFromTime(t)), dateFromTime(t), hourFromTime(t),
                   minFromTime(t), secFromTime(t), msFromTime(t)};
    int limit = first <= Date_ ? Date_ : Ms;  // dates set y/m/d, times h/m/s/ms
    if (c.count() == 0) {
        f[first] = kNaN;
    } else {
        for (size_t i = 0; i < c.count() && first + static_cast<int>(i) <= limit; ++i)
            f[first + i] = m.toNumber(c.arg(i));
    }
    double r = makeDate(makeDay(f[0], f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
    if (!utc) r = utcFromLocal(m, r);
    d->time = timeClip(r);
    return Value(d->time);
}

template <double (*F)(double)>
NativeFn getter(bool utc) {
    return [utc](Machine& m, NativeCall& c) -> Value {
        DateObject* d = thisDate(c);
        if (!d) return Value();
        if (std::isnan(d->time)) return Value(kNaN);
        return Value(F(utc ? d->time : localTime(m, d->time)));
    };
}

double monthD(double t) { return monthFromTime(t); }
double yearMinus1900(double t) { return yearFromTime(t) - 1900; }

}  // namespace

void installDate(Machine& m) {
    Object* g = m.global();
    Object* proto = m.newObject();
    NativeFunction* ctor = m.newConstructor(
        [](Machine& m, NativeCall& c) -> Value {
            double t;
            if (c.count() == 0 || c.arg(0).isUndefined()) t = m.now();
            else if (c.count() == 1) t = m.toNumber(c.arg(0));
            else t = utcFromLocal(m, timeFromFields(m, c));
            if (!c.constructing) return Value(dateToString(m, timeClip(m.now())));
            auto* d = adoptNew(m, c, m.make<DateObject>(m.protos.object, timeClip(t)));
            return Value(static_cast<Object*>(d));
        },
        proto);
    g->define("Date", Value(static_cast<Object*>(ctor)), kDontEnum);
    ctor->defineNative(m, "UTC", [](Machine& m, NativeCall& c) -> Value {
        if (c.count() < 2) return Value();
        return Value(timeClip(timeFromFields(m, c)));
    });

    proto->defineNative(m, "getTime", [](Machine&, NativeCall& c) -> Value {
        DateObject* d = thisDate(c);
        return d ? Value(d->time) : Value();
    });
    proto->defineNative(m, "valueOf", [](Machine&, NativeCall& c) -> Value {
        DateObject* d = thisDate(c);
        return d ? Value(d->time) : Value();
    });
    proto->defineNative(m, "toString", [](Machine& m, NativeCall& c) -> Value {
        DateObject* d = thisDate(c);
        if (!d) return Value();
        return Value(dateToString(m, d->time));
    });
    proto->defineNative(m, "getTimezoneOffset", [](Machine& m, NativeCall& c) -> Value {
        DateObject* d = thisDate(c);
        if (!d) return Value();
        return Value(-offsetMs(m, std::isnan(d->time) ? m.now() : d->time) / 60000.0);
    });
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
        return [utc](Machine& m, NativeCall& c) -> Value {
            if (c.count() > 0) {
                double y = m.toNumber(c.arg(0));
                if (std::isfinite(y) && toIntegerD(y) >= 0 && toIntegerD(y) <= 99) c.args[0] = Value(1900 + toIntegerD(y));
            }
            return setFields(m, c, Year, utc);
        };
    };
    proto->defineNative(m, "setYear", setYear(false));
    proto->defineNative(m, "setUTCYear", setYear(true));
    proto->defineNative(m, "setTime", [](Machine& m, NativeCall& c) -> Value {
        DateObject* d = thisDate(c);
        if (!d) return Value();
        d->time = timeClip(c.count() > 0 ? m.toNumber(c.arg(0)) : kNaN);
        return Value(d->time);
    });
}

}  // namespace swf::script::builtins
