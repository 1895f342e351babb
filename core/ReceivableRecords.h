#pragma once
// What the export file and the export overview read from the receivables frame: its records in
// the order the host returned them (sorting on screen never changes it), each with the tick of
// column 0 and the texts of columns 1 to 14, and the open company's own details.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmora {

// Column indices of the receivables list.
enum ReceivableColumn : int {
    kColVybrano = 0,  // the tick
    kColDoklad = 1,
    kColVS = 2,
    kColKS = 3,
    kColVystaveno = 4,
    kColSplatnost = 5,
    kColDatumDPH = 6,
    kColCelkem = 7,
    kColCelkemKUhrade = 8,
    kColMena = 9,
    kColNazevPr = 10,
    kColICOPr = 11,
    kColUcetPr = 12,
    kColKodPr = 13,
    kColMistoPrijemce = 14,  // hidden
    kReceivableColumnCount = 15,
};

// The grid's column captions, as the user reads them; column 14 is never shown and has none.
inline constexpr std::wstring_view kReceivableColumnCaptions[kReceivableColumnCount] = {
    L"X",
    L"Doklad",
    L"VS",
    L"KS",
    L"Vystaveno",
    L"Splatnost",
    L"Datum DPH",
    L"Celkem",
    L"Celkem k \u00FAhrad\u011B",
    L"M\u011Bna",
    L"N\u00E1zev p\u0159.",
    L"I\u010CO p\u0159.",
    L"\u00DA\u010Det p\u0159.",
    L"K\u00F3d p\u0159.",
    L"",
};

// The open company's own details; empty texts until loaded, and when the company query has no row.
struct TClient {
    std::wstring ICO;
    std::wstring Nazev;
    std::wstring BankovniUcet;
    std::wstring BankovniKod;
};

class ReceivableRecords {
public:
    virtual ~ReceivableRecords() = default;
    virtual size_t RecordCount() const = 0;
    // Column 0: whether the user ticked the record.
    virtual bool IsTicked(size_t record) const = 0;
    // Columns 1 to 14; empty for a NULL. The view stays valid while the records are unchanged.
    virtual std::wstring_view Text(size_t record, int column) const = 0;
};

// Records held as plain strings: for tests, benchmarks and small lists.
class ReceivableTable : public ReceivableRecords {
public:
    using Row = std::array<std::wstring, kReceivableColumnCount>;  // [0] unused: the tick is apart

    void Add(Row row, bool ticked = false) {
        rows_.push_back(std::move(row));
        ticks_.push_back(ticked);
    }
    void SetTicked(size_t record, bool ticked) { ticks_.at(record) = ticked; }
    Row& At(size_t record) { return rows_.at(record); }

    size_t RecordCount() const override { return rows_.size(); }
    bool IsTicked(size_t record) const override { return ticks_[record]; }
    std::wstring_view Text(size_t record, int column) const override { return rows_[record][column]; }

private:
    std::vector<Row> rows_;
    std::vector<bool> ticks_;
};

}  // namespace pelmora
