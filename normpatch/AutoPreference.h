// The user's standing answer to the question whether to install automatic verification: the
// "WAuto" flag of the settings key.
#pragma once

namespace normpatch {

enum class AutoPreference {
  kAsk,      // no readable value: the user is asked
  kInstall,  // "true" in any case: installed without asking
  kSkip,     // any other value: not installed, nothing asked
};

// Reads "WAuto": present when it is a string of at most 8 bytes, true when it reads "true" in any
// case.
AutoPreference ReadAutoPreference();

}  // namespace normpatch
