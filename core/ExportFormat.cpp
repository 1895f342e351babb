#include "core/ExportFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/Error.h"
#include "core/ReceivableStore.h"
#include "core/ShortHash.h"

namespace pelmora {
namespace {

// ASCII is the same in every ANSI code page and is copied; the converter gets the rest.
void AssignAnsi(std::string& out, std::wstring_view text, const AnsiConverter& toAnsi) {
    out.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned long>(text[i]) >= 0x80) {
            if (toAnsi) {
                out = toAnsi(text);
            } else {
                for (; i < text.size(); ++i)
                    out[i] = static_cast<unsigned long>(text[i]) < 0x80 ? static_cast<char>(text[i]) : '?';
            }
            return;
        }
        out[i] = static_cast<char>(text[i]);
    }
}

void PutZerosLeft(char* dst, std::string_view text, size_t width) {
    if (text.size() >= width) {
        std::memcpy(dst, text.data() + (text.size() - width), width);
    } else {
        std::memset(dst, '0', width - text.size());
        std::memcpy(dst + (width - text.size()), text.data(), text.size());
    }
}

void PutSpacesRight(char* dst, std::string_view text, size_t width) {
    if (text.size() >= width) {
        std::memcpy(dst, text.data(), width);
    } else {
        std::memcpy(dst, text.data(), text.size());
        std::memset(dst + text.size(), ' ', width - text.size());
    }
}

// The eight digits "yyyymmdd" of a date, nothing for an empty text.
void DateValue(std::wstring_view text, const ShortDateParser& dates, std::string& value) {
    value.clear();
    if (text.empty())
        return;
    const CalendarDate date = dates.Parse(text);
    value.resize(8);
    int values[3] = {date.year, date.month, date.day};
    int widths[3] = {4, 2, 2};
    char* dst = value.data();
    for (int f = 0; f < 3; ++f) {
        for (int k = widths[f] - 1; k >= 0; --k) {
            dst[k] = static_cast<char>('0' + values[f] % 10);
            values[f] /= 10;
        }
        dst += widths[f];
    }
}

// The most common amount, in one pass: a sign, at most 13 digits and at most two after the
// separator. Its hundredths are a whole number below 1E+15, which the general form writes as
// its digits; "5," and the rest go PlainHundredths' longer way.
bool CentsHundredths(std::wstring_view text, wchar_t separator, char* digits, size_t& length, bool& positive) {
    const size_t n = text.size();
    size_t i = 0;
    bool negative = false;
    if (n != 0 && (text[0] == L'+' || text[0] == L'-')) {
        negative = text[0] == L'-';
        ++i;
    }
    char* out = digits;
    size_t whole = 0;
    for (; i < n && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        if (++whole > 13)
            return false;
        if (out != digits || text[i] != L'0')  // no leading zeros
            *out++ = static_cast<char>(text[i]);
    }
    size_t cents = 0;
    if (i < n) {
        if (separator == L'\0' || text[i] != separator)
            return false;
        for (++i; i < n && text[i] >= L'0' && text[i] <= L'9' && cents < 2; ++i, ++cents) {
            if (out != digits || text[i] != L'0')
                *out++ = static_cast<char>(text[i]);
        }
        if (i != n || cents == 0)
            return false;
    } else if (whole == 0) {
        return false;  // no digits at all
    }
    if (out == digits) {  // zero, also "-0,00"
        digits[0] = '0';
        length = 1;
        positive = false;
        return true;
    }
    for (; cents < 2; ++cents)
        *out++ = '0';
    length = static_cast<size_t>(out - digits);
    positive = !negative;
    return true;
}

