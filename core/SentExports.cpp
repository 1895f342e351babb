#include "core/SentExports.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "core/ShortHash.h"
#include "core/Worker.h"

namespace pelmora {
namespace {

// The values that one field of the keys takes, kept as bits by their hash: a value whose bit is
// clear is in no key, one whose bit is set may be (other values share its bit). A record whose
// field is in no key has a key that is in no file, so only the others need their whole key.
class KeyFieldFilter {
public:
    // For count keys, which forEachKey(add) hands to add(const char* key) one by one.
    template <class ForEachKey>
    KeyFieldFilter(size_t keyField, size_t count, const ForEachKey& forEachKey)
        : width_(kExportKeyFields[keyField].width) {
        for (size_t k = 0; k < keyField; ++k)
            offset_ += kExportKeyFields[k].width;
        size_t bits = 64;
        while (bits < count * 16)  // about one value in sixteen passes by chance
            bits *= 2;
        bits_.assign(bits / 64, 0);
        mask_ = bits - 1;
        forEachKey([&](const char* key) {
            const uint64_t bit = Hash(key + offset_, width_) & mask_;
            bits_[bit / 64] |= uint64_t{1} << (bit % 64);
        });
    }
    // The field's bytes as they stand in a key.
    bool MayHold(const char* value) const { return Has(Hash(value, width_)); }
    // The same for the text of a ZerosLeft field when the field writer puts it into its place as
    // it is: ASCII of at most the place's width, padded with zeros on the left. Nothing for any
    // other text, which has to be written as the field first.
    std::optional<bool> MayHoldZerosLeftText(std::wstring_view text) const {
        if (text.size() > width_ || text.size() > kLongestField)
            return std::nullopt;
        char bytes[kLongestField];
        size_t n = 0;
        uint32_t bits = 0;
        for (wchar_t c : text) {
            bits |= static_cast<uint32_t>(c);
            if (n != 0 || c != L'0')
                bytes[n++] = static_cast<char>(c);
        }
        if (bits >= 0x80)
            return std::nullopt;
        return Has(HashShortBytes(bytes, n));
    }

private:
    static constexpr size_t kLongestField = 32;
    // Without the leading zeros, so that a ZerosLeft field's text hashes as its field does.
    static uint64_t Hash(const char* value, size_t width) {
        size_t skip = 0;
        while (skip < width && value[skip] == '0')
            ++skip;
        return HashShortBytes(value + skip, width - skip);
    }
    bool Has(uint64_t hash) const {
        const uint64_t bit = hash & mask_;
        return (bits_[bit / 64] >> (bit % 64)) & 1;
    }

