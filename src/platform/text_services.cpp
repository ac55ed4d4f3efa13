// ANSI code page conversion, decomposition and short dates through ICU.
#include "platform/text_services.h"

#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/normalizer2.h>
#include <unicode/timezone.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>

namespace ruvex {
namespace {

// Converts narrow text to UTF-16 and back, decomposes text and formats short dates, all through
// ICU. One converter and one date formatter are kept between calls: a new code page replaces the
// converter at once, while a new locale name takes effect when the next date is formatted. Where
// ICU fails, the conversions and dates fall back to a plainer or empty result without reporting
// it. The kept objects are shared without a lock, so calls that use them must not overlap between
// threads.
std::string& CodePageName() {
  static std::string name = "windows-1252";
  return name;
}

struct ConverterDeleter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

// A failed open leaves the pointer empty, so the next call tries again and callers must test it
// before use.
Converter& AnsiConverter() {
  static Converter converter;
  if (!converter) {
    UErrorCode status = U_ZERO_ERROR;
    converter.reset(ucnv_open(CodePageName().c_str(), &status));
    if (U_FAILURE(status)) converter.reset();
  }
  return converter;
}

std::string& DateLocaleName() {
  static std::string name;
  return name;
}

}  // namespace

bool IsNarrowCodePage(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter probe(ucnv_open(name.c_str(), &status));
  return U_SUCCESS(status) && probe && ucnv_getMinCharSize(probe.get()) == 1;
}

bool SetAnsiCodePage(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter probe(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !probe) return false;
  // Narrow texts end at a 0 byte: a code page whose characters take two or
  // more bytes (UTF-16, UTF-32) cannot carry them.
  if (ucnv_getMinCharSize(probe.get()) != 1) return false;
  CodePageName() = name;
  // Name and converter change together, and only after both checks, so a refused name leaves the
  // earlier pair in use.
  AnsiConverter() = std::move(probe);
  return true;
}

const std::string& AnsiCodePage() { return CodePageName(); }

WideText AnsiToWide(const char* bytes, size_t length) {
  if (length == 0) return {};
  Converter& converter = AnsiConverter();
  if (!converter) return WideText(bytes, bytes + length);
  ucnv_reset(converter.get());
  // Two units per byte and 4 spare: 3 bytes get room for 10 units. A longer result counts as a
  // failure below; a shorter one is trimmed to n.
  std::u16string out(length * 2 + 4, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(converter.get(), out.data(), int32_t(out.size()), bytes, int32_t(length), &status);
  if (U_FAILURE(status)) return WideText(bytes, bytes + length);
  out.resize(size_t(n));
  return out;
}

std::string WideToAnsi(WideView text) {
  if (text.empty()) return {};
  Converter& converter = AnsiConverter();
  if (!converter) return ToUtf8(text);
  ucnv_reset(converter.get());
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  // ICU calls do nothing when handed a failed status, so a refused substitute must not stop the
  // conversion itself.
  status = U_ZERO_ERROR;
  // Four bytes per unit and 4 spare, so 3 units get 16 bytes; a result that needs more comes back
  // as empty text.
  std::string out(text.size() * 4 + 4, '\0');
  int32_t n = ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()), text.data(), int32_t(text.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(size_t(n));
  return out;
}

WideText CanonicalDecomposition(WideView text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return WideText(text);
  // This constructor borrows the characters without copying; false tells it that no terminating
  // zero need follow them.
  icu::UnicodeString source(false, text.data(), int32_t(text.size()));
  icu::UnicodeString result = nfd->normalize(source, status);
  if (U_FAILURE(status)) return WideText(text);
  return WideText(result.getBuffer(), size_t(result.length()));
}

void SetDateLocale(const std::string& localeName) { DateLocaleName() = localeName; }

namespace {

// The short-date formatter and its UTC calendar, made once per locale:
// making them costs far more than formatting one date.
struct DateFormatter {
  std::string localeName;
  // Set even when ICU could not make the formatter, so a failing locale is not tried again for
  // every date.
  bool made = false;
  std::unique_ptr<icu::DateFormat> format;
  std::unique_ptr<icu::GregorianCalendar> calendar;
  // The last date formatted and its text: a network is reopened far more
  // often than its date changes.
  int lastYear = 0, lastMonth = 0, lastDay = 0;
  WideText lastText;
};

DateFormatter& FormatterFor(const std::string& localeName) {
  static DateFormatter cached;
  if (cached.made && cached.localeName == localeName) return cached;
  // Also forgets the last date, whose text in the old locale would otherwise be returned for the
  // same day.
  cached = DateFormatter{};
  cached.localeName = localeName;
  cached.made = true;
  icu::Locale locale = localeName.empty() ? icu::Locale::getDefault() : icu::Locale::createFromName(localeName.c_str());
  cached.format.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
  UErrorCode status = U_ZERO_ERROR;
  // The date is a calendar date without a time zone: format it in UTC.
  std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone("UTC"));
  cached.calendar = std::make_unique<icu::GregorianCalendar>(*utc, locale, status);
  // Both are kept or neither, because ShortDateText tests only the format before it uses the
  // calendar.
  if (!cached.format || U_FAILURE(status)) {
    cached.format.reset();
    cached.calendar.reset();
  } else {
    // Must match the calendar's zone: midnight UTC shown in a zone behind it would print the day
    // before. Both objects hold their own copy, so utc may go at return.
    cached.format->setTimeZone(*utc);
  }
  return cached;
}

}  // namespace

WideText ShortDateText(int year, int month, int day) {
  DateFormatter& formatter = FormatterFor(DateLocaleName());
  // Without a formatter, 2024, 3, 5 gives 2024-03-05.
  if (!formatter.format) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return FromUtf8(buffer);
  }
  if (year == formatter.lastYear && month == formatter.lastMonth && day == formatter.lastDay)
    return formatter.lastText;
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar& calendar = *formatter.calendar;
  calendar.clear();
  // ICU counts months from 0, so March, passed as 3, is set as 2.
  calendar.set(year, month - 1, day);
  UDate when = calendar.getTime(status);
  icu::UnicodeString out;
  formatter.format->format(when, out);
  WideText text(out.getBuffer(), size_t(out.length()));
  // Cut before it is stored, so a repeated date returns the same text of at most 79 units.
  if (text.size() > 79) text.resize(79);
  formatter.lastYear = year;
  formatter.lastMonth = month;
  formatter.lastDay = day;
  formatter.lastText = text;
  return text;
}

}  // namespace ruvex