// The digits of a plain decimal text's hundredths exactly as FormatGeneralNumber writes them
// (with "." for the separator), worked out in decimal: a text of sign, digits and separator with
// at most 15 significant digits is read to the nearest double, and a hundred times that rounds
// back to the same 15 digits, so its general form is the text's own digits, the separator moved
// two places. False for any other text (an exponent, more digits, hundredths that the general
// form writes with an exponent), which goes the general way.
bool PlainHundredths(std::wstring_view text, wchar_t separator, char* digits, size_t& length, bool& positive) {
    if (CentsHundredths(text, separator, digits, length, positive))
        return true;
    constexpr size_t kLongest = 40;
    const size_t n = text.size();
    if (n == 0 || n > kLongest)
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == L'+' || text[0] == L'-') {
        negative = text[0] == L'-';
        ++i;
    }
    char all[kLongest];  // the digits without the separator
    size_t count = 0, whole = 0;
    for (; i < n && text[i] >= L'0' && text[i] <= L'9'; ++i)
        all[count++] = static_cast<char>(text[i]);
    whole = count;
    if (i < n && separator != L'\0' && text[i] == separator) {
        ++i;
        for (; i < n && text[i] >= L'0' && text[i] <= L'9'; ++i)
            all[count++] = static_cast<char>(text[i]);
        if (count == whole)
            return false;  // "5," is read as 5, the general way
    }
    if (i != n || count == 0)
        return false;

    size_t first = 0;
    while (first < count && all[first] == '0')
        ++first;
    if (first == count) {  // zero, also "-0"
        digits[0] = '0';
        length = 1;
        positive = false;
        return true;
    }
    size_t last = count - 1;
    while (all[last] == '0')
        --last;
    if (last - first + 1 > 15)
        return false;
    // The powers of ten of the first and the last significant digit of the hundredths.
    const long top = static_cast<long>(whole) + 1 - static_cast<long>(first);
    const long bottom = static_cast<long>(whole) + 1 - static_cast<long>(last);
    if (top < -4 || top > 14)
        return false;  // the general form has an exponent there
    char* out = digits;
    if (bottom >= 0) {
        for (size_t k = first; k <= last; ++k)
            *out++ = all[k];
        for (long k = 0; k < bottom; ++k)
            *out++ = '0';
    } else if (top >= 0) {
        for (size_t k = first; k <= last; ++k) {
            *out++ = all[k];
            if (static_cast<long>(k - first) == top)
                *out++ = '.';
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (long k = -1; k > top; --k)
            *out++ = '0';
        for (size_t k = first; k <= last; ++k)
            *out++ = all[k];
    }
    length = static_cast<size_t>(out - digits);
    positive = !negative;
    return true;
}

// The hundredths of an amount in the platform's general number form, "." for the separator, into
// digits (32 bytes); whether the amount is above zero. Throws ConversionError naming a text that
// is not a number.
size_t HundredthsDigits(std::wstring_view text, const LocaleFormat& locale, char* digits, bool& positive) {
    size_t length = 0;
    if (PlainHundredths(text, locale.decimalSeparator, digits, length, positive))
        return length;
    const double number = ParseLocaleNumber(text, locale);
    const double hundredths = std::fabs(number) * 100;
    if (!std::isfinite(hundredths))
        throw ConversionError(L"'" + std::wstring(text) + L"' is not a valid number");
    positive = number > 0;
    return FormatGeneralNumber(hundredths, '.', digits);
}

// The locale's separator in the code page.
std::string SeparatorBytes(const LocaleFormat& locale, const AnsiConverter& toAnsi) {
    std::string separator;
    AssignAnsi(separator, std::wstring_view(&locale.decimalSeparator, 1), toAnsi);
    return separator;
}

// "+" for an amount above zero, else "-", then its hundredths in the platform's general number
// form (with the code page's bytes of a separator outside ASCII).
void AmountValue(std::wstring_view text, const LocaleFormat& locale, const AnsiConverter& toAnsi, std::string& value) {
    char digits[32];
    bool positive = false;
    const size_t length = HundredthsDigits(text, locale, digits, positive);
    value.assign(1, positive ? '+' : '-');
    const std::string_view field(digits, length);
    const size_t point = field.find('.');
    if (point == std::string_view::npos) {
        value.append(field);
        return;
    }
    value.append(field.substr(0, point));
    value += SeparatorBytes(locale, toAnsi);
    value.append(field.substr(point + 1));
}