    size_t offset_ = 0;
    size_t width_;
    uint64_t mask_ = 0;
    std::vector<uint64_t> bits_;
};

// The key's fields that the filters look at first: VS, which tells most receivables apart, and
// the total, for those without VS.
constexpr size_t kVsKeyField = 0;
constexpr size_t kTotalKeyField = 5;
static_assert(kExportRecordFields[kVsKeyField].column == kColVS &&
              kExportRecordFields[kVsKeyField].rule == ExportFieldRule::ZerosLeft);

// From this many records on, a second thread pays for itself.
constexpr size_t kMatchInTwoFrom = 20000;
// The threads take the records in pieces of this many, each the next piece left: the records
// already sent lie together (the oldest receivables) and cost most, so halves would leave one
// thread with nearly all of them.
constexpr size_t kMatchPiece = 8192;
static_assert(kExportKeyFields[kVsKeyField].position == 5 && kExportKeyFields[kTotalKeyField].position == 77);

}  // namespace

// The files that hold a key, each with how many of the file's records have the key, in the order
// the files were added. Most keys are in one file, which is kept in place; the files after it are
// kept on the heap.
class FileCounts {
public:
    struct Entry {
        uint32_t file = 0;  // index in files_
        uint32_t count = 0;
    };
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Entry& operator[](size_t i) { return i == 0 ? first_ : (*rest_)[i - 1]; }
    const Entry& operator[](size_t i) const { return i == 0 ? first_ : (*rest_)[i - 1]; }
    Entry& back() { return (*this)[size_ - 1]; }
    const Entry& back() const { return (*this)[size_ - 1]; }
    void push_back(Entry entry) {
        if (size_ == 0) {
            first_ = entry;
        } else {
            if (!rest_)
                rest_ = std::make_unique<std::vector<Entry>>();
            rest_->push_back(entry);
        }
        ++size_;
    }
    // Keeps the first n; takes no memory.
    void Shorten(size_t n) {
        if (n >= size_)
            return;
        size_ = static_cast<uint32_t>(n);
        if (size_ <= 1)
            rest_.reset();
        else
            rest_->resize(size_ - 1);
    }

private:
    Entry first_;
    uint32_t size_ = 0;
    std::unique_ptr<std::vector<Entry>> rest_;
};

struct SentExports::KeyFiles {
    FileCounts files;
    uint32_t mostInOneFile = 0;
    // The records of the list with the key, as MarkKnownKeys counted them last: kept with the key,
    // so that counting needs no map of its own.
    mutable uint32_t listed = 0;
};

// The keys in blocks of their bytes one after another, each with its files in blocks beside them,
// found by an open table of slots: a key costs its bytes, its files and a slot or two, and nothing
// of it moves once it is added. A million keys are a few hundred blocks, given back at once.
class SentExports::KeyTable {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    size_t Size() const { return count_; }
    const char* Bytes(uint32_t id) const {
        return keyBlocks_[id / kBlock].get() + size_t{id % kBlock} * kExportKeyLength;
    }
    KeyFiles& Files(uint32_t id) { return fileBlocks_[id / kBlock][id % kBlock]; }
    const KeyFiles& Files(uint32_t id) const { return fileBlocks_[id / kBlock][id % kBlock]; }

    // The key's id; kNone for a key never added.
    uint32_t Find(std::string_view key) const {
        if (key.size() != kExportKeyLength || slots_.empty())
            return kNone;
        const uint64_t hash = HashShortBytes(key.data(), key.size());
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.id == 0)
                return kNone;
            if (slot.check == Check(hash) && std::memcmp(Bytes(slot.id - 1), key.data(), kExportKeyLength) == 0)
                return slot.id - 1;
        }
    }

    // The key's id, the key added when it is new (a key is kExportKeyLength bytes).
    uint32_t Add(std::string_view key) {
        if (const uint32_t id = Find(key); id != kNone)
            return id;
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        if (count_ % kBlock == 0) {
            keyBlocks_.reserve(keyBlocks_.size() + 1);
            fileBlocks_.reserve(fileBlocks_.size() + 1);
            keyBlocks_.push_back(std::make_unique<char[]>(kBlock * kExportKeyLength));
            fileBlocks_.push_back(std::make_unique<KeyFiles[]>(kBlock));
        }
        const auto id = static_cast<uint32_t>(count_++);
        std::memcpy(keyBlocks_[id / kBlock].get() + size_t{id % kBlock} * kExportKeyLength, key.data(),
                    kExportKeyLength);
        Place(id, HashShortBytes(key.data(), key.size()));
        return id;
    }

    // About what a key takes: its bytes, its files and up to four slots (a table is at most half
    // full, and it may just have doubled).
    static constexpr size_t kBytesPerKey = kExportKeyLength + sizeof(KeyFiles) + 4 * 2 * sizeof(uint32_t);

private:
    static constexpr size_t kBlock = 4096;  // keys per block
    struct Slot {
        uint32_t check = 0;  // the hash's high half: most other keys in the slot differ in it
        uint32_t id = 0;     // the key's id + 1; 0 for an empty slot
    };
    static uint32_t Check(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }
    void Place(uint32_t id, uint64_t hash) {
        size_t at = hash & mask_;
        while (slots_[at].id != 0)
            at = (at + 1) & mask_;
        slots_[at] = Slot{Check(hash), id + 1};
    }
    void Grow() {
        std::vector<Slot> slots(std::max<size_t>(64, slots_.size() * 2));
        slots_.swap(slots);
        mask_ = slots_.size() - 1;
        for (uint32_t id = 0; id < count_; ++id)
            Place(id, HashShortBytes(Bytes(id), kExportKeyLength));
    }

    std::vector<std::unique_ptr<char[]>> keyBlocks_;
    std::vector<std::unique_ptr<KeyFiles[]>> fileBlocks_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// The filters of the keys' VS and total, which matching asks first: most records of a list are
