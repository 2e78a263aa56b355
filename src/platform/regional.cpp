#include "platform/regional.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace rotu::platform {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The locale a category takes from the environment, by the C library's precedence.
std::string EnvironmentLocale(const char* category_variable) {
  for (const char* variable : {"LC_ALL", category_variable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The separators are single characters in the engine. Locales whose thousands separator is a
// (narrow) no-break space give a blank; one without a thousands separator (the C locale) gets
// the mark that is not the decimal separator.
char DecimalSeparatorFrom(std::string_view radix) {
  return (radix.size() == 1 && static_cast<unsigned char>(radix[0]) < 0x80) ? radix[0] : '.';
}

char ThousandsSeparatorFrom(std::string_view sep, char decimal) {
  if (sep.size() == 1 && static_cast<unsigned char>(sep[0]) < 0x80) return sep[0];
  // U+00A0, U+202F and U+2009 in UTF-8, or 0xA0 in the ISO 8859 code sets.
  if (sep == "\xC2\xA0" || sep == "\xE2\x80\xAF" || sep == "\xE2\x80\x89" || sep == "\xA0") {
    return ' ';
  }
  return decimal == ',' ? '.' : ',';
}

struct LocaleFormats {
  std::string d_fmt = "%m/%d/%y";
  std::string radix = ".";
  std::string thousands;
};

// Reads a locale's data through a locale object of its own, so the process locale (and any
// other thread's view of it) never changes.
LocaleFormats ReadLocaleFormats(const std::string& name) {
  LocaleFormats out;
  locale_t loc = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) {
    loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return out;
  }
  out.d_fmt = ::nl_langinfo_l(D_FMT, loc);
  out.radix = ::nl_langinfo_l(RADIXCHAR, loc);
  out.thousands = ::nl_langinfo_l(THOUSEP, loc);
  ::freelocale(loc);
  return out;
}

}  // namespace

void ParseLocaleName(std::string_view name, std::string* language, std::string* territory) {
  language->clear();
  territory->clear();
  size_t i = 0;
  while (i < name.size() && IsAsciiLetter(name[i]))
    ++i;
  // "C", "POSIX" and paths to locale files name no language.
  if (i < 2 || i > 3) return;
  if (i < name.size() && name[i] != '_' && name[i] != '.' && name[i] != '@') return;
  for (size_t k = 0; k < i; ++k)
    *language += Lower(name[k]);
  if (i < name.size() && name[i] == '_') {
    for (size_t k = i + 1; k < name.size() && IsAsciiLetter(name[k]); ++k) {
      *territory += Upper(name[k]);
    }
  }
}

std::string ShortDateFormatFromStrftime(std::string_view d_fmt, char* separator) {
  std::string out;
  for (size_t i = 0; i < d_fmt.size(); ++i) {
    if (d_fmt[i] != '%') {
      out += d_fmt[i];
      continue;
    }
    // Flags, width and the E/O modifiers carry nothing the picture keeps but "no padding"
    // ("%-d" is a day without its leading zero).
    bool unpadded = false;
    ++i;
    while (i < d_fmt.size() && (d_fmt[i] == '-' || d_fmt[i] == '_' || d_fmt[i] == '0' ||
                                d_fmt[i] == '^' || d_fmt[i] == '#' || d_fmt[i] == 'E' ||
                                d_fmt[i] == 'O' || (d_fmt[i] >= '1' && d_fmt[i] <= '9'))) {
      if (d_fmt[i] == '-' || d_fmt[i] == '_') unpadded = true;
      ++i;
    }
    if (i >= d_fmt.size()) break;
    switch (d_fmt[i]) {
      case 'd':
        out += unpadded ? "d" : "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'm':
        out += unpadded ? "M" : "MM";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'y':
        out += "yy";
        break;
      case 'b':
      case 'h':
        out += "MMM";
        break;
      case 'B':
        out += "MMMM";
        break;
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'F':
        out += "yyyy-MM-dd";
        break;
      case 'D':
        out += "MM/dd/yy";
        break;
      case '%':
        out += '%';
        break;
      case 'n':
      case 't':
        out += ' ';
        break;
      default:
        break;  // fields a short date has no place for
    }
  }
  // The date separator: the first literal between the first two fields, a blank only when
  // nothing else stands there.
  auto is_field = [](char c) { return c == 'd' || c == 'M' || c == 'y'; };
  size_t i = 0;
  while (i < out.size() && !is_field(out[i]))
    ++i;
  while (i < out.size() && is_field(out[i]))
    ++i;
  *separator = 0;
  for (; i < out.size() && !is_field(out[i]); ++i) {
    if (out[i] != ' ') {
      *separator = out[i];
      break;
    }
    if (*separator == 0) *separator = ' ';
  }
  if (*separator == 0) *separator = '/';
  return out;
}

RegionalSettings RegionalSettingsForLocale(const std::string& locale_name) {
  RegionalSettings out;
  ParseLocaleName(locale_name, &out.language, &out.territory);
  const LocaleFormats formats = ReadLocaleFormats(locale_name);
  out.short_date_format = ShortDateFormatFromStrftime(formats.d_fmt, &out.date_separator);
  out.decimal_separator = DecimalSeparatorFrom(formats.radix);
  out.thousands_separator = ThousandsSeparatorFrom(formats.thousands, out.decimal_separator);
  return out;
}

RegionalSettings ReadRegionalSettings() {
  RegionalSettings out = RegionalSettingsForLocale(EnvironmentLocale("LC_TIME"));
  const std::string numeric = EnvironmentLocale("LC_NUMERIC");
  if (numeric != EnvironmentLocale("LC_TIME")) {
    const RegionalSettings numbers = RegionalSettingsForLocale(numeric);
    out.decimal_separator = numbers.decimal_separator;
    out.thousands_separator = numbers.thousands_separator;
  }
  return out;
}

}  // namespace rotu::platform