// The value into its place (field.width bytes at dst) by the field's rule.
void PutValue(char* dst, const ExportRecordField& field, std::string_view value) {
    switch (field.rule) {
        case ExportFieldRule::ZerosLeft:
            PutZerosLeft(dst, value, field.width);
            break;
        case ExportFieldRule::SpacesRight:
            PutSpacesRight(dst, value, field.width);
            break;
        case ExportFieldRule::Date:
            if (value.empty())
                std::memset(dst, ' ', field.width);
            else
                std::memcpy(dst, value.data(), field.width);
            break;
        case ExportFieldRule::Amount:
            dst[0] = value[0];
            PutZerosLeft(dst + 1, value.substr(1), field.width - 1);
            break;
    }
}

// The caches below look up a text for every cell.
uint64_t HashShortText(std::wstring_view text) {
    return HashShortBytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// Whether two texts of count characters are the same, eight bytes at a time.
bool SameShortText(const wchar_t* a, const wchar_t* b, size_t count) {
    const char* p = reinterpret_cast<const char*>(a);
    const char* q = reinterpret_cast<const char*>(b);
    const size_t bytes = count * sizeof(wchar_t);
    if (bytes < 8)
        return std::equal(a, a + count, b);
    uint64_t x = 0, y = 0;
    for (size_t at = 0; at + 8 < bytes; at += 8) {
        std::memcpy(&x, p + at, 8);
        std::memcpy(&y, q + at, 8);
        if (x != y)
            return false;
    }
    std::memcpy(&x, p + bytes - 8, 8);
    std::memcpy(&y, q + bytes - 8, 8);
    return x == y;
}

// The "yyyymmdd" of the date texts met so far. A company's receivables share few dates, so most
// texts are found here instead of parsed again. A text has one slot by its hash, and a slot holds
// the last text put there; only texts that the parser reads are kept, so an error is always the
// parser's own.
class DateCache {
public:
    explicit DateCache(const ShortDateParser& dates) : dates_(dates) {}

    // The eight bytes of a non-empty date text at dst; throws ConversionError as DateValue does.
    void Put(char* dst, std::wstring_view text) {
        if (text.size() > kLongest) {
            DateValue(text, dates_, value_);
            std::memcpy(dst, value_.data(), 8);
            return;
        }
        if (slots_.empty())
            slots_.resize(kSlots);
        Slot& slot = slots_[HashShortText(text) & (kSlots - 1)];
        if (slot.length == text.size() && SameShortText(slot.text, text.data(), text.size())) {
            std::memcpy(dst, slot.digits, 8);
            return;
        }
        DateValue(text, dates_, value_);
        std::wmemcpy(slot.text, text.data(), text.size());
        slot.length = static_cast<uint8_t>(text.size());
        std::memcpy(slot.digits, value_.data(), 8);
        std::memcpy(dst, slot.digits, 8);
    }

private:
    static constexpr size_t kSlots = 8192;  // a power of two; taken at the first date
    static constexpr size_t kLongest = 16;  // "31. 12. 2008" and the like; longer texts are parsed each time
    struct Slot {
        wchar_t text[kLongest];
        uint8_t length = 0xFF;  // no text
        char digits[8];
    };
    const ShortDateParser& dates_;
    std::vector<Slot> slots_;
    std::string value_;
};

// The code page's bytes of the texts above ASCII met so far. Such texts in a company's list are
// mostly its customers' places and the currencies, a handful that repeat on every row, and the
// converter (WideCharToMultiByte, twice, and a string) costs far more than finding them here. A
// text has one slot by its hash, and a slot holds the last text put there; a text that can't be
// converted is never kept, so the converter's error comes every time.
class AnsiCache {
public:
    explicit AnsiCache(const AnsiConverter& toAnsi) : toAnsi_(toAnsi) {}

    // The text in the code page, as AssignAnsi makes it; valid until the next call.
    const std::string& Get(std::wstring_view text) {
        if (text.size() > kLongest) {
            AssignAnsi(long_, text, toAnsi_);
            return long_;
        }
        if (slots_.empty())
            slots_.resize(kSlots);
        Slot& slot = slots_[HashShortText(text) & (kSlots - 1)];
        if (slot.used && slot.text.size() == text.size() && SameShortText(slot.text.data(), text.data(), text.size()))
            return slot.bytes;
        slot.used = false;
        AssignAnsi(slot.bytes, text, toAnsi_);
        slot.text.assign(text);
        slot.used = true;
        return slot.bytes;
    }

private:
    static constexpr size_t kSlots = 1024;  // a power of two; taken at the first such text
    static constexpr size_t kLongest = 64;  // longer texts are converted each time
    struct Slot {
        std::wstring text;
        std::string bytes;
        bool used = false;
    };
    const AnsiConverter& toAnsi_;
    std::vector<Slot> slots_;
    std::string long_;
};

// Puts fields of the list into their places by quicker ways than ExportFieldValue and PutValue:
// ASCII texts narrowed, dates through the cache, amounts by their digits. Every byte is the one
// those two write.
class FieldWriter {
public:
    FieldWriter(const LocaleFormat& locale, const AnsiConverter& toAnsi)
        : locale_(locale), toAnsi_(toAnsi), dates_(locale), dateCache_(dates_), ansiCache_(toAnsi) {}
    FieldWriter(const FieldWriter&) = delete;  // the cache refers to dates_
    FieldWriter& operator=(const FieldWriter&) = delete;

    // The field's text into field.width bytes at dst; throws ConversionError as ExportFieldValue does.
    void Put(char* dst, const ExportRecordField& field, std::wstring_view text) { PutInto<false>(dst, field, text); }

    // The same into a place that holds its padding already: "0" in a ZerosLeft place and after an
    // Amount's first byte, spaces in a SpacesRight or Date place. Only the text's own bytes are
    // written then. Inlined, so that a caller whose field is a constant gets the code of that
    // field's rule and width alone.
    [[gnu::always_inline]] void PutPadded(char* dst, const ExportRecordField& field, std::wstring_view text) {
        PutInto<true>(dst, field, text);
    }

private:
    template <bool Padded>
    [[gnu::always_inline]] void PutInto(char* dst, const ExportRecordField& field, std::wstring_view text) {
        switch (field.rule) {
            case ExportFieldRule::ZerosLeft:
            case ExportFieldRule::SpacesRight:
                PutText<Padded>(dst, field, text);
                break;
            case ExportFieldRule::Date:
                if (!text.empty())
                    dateCache_.Put(dst, text);
                else if (!Padded)
                    std::memset(dst, ' ', field.width);
                break;
            case ExportFieldRule::Amount:
                PutAmount<Padded>(dst, field.width, text);
                break;
        }
    }

    // An ASCII text is narrowed straight into its place; one above ASCII is converted (through the
    // cache) and put over the whole place.
    template <bool Padded>
    [[gnu::always_inline]] void PutText(char* dst, const ExportRecordField& field, std::wstring_view text) {
        const size_t n = text.size(), width = field.width;
        const bool zeros = field.rule == ExportFieldRule::ZerosLeft;
        uint32_t bits = 0;
        if (n <= width) {
            // Narrowed while it is checked; the bytes of a text above ASCII are written over below.
            char* to = zeros ? dst + (width - n) : dst;
            for (size_t i = 0; i < n; ++i) {
                bits |= static_cast<uint32_t>(text[i]);
                to[i] = static_cast<char>(text[i]);
            }
            if (bits < 0x80) {
                if (Padded || n == width)
                    return;
                if (zeros)
                    std::memset(dst, '0', width - n);
                else
                    std::memset(dst + n, ' ', width - n);
                return;
            }
        } else {
            for (wchar_t c : text)
                bits |= static_cast<uint32_t>(c);
            if (bits < 0x80) {
                const wchar_t* from = text.data() + (zeros ? n - width : 0);
                for (size_t i = 0; i < width; ++i)
                    dst[i] = static_cast<char>(from[i]);
                return;
            }
        }
        PutValue(dst, field, ansiCache_.Get(text));
    }

    // The sign, then the digits right-justified in the rest of the place (the last ones kept).
    template <bool Padded>
    [[gnu::always_inline]] void PutAmount(char* dst, size_t width, std::wstring_view text) {
        char digits[32];
        bool positive = false;
        const size_t length = HundredthsDigits(text, locale_, digits, positive);
        dst[0] = positive ? '+' : '-';
        for (size_t i = 0; i < length; ++i) {
            if (digits[i] != '.')
                continue;
            if (Separator().size() == 1) {
                digits[i] = Separator()[0];
                break;
            }
            scratch_.assign(digits, i);
            scratch_ += Separator();
            scratch_.append(digits + i + 1, length - i - 1);
            PutZerosLeft(dst + 1, scratch_, width - 1);
            return;
        }
        const size_t room = width - 1, kept = std::min(length, room);
        char* to = dst + 1 + (room - kept);
        const char* from = digits + (length - kept);
        for (size_t i = 0; i < kept; ++i)
            to[i] = from[i];
        if (!Padded)
            std::memset(dst + 1, '0', room - kept);
    }

    // The locale's separator in the code page, converted when first needed.
    const std::string& Separator() {
        if (!separator_)
            separator_ = SeparatorBytes(locale_, toAnsi_);
        return *separator_;
    }

    const LocaleFormat& locale_;
    const AnsiConverter& toAnsi_;
    ShortDateParser dates_;
    DateCache dateCache_;
    AnsiCache ansiCache_;
    std::optional<std::string> separator_;
    std::string scratch_;
};

// Formats receivable records; the own company's fields are converted once, the fields of the list
// go straight into their places (FieldWriter).
class RecordWriter {
public:
    RecordWriter(const TClient& client, const LocaleFormat& locale, const AnsiConverter& toAnsi)
        : fields_(locale, toAnsi) {
        char* line = line_;
        auto at = [line](size_t position) { return line + position - 1; };  // positions count from 1
        std::memset(line_, ' ', kReceivableRecordLength);
        std::memcpy(line_ + kReceivableRecordLength, "\r\n", 2);
        // The padding of the fields of the list: a text shorter than its place then writes only
        // its own bytes (FieldWriter::PutPadded). An amount's first byte is its sign.
        for (const ExportRecordField& field : kExportRecordFields) {
            if (field.rule == ExportFieldRule::ZerosLeft)
                std::memset(at(field.position), '0', field.width);
            else if (field.rule == ExportFieldRule::Amount)
                std::memset(at(field.position) + 1, '0', field.width - 1);
        }
        for (const ExportRecordConstant& constant : kReceivableRecordConstants)
            std::memcpy(at(constant.position), constant.bytes.data(), constant.bytes.size());
        PutZerosLeft(at(98), ToAnsi(client.ICO, toAnsi), 8);
        PutZerosLeft(at(107), ToAnsi(client.BankovniUcet, toAnsi), 16);
        PutZerosLeft(at(124), ToAnsi(client.BankovniKod, toAnsi), 4);
    }

    // Appends the 278 bytes of one record and CR LF. Records is ReceivableRecords, or the store
    // itself, whose cells are then read without a virtual call.
    template <class Records>
    void Append(std::string& out, const Records& records, size_t record) {
        const size_t start = out.size();
        out.append(line_, kReceivableRecordLength + 2);
        PutFields(out.data() + start, records, record, std::make_index_sequence<std::size(kExportRecordFields)>());
    }

    // The 278 bytes of one record at line.
    void Write(char* line, const ReceivableRecords& records, size_t record) {
        std::memcpy(line, line_, kReceivableRecordLength);
        PutFields(line, records, record, std::make_index_sequence<std::size(kExportRecordFields)>());
    }

private:
    // The fields of the list into a line that holds the template's bytes, from left to right, so
    // that a conversion error names the first bad text of the line. Each field is a constant here,
    // so its rule and width are known where it is put.
    template <class Records, size_t... I>
    void PutFields(char* line, const Records& records, size_t record, std::index_sequence<I...>) {
        (fields_.PutPadded(line + kExportRecordFields[I].position - 1, kExportRecordFields[I],
                           records.Text(record, kExportRecordFields[I].column)),
         ...);
    }

    FieldWriter fields_;
    char line_[kReceivableRecordLength + 2];  // the fixed bytes and the own company's, CR LF
};

// The record's fields that make the key, in kExportKeyFields' order.
constexpr auto KeyRecordFields() {
    std::array<ExportRecordField, std::size(kExportKeyFields)> fields{};
    size_t k = 0;
    for (const ExportRecordField& field : kExportRecordFields) {
        if (IsExportKeyField(field))
            fields[k++] = field;
    }
    return fields;
}
constexpr auto kKeyRecordFields = KeyRecordFields();

}  // namespace