// in no file, and their whole key need not be written.
class SentExports::KeyFilters {
    // Hands the keys that a file holds to add, one by one.
    struct LiveKeys {
        const KeyTable& keys;
        template <class Add>
        void operator()(const Add& add) const {
            for (uint32_t id = 0; id < keys.Size(); ++id) {
                if (!keys.Files(id).files.empty())
                    add(keys.Bytes(id));
            }
        }
    };

public:
    KeyFilters(const KeyTable& keys, size_t live)
        : byVs(kVsKeyField, live, LiveKeys{keys}), byTotal(kTotalKeyField, live, LiveKeys{keys}) {}
    const KeyFieldFilter byVs, byTotal;
};

// About what one key takes, with its bits in the two filters.
const size_t SentExports::kBytesPerKey = KeyTable::kBytesPerKey + 4;

SentExports::SentExports() = default;
SentExports::~SentExports() = default;
SentExports::SentExports(SentExports&&) noexcept = default;
SentExports& SentExports::operator=(SentExports&&) noexcept = default;

std::wstring DateText(const CalendarDate& date, const ShortDateParser& dates) {
    if (auto text = dates.Format(date))
        return *text;
    return std::to_wstring(date.year) + L"-" + std::to_wstring(date.month) + L"-" + std::to_wstring(date.day);
}

void SentExports::AddFiles(const std::vector<FoundExportFile>& found, std::string_view icoField) {
    for (const FoundExportFile& f : found) {
        if (f.tooLarge)
            tooLarge_.push_back(f.file.name);
        else if (f.unreadable)
            unreadable_.push_back(f.file.name);
        else if (f.content.icoField == icoField)
            AddFile(f.file, f.content.keys);
    }
    std::sort(tooLarge_.begin(), tooLarge_.end());
    std::sort(unreadable_.begin(), unreadable_.end());
}

void SentExports::SetUnknown(std::wstring reason) {
    Clear();
    unknown_ = true;
    unknownReason_ = std::move(reason);
}

void SentExports::Clear() {
    files_.clear();
    keys_.reset();
    liveKeys_ = 0;
    filters_.reset();
    keyOf_.clear();
    listed_ = 0;
    marks_.clear();
    written_.clear();
    writtenIn_.clear();
    sentCount_ = 0;
    maybeCount_ = 0;
    unknown_ = false;
    unknownReason_.clear();
    tooLarge_.clear();
    unreadable_.clear();
}

void SentExports::AddFile(SentFile file, const std::vector<std::string>& keys) {
    BeginFile(std::move(file));
    for (const std::string& key : keys)
        AddKey(key, SIZE_MAX);
    EndFile();
}

SentExports::KeyTable& SentExports::Keys() {
    if (!keys_)
        keys_ = std::make_unique<KeyTable>();
    return *keys_;
}

void SentExports::BeginFile(SentFile file) {
    files_.push_back(std::move(file));
    filters_.reset();
    keysOfLastFile_ = 0;
}

bool SentExports::AddKey(const std::string& key, size_t keyBytesBound) {
    if (key.size() != kExportKeyLength)
        return true;  // no record's key: it would never be found
    const auto index = static_cast<uint32_t>(files_.size() - 1);
    KeyTable& keys = Keys();
    uint32_t id = keys.Find(key);
    if (id == KeyTable::kNone) {
        if ((keys.Size() + 1) * kBytesPerKey > keyBytesBound)
            return false;
        id = keys.Add(key);
    }
    KeyFiles& entry = keys.Files(id);
    if (entry.files.empty())
        ++liveKeys_;
    if (entry.files.empty() || entry.files.back().file != index)
        entry.files.push_back({index, 0});
    entry.mostInOneFile = std::max(entry.mostInOneFile, ++entry.files.back().count);
    ++keysOfLastFile_;
    return true;
}

