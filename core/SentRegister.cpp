#include "core/SentRegister.h"

#include <algorithm>
#include <unordered_map>

namespace pelmora {
namespace {

// Where the field at a record position (from 1) starts within a key.
constexpr size_t KeyOffset(size_t position) {
    size_t offset = 0;
    for (const ExportKeyField& field : kExportKeyFields) {
        if (field.position == position)
            return offset;
        offset += field.width;
    }
    return kExportKeyLength;  // not a key field: fails the static_asserts below
}
constexpr size_t kTotalAt = KeyOffset(77);
constexpr size_t kCurrencyAt = KeyOffset(94);
constexpr size_t kCustomerAt = KeyOffset(129);
constexpr size_t kCurrencyWidth = 3;
constexpr size_t kCustomerWidth = 8;
static_assert(kTotalAt + kExportAmountWidth <= kExportKeyLength);
static_assert(kCurrencyAt + kCurrencyWidth <= kExportKeyLength);
static_assert(kCustomerAt + kCustomerWidth <= kExportKeyLength);

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal separator as the export writes it: an ASCII separator is one punctuation byte (not
// a sign, which the platform's exponent form holds: "1E+20"); another one is what the code page
// makes of it, one or a few bytes above 0x7F.
size_t SeparatorLength(std::string_view text) {
    if (text.empty())
        return 0;
    const auto first = static_cast<unsigned char>(text[0]);
    if (first < 0x80) {
        const bool punctuation = (first >= 0x21 && first <= 0x2F) || (first >= 0x3A && first <= 0x40) ||
                                 (first >= 0x5B && first <= 0x60) || (first >= 0x7B && first <= 0x7E);
        return punctuation && first != '+' && first != '-' ? 1 : 0;
    }
    size_t length = 0;
    while (length < text.size() && length < 4 && static_cast<unsigned char>(text[length]) >= 0x80)
        ++length;
    return length;
}

// The currency code of a key: the field's bytes without the spaces behind. A code is ASCII (ISO
// 4217); a byte above 0x7F, which no code has, is shown as "?".
std::wstring CurrencyCode(std::string_view field) {
    const size_t end = field.find_last_not_of(' ');
    std::wstring code;
    if (end == std::string_view::npos)
        return code;
    for (char c : field.substr(0, end + 1))
        code += static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'?';
    return code;
}

bool Newer(const RegisterRow& a, const RegisterRow& b) {
    const CalendarDate& x = a.file.day;
    const CalendarDate& y = b.file.day;
    if (x.year != y.year)
        return x.year > y.year;
    if (x.month != y.month)
        return x.month > y.month;
    if (x.day != y.day)
        return x.day > y.day;
    if (a.file.number != b.file.number)
        return a.file.number > b.file.number;
    return a.file.name > b.file.name;
}

RegisterRow RowOf(const FoundExportFile& found) {
    RegisterRow row;
    row.file = found.file;
    row.records = found.content.keys.size();
    std::vector<std::pair<std::string_view, int64_t>> sums;  // per currency field, by its bytes
    std::vector<std::string_view> customers;
    for (const std::string& key : found.content.keys) {
        if (key.size() != kExportKeyLength) {
            ++row.unreadable;
            continue;
        }
        const std::string_view k(key);
        const std::string_view customer = k.substr(kCustomerAt, kCustomerWidth);
        // A customer without IČO is written 00000000: counting those as one customer would
        // tell the user of a customer that isn't there, so they count as none.
        if (customer.find_first_not_of('0') != std::string_view::npos)
            customers.push_back(customer);
        int64_t amount = 0;
        if (!ReadExportAmount(k.substr(kTotalAt, kExportAmountWidth), amount)) {
            ++row.unreadable;
            continue;
        }
        const std::string_view currency = k.substr(kCurrencyAt, kCurrencyWidth);
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == currency; });
        if (it == sums.end()) {
            sums.emplace_back(currency, 0);
            it = sums.end() - 1;
        }
        int64_t sum = 0;
        if (__builtin_add_overflow(it->second, amount, &sum))
            ++row.unreadable;  // a sum beyond int64 can't be shown: the record is not added
        else
            it->second = sum;
    }
    std::sort(customers.begin(), customers.end());
    row.customers = static_cast<size_t>(std::unique(customers.begin(), customers.end()) - customers.begin());
    for (const auto& [currency, sum] : sums)
        row.totals.emplace_back(CurrencyCode(currency), sum);
    std::stable_sort(row.totals.begin(), row.totals.end(), [](const auto& a, const auto& b) {
        if (a.first.empty() != b.first.empty())
            return b.first.empty();
        return a.first < b.first;
    });
    return row;
}

}  // namespace

bool ReadExportAmount(std::string_view field, int64_t& tenThousandths) {
    if (field.size() < 2 || (field[0] != '+' && field[0] != '-'))
        return false;
    const bool negative = field[0] == '-';
    const std::string_view rest = field.substr(1);
    // Integer hundredths, then optionally a separator and their fraction; digits on both sides.
    size_t whole = 0;
    while (whole < rest.size() && Digit(rest[whole]))
        ++whole;
    if (whole == 0)
        return false;
    std::string_view fraction;
    if (whole < rest.size()) {
        const size_t separator = SeparatorLength(rest.substr(whole));
        if (separator == 0)
            return false;
        fraction = rest.substr(whole + separator);
        if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), Digit))
            return false;
    }
    // 15 digits of hundredths are below 10^17 ten-thousandths: no overflow.
    int64_t value = 0;
    for (char c : rest.substr(0, whole))
        value = value * 10 + (c - '0');
    value *= 100;
    for (size_t i = 0; i < 2; ++i)
        value += (i < fraction.size() ? fraction[i] - '0' : 0) * (i == 0 ? 10 : 1);
    if (fraction.size() > 2 && fraction[2] >= '5')
        ++value;
    tenThousandths = negative ? -value : value;
    return true;
}

std::vector<RegisterRow> BuildRegisterRows(const std::vector<FoundExportFile>& found, std::string_view icoField) {
    std::vector<RegisterRow> rows;
    for (const FoundExportFile& f : found) {
        // A file without a header has no IČ field and is nobody's.
        if (!f.tooLarge && !f.content.icoField.empty() && f.content.icoField == icoField)
            rows.push_back(RowOf(f));
    }
    std::sort(rows.begin(), rows.end(), Newer);
    return rows;
}

std::wstring RegisterTotalText(const RegisterRow& row, const AmountFormat& format) {
    const std::wstring dot = L" \u00B7 ";
    std::wstring text;
    for (const auto& [code, total] : row.totals) {
        if (!text.empty())
            text += dot;
        text += FormatSummaryAmount(total, format);
        if (!code.empty())
            text += L" " + code;
    }
    if (row.unreadable) {
        if (!text.empty())
            text += dot;
        text += L"ne\u010Diteln\u00E9 \u010D\u00E1stky: " + std::to_wstring(row.unreadable);
    }
    return text;
}

}  // namespace pelmora
