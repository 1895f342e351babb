#pragma once
// The factoring export file: fixed-width records in the machine's ANSI code page, CR LF after
// every line. Texts are converted to the code page first and padded and cut afterwards, so every
// width and position counts bytes.
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "core/LocaleText.h"
#include "core/ReceivableRecords.h"

namespace pelmora {

// Converts a text to the ANSI code page (the Windows side: WideCharToMultiByte with CP_ACP).
// Only called for texts with a character above U+007F: ASCII is the same in every ANSI code page.
using AnsiConverter = std::function<std::string(std::wstring_view)>;

inline constexpr size_t kHeaderRecordLength = 63;
inline constexpr size_t kReceivableRecordLength = 278;
inline constexpr size_t kExportAmountWidth = 16;

// The text in the code page; without a converter a character above U+007F becomes "?".
std::string ToAnsi(std::wstring_view text, const AnsiConverter& toAnsi);

// Exactly width bytes: a longer text keeps its last bytes, a shorter one gets "0" in front.
std::string PadZerosLeft(std::string_view text, size_t width);
// Exactly width bytes: a longer text keeps its first bytes, a shorter one gets spaces behind.
std::string PadSpacesRight(std::string_view text, size_t width);
// "yyyymmdd" of a date text in the locale's short date format; eight spaces for an empty text.
// Throws ConversionError naming a text that is not such a date.
std::string FormatExportDate(std::wstring_view text, const ShortDateParser& dates);
std::string FormatExportDate(std::wstring_view text, const LocaleFormat& locale);
// "+" for an amount above zero, else "-", then the hundredths in the platform's general number
// form, right-justified with "0" in width - 1 bytes (the last ones kept when longer).
// 1234,5 gives +000000000123450, 0 gives -000000000000000, 10,125 gives +0000000001012,5.
// Throws ConversionError naming a text that is not a number. width >= 1.
std::string FormatExportAmount(std::wstring_view text,
                               size_t width,
                               const LocaleFormat& locale,
                               const AnsiConverter& toAnsi = {});

// The header record "000" (63 bytes) and the receivable record "201" (278 bytes), without CR LF.
std::string FormatHeaderRecord(const TClient& client, const AnsiConverter& toAnsi);
std::string FormatReceivableRecord(const ReceivableRecords& records,
                                   size_t record,
                                   const TClient& client,
                                   const LocaleFormat& locale,
                                   const AnsiConverter& toAnsi);

// How a field of the list is put into its place in a receivable record.
enum class ExportFieldRule {
    ZerosLeft,    // the text in the code page; a longer one keeps its last bytes, a shorter gets "0" in front
    SpacesRight,  // the text in the code page; a longer one keeps its first bytes, a shorter gets spaces behind
    Date,         // a short date as "yyyymmdd", eight spaces for none (FormatExportDate)
    Amount,       // sign and hundredths (FormatExportAmount)
};
// A field of the list in a receivable record: its column, its place (position from 1, as in the
// record's table) and width in bytes, and its rule.
struct ExportRecordField {
    int column;
    size_t position;
    size_t width;
    ExportFieldRule rule;
};
// Every field of a receivable record that comes from the list, from left to right; the writer
// converts them in this order. The rest of the record is fixed or the own company's.
inline constexpr ExportRecordField kExportRecordFields[] = {
    {kColVS, 5, 20, ExportFieldRule::ZerosLeft},
    {kColKS, 26, 10, ExportFieldRule::ZerosLeft},
    {kColVystaveno, 50, 8, ExportFieldRule::Date},
    {kColDatumDPH, 59, 8, ExportFieldRule::Date},
    {kColSplatnost, 68, 8, ExportFieldRule::Date},
    {kColCelkem, 77, kExportAmountWidth, ExportFieldRule::Amount},
    {kColMena, 94, 3, ExportFieldRule::SpacesRight},
    {kColICOPr, 129, 8, ExportFieldRule::ZerosLeft},
    {kColUcetPr, 138, 16, ExportFieldRule::ZerosLeft},
    {kColKodPr, 155, 4, ExportFieldRule::ZerosLeft},
    {kColCelkemKUhrade, 160, kExportAmountWidth, ExportFieldRule::Amount},
    {kColMistoPrijemce, 179, 3, ExportFieldRule::SpacesRight},
};

// The fixed bytes of every receivable record, at their positions (from 1): the kind, the zeros and
// the dash. The writer puts them in, and the reader knows a record by them.
struct ExportRecordConstant {
    size_t position;
    std::string_view bytes;
};
inline constexpr ExportRecordConstant kReceivableRecordConstants[] = {
    {1, "201"}, {37, "0000000000"}, {48, "0"}, {177, "0"}, {183, "-"},
};

// What the writer makes of a field's text before fitting it into its place: the text in the code
// page (ZerosLeft, SpacesRight), "yyyymmdd" or nothing for an empty date (Date), or "+" or "-" and
// the hundredths in the platform's general number form (Amount). The place then takes field.width
// bytes of it by the rule: a longer value is cut, an Amount keeps its sign and the last
// field.width - 1 bytes of the rest. Throws ConversionError naming a date or number that can't be
// read, as the writer does.
void ExportFieldValue(const ExportRecordField& field,
                      std::wstring_view text,
                      const ShortDateParser& dates,
                      const LocaleFormat& locale,
                      const AnsiConverter& toAnsi,
                      std::string& value);

// What a receivable is known by: every field of its record that the list holds as well and that
// does not change once the invoice is issued, as it stands in a receivable record: VS (positions
// 5-24), KS (26-35), the issue, VAT and due dates (50-75), the total (77-92), the currency
// (94-96), the customer's IČO, account and bank code (129-158) and place (179-181), one after
// another. What is left to pay (160-175) changes with every payment and takes no part.
struct ExportKeyField {
    size_t position;  // from 1, as in the record's table
    size_t width;
};
inline constexpr ExportKeyField kExportKeyFields[] = {
    {5, 20}, {26, 10}, {50, 8}, {59, 8}, {68, 8}, {77, 16}, {94, 3}, {129, 8}, {138, 16}, {155, 4}, {179, 3},
};
inline constexpr size_t kExportKeyLength = 20 + 10 + 8 + 8 + 8 + 16 + 3 + 8 + 16 + 4 + 3;
// The key's fields are the record's fields of the list but what is left to pay, in their order.
constexpr bool IsExportKeyField(const ExportRecordField& field) {
    return field.column != kColCelkemKUhrade;
}
constexpr bool KeyFieldsAreTheRecordFields() {
    size_t k = 0;
    for (const ExportRecordField& field : kExportRecordFields) {
        if (!IsExportKeyField(field))
            continue;
        if (k == std::size(kExportKeyFields) || kExportKeyFields[k].position != field.position ||
            kExportKeyFields[k].width != field.width)
            return false;
        ++k;
    }
    return k == std::size(kExportKeyFields);
}
static_assert(KeyFieldsAreTheRecordFields());

// The key of a receivable record as read from a file (278 bytes, without CR LF).
std::string ExportKeyOfRecordLine(std::string_view line);

// The key that a record of the list would have in an export file, built with the export's own
// field rules. Reuse one writer for many records: it reads the locale's date pattern once and keeps
// the dates it has read.
class ExportKeyWriter {
public:
    ExportKeyWriter(const LocaleFormat& locale, AnsiConverter toAnsi);
    ~ExportKeyWriter();
    ExportKeyWriter(const ExportKeyWriter&) = delete;
    ExportKeyWriter& operator=(const ExportKeyWriter&) = delete;
    // False when one of the record's dates or its total can't be converted: such a record can't
    // stand in any export file.
    bool Key(const ReceivableRecords& records, size_t record, std::string& key);
    // One field of the key (an index in kExportKeyFields) as it stands in the key, its width in
    // bytes at dst; false when its text can't be converted, and then Key is false as well.
    bool KeyField(const ReceivableRecords& records, size_t record, size_t keyField, char* dst);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The whole file: the header and one record per ticked record in record order, each line ending
// with CR LF. Everything is formatted in memory first, so a ticked record that can't be
// converted throws ConversionError before a single byte reaches any file.
std::string BuildExportContent(const TClient& client,
                               const ReceivableRecords& records,
                               const LocaleFormat& locale,
                               const AnsiConverter& toAnsi);

// The same bytes in pieces of whole lines, so that the file can be written while it is formatted
// and no buffer of the whole file's size is needed: the header first, then one record per ticked
// record in record order. The records must outlive the pieces; the locale and the converter are
// copied. Which records are ticked is read as the pieces are made.
class ExportContentPieces {
public:
    ExportContentPieces(const TClient& client,
                        const ReceivableRecords& records,
                        const LocaleFormat& locale,
                        AnsiConverter toAnsi);
    ~ExportContentPieces();
    ExportContentPieces(const ExportContentPieces&) = delete;
    ExportContentPieces& operator=(const ExportContentPieces&) = delete;

    // Replaces piece's bytes with the next lines: as many whole lines as fit in limit bytes, and
    // one line at least. False, with piece empty, once every line has been given. Throws
    // ConversionError naming the first text of a ticked record that can't be converted (the
    // fields from left to right); the lines before it have been given already.
    bool Next(std::string& piece, size_t limit);

private:
    struct State;
    template <class Records>
    static void AppendLines(State& s, const Records& records, std::string& piece, size_t limit);
    std::unique_ptr<State> state_;
};

}  // namespace pelmora