void SentExports::EndFile() {
    // A file without keys marks nothing: no key names it, so it is only dropped from the files.
    if (keysOfLastFile_ == 0)
        files_.pop_back();
}

void SentExports::DropFile() {
    const auto index = static_cast<uint32_t>(files_.size() - 1);
    for (uint32_t id = 0; keys_ && id < keys_->Size(); ++id) {
        KeyFiles& entry = keys_->Files(id);
        if (entry.files.empty() || entry.files.back().file != index)
            continue;
        entry.files.Shorten(entry.files.size() - 1);
        entry.mostInOneFile = 0;
        for (size_t i = 0; i < entry.files.size(); ++i)
            entry.mostInOneFile = std::max(entry.mostInOneFile, entry.files[i].count);
        if (entry.files.empty())
            --liveKeys_;
    }
    files_.pop_back();
    filters_.reset();
}

namespace {
void InsertSorted(std::vector<std::wstring>& names, std::wstring name) {
    names.insert(std::upper_bound(names.begin(), names.end(), name), std::move(name));
}
}  // namespace

void SentExports::AddTooLarge(std::wstring name) {
    InsertSorted(tooLarge_, std::move(name));
}

void SentExports::AddUnreadable(std::wstring name) {
    InsertSorted(unreadable_, std::move(name));
}

void ReadSentFiles(ExportFileSource& source,
                   const std::vector<ListedExportFile>& listed,
                   std::string_view icoField,
                   const std::atomic<bool>& cancel,
                   size_t keyBytesBound,
                   SentExports& sent) {
    struct BeyondBound {};
    struct NotTheFile {};  // written anew since it was listed: no longer an export of the company
    for (const ListedExportFile& f : listed) {
        if (cancel)
            return;
        if (f.tooLarge) {
            sent.AddTooLarge(f.file.name);
            continue;
        }
        if (f.unreadable) {
            sent.AddUnreadable(f.file.name);
            continue;
        }
        if (f.icoField.empty() || f.icoField != icoField)
            continue;
        sent.BeginFile(f.file);
        ExportFileScanner scanner;
        ExportFileSource::ReadResult result = ExportFileSource::ReadResult::Unreadable;
        try {
            result = source.Read(f.file, cancel, [&](std::string_view piece) {
                scanner.Feed(piece, [&](const std::string& key) {
                    if (!sent.AddKey(key, keyBytesBound))
                        throw BeyondBound{};
                });
                if (scanner.NotExport() || (scanner.HasHeader() && scanner.IcoField() != icoField))
                    throw NotTheFile{};
            });
        } catch (const BeyondBound&) {
            sent.SetUnknown(L"p\u0159\u00EDli\u0161 mnoho odeslan\u00FDch z\u00E1znam\u016F");
            return;
        } catch (const NotTheFile&) {
            result = ExportFileSource::ReadResult::Gone;
        } catch (const std::bad_alloc&) {
            // This file is too much for the memory left: it is named, and the others are read.
            result = ExportFileSource::ReadResult::Unreadable;
        }
        if (cancel)
            return;
        if (result == ExportFileSource::ReadResult::Read && scanner.HasHeader()) {
            sent.EndFile();
            continue;
        }
        sent.DropFile();
        if (result == ExportFileSource::ReadResult::Unreadable)
            sent.AddUnreadable(f.file.name);
    }
}

size_t SentExports::KeyBytes() const {
    return keys_ ? keys_->Size() * kBytesPerKey : 0;
}

void SentExports::PrepareMatching() {
    if (!filters_ && keys_)
        filters_ = std::make_unique<const KeyFilters>(*keys_, liveKeys_);
}

