#pragma once
// The program's clock in every test that reads the date or the time (in-process through
// pelmora::ui::SetClock, in the real program through PELMORA_CLOCK), whatever the day the tests
// run on: a January day, so that the day's export file name starts with a zero.
namespace pelmora::test {

inline constexpr const wchar_t* kClock = L"2027-01-05 10:30:00";
// The export files' key ("mmdd") for that day.
inline constexpr const wchar_t* kClockDayKey = L"0105";

}  // namespace pelmora::test