std::string ToAnsi(std::wstring_view text, const AnsiConverter& toAnsi) {
    std::string out;
    AssignAnsi(out, text, toAnsi);
    return out;
}

std::string PadZerosLeft(std::string_view text, size_t width) {
    std::string out(width, '0');
    PutZerosLeft(out.data(), text, width);
    return out;
}

std::string PadSpacesRight(std::string_view text, size_t width) {
    std::string out(width, ' ');
    PutSpacesRight(out.data(), text, width);
    return out;
}

void ExportFieldValue(const ExportRecordField& field,
                      std::wstring_view text,
                      const ShortDateParser& dates,
                      const LocaleFormat& locale,
                      const AnsiConverter& toAnsi,
                      std::string& value) {
    switch (field.rule) {
        case ExportFieldRule::ZerosLeft:
        case ExportFieldRule::SpacesRight:
            AssignAnsi(value, text, toAnsi);
            break;
        case ExportFieldRule::Date:
            DateValue(text, dates, value);
            break;
        case ExportFieldRule::Amount:
            AmountValue(text, locale, toAnsi, value);
            break;
    }
}

std::string FormatExportDate(std::wstring_view text, const ShortDateParser& dates) {
    std::string value;
    DateValue(text, dates, value);
    std::string out(8, ' ');
    PutValue(out.data(), ExportRecordField{kColVystaveno, 1, 8, ExportFieldRule::Date}, value);
    return out;
}