void SentExports::MarkRecords(const ReceivableRecords& records,
                              const LocaleFormat& locale,
                              const AnsiConverter& toAnsi) {
    keyOf_.clear();
    listed_ = 0;
    marks_.clear();
    if (liveKeys_ != 0) {
        const size_t count = records.RecordCount();
        listed_ = count;
        PrepareMatching();
        const KeyFilters& index = *filters_;
        const KeyTable& keys = *keys_;
        std::atomic<size_t> nextPiece{0};
        // The records of the pieces taken, in record order.
        auto match = [&](std::vector<std::pair<size_t, const KeyFiles*>>& found) {
            ExportKeyWriter writer(locale, toAnsi);
            char field[kExportKeyLength];
            std::string key;
            for (size_t from; (from = nextPiece.fetch_add(kMatchPiece)) < count;) {
                for (size_t r = from; r < std::min(count, from + kMatchPiece); ++r) {
                    // A field that can't be converted fails the whole key as well. Most VS are
                    // ASCII and are looked up as they stand in the list.
                    const std::optional<bool> vs = index.byVs.MayHoldZerosLeftText(records.Text(r, kColVS));
                    if (vs ? !*vs : (!writer.KeyField(records, r, kVsKeyField, field) || !index.byVs.MayHold(field)))
                        continue;
                    if (!writer.KeyField(records, r, kTotalKeyField, field) || !index.byTotal.MayHold(field))
                        continue;
                    if (!writer.Key(records, r, key))
                        continue;
                    const uint32_t id = keys.Find(key);
                    if (id != KeyTable::kNone && !keys.Files(id).files.empty())
                        found.emplace_back(r, &keys.Files(id));
                }
            }
        };
        // A long list is matched by two threads at once, the second of its own. Whichever fails
        // takes the rest of the pieces from the other, and its error leaves here once both ended.
        std::vector<std::pair<size_t, const KeyFiles*>> firstFound, secondFound;
        Worker second;
        if (count >= kMatchInTwoFrom && std::thread::hardware_concurrency() > 1) {
            try {
                second.Start([&](const std::atomic<bool>&) {
                    try {
                        match(secondFound);
                    } catch (...) {
                        nextPiece = count;
                        throw;
                    }
                });
            } catch (const std::system_error&) {
                // no thread to be had: all on this one
            }
        }
        try {
            match(firstFound);
        } catch (...) {
            nextPiece = count;
            second.Wait();
            throw;
        }
        second.Join();
        keyOf_.resize(firstFound.size() + secondFound.size());
        std::merge(firstFound.begin(), firstFound.end(), secondFound.begin(), secondFound.end(), keyOf_.begin(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
        MarkKnownKeys();
    }
    Recount();
}

void SentExports::MarkKnownKeys() {
    for (const auto& [record, entry] : keyOf_)
        entry->listed = 0;
    for (const auto& [record, entry] : keyOf_)
        ++entry->listed;
    marks_.assign(listed_, Mark::None);
    for (const auto& [record, entry] : keyOf_)
        marks_[record] = entry->listed <= entry->mostInOneFile ? Mark::Sent : Mark::Maybe;
}

void SentExports::AddWritten(SentFile file, std::vector<size_t> records) {
    if (!std::is_sorted(records.begin(), records.end()))
        std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    if (!records.empty() && records.back() >= writtenIn_.size())
        writtenIn_.resize(records.back() + 1, 0);
    for (size_t r : records)
        ++writtenIn_[r];
    written_.push_back(WrittenFile{static_cast<uint32_t>(files_.size()), std::move(records)});
    files_.push_back(std::move(file));
    Recount();
}

bool SentExports::RemoveFile(std::wstring_view name) {
    // A file withdrawn that could not be read is no longer named.
    const auto unreadable = std::find(unreadable_.begin(), unreadable_.end(), name);
    const bool wasUnreadable = unreadable != unreadable_.end();
    if (wasUnreadable)
        unreadable_.erase(unreadable);
    if (std::none_of(files_.begin(), files_.end(), [&](const SentFile& file) { return file.name == name; }))
        return wasUnreadable;
    // The files that stay get new indices in their order.
    constexpr uint32_t kGone = UINT32_MAX;
    std::vector<uint32_t> newIndex(files_.size(), kGone);
    std::vector<SentFile> kept;
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].name == name)
            continue;
        newIndex[i] = static_cast<uint32_t>(kept.size());
        kept.push_back(std::move(files_[i]));
    }
    files_ = std::move(kept);
    filters_.reset();

    // Each key keeps the files that stay and the most it has in one of them; a key that no file
    // holds any more stays in its place, marking nothing.
    for (uint32_t id = 0; keys_ && id < keys_->Size(); ++id) {
        KeyFiles& entry = keys_->Files(id);
        if (entry.files.empty())
            continue;
        size_t n = 0;
        entry.mostInOneFile = 0;
        for (size_t i = 0; i < entry.files.size(); ++i) {
            if (newIndex[entry.files[i].file] == kGone)
                continue;
            entry.files[n] = {newIndex[entry.files[i].file], entry.files[i].count};
            entry.mostInOneFile = std::max(entry.mostInOneFile, entry.files[n].count);
            ++n;
        }
        entry.files.Shorten(n);
        if (entry.files.empty())
            --liveKeys_;
    }
    keyOf_.erase(
        std::remove_if(keyOf_.begin(), keyOf_.end(), [](const auto& known) { return known.second->files.empty(); }),
        keyOf_.end());
    // A file written now takes its records with it; the other files written now get their new
    // indices.
    size_t keptWritten = 0;
    for (WrittenFile& file : written_) {
        if (newIndex[file.file] == kGone) {
            for (size_t r : file.records)
                --writtenIn_[r];
            continue;
        }
        file.file = newIndex[file.file];
        if (&written_[keptWritten] != &file)
            written_[keptWritten] = std::move(file);
        ++keptWritten;
    }
    written_.resize(keptWritten);
    if (listed_ != 0)
        MarkKnownKeys();
    Recount();
    return true;
}

