#include "core/ExportFormat.h"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <utility>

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

// "+" for an amount above zero, else "-", then its hundredths in the platform's general number
// form (with the code page's bytes of a separator outside ASCII).
void AmountValue(std::wstring_view text, const LocaleFormat& locale, const AnsiConverter& toAnsi, std::string& value) {
    const double number = ParseLocaleNumber(text, locale);
    const double hundredths = std::fabs(number) * 100;
    if (!std::isfinite(hundredths))
        throw ConversionError(L"'" + std::wstring(text) + L"' is not a valid number");

    char digits[32];
    const bool asciiSeparator = static_cast<unsigned long>(locale.decimalSeparator) < 0x80;
    const size_t length =
        FormatGeneralNumber(hundredths, asciiSeparator ? static_cast<char>(locale.decimalSeparator) : '.', digits);
    value.assign(1, number > 0 ? '+' : '-');
    const std::string_view field(digits, length);
    const size_t point = asciiSeparator ? std::string_view::npos : field.find('.');
    if (point == std::string_view::npos) {
        value.append(field);
        return;
    }
    std::string separator;
    AssignAnsi(separator, std::wstring_view(&locale.decimalSeparator, 1), toAnsi);
    value.append(field.substr(0, point));
    value += separator;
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

// One field of the list into its place (field.width bytes at dst) by the field's rule.
void PutField(char* dst,
              const ExportRecordField& field,
              std::wstring_view text,
              const ShortDateParser& dates,
              const LocaleFormat& locale,
              const AnsiConverter& toAnsi,
              std::string& scratch) {
    ExportFieldValue(field, text, dates, locale, toAnsi, scratch);
    PutValue(dst, field, scratch);
}

// Formats receivable records into a buffer; the own company's fields are converted once.
class RecordWriter {
public:
    RecordWriter(const TClient& client, const LocaleFormat& locale, const AnsiConverter& toAnsi)
        : locale_(locale), toAnsi_(toAnsi), dates_(locale) {
        ico_ = PadZerosLeft(ToAnsi(client.ICO, toAnsi), 8);
        account_ = PadZerosLeft(ToAnsi(client.BankovniUcet, toAnsi), 16);
        bankCode_ = PadZerosLeft(ToAnsi(client.BankovniKod, toAnsi), 4);
    }

    // Appends the 278 bytes of one record; the fields are converted from left to right, so a
    // conversion error names the first bad text of the line.
    void Append(std::string& out, const ReceivableRecords& records, size_t record) {
        const size_t start = out.size();
        out.append(kReceivableRecordLength, ' ');
        char* line = out.data() + start;
        auto text = [&](int column) { return records.Text(record, column); };
        auto at = [line](size_t position) { return line + position - 1; };  // positions count from 1

        std::memcpy(at(1), "201", 3);
        std::memcpy(at(37), "0000000000", 10);
        *at(48) = '0';
        std::memcpy(at(98), ico_.data(), 8);
        std::memcpy(at(107), account_.data(), 16);
        std::memcpy(at(124), bankCode_.data(), 4);
        *at(177) = '0';
        for (const ExportRecordField& field : kExportRecordFields)
            PutField(at(field.position), field, text(field.column), dates_, locale_, toAnsi_, scratch_);
        *at(183) = '-';
    }

private:
    const LocaleFormat& locale_;
    const AnsiConverter& toAnsi_;
    ShortDateParser dates_;
    std::string ico_, account_, bankCode_;
    std::string scratch_;
};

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

ExportKeyWriter::ExportKeyWriter(const LocaleFormat& locale, AnsiConverter toAnsi)
    : locale_(locale), toAnsi_(std::move(toAnsi)), dates_(locale) {}

// The fields in kExportKeyFields' order, each by the export's own rule.
bool ExportKeyWriter::Key(const ReceivableRecords& records, size_t record, std::string& key) {
    key.assign(kExportKeyLength, ' ');
    char* at = key.data();
    try {
        for (const ExportRecordField& field : kExportRecordFields) {
            if (!IsExportKeyField(field))
                continue;
            PutField(at, field, records.Text(record, field.column), dates_, locale_, toAnsi_, scratch_);
            at += field.width;
        }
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
    std::string out;
    RecordWriter(client, locale, toAnsi).Append(out, records, record);
    return out;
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
        out += "\r\n";
    }
    return out;
}

}  // namespace pelmora
