#include "core/SentRegister.h"

#include <algorithm>
#include <unordered_map>

#include "core/Error.h"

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

// A field of a key as text: its bytes without the spaces behind; bytes above 0x7F through the
// decoder (or "?" without one).
std::wstring FieldText(std::string_view field, const AnsiDecoder& fromAnsi) {
    const size_t end = field.find_last_not_of(' ');
    field = end == std::string_view::npos ? std::string_view() : field.substr(0, end + 1);
    const bool ascii =
        std::all_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii && fromAnsi)
        return fromAnsi(field);
    std::wstring text;
    for (char c : field)
        text += static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'?';
    return text;
}

// A zero-filled field without the zeros in front, keeping at least `keep` characters; an
// all-zero field is empty.
std::wstring WithoutLeadingZeros(std::wstring text, size_t keep) {
    if (text.find_first_not_of(L'0') == std::wstring::npos)
        return {};
    const size_t zeros = std::min(text.find_first_not_of(L'0'), text.size() > keep ? text.size() - keep : 0);
    return text.substr(zeros);
}

// "yyyymmdd" in the locale's short date pattern; eight spaces give an empty text.
std::wstring DateFieldText(std::string_view field, const ShortDateParser& dates, const std::wstring& fileName) {
    if (field.find_first_not_of(' ') == std::string_view::npos)
        return {};
    std::optional<std::wstring> text;
    if (std::all_of(field.begin(), field.end(), Digit)) {
        auto number = [&](size_t at, size_t n) {
            int v = 0;
            for (char c : field.substr(at, n))
                v = v * 10 + (c - '0');
            return v;
        };
        const CalendarDate date{number(0, 4), number(4, 2), number(6, 2)};
        if (IsValidDate(date.year, date.month, date.day))
            text = dates.Format(date);
    }
    if (!text)
        throw Error(L"Soubor " + fileName + L" nelze zobrazit: datum \u201E" + FieldText(field, {}) +
                    L"\u201C v n\u011Bm nen\u00ED datum.");
    return *text;
}

// A total in ten-thousandths as the list writes amounts: "-" for a negative one, no thousands
// separator, the decimals to the last nonzero one and at least two.
std::wstring AmountText(int64_t tenThousandths, wchar_t separator) {
    const uint64_t magnitude =
        tenThousandths < 0 ? 0 - static_cast<uint64_t>(tenThousandths) : static_cast<uint64_t>(tenThousandths);
    std::wstring text = (tenThousandths < 0 ? L"-" : L"") + std::to_wstring(magnitude / 10000) + separator;
    std::wstring fraction = std::to_wstring(10000 + magnitude % 10000).substr(1);
    while (fraction.size() > 2 && fraction.back() == L'0')
        fraction.pop_back();
    return text + fraction;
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

bool NewerFile(const RegisterRow& a, const RegisterRow& b) {
    if (a.file.day != b.file.day)
        return a.file.day > b.file.day;
    if (a.file.number != b.file.number)
        return a.file.number > b.file.number;
    return a.file.name > b.file.name;
}

std::vector<RegisterRow> BuildRegisterRows(const std::vector<FoundExportFile>& found, std::string_view icoField) {
    std::vector<RegisterRow> rows;
    for (const FoundExportFile& f : found) {
        if (f.unreadable) {
            RegisterRow row;
            row.file = f.file;
            row.fileUnreadable = true;
            rows.push_back(std::move(row));
            continue;
        }
        // A file without a header has no IČ field and is nobody's.
        if (!f.tooLarge && !f.content.icoField.empty() && f.content.icoField == icoField)
            rows.push_back(RowOf(f));
    }
    std::sort(rows.begin(), rows.end(), NewerFile);
    return rows;
}

ReceivableTable ExportFileOverviewRows(const std::wstring& fileName,
                                       const std::vector<std::string>& keys,
                                       const ReceivableRecords& list,
                                       const LocaleFormat& locale,
                                       const AnsiConverter& toAnsi,
                                       const AnsiDecoder& fromAnsi) {
    // The list's records by key, in record order, and how many of each the file has used.
    struct Listed {
        std::vector<size_t> records;
        size_t used = 0;
    };
    std::unordered_map<std::string, Listed> byKey;
    for (const std::string& key : keys)
        byKey.emplace(key, Listed{});
    {
        ExportKeyWriter writer(locale, toAnsi);
        std::string key;
        for (size_t r = 0; r < list.RecordCount(); ++r) {
            if (!writer.Key(list, r, key))
                continue;
            if (auto it = byKey.find(key); it != byKey.end())
                it->second.records.push_back(r);
        }
    }

    const ShortDateParser dates(locale);
    ReceivableTable table;
    for (const std::string& key : keys) {
        ReceivableTable::Row row;
        Listed& listed = byKey[key];
        if (!listed.records.empty()) {
            // A file with more records of a key than the list has shows the last one again.
            const size_t r = listed.records[std::min(listed.used++, listed.records.size() - 1)];
            for (int c = 1; c < kReceivableColumnCount; ++c)
                row[c] = std::wstring(list.Text(r, c));
            table.Add(std::move(row), true);
            continue;
        }
        if (key.size() != kExportKeyLength)
            throw Error(L"Soubor " + fileName + L" nelze zobrazit: z\u00E1znam nem\u00E1 svou d\u00E9lku.");
        const std::string_view k(key);
        auto field = [&](size_t position, size_t width) { return k.substr(KeyOffset(position), width); };
        row[kColVS] = WithoutLeadingZeros(FieldText(field(5, 20), fromAnsi), 0);
        row[kColKS] = WithoutLeadingZeros(FieldText(field(26, 10), fromAnsi), 4);
        row[kColVystaveno] = DateFieldText(field(50, 8), dates, fileName);
        row[kColDatumDPH] = DateFieldText(field(59, 8), dates, fileName);
        row[kColSplatnost] = DateFieldText(field(68, 8), dates, fileName);
        int64_t total = 0;
        if (!ReadExportAmount(field(77, kExportAmountWidth), total))
            throw Error(L"Soubor " + fileName + L" nelze zobrazit: \u010D\u00E1stka \u201E" +
                        FieldText(field(77, kExportAmountWidth), {}) +
                        L"\u201C v n\u011Bm nen\u00ED \u010D\u00E1stka.");
        row[kColCelkem] = AmountText(total, locale.decimalSeparator);
        row[kColMena] = FieldText(field(94, 3), fromAnsi);
        row[kColICOPr] = WithoutLeadingZeros(FieldText(field(129, 8), fromAnsi), 8);
        row[kColUcetPr] = WithoutLeadingZeros(FieldText(field(138, 16), fromAnsi), 0);
        row[kColKodPr] = WithoutLeadingZeros(FieldText(field(155, 4), fromAnsi), 4);
        row[kColMistoPrijemce] = FieldText(field(179, 3), fromAnsi);
        table.Add(std::move(row), true);
    }
    return table;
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
