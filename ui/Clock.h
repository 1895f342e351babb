#pragma once
// The program's one source of the local date and time: the status bar's clock and the export
// file's day key read it. Normally it is the system's clock. A test sets it to a fixed moment,
// in-process with SetClock, or for the whole program with the environment variable
// PELMORA_CLOCK="yyyy-mm-dd hh:mm:ss", which the program block reads once at start (a test of
// the real program cannot reach its memory otherwise). The clock then stands still at that moment.
#include <windows.h>

#include <optional>
#include <string_view>

namespace pelmora::ui {

SYSTEMTIME LocalNow();

// The clock stands at the given local time from now on; ResetClock returns to the system clock.
void SetClock(const SYSTEMTIME& localTime);
void ResetClock();

// "yyyy-mm-dd hh:mm:ss" as a valid local time, or nothing.
std::optional<SYSTEMTIME> ParseClockText(std::wstring_view text);

// Sets the clock from PELMORA_CLOCK when that holds a valid time; anything else is ignored.
void SetClockFromEnvironment();

}  // namespace pelmora::ui
