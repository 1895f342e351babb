#include "core/ExportFormat.h"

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

// The digits of a plain decimal text's hundredths exactly as FormatGeneralNumber writes them
// (with "." for the separator), worked out in decimal: a text of sign, digits and separator with
// at most 15 significant digits is read to the nearest double, and a hundred times that rounds
// back to the same 15 digits, so its general form is the text's own digits, the separator moved
// two places. False for any other text (an exponent, more digits, hundredths that the general
// form writes with an exponent), which goes the general way.
bool PlainHundredths(std::wstring_view text, wchar_t separator, char* digits, size_t& length, bool& positive) {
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
        uint32_t hash = 2166136261u;
        for (wchar_t c : text)
            hash = (hash ^ static_cast<uint32_t>(c)) * 16777619u;
        if (slots_.empty())
            slots_.resize(kSlots);
        Slot& slot = slots_[(hash ^ (hash >> 16)) & (kSlots - 1)];
        if (slot.length == text.size() && std::wmemcmp(slot.text, text.data(), text.size()) == 0) {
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

// Puts fields of the list into their places by quicker ways than ExportFieldValue and PutValue:
// ASCII texts narrowed, dates through the cache, amounts by their digits. Every byte is the one
// those two write.
class FieldWriter {
public:
    FieldWriter(const LocaleFormat& locale, const AnsiConverter& toAnsi)
        : locale_(locale), toAnsi_(toAnsi), dates_(locale), dateCache_(dates_) {}
    FieldWriter(const FieldWriter&) = delete;  // the cache refers to dates_
    FieldWriter& operator=(const FieldWriter&) = delete;

    // The field's text into field.width bytes at dst; throws ConversionError as ExportFieldValue does.
    void Put(char* dst, const ExportRecordField& field, std::wstring_view text) {
        switch (field.rule) {
            case ExportFieldRule::ZerosLeft:
            case ExportFieldRule::SpacesRight:
                PutText(dst, field, text);
                break;
            case ExportFieldRule::Date:
                if (text.empty())
                    std::memset(dst, ' ', field.width);
                else
                    dateCache_.Put(dst, text);
                break;
            case ExportFieldRule::Amount:
                PutAmount(dst, field.width, text);
                break;
        }
    }

private:
    void PutText(char* dst, const ExportRecordField& field, std::wstring_view text) {
        unsigned long bits = 0;
        for (wchar_t c : text)
            bits |= static_cast<unsigned long>(c);
        if (bits >= 0x80) {
            AssignAnsi(scratch_, text, toAnsi_);
            PutValue(dst, field, scratch_);
            return;
        }
        const size_t n = text.size(), width = field.width;
        auto narrow = [](char* to, const wchar_t* from, size_t count) {
            for (size_t i = 0; i < count; ++i)
                to[i] = static_cast<char>(from[i]);
        };
        if (n >= width) {
            narrow(dst, text.data() + (field.rule == ExportFieldRule::ZerosLeft ? n - width : 0), width);
        } else if (field.rule == ExportFieldRule::ZerosLeft) {
            std::memset(dst, '0', width - n);
            narrow(dst + (width - n), text.data(), n);
        } else {
            narrow(dst, text.data(), n);
            std::memset(dst + n, ' ', width - n);
        }
    }

    void PutAmount(char* dst, size_t width, std::wstring_view text) {
        char digits[32];
        bool positive = false;
        const size_t length = HundredthsDigits(text, locale_, digits, positive);
        dst[0] = positive ? '+' : '-';
        char* point = static_cast<char*>(std::memchr(digits, '.', length));
        if (point && Separator().size() == 1) {
            *point = Separator()[0];
        } else if (point) {
            const size_t before = static_cast<size_t>(point - digits);
            scratch_.assign(digits, before);
            scratch_ += Separator();
            scratch_.append(point + 1, length - before - 1);
            PutZerosLeft(dst + 1, scratch_, width - 1);
            return;
        }
        PutZerosLeft(dst + 1, std::string_view(digits, length), width - 1);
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
        std::memcpy(at(1), "201", 3);
        std::memcpy(at(37), "0000000000", 10);
        *at(48) = '0';
        PutZerosLeft(at(98), ToAnsi(client.ICO, toAnsi), 8);
        PutZerosLeft(at(107), ToAnsi(client.BankovniUcet, toAnsi), 16);
        PutZerosLeft(at(124), ToAnsi(client.BankovniKod, toAnsi), 4);
        *at(177) = '0';
        *at(183) = '-';
    }

    // Appends the 278 bytes of one record and CR LF.
    void Append(std::string& out, const ReceivableRecords& records, size_t record) {
        const size_t start = out.size();
        out.append(line_, kReceivableRecordLength + 2);
        Write(out.data() + start, records, record);
    }

    // The 278 bytes of one record at line; the fields are converted from left to right, so a
    // conversion error names the first bad text of the line.
    void Write(char* line, const ReceivableRecords& records, size_t record) {
        std::memcpy(line, line_, kReceivableRecordLength);
        for (const ExportRecordField& field : kExportRecordFields)
            fields_.Put(line + field.position - 1, field, records.Text(record, field.column));
    }

private:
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
          count(records.RecordCount()),  // taken once
          locale(locale),
          toAnsi(std::move(toAnsi)),
          header(FormatHeaderRecord(client, this->toAnsi) + "\r\n"),
          writer(client, this->locale, this->toAnsi) {}

    const ReceivableRecords& records;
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

bool ExportContentPieces::Next(std::string& piece, size_t limit) {
    constexpr size_t kLine = kReceivableRecordLength + 2;
    State& s = *state_;
    piece.clear();
    if (!s.headerGiven) {
        s.headerGiven = true;
        piece += s.header;
    }
    // A line goes in while it fits, and the first line always.
    while (s.next < s.count && (piece.empty() || piece.size() + kLine <= limit)) {
        const size_t r = s.next++;
        if (s.records.IsTicked(r))
            s.writer.Append(piece, s.records, r);
    }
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