std::string FormatExportDate(std::wstring_view text, const LocaleFormat& locale) {
    return FormatExportDate(text, ShortDateParser(locale));
}

std::string FormatExportAmount(std::wstring_view text,
                               size_t width,
                               const LocaleFormat& locale,
                               const AnsiConverter& toAnsi) {
    if (width < 1)
        throw std::invalid_argument("FormatExportAmount: width must be at least 1");
    std::string value;
    AmountValue(text, locale, toAnsi, value);
    std::string out(width, '0');
    PutValue(out.data(), ExportRecordField{kColCelkem, 1, width, ExportFieldRule::Amount}, value);
    return out;
}

std::string ExportKeyOfRecordLine(std::string_view line) {
    std::string key;
    key.reserve(kExportKeyLength);
    for (const ExportKeyField& field : kExportKeyFields)
        key.append(line.substr(field.position - 1, field.width));
    return key;
}

struct ExportKeyWriter::Impl {
    Impl(const LocaleFormat& l, AnsiConverter t) : locale(l), toAnsi(std::move(t)), fields(locale, toAnsi) {}
    LocaleFormat locale;
    AnsiConverter toAnsi;
    FieldWriter fields;
};

ExportKeyWriter::ExportKeyWriter(const LocaleFormat& locale, AnsiConverter toAnsi)
    : impl_(std::make_unique<Impl>(locale, std::move(toAnsi))) {}

