// Stands in for crypt32.dll in the test of a CryptoAPI binding with missing entry points: it loads,
// but exports nothing the toolkit looks for.
#include <windows.h>

extern "C" __declspec(dllexport) int NotACryptoFunction() { return 0; }
