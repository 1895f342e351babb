// Ranking a column of a million records by a collation shaped as the platform's (two bytes of
// primary weight a character, then the other levels), as a header click does: all distinct numbers,
// as the VS column; a few hundred dates; two values, as the KS column; amounts, about one in four
// distinct. Each through the composed keys and, for the numbers, straight through the collation.
// Fresh memory is a large part of the cost on some machines, and counts here as it does there.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ReceivableStore.h"
#include "core/SortRanks.h"

using namespace pelmora;

namespace {

constexpr size_t kRecords = 1000000;

bool PlatformShapedKey(std::wstring_view text, std::string& key) {
    for (wchar_t c : text) {
        key.push_back(c <= L'9' ? '\x0d' : '\x0e');
        key.push_back(static_cast<char>(c & 0x7F));
    }
    key.append("\x01\x01\x01\x01", 4);
    key.push_back('\0');
    return true;
}

// Money as the platform writes it, "123456,78".
std::wstring Amount(size_t cents) {
    const std::wstring fraction = std::to_wstring(100 + cents % 100);
    return std::to_wstring(cents / 100) + L"," + fraction.substr(1);
}

const std::vector<std::wstring>& Column(int kind) {
    static std::vector<std::wstring> columns[4];
    std::vector<std::wstring>& column = columns[kind];
    if (column.empty()) {
        column.reserve(kRecords);
        for (size_t i = 0; i < kRecords; ++i) {
            if (kind == 0)
                column.push_back(L"25" + std::to_wstring(10000000 + (i * 7919) % 89999999));
            else if (kind == 1)
                column.push_back(std::to_wstring(1 + i % 28) + L"." + std::to_wstring(1 + i % 12) + L".2025");
            else if (kind == 2)
                column.push_back(i % 9 ? L"0308" : L"");
            else
                column.push_back(Amount(((i * 7919) % 250000 + 100) * 100 + i % 100));
        }
    }
    return column;
}

void BM_TextRanks(benchmark::State& state) {
    const std::vector<std::wstring>& column = Column(static_cast<int>(state.range(0)));
    const bool composed = state.range(1) != 0;
    for (auto _ : state) {
        const SortKeyFunction key = composed ? ComposedSortKey(PlatformShapedKey) : SortKeyFunction(PlatformShapedKey);
        benchmark::DoNotOptimize(TextRanks(
            column.size(), [&](size_t r) { return std::wstring_view(column[r]); }, key));
    }
}
BENCHMARK(BM_TextRanks)
    ->ArgNames({"column", "composed"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({3, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The same ranking over the list's own store, where a column's cells lie a record's texts apart.
const ReceivableStore& Store() {
    static const ReceivableStore store = [] {
        ReceivableStore s;
        s.Reserve(kRecords);
        for (size_t i = 0; i < kRecords; ++i) {
            s.BeginRecord();
            s.AppendCell(L"FV" + std::to_wstring(1000000 + i));
            s.AppendCell(Column(0)[i]);
            s.AppendCell(Column(2)[i]);
            for (int c = 4; c <= ReceivableStore::kTextColumns; ++c)
                s.AppendCell(c == 10 ? L"Stavby Morava, s.r.o." : Column(1)[(i + static_cast<size_t>(c)) % kRecords]);
        }
        s.Compact();
        return s;
    }();
    return store;
}

void BM_StoreTextRanks(benchmark::State& state) {
    const ReceivableStore& store = Store();
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(TextRanks(
            store.RecordCount(), [&](size_t r) { return store.Text(r, column); }, ComposedSortKey(PlatformShapedKey)));
    }
}
BENCHMARK(BM_StoreTextRanks)->ArgName("column")->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