ExportKeyWriter::~ExportKeyWriter() = default;

// The fields in kExportKeyFields' order, each by the export's own rule.
bool ExportKeyWriter::Key(const ReceivableRecords& records, size_t record, std::string& key) {
    key.resize(kExportKeyLength);
    char* at = key.data();
    try {
        for (const ExportRecordField& field : kKeyRecordFields) {
            impl_->fields.Put(at, field, records.Text(record, field.column));
            at += field.width;
        }
    } catch (const ConversionError&) {
        return false;
    }
    return true;
}

bool ExportKeyWriter::KeyField(const ReceivableRecords& records, size_t record, size_t keyField, char* dst) {
    const ExportRecordField& field = kKeyRecordFields.at(keyField);
    try {
        impl_->fields.Put(dst, field, records.Text(record, field.column));
    } catch (const ConversionError&) {
        return false;
    }
    return true;
}

std::string FormatHeaderRecord(const TClient& client, const AnsiConverter& toAnsi) {
    std::string out(kHeaderRecordLength, ' ');
    std::memcpy(out.data(), "000", 3);
    PutZerosLeft(out.data() + 4, ToAnsi(client.ICO, toAnsi), 8);
    PutSpacesRight(out.data() + 13, ToAnsi(client.Nazev, toAnsi), 50);
    return out;
}

