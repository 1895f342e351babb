// The export's field rules and records on any text: each rule gives exactly its width or the
// conversion error, and a whole file is a 63-byte header and 278-byte records, each with CR LF.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/ExportFormat.h"
#include "tests/support/Cp1250.h"

using namespace pelmora;

namespace {

// Ends the run with abort, which the fuzzer reports as a crash, whenever a checked property fails.
void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The first input byte picks one of these four by modulo 4. Two use a comma as the decimal
// separator and two use a period, each with its own short-date pattern.
const LocaleFormat kLocales[] = {
    {L',', L"d. M. yyyy"},
    {L',', L"dd.MM.yyyy"},
    {L'.', L"M/d/yyyy"},
    {L'.', L"yyyy-MM-dd"},
};

// Byte 0xC8, for example, becomes 0x100 + 0xC8 - 0xC0 = U+0108, while bytes below 0xC0 stay as
// they are.
std::wstring Wide(const uint8_t* data, size_t size) {
    // Mostly ASCII with some Czech letters: one byte per character, bytes 0xC0 and up mapped
    // to the letters of U+0100 and up.
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
        text += data[i] < 0xC0 ? static_cast<wchar_t>(data[i]) : static_cast<wchar_t>(0x100 + data[i] - 0xC0);
    return text;
}

// Both pads must give exactly width bytes. Too long an input keeps its right end for zeros and its
// left end for spaces: "12345" at width 3 gives "345" and "123".
void CheckPadding(const std::string& bytes, size_t width) {
    const std::string zeros = PadZerosLeft(bytes, width);
    Check(zeros.size() == width);
    if (bytes.size() >= width)
        Check(zeros == bytes.substr(bytes.size() - width));
    else
        Check(zeros == std::string(width - bytes.size(), '0') + bytes);
    const std::string spaces = PadSpacesRight(bytes, width);
    Check(spaces.size() == width);
    if (bytes.size() >= width)
        Check(spaces == bytes.substr(0, width));
    else
        Check(spaces == bytes + std::string(width - bytes.size(), ' '));
}

// An amount may be refused only when its text doesn't parse or its hundredths overflow to
// infinity. Anything accepted starts with '+' for a positive value and '-' for zero or a negative
// one.
void CheckAmount(const std::wstring& text, const LocaleFormat& locale) {
    std::string field;
    try {
        field = FormatExportAmount(text, kExportAmountWidth, locale);
    } catch (const ConversionError&) {
        Check(!TryParseLocaleNumber(text, locale.decimalSeparator) ||
              !std::isfinite(*TryParseLocaleNumber(text, locale.decimalSeparator) * 100));
        return;
    }
    const double value = *TryParseLocaleNumber(text, locale.decimalSeparator);
    Check(field.size() == kExportAmountWidth);
    Check(field[0] == (value > 0 ? '+' : '-'));
    // Hundredths that fit read back as the amount, to the 15 digits written.
    const std::wstring digits = FormatGeneralNumber(std::fabs(value) * 100, locale.decimalSeparator);
    // The read-back check runs only when the hundredths' general text fits in the digits after the
    // sign.
    if (digits.size() <= kExportAmountWidth - 1) {
        std::wstring tail;
        // The cast goes through unsigned char so that bytes above 0x7F widen to their own value
        // instead of a negative one.
        for (char c : field.substr(1))
            tail += static_cast<wchar_t>(static_cast<unsigned char>(c));
        const auto back = TryParseLocaleNumber(tail, locale.decimalSeparator);
        Check(back.has_value());
        Check(std::fabs(*back - std::fabs(value) * 100) <= 1e-14 * std::fabs(value) * 100);
    }
}

// Empty text must give eight spaces and never an error. Any other accepted text gives eight digits
// as yyyyMMdd that form a valid calendar date.
void CheckDate(const std::wstring& text, const LocaleFormat& locale) {
    std::string field;
    try {
        field = FormatExportDate(text, locale);
    } catch (const ConversionError&) {
        Check(!text.empty());
        return;
    }
    Check(field.size() == 8);
    if (text.empty()) {
        Check(field == "        ");
        return;
    }
    for (char c : field)
        Check(c >= '0' && c <= '9');
    // The year comes from the first four digits, the month from the next two and the day from the
    // last two.
    Check(IsValidDate(std::atoi(field.substr(0, 4).c_str()), std::atoi(field.substr(4, 2).c_str()),
                      std::atoi(field.substr(6, 2).c_str())));
}

// Splits the input at 0x1F into the cells of records, 14 a record; the first byte of each record
// ticks it when odd.
void CheckFile(const std::wstring& text, const LocaleFormat& locale) {
    ReceivableTable table;
    ReceivableTable::Row row;
    int column = 1;
    bool ticked = false;
    size_t start = 0;
    // Running i up to text.size() flushes the last cell, so text without any 0x1F still makes one
    // record.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != 0x1F)
            continue;
        std::wstring cell = text.substr(start, i - start);
        if (column == 1) {
            ticked = !cell.empty() && (cell[0] & 1);
        }
        row[column] = cell;
        start = i + 1;
        // A record closes before column reaches kReceivableColumnCount, so it fills columns 1 to
        // count-1. A short last record is still added.
        if (++column == kReceivableColumnCount || i == text.size()) {
            table.Add(row, ticked);
            row = {};
            column = 1;
        }
    }
    // The client comes from the first record's columns 2, 3, 11 and 13, whatever its tick.
    const TClient client{table.Text(0, 2).data(), table.Text(0, 3).data(), table.Text(0, 11).data(),
                         table.Text(0, 13).data()};
    std::string content;
    try {
        content = BuildExportContent(client, table, locale, [](std::wstring_view t) { return test::ToCp1250(t); });
    } catch (const ConversionError&) {
        // Any field that fails to convert leaves the file unchecked.
        return;
    }
    size_t count = 0;
    for (size_t r = 0; r < table.RecordCount(); ++r)
        count += table.IsTicked(r) ? 1 : 0;
    // 63 header bytes plus CR LF make 65, and each ticked record adds 278 plus CR LF. Two ticked
    // records, for example, make 65 + 560 = 625 bytes.
    Check(content.size() == 65 + count * 280);
    Check(content.compare(0, 4, "000 ") == 0 && content.compare(63, 2, "\r\n") == 0);
    for (size_t k = 0; k < count; ++k) {
        const size_t at = 65 + k * 280;
        Check(content.compare(at, 4, "201 ") == 0);
        Check(content.compare(at + 182, 1, "-") == 0);
        // Bytes 183 to 277 of a record are 95 spaces, followed by CR LF.
        Check(content.compare(at + 183, 97, std::string(95, ' ') + "\r\n") == 0);
    }
    // Every field of every record is its text by the field's rule, one field at a time: the
    // writer's own shortcuts (plain amounts, dates met before, ASCII texts) change no byte.
    const ShortDateParser dates(locale);
    std::string value;
    size_t k = 0;
    for (size_t r = 0; r < table.RecordCount(); ++r) {
        if (!table.IsTicked(r))
            continue;
        // k counts only ticked records, because unticked rows take no place in the file.
        const size_t at = 65 + k++ * 280;
        for (const ExportRecordField& field : kExportRecordFields) {
            ExportFieldValue(
                field, table.Text(r, field.column), dates, locale,
                [](std::wstring_view t) { return test::ToCp1250(t); }, value);
            std::string expected;
            switch (field.rule) {
                case ExportFieldRule::ZerosLeft:
                    expected = PadZerosLeft(value, field.width);
                    break;
                case ExportFieldRule::SpacesRight:
                    expected = PadSpacesRight(value, field.width);
                    break;
                case ExportFieldRule::Date:
                    expected = value.empty() ? std::string(field.width, ' ') : value;
                    break;
                case ExportFieldRule::Amount:
                    // The sign byte stays first, and only the digits after it are zero-padded to
                    // the rest of the width.
                    expected = value.substr(0, 1) + PadZerosLeft(value.substr(1), field.width - 1);
                    break;
            }
            // Field positions count from 1, hence the -1.
            Check(content.compare(at + field.position - 1, field.width, expected) == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const LocaleFormat& locale = kLocales[data[0] % 4];
    // This width, 0 to 39, is used only by the padding check.
    const size_t width = data[1] % 40;
    // The text after the two control bytes feeds every check, so one input exercises amounts,
    // dates and whole files together.
    const std::wstring text = Wide(data + 2, size - 2);
    CheckPadding(std::string(reinterpret_cast<const char*>(data + 2), size - 2), width);
    CheckAmount(text, locale);
    CheckDate(text, locale);
    CheckFile(text, locale);
    return 0;
}
