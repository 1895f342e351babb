// The handle owner with both ideas of "no handle": null, and INVALID_HANDLE_VALUE (files and file
// searches). A close function that records what it is given shows what is freed, and how often.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/Handle.h"

using pelmora::ui::FileHandle;
using pelmora::ui::FindHandle;
using pelmora::ui::InvalidHandleValueIsNone;
using pelmora::ui::NullIsNone;
using pelmora::ui::UniqueHandle;

namespace {

// Every close made by RecordClose lands in this one static list, shared by all tests; SetUp
// empties it, so each test sees only its own closes, in the order they happened.
std::vector<HANDLE>& Closed() {
    static std::vector<HANDLE> closed;
    return closed;
}

struct RecordClose {
    // Records the handle instead of freeing it, so the tests can pass made-up handle values
    // without touching the system.
    void operator()(HANDLE handle) const { Closed().push_back(handle); }
};

// Turns a plain number into a HANDLE, so tests have handles that are neither null nor
// INVALID_HANDLE_VALUE.
HANDLE Fake(INT_PTR value) {
    return reinterpret_cast<HANDLE>(value);
}

// A typed fixture: each test below runs once with null as "no handle" and once with
// INVALID_HANDLE_VALUE.
template <class None>
class UniqueHandleTest : public ::testing::Test {
protected:
    using Owner = UniqueHandle<HANDLE, RecordClose, None>;
    void SetUp() override { Closed().clear(); }
    // The value that counts as "no handle" under the rule of this run.
    static HANDLE NoHandle() { return None::Value(); }
    // Two handles, neither of them "none" under either rule.
    const HANDLE first_ = Fake(0x1004);
    const HANDLE second_ = Fake(0x2008);
};

using Rules = ::testing::Types<NullIsNone, InvalidHandleValueIsNone>;
// Binds the fixture to both rules, so every TYPED_TEST in this suite runs twice.
TYPED_TEST_SUITE(UniqueHandleTest, Rules);

using Handles = std::vector<HANDLE>;

TYPED_TEST(UniqueHandleTest, ClosesItsHandleOnceWhenItGoes) {
    {
        const typename TestFixture::Owner owner(this->first_);
        EXPECT_TRUE(owner);
        EXPECT_EQ(owner.Get(), this->first_);
        EXPECT_TRUE(Closed().empty());
    }
    // Leaving the scope destroys the owner, which closes first_ exactly once.
    EXPECT_EQ(Closed(), Handles{this->first_});
}

TYPED_TEST(UniqueHandleTest, NeverClosesTheValueThatMeansNone) {
    {
        typename TestFixture::Owner empty;
        EXPECT_FALSE(empty);
        EXPECT_EQ(empty.Get(), TestFixture::NoHandle());
        typename TestFixture::Owner given(TestFixture::NoHandle());
        EXPECT_FALSE(given);
        // Neither Reset form may call the close function while the owner holds "no handle".
        given.Reset();
        given.Reset(TestFixture::NoHandle());
        EXPECT_EQ(given.Release(), TestFixture::NoHandle());
        typename TestFixture::Owner target;
        target = std::move(given);
        EXPECT_FALSE(target);
    }
    EXPECT_TRUE(Closed().empty());
}

TYPED_TEST(UniqueHandleTest, AnEmptyOwnerTakesAHandleWithoutClosingAnything) {
    {
        typename TestFixture::Owner later;
        later.Reset(this->first_);
        EXPECT_TRUE(Closed().empty());
        typename TestFixture::Owner target;
        // Move-assigning into an empty owner has nothing to close before it takes the handle.
        target = std::move(later);
        EXPECT_TRUE(Closed().empty());
        EXPECT_EQ(target.Get(), this->first_);
    }
    EXPECT_EQ(Closed(), Handles{this->first_});
}

TYPED_TEST(UniqueHandleTest, MoveHandsTheHandleOver) {
    {
        typename TestFixture::Owner from(this->first_);
        typename TestFixture::Owner to(std::move(from));
        // After the move, the source holds "no handle", so its destructor closes nothing and
        // first_ is closed only once, by `to`.
        EXPECT_FALSE(from);
        EXPECT_EQ(from.Get(), TestFixture::NoHandle());
        EXPECT_EQ(to.Get(), this->first_);
        EXPECT_TRUE(Closed().empty());
    }
    EXPECT_EQ(Closed(), Handles{this->first_});
}

TYPED_TEST(UniqueHandleTest, MoveAssignmentClosesTheHandleItReplaces) {
    {
        typename TestFixture::Owner from(this->first_);
        typename TestFixture::Owner to(this->second_);
        to = std::move(from);
        EXPECT_EQ(Closed(), Handles{this->second_});
        EXPECT_EQ(from.Get(), TestFixture::NoHandle());
        EXPECT_EQ(to.Get(), this->first_);
        // Onto itself: nothing changes hands and nothing is closed.
        typename TestFixture::Owner& same = to;
        // Self-move through a reference: the owner must keep first_ and close nothing.
        to = std::move(same);
        EXPECT_EQ(to.Get(), this->first_);
        EXPECT_EQ(Closed(), Handles{this->second_});
    }
    // second_ was closed at the assignment, and first_ is closed by `to` at the end of the scope;
    // `from` holds nothing and adds no entry.
    EXPECT_EQ(Closed(), (Handles{this->second_, this->first_}));
}

TYPED_TEST(UniqueHandleTest, ResetClosesTheOldHandle) {
    {
        typename TestFixture::Owner owner(this->first_);
        owner.Reset(this->second_);
        EXPECT_EQ(Closed(), Handles{this->first_});
        EXPECT_EQ(owner.Get(), this->second_);
        // The handle it holds already is kept, not closed.
        owner.Reset(this->second_);
        EXPECT_EQ(Closed(), Handles{this->first_});
        owner.Reset();
        EXPECT_EQ(Closed(), (Handles{this->first_, this->second_}));
        EXPECT_FALSE(owner);
        EXPECT_EQ(owner.Get(), TestFixture::NoHandle());
    }
    EXPECT_EQ(Closed(), (Handles{this->first_, this->second_}));
}

TYPED_TEST(UniqueHandleTest, ReleaseGivesTheHandleUpUnclosed) {
    {
        typename TestFixture::Owner owner(this->first_);
        // Release hands back the handle without closing it; the owner then holds "no handle", so
        // the later destructor closes nothing.
        EXPECT_EQ(owner.Release(), this->first_);
        EXPECT_FALSE(owner);
        EXPECT_EQ(owner.Get(), TestFixture::NoHandle());
    }
    EXPECT_TRUE(Closed().empty());
}

// The owners of the program's files and searches take a failed open for no handle.
TEST(FileHandles, AFailedOpenOrSearchHoldsNothing) {
    // The test relies on this folder not existing, so both calls below fail and return
    // INVALID_HANDLE_VALUE.
    const std::wstring missing = L"C:\\pelmora-handle-test-missing\\none.dat";
    const FileHandle file(CreateFileW(missing.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(file);
    EXPECT_EQ(file.Get(), INVALID_HANDLE_VALUE);
    WIN32_FIND_DATAW found;
    const FindHandle find(
        FindFirstFileExW(missing.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
    EXPECT_FALSE(find);
    EXPECT_EQ(find.Get(), INVALID_HANDLE_VALUE);
}

// A file opened without sharing can be opened again only once its owner has closed it.
TEST(FileHandles, TheFileIsClosedWhenItsOwnerGoes) {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    // The process id in the name keeps concurrent test processes apart.
    const std::wstring path =
        std::wstring(temp) + L"pelmora_handle_" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // Share mode 0: while one handle is open, any other open of the file fails with a sharing
    // violation.
    auto open = [&path](DWORD disposition) {
        return FileHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    {
        const FileHandle owner = open(CREATE_ALWAYS);
        ASSERT_TRUE(owner);
        const FileHandle second = open(OPEN_EXISTING);
        EXPECT_FALSE(second);
        // The error is read after the failed open, before any further system call that could
        // change it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    {
        // This open succeeds only because owner's destructor closed the file at the end of the
        // block above.
        const FileHandle again = open(OPEN_EXISTING);
        EXPECT_TRUE(again);
    }
    // The delete succeeds only because `again` has already been closed when its block ended.
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}

}  // namespace
