#include "receivables/ReceivablesLoad.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/Worker.h"
#include "host/ComUtil.h"

namespace pelmora {
namespace {

constexpr std::array<int, ReceivableStore::kTextColumns> kElementOfColumn = {
    0,   // 1 Doklad      TROJDOKLAD
    2,   // 2 VS          VAR_SYMBOL
    4,   // 3 KS          KON_SYMBOL
    6,   // 4 Vystaveno   DATUM_VYSTAVENI
    10,  // 5 Splatnost   DATUM_SPLATNOSTI (k = 5)
    8,   // 6 Datum DPH   DPH_DATUM (k = 4)
    12,  // 7 Celkem      MENA_CASTKA
    14,  // 8 Celkem k úhradě  PLATIT_CASTKA
    16,  // 9 Měna        MENA_ZKRATKA
    18,  // 10 Název př.  NAZEV_PRIJEMCE
    20,  // 11 IČO př.    ICO_PRIJEMCE
    22,  // 12 Účet př.   BANKOVNI_UCET_PRIJEMCE
    24,  // 13 Kód př.    BANKOVNI_KOD_PRIJEMCE
    26,  // 14 (hidden)   MISTO_PRIJEMCE
};

// The texts of one load's values: a text goes into the store as it lies in the array, other
// values through the platform's conversion (VariantToText), NULL and EMPTY as nothing. A list
// repeats the same few hundred days thousands of times, so each date is converted once.
// Amounts (VT_CY) that can't be converted are a HostError, others a ConversionError.
class CellTexts {
public:
    void Append(ReceivableStore& store, const VARIANT& value) {
        const VARIANT* v = &value;
        if (V_VT(v) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(v))
            v = V_VARIANTREF(v);
        switch (V_VT(v)) {
            case VT_EMPTY:
            case VT_NULL:
                break;
            case VT_BSTR:
                store.AppendToCell(BstrView(V_BSTR(v)));
                break;
            case VT_DATE: {
                uint64_t key = 0;
                std::memcpy(&key, &V_DATE(v), sizeof key);
                auto it = dates_.find(key);
                if (it == dates_.end())
                    it = dates_.emplace(key, VariantToText(*v)).first;
                store.AppendToCell(it->second);
                break;
            }
            case VT_CY: {
                // The conversion that VariantChangeTypeEx makes of money, called directly: it
                // saves half the time of every amount.
                Bstr text;
                Check(VarBstrFromCy(V_CY(v), LOCALE_USER_DEFAULT, 0, text.out()));
                store.AppendToCell(BstrView(text.get()));
                break;
            }
            default:
                store.AppendToCell(VariantToText(*v));
                break;
        }
        store.EndCell();
    }

private:
    std::unordered_map<uint64_t, std::wstring> dates_;
};

// The text of a large list is reserved whole once its first rows show how long a row's texts are:
// grown by doubling instead, it would be copied again and again, and every copy is fresh memory.
constexpr LONG kSampleRows = 4096;

// Writes the store's room for the rest of the list on two threads, each taking columns of about
// half the room. A large list's room is hundreds of megabytes of fresh memory, which costs most
// when first written; two threads pay that in about half the time, before the texts go in.
void WriteSpareInTwo(ReceivableStore& store) {
    std::array<int, ReceivableStore::kTextColumns> columns;
    std::iota(columns.begin(), columns.end(), 1);
    std::sort(columns.begin(), columns.end(), [&](int a, int b) { return store.SpareBytes(a) > store.SpareBytes(b); });
    std::vector<int> first, second;
    size_t firstBytes = 0, secondBytes = 0;
    for (int column : columns) {
        const bool toFirst = firstBytes <= secondBytes;
        (toFirst ? first : second).push_back(column);
        (toFirst ? firstBytes : secondBytes) += store.SpareBytes(column);
    }
    Worker other;
    try {
        other.Start([&store, &second](const std::atomic<bool>&) {
            for (int column : second)
                store.WriteSpare(column);
        });
    } catch (const std::system_error&) {
        first.insert(first.end(), second.begin(), second.end());  // no thread to be had: all here
    }
    for (int column : first)
        store.WriteSpare(column);
    other.Join();
}

}  // namespace

int ReceivablesQueryElement(int gridColumn) {
    return kElementOfColumn.at(static_cast<size_t>(gridColumn - 1));
}

void LoadReceivableRows(ReceivableStore& store, const VARIANT& rows, LONG count) {
    store.Clear();
    if (count <= 0) {
        store.Compact();
        return;
    }
    try {
        const VariantArray result(rows);
        // The rows that the count promises must be there before memory is reserved for them: a
        // host that reports far more rows than it returns gets the index error, not a failed
        // reservation.
        result.At(0);
        result.At(count - 1);
        store.Reserve(static_cast<size_t>(count));
        CellTexts texts;
        for (LONG r = 0; r < count; ++r) {
            if (r == kSampleRows) {
                store.ReserveLike(static_cast<size_t>(count));
                WriteSpareInTwo(store);
            }
            const VariantArray row(result.At(r));
            store.BeginRecord();
            for (int element : kElementOfColumn)
                texts.Append(store, row.At(element));
        }
    } catch (...) {
        store.Clear();
        store.Compact();
        throw;
    }
    store.Compact();
}

TClient ClientFromCompanyRows(const VARIANT& rows, LONG count) {
    TClient client;
    if (count <= 0)
        return client;
    const VariantArray result(rows);
    const VariantArray row(result.At(0));
    client.ICO = VariantToText(row.At(0));
    client.Nazev = VariantToText(row.At(2));
    client.BankovniUcet = VariantToText(row.At(4));
    client.BankovniKod = VariantToText(row.At(6));
    return client;
}

}  // namespace pelmora