std::string FormatReceivableRecord(const ReceivableRecords& records,
                                   size_t record,
                                   const TClient& client,
                                   const LocaleFormat& locale,
                                   const AnsiConverter& toAnsi) {
    std::string out(kReceivableRecordLength, ' ');
    RecordWriter(client, locale, toAnsi).Write(out.data(), records, record);
    return out;
}

struct ExportContentPieces::State {
    State(const TClient& client, const ReceivableRecords& records, const LocaleFormat& locale, AnsiConverter toAnsi)
        : records(records),
          store(dynamic_cast<const ReceivableStore*>(&records)),
          count(records.RecordCount()),  // taken once
          locale(locale),
          toAnsi(std::move(toAnsi)),
          header(FormatHeaderRecord(client, this->toAnsi) + "\r\n"),
          writer(client, this->locale, this->toAnsi) {}

    const ReceivableRecords& records;
    const ReceivableStore* const store;  // the same records, when they are the list's store
    const size_t count;
    const LocaleFormat locale;
    const AnsiConverter toAnsi;
    const std::string header;
    RecordWriter writer;  // refers to locale and toAnsi above
    bool headerGiven = false;
    size_t next = 0;  // the first record not looked at yet
};

ExportContentPieces::ExportContentPieces(const TClient& client,
                                         const ReceivableRecords& records,
                                         const LocaleFormat& locale,
                                         AnsiConverter toAnsi)
    : state_(std::make_unique<State>(client, records, locale, std::move(toAnsi))) {}

ExportContentPieces::~ExportContentPieces() = default;

// A line goes in while it fits, and the first line always.
template <class Records>
void ExportContentPieces::AppendLines(State& s, const Records& records, std::string& piece, size_t limit) {
    constexpr size_t kLine = kReceivableRecordLength + 2;
    while (s.next < s.count && (piece.empty() || piece.size() + kLine <= limit)) {
        const size_t r = s.next++;
        if (records.IsTicked(r))
            s.writer.Append(piece, records, r);
    }
}

bool ExportContentPieces::Next(std::string& piece, size_t limit) {
    State& s = *state_;
    piece.clear();
    if (!s.headerGiven) {
        s.headerGiven = true;
        piece += s.header;
    }
    if (s.store)
        AppendLines(s, *s.store, piece, limit);
    else
        AppendLines(s, s.records, piece, limit);
    return !piece.empty();
}

std::string BuildExportContent(const TClient& client,
                               const ReceivableRecords& records,
                               const LocaleFormat& locale,
                               const AnsiConverter& toAnsi) {
    const size_t count = records.RecordCount();  // taken once
    size_t ticked = 0;
    for (size_t r = 0; r < count; ++r)
        ticked += records.IsTicked(r) ? 1 : 0;

    std::string out;
    out.reserve(kHeaderRecordLength + 2 + ticked * (kReceivableRecordLength + 2));
    out += FormatHeaderRecord(client, toAnsi);
    out += "\r\n";
    RecordWriter writer(client, locale, toAnsi);
    for (size_t r = 0; r < count; ++r) {
        if (!records.IsTicked(r))
            continue;
        writer.Append(out, records, r);
    }
    return out;
}

}  // namespace pelmora
