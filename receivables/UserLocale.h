#pragma once
// The user's locale values that the receivables list's texts are written in, so that the export
// and the overview read amounts and dates back exactly as the platform wrote them.
#include "core/LocaleText.h"
#include "core/SelectionSummary.h"

namespace pelmora {

// LOCALE_SDECIMAL, LOCALE_SSHORTDATE and the two-digit year limit of the user's locale.
LocaleFormat UserLocaleFormat();

// LOCALE_SDECIMAL and LOCALE_STHOUSAND of the user's locale, for the amounts of the selection summary.
AmountFormat UserAmountFormat();

}  // namespace pelmora
