#include "core/SentRegister.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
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

// A row made up key by key as its file is read, so that no file's keys need be kept.
class RowBuilder {
public:
    explicit RowBuilder(const SentFile& file) { row_.file = file; }

    void Add(std::string_view key) {
        ++row_.records;
        if (key.size() != kExportKeyLength) {
            ++row_.unreadable;
            return;
        }
        // A customer without IČO is written 00000000: counting those as one customer would
        // tell the user of a customer that isn't there, so they count as none.
        const std::string_view customer = key.substr(kCustomerAt, kCustomerWidth);
        if (customer.find_first_not_of('0') != std::string_view::npos) {
            uint64_t bytes = 0;
            std::memcpy(&bytes, customer.data(), kCustomerWidth);
            customers_.push_back(bytes);
        }
        int64_t amount = 0;
        if (!ReadExportAmount(key.substr(kTotalAt, kExportAmountWidth), amount)) {
            ++row_.unreadable;
            return;
        }
        const std::string_view currency = key.substr(kCurrencyAt, kCurrencyWidth);
        auto it = std::find_if(sums_.begin(), sums_.end(), [&](const auto& s) { return s.first == currency; });
        if (it == sums_.end()) {
            sums_.emplace_back(std::string(currency), 0);
            it = sums_.end() - 1;
        }
        int64_t sum = 0;
        if (__builtin_add_overflow(it->second, amount, &sum))
            ++row_.unreadable;  // a sum beyond int64 can't be shown: the record is not added
        else
            it->second = sum;
    }

    RegisterRow Finish() {
        std::sort(customers_.begin(), customers_.end());
        row_.customers = static_cast<size_t>(std::unique(customers_.begin(), customers_.end()) - customers_.begin());
        for (const auto& [currency, sum] : sums_)
            row_.totals.emplace_back(CurrencyCode(currency), sum);
        std::stable_sort(row_.totals.begin(), row_.totals.end(), [](const auto& a, const auto& b) {
            if (a.first.empty() != b.first.empty())
                return b.first.empty();
            return a.first < b.first;
        });
        return std::move(row_);
    }

private:
    static_assert(kCustomerWidth == sizeof(uint64_t));
    RegisterRow row_;
    std::vector<std::pair<std::string, int64_t>> sums_;  // per currency field, by its bytes
    std::vector<uint64_t> customers_;                    // the IČO fields' bytes
};

RegisterRow RowOf(const FoundExportFile& found) {
    RowBuilder row(found.file);
    for (const std::string& key : found.content.keys)
        row.Add(key);
    return row.Finish();
}

RegisterRow UnreadableRow(const SentFile& file) {
    RegisterRow row;
    row.file = file;
    row.fileUnreadable = true;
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
            rows.push_back(UnreadableRow(f.file));
            continue;
        }
        // A file without a header has no IČ field and is nobody's.
        if (!f.tooLarge && !f.content.icoField.empty() && f.content.icoField == icoField)
            rows.push_back(RowOf(f));
    }
    std::sort(rows.begin(), rows.end(), NewerFile);
    return rows;
}

std::vector<RegisterRow> ReadRegisterRows(ExportFileSource& source, std::string_view icoField) {
    const std::atomic<bool> never{false};
    struct NotTheFile {};  // written anew since it was listed: no longer an export of the company
    std::vector<RegisterRow> rows;
    // Every file is read once: its first piece says whose it is, and another company's file is
    // left there.
    for (const ListedExportFile& f : source.ListNames(never)) {
        if (f.unreadable) {
            rows.push_back(UnreadableRow(f.file));
            continue;
        }
        if (f.tooLarge || (!f.icoField.empty() && f.icoField != icoField))
            continue;
        RowBuilder row(f.file);
        ExportFileScanner scanner;
        ExportFileSource::ReadResult result = ExportFileSource::ReadResult::Unreadable;
        try {
            result = source.Read(f.file, never, [&](std::string_view piece) {
                scanner.Feed(piece, [&](const std::string& key) { row.Add(key); });
                if (scanner.NotExport() || (scanner.HasHeader() && scanner.IcoField() != icoField))
                    throw NotTheFile{};
            });
        } catch (const NotTheFile&) {
            continue;
        } catch (const std::bad_alloc&) {
            // Too much for the memory left: listed as unreadable, so that it can still be withdrawn.
        }
        if (result == ExportFileSource::ReadResult::Read && scanner.HasHeader())
            rows.push_back(row.Finish());
        else if (result == ExportFileSource::ReadResult::Unreadable)
            rows.push_back(UnreadableRow(f.file));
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
