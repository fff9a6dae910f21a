// printf-style formatting for CFString. Numbers are written with to_chars and
// our own padding, so the output never depends on the process locale.

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CFStringInternal.h"

namespace {

// Keeps a runaway width or precision from asking for gigabytes.
constexpr int kMaxFieldSize = 1 << 20;

// Selects the C type that va_arg reads for a number, so it must match what the caller passed.
// kNone stands for no modifier.
enum class Length { kNone, kChar, kShort, kLong, kLongLong, kSize, kPtrdiff, kMax, kLongDouble };

// Holds one parsed conversion. format makes a new one for each '%', so the defaults below are what
// an omitted part means.
struct Directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  int width = 0;
  // -1 means no precision was given, which differs from 0: "%.0f" of 2.5 asks for no decimals,
  // while "%f" falls back to six.
  int precision = -1;
  Length length = Length::kNone;
  char conversion = 0;
};

// va_list cannot be passed on by reference portably; a struct holding one can.
struct Arguments {
  // Each va_arg moves this on for all holders of the struct, so a '*' width read by parseDirective
  // leaves the value itself next in line for the formatter.
  va_list list;
};

// Widens byte by byte, which is right only for ASCII. The cast through unsigned char keeps a byte
// above 0x7F from being sign-extended.
void appendASCII(std::u16string& out, std::string_view text) {
  for (char c : text) out.push_back(static_cast<unsigned char>(c));
}

// Pads body to the field width with spaces, or with zeros after its prefix.
void appendField(std::u16string& out, const Directive& directive, std::u16string_view prefix,
                 std::u16string_view body, bool zeroPad) {
  const size_t size = prefix.size() + body.size();
  // The comparison comes first because the subtraction is unsigned and would wrap for a body
  // longer than the width. Such a body is written whole; width never truncates.
  const size_t fill = size_t(directive.width) > size ? size_t(directive.width) - size : 0;
  if (directive.left) {
    out.append(prefix).append(body).append(fill, u' ');
  } else if (zeroPad) {
    // Zeros go between the prefix and the digits. For "%#06x" of 255 the prefix is "0x" and the
    // body "ff", so two zeros fill the six places: "0x00ff".
    out.append(prefix).append(fill, u'0').append(body);
  } else {
    out.append(fill, u' ').append(prefix).append(body);
  }
}

// Widens ASCII pieces and hands them to the overload above, so the padding rules live in one
// place.
void appendField(std::u16string& out, const Directive& directive, std::string_view prefix,
                 std::string_view body, bool zeroPad) {
  std::u16string p;
  std::u16string b;
  appendASCII(p, prefix);
  appendASCII(b, body);
  appendField(out, directive, p, b, zeroPad);
}

// A minus sign wins over both flags, and '+' wins over the space flag.
std::string signPrefix(const Directive& directive, bool negative) {
  if (negative) return "-";
  if (directive.plus) return "+";
  return directive.space ? " " : "";
}

// Builds the digits first, then applies precision, then the octal zero, then the prefix, and
// leaves width to appendField. Each step looks at the result of the one before, so the order
// matters. The sign comes separately in negative, as magnitude is unsigned.
void formatInteger(std::u16string& out, const Directive& directive, bool negative,
                   uintmax_t magnitude) {
  const char c = directive.conversion;
  const int base = c == 'o' ? 8 : (c == 'x' || c == 'X') ? 16 : 10;
  // Octal needs the most digits of the three bases, 22 for a 64-bit value, so to_chars has room to
  // spare and its error code is not checked.
  char digits[72];
  auto end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
  std::string body(digits, end);
  if (c == 'X') {
    for (char& d : body) d = char(std::toupper(static_cast<unsigned char>(d)));
  }
  // A zero with an explicit precision of 0 has no digits at all; any sign and padding are still
  // written.
  if (directive.precision == 0 && magnitude == 0) body.clear();
  if (directive.precision > 0 && body.size() < size_t(directive.precision)) {
    body.insert(0, size_t(directive.precision) - body.size(), '0');
  }
  // Runs after the precision zeros so that it adds a zero only when none leads yet: "%#.3o" of 8
  // is already "010". It also brings back the "0" of "%#.0o" of 0, cleared above.
  if (c == 'o' && directive.alt && (body.empty() || body[0] != '0')) body.insert(0, "0");
  std::string prefix;
  // Unsigned conversions ignore the '+' and space flags.
  if (c == 'd' || c == 'i') prefix = signPrefix(directive, negative);
  if ((c == 'x' || c == 'X') && directive.alt && magnitude != 0) prefix = c == 'x' ? "0x" : "0X";
  // A precision or left alignment switches the zero flag off. For -42, "%05d" gives "-0042" but
  // "%05.3d" gives " -042".
  appendField(out, directive, prefix, body,
              directive.zero && !directive.left && directive.precision < 0);
}