void SentExports::Recount() {
    sentCount_ = 0;
    maybeCount_ = 0;
    const size_t count = std::max(marks_.size(), writtenIn_.size());
    for (size_t r = 0; r < count; ++r) {
        const Mark mark = r < marks_.size() ? marks_[r] : Mark::None;
        if (Written(r) || mark == Mark::Sent)
            ++sentCount_;
        else if (mark == Mark::Maybe)
            ++maybeCount_;
    }
}

bool SentExports::IsSent(size_t record) const {
    return (record < marks_.size() && marks_[record] == Mark::Sent) || Written(record);
}

bool SentExports::IsMaybeSent(size_t record) const {
    return record < marks_.size() && marks_[record] == Mark::Maybe && !Written(record);
}

std::vector<const SentFile*> SentExports::FilesOf(size_t record) const {
    std::vector<uint32_t> indices;
    const auto known = std::lower_bound(keyOf_.begin(), keyOf_.end(), record,
                                        [](const auto& entry, size_t r) { return entry.first < r; });
    if (known != keyOf_.end() && known->first == record) {
        const FileCounts& holding = known->second->files;
        for (size_t i = 0; i < holding.size(); ++i)
            indices.push_back(holding[i].file);
    }
    if (Written(record)) {
        for (const WrittenFile& file : written_) {
            if (std::binary_search(file.records.begin(), file.records.end(), record))
                indices.push_back(file.file);
        }
    }
    std::vector<const SentFile*> files;
    for (uint32_t index : indices)
        files.push_back(&files_[index]);
    std::sort(files.begin(), files.end(), [](const SentFile* a, const SentFile* b) {
        if (a->day != b->day)
            return a->day < b->day;
        if (a->number != b->number)
            return a->number < b->number;
        return a->name < b->name;
    });
    // A file written now that a key's files hold too (the same name read back) stands once.
    files.erase(std::unique(files.begin(), files.end(),
                            [](const SentFile* a, const SentFile* b) { return a->name == b->name; }),
                files.end());
    return files;
}

std::wstring SentExports::TipText(size_t record, const ShortDateParser& dates) const {
    const bool sent = IsSent(record);
    if (!sent && !IsMaybeSent(record))
        return {};
    const std::vector<const SentFile*> files = FilesOf(record);
    std::wstring text = sent ? L"Ji\u017E odesl\u00E1no: " : L"Mo\u017En\u00E1 odesl\u00E1no: ";
    for (size_t i = 0; i < files.size(); ++i) {
        if (i)
            text += L", ";
        text += files[i]->name + L" (" + DateText(files[i]->day, dates) + L")";
    }
    return text;
}

}  // namespace pelmora