template <typename Real>
std::string toChars(Real value, std::chars_format style, int precision) {
  // A starting size that suits common values. Large fixed values or long precisions make to_chars
  // report an error, and the loop doubles the buffer and tries again.
  std::vector<char> buffer(128);
  for (;;) {
    // A negative precision picks the overload without one, which writes the shortest digits that
    // read back as the same value.
    const std::to_chars_result result =
        precision < 0
            ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style)
            : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, style, precision);
    if (result.ec == std::errc()) return std::string(buffer.data(), result.ptr);
    buffer.resize(buffer.size() * 2);
  }
}

// %g: the shorter of fixed and scientific for the significant digits asked for.
template <typename Real>
std::string formatGeneral(Real value, int precision, bool alt) {
  // Precision counts significant digits here, and 0 is treated as 1. The scientific form has one
  // digit before the point, hence significant - 1 decimals below.
  const int significant = precision == 0 ? 1 : precision;
  std::string scientific = toChars(value, std::chars_format::scientific, significant - 1);
  // The exponent is read from the rounded text, not computed from the value, because rounding can
  // raise it. With six digits, 999999.7 becomes "1.00000e+06", so its exponent is 6 and not 5.
  const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
  // With six digits, 100000 has exponent 5 and prints fixed with 6 - 1 - 5 = 0 decimals, while
  // 1234567 has exponent 6 and stays scientific as "1.23457e+06".
  std::string text = significant > exponent && exponent >= -4
                         ? toChars(value, std::chars_format::fixed, significant - 1 - exponent)
                         : scientific;
  // The exponent is split off so that trimming zeros cannot touch it, as in "1.00000e+10".
  const size_t mark = text.find('e');
  std::string mantissa = text.substr(0, mark);
  const std::string tail = mark == std::string::npos ? "" : text.substr(mark);
  if (alt) {
    if (mantissa.find('.') == std::string::npos) mantissa += '.';
  } else if (mantissa.find('.') != std::string::npos) {
    // Zeros are trimmed only when there is a point, so "100000" keeps its own. "0.500000" becomes
    // "0.5", and "2.00000" becomes "2." and then loses the point.
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    if (mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + tail;
}

// Real is double or long double: hexadecimal output differs between the two.
template <typename Real>
void formatFloat(std::u16string& out, const Directive& directive, Real value) {
  const char c = directive.conversion;
  const bool upper = c == 'F' || c == 'E' || c == 'G' || c == 'A';
  // signbit sees the sign of -0.0, which a comparison with zero would miss, so it prints as
  // "-0.000000". The digits are then made from the absolute value.
  const bool negative = std::signbit(value);
  const Real magnitude = std::fabs(value);
  std::string prefix = signPrefix(directive, negative);
  std::string body;
  const bool finite = std::isfinite(magnitude);
  if (!finite) {
    body = std::isnan(magnitude) ? "nan" : "inf";
  } else {
    // Six is the default except for %a, where a missing precision stays negative and toChars
    // writes the exact shortest form.
    const int precision = directive.precision < 0 && c != 'a' && c != 'A' ? 6 : directive.precision;
    // Adds the point that '#' demands when no decimals were written. It goes before the exponent
    // letter if there is one: "3e+00" becomes "3.e+00".
    auto withPoint = [&](std::string text, char before) {
      if (directive.alt && text.find('.') == std::string::npos) {
        const size_t at = before ? text.find(before) : std::string::npos;
        text.insert(at == std::string::npos ? text.size() : at, ".");
      }
      return text;
    };
    switch (c) {
      case 'f':
      case 'F':
        body = withPoint(toChars(magnitude, std::chars_format::fixed, precision), 0);
        break;
      case 'e':
      case 'E':
        body = withPoint(toChars(magnitude, std::chars_format::scientific, precision), 'e');
        break;
      case 'g':
      case 'G':
        body = formatGeneral(magnitude, precision, directive.alt);
        break;
      default:
        body = withPoint(toChars(magnitude, std::chars_format::hex, precision), 'p');
        // to_chars writes hexadecimal without "0x". Putting it in the prefix, after the sign,
        // makes zero padding fall between it and the digits.
        prefix += "0x";
        break;
    }
  }
  // Comes last so that it also covers the exponent letter, "0x" and the words "inf" and "nan".
  if (upper) {
    for (char& ch : body) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : prefix) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  }
  // Infinity and NaN are padded with spaces even when the zero flag is set.
  appendField(out, directive, prefix, body, finite && directive.zero && !directive.left);
}

void formatText(std::u16string& out, const Directive& directive, std::u16string text) {
  // Precision is an upper limit for text. It is applied before the width, so "%5.2s" of "abc"
  // gives three spaces and "ab".
  if (directive.precision >= 0 && text.size() > size_t(directive.precision))
    text.resize(size_t(directive.precision));
  appendField(out, directive, std::u16string_view(), text, false);
}

int clampField(long value) {
  return value > kMaxFieldSize ? kMaxFieldSize : int(value);
}

// The flag a character sets, or null when it is not a flag.
bool* flagFor(Directive& directive, char16_t c) {
  switch (c) {
    case '-':
      return &directive.left;
    case '+':
      return &directive.plus;
    case ' ':
      return &directive.space;
    case '#':
      return &directive.alt;
    case '0':
      return &directive.zero;
    default:
      return nullptr;
  }
}

// Reads "%...X" from f at i (just after '%'); false when it is not a
// conversion this formatter knows.
bool parseDirective(std::u16string_view f, size_t& i, Directive& directive, Arguments& args) {
  // Flags may come in any order and repeat. A '0' here is taken as a flag, so in "%08d" the width
  // begins at the 8.
  for (bool* flag; i < f.size() && (flag = flagFor(directive, f[i])) != nullptr; ++i) *flag = true;
  auto number = [&]() {
    long value = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
      // Clamping after each digit keeps value at most ten times the limit plus nine, so a long run
      // of digits cannot overflow. With no digits the result is 0, which is why "%.f" means
      // precision 0.
      value = std::min<long>(value * 10 + (f[i++] - '0'), kMaxFieldSize);
    }
    return int(value);
  };
  if (i < f.size() && f[i] == '*') {
    ++i;
    const int width = va_arg(args.list, int);
    // A negative '*' width means left alignment: -8 acts like "%-8d".
    if (width < 0) directive.left = true;
    directive.width = clampField(std::labs(long(width)));
  } else {
    directive.width = number();
  }
  if (i < f.size() && f[i] == '.') {
    ++i;
    if (i < f.size() && f[i] == '*') {
      ++i;
      const int precision = va_arg(args.list, int);
      // A negative '*' precision counts as none given, so the zero flag keeps its effect.
      directive.precision = precision < 0 ? -1 : clampField(precision);
    } else {
      directive.precision = number();
    }
  }
  auto next = [&](char16_t c) {
    if (i < f.size() && f[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  // The second letter is looked for only after the first was consumed, which tells "hh" from "h"
  // and "ll" from "l".
  if (next('h'))
    directive.length = next('h') ? Length::kChar : Length::kShort;
  else if (next('l'))
    directive.length = next('l') ? Length::kLongLong : Length::kLong;
  else if (next('q'))
    directive.length = Length::kLongLong;
  else if (next('z'))
    directive.length = Length::kSize;
  else if (next('t'))
    directive.length = Length::kPtrdiff;
  else if (next('j'))
    directive.length = Length::kMax;
  else if (next('L'))
    directive.length = Length::kLongDouble;
  // Checked before the narrowing cast, as U+0164 would otherwise turn into 'd'.
  if (i >= f.size() || f[i] > 0x7F) return false;
  directive.conversion = char(f[i++]);
  const bool integer = std::strchr("diuoxX", directive.conversion) != nullptr;
  const bool real = std::strchr("fFeEgGaA", directive.conversion) != nullptr;
  const bool other = std::strchr("cCsS@p", directive.conversion) != nullptr;
  if (integer) return directive.length != Length::kLongDouble;
  if (real) {
    // %lf is accepted and reads a double just as %f does; only L changes the type.
    return directive.length == Length::kNone || directive.length == Length::kLong ||
           directive.length == Length::kLongDouble;
  }
  // Characters, strings, objects and pointers take no length modifier, so "%ls" is refused.
  return other && directive.length == Length::kNone;
}

void formatSigned(std::u16string& out, const Directive& directive, Arguments& args) {
  intmax_t v;
  switch (directive.length) {
    case Length::kChar:
      // Variadic arguments narrower than int arrive as int, so int is read and then cut down:
      // "%hhd" of 200 prints -56.
      v = static_cast<signed char>(va_arg(args.list, int));
      break;
    case Length::kShort:
      v = static_cast<short>(va_arg(args.list, int));
      break;
    case Length::kLong:
      v = va_arg(args.list, long);
      break;
    case Length::kLongLong:
      v = va_arg(args.list, long long);
      break;
    case Length::kSize:
      v = va_arg(args.list, ssize_t);
      break;
    case Length::kPtrdiff:
      v = va_arg(args.list, ptrdiff_t);
      break;
    case Length::kMax:
      v = va_arg(args.list, intmax_t);
      break;
    default:
      v = va_arg(args.list, int);
      break;
  }
  // Negating in unsigned arithmetic is defined even for the lowest intmax_t, whose magnitude does
  // not fit the signed type.
  const uintmax_t magnitude = v < 0 ? uintmax_t(0) - uintmax_t(v) : uintmax_t(v);
  formatInteger(out, directive, v < 0, magnitude);
}

void formatUnsigned(std::u16string& out, const Directive& directive, Arguments& args) {
  uintmax_t v;
  switch (directive.length) {
    case Length::kChar:
      // Reads the promoted width and keeps the low byte: "%hhu" of 300 prints 44.
      v = static_cast<unsigned char>(va_arg(args.list, unsigned));
      break;
    case Length::kShort:
      v = static_cast<unsigned short>(va_arg(args.list, unsigned));
      break;
    case Length::kLong:
      v = va_arg(args.list, unsigned long);
      break;
    case Length::kLongLong:
      v = va_arg(args.list, unsigned long long);
      break;
    case Length::kSize:
      v = va_arg(args.list, size_t);
      break;
    case Length::kPtrdiff:
      v = uintmax_t(va_arg(args.list, ptrdiff_t));
      break;
    case Length::kMax:
      v = va_arg(args.list, uintmax_t);
      break;
    default:
      v = va_arg(args.list, unsigned);
      break;
  }
  formatInteger(out, directive, false, v);
}

void formatOther(std::u16string& out, const Directive& directive, Arguments& args) {
  switch (directive.conversion) {
    case 'c':
      formatText(out, directive,
                 std::u16string(1, static_cast<unsigned char>(va_arg(args.list, int))));
      break;
    case 'C':
      formatText(out, directive, std::u16string(1, char16_t(va_arg(args.list, int))));
      break;
    case 's': {
      const char* s = va_arg(args.list, const char*);
      if (s == nullptr) s = "(null)";
      // With a precision, strnlen stops at that many bytes, so the buffer need not end in a 0.
      const size_t size =
          directive.precision >= 0 ? strnlen(s, size_t(directive.precision)) : std::strlen(s);
      formatText(out, directive, cf::fromUTF8OrLatin1(std::string_view(s, size)));
      break;
    }
    case 'S': {
      const auto* s = reinterpret_cast<const char16_t*>(va_arg(args.list, const UniChar*));
      std::u16string text = u"(null)";
      if (s != nullptr) {
        size_t size = 0;
        // The precision test comes first, so no unit beyond the limit is read.
        while ((directive.precision < 0 || size < size_t(directive.precision)) && s[size] != 0)
          ++size;
        text.assign(s, size);
      }
      formatText(out, directive, std::move(text));
      break;
    }
    case '@':
      formatText(out, directive, cf::describeUTF16(va_arg(args.list, CFTypeRef)));
      break;
    default: {
      char digits[24];
      const auto address = reinterpret_cast<uintptr_t>(va_arg(args.list, void*));
      const char* end = std::to_chars(digits, digits + sizeof digits, address, 16).ptr;
      // A pointer keeps its width and '-' flag; its precision and zero flag have no effect.
      appendField(out, directive, "0x", std::string_view(digits, size_t(end - digits)), false);
      break;
    }
  }
}

// An unknown conversion ends the argument reading: the rest of the format is
// copied as it is, since the types of any further arguments are unknown.
std::u16string format(std::u16string_view f, va_list list) {
  Arguments args;
  // Works on a copy, so the caller's list is not advanced and the caller still ends its own.
  va_copy(args.list, list);
  std::u16string out;
  for (size_t i = 0; i < f.size();) {
    if (f[i] != '%') {
      out.push_back(f[i++]);
      continue;
    }
    // Remembers the '%' so that a refused directive is copied from there: "%d%y%d" with 5 gives
    // "5%y%d".
    const size_t start = i++;
    if (i < f.size() && f[i] == '%') {
      out.push_back(u'%');
      ++i;
      continue;
    }
    Directive directive;
    if (!parseDirective(f, i, directive, args)) {
      out.append(f.substr(start));
      break;
    }
    if (directive.conversion == 'd' || directive.conversion == 'i') {
      formatSigned(out, directive, args);
    } else if (std::strchr("uoxX", directive.conversion)) {
      formatUnsigned(out, directive, args);
    } else if (std::strchr("fFeEgGaA", directive.conversion)) {
      if (directive.length == Length::kLongDouble) {
        formatFloat(out, directive, va_arg(args.list, long double));
      } else {
        formatFloat(out, directive, va_arg(args.list, double));
      }
    } else {
      formatOther(out, directive, args);
    }
  }
  va_end(args.list);
  return out;
}

}  // namespace

// Holds the result until va_end has run, as the list must be ended before returning.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFTypeRef formatOptions,
                                     CFStringRef format, ...) {
  va_list args;
  va_start(args, format);
  CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, args);
  va_end(args);
  return result;
}

CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFTypeRef, CFStringRef format,
                                                 va_list arguments) {
  const __CFString* f = cf::string(format);
  if (f == nullptr) return nullptr;
  // The leading :: is needed because the parameter named format hides the function.
  return cf::makeString(::format(f->text, arguments));
}

void CFStringAppendFormat(CFMutableStringRef string, CFTypeRef, CFStringRef format, ...) {
  __CFString* s = cf::asMutable<__CFString>(string, cf::kTypeString);
  const __CFString* f = cf::string(format);
  // Tested before va_start, so this early return has no list to end.
  if (s == nullptr || !s->isMutable || f == nullptr) return;
  va_list args;
  va_start(args, format);
  // The new text is complete before the append, so the string may be one of its own arguments.
  s->text += ::format(f->text, args);
  va_end(args);
}
