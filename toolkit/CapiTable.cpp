/*
 * Loads crypt32 and advapi32 at run time and fills one process-wide table with the addresses of
 * their functions. Callers go through CapiEnsureBound, which binds on first need, and then call
 * through g_pCapi. Binding is all or nothing: if a library, the memory or a single function is
 * lacking, what was loaded is released and the pointer stays null. CapiUnbind undoes a binding and
 * also cleans up after one that failed halfway.
 */
#include "CapiTable.h"

#include "CryptoLayer.h"

#include <new>

namespace marlintk {

CapiTable* g_pCapi = nullptr;

namespace {

// Fn is deduced from the slot, so the field's declared type decides the cast. Nothing ties the
// name to the slot, so the two must be kept matching by hand. When the name is not found the slot
// is left as it was.
template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn* slot) {
  const FARPROC proc = GetProcAddress(module, name);
  if (!proc) return false;
  // Through a generic function pointer: FARPROC's own type differs from every entry point's.
  *slot = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
  return true;
}

// Needs both module handles in the table already. The chain stops at the first name that is
// missing, leaving later slots null. Its order need not follow the struct, but each name must be
// looked up in the right library: CryptImportPublicKeyInfo, for one, is in crypt32 despite its
// prefix.
bool ResolveAll(CapiTable& t) {
  HMODULE a = t.advapi32;
  HMODULE c = t.crypt32;
  return Resolve(a, "CryptReleaseContext", &t.CryptReleaseContext) &&
         Resolve(a, "CryptAcquireContextA", &t.CryptAcquireContextA) &&
         Resolve(a, "CryptCreateHash", &t.CryptCreateHash) &&
         Resolve(a, "CryptSetHashParam", &t.CryptSetHashParam) &&
         Resolve(a, "CryptImportKey", &t.CryptImportKey) &&
         Resolve(a, "CryptSignHashA", &t.CryptSignHashA) &&
         Resolve(a, "CryptDestroyHash", &t.CryptDestroyHash) &&
         Resolve(a, "CryptDestroyKey", &t.CryptDestroyKey) &&
         Resolve(a, "CryptVerifySignatureA", &t.CryptVerifySignatureA) &&
         Resolve(a, "CryptExportKey", &t.CryptExportKey) &&
         Resolve(a, "CryptHashData", &t.CryptHashData) &&
         Resolve(a, "CryptGetHashParam", &t.CryptGetHashParam) &&
         Resolve(a, "CryptGetProvParam", &t.CryptGetProvParam) &&
         Resolve(a, "CryptDeriveKey", &t.CryptDeriveKey) &&
         Resolve(a, "CryptGenKey", &t.CryptGenKey) &&
         Resolve(a, "CryptGetUserKey", &t.CryptGetUserKey) &&
         Resolve(a, "CryptEncrypt", &t.CryptEncrypt) &&
         Resolve(a, "CryptDecrypt", &t.CryptDecrypt) &&
         Resolve(c, "CertCreateCertificateContext", &t.CertCreateCertificateContext) &&
         Resolve(c, "CryptImportPublicKeyInfo", &t.CryptImportPublicKeyInfo) &&
         Resolve(c, "CertOpenStore", &t.CertOpenStore) &&
         Resolve(c, "CertEnumCertificatesInStore", &t.CertEnumCertificatesInStore) &&
         Resolve(c, "CertFreeCertificateContext", &t.CertFreeCertificateContext) &&
         Resolve(c, "CertCloseStore", &t.CertCloseStore) &&
         Resolve(c, "CertOpenSystemStoreA", &t.CertOpenSystemStoreA) &&
         Resolve(c, "CertNameToStrA", &t.CertNameToStrA) &&
         Resolve(c, "CertGetIssuerCertificateFromStore", &t.CertGetIssuerCertificateFromStore) &&
         Resolve(c, "CertVerifyTimeValidity", &t.CertVerifyTimeValidity) &&
         Resolve(c, "CertCompareCertificateName", &t.CertCompareCertificateName) &&
         Resolve(c, "CertVerifySubjectCertificateContext",
                 &t.CertVerifySubjectCertificateContext) &&
         Resolve(c, "CertGetCertificateContextProperty", &t.CertGetCertificateContextProperty) &&
         Resolve(c, "CryptEncodeObject", &t.CryptEncodeObject) &&
         Resolve(c, "CryptExportPublicKeyInfoEx", &t.CryptExportPublicKeyInfoEx) &&
         Resolve(c, "CryptSignAndEncodeCertificate", &t.CryptSignAndEncodeCertificate) &&
         Resolve(a, "CryptGetKeyParam", &t.CryptGetKeyParam) &&
         Resolve(c, "CertDuplicateCertificateContext", &t.CertDuplicateCertificateContext) &&
         Resolve(c, "CryptHashCertificate", &t.CryptHashCertificate) &&
         Resolve(c, "CertGetNameStringA", &t.CertGetNameStringA);
}

}  // namespace

short CapiBind() {
  // Returning early keeps each library loaded once per binding, to match the single FreeLibrary in
  // CapiUnbind.
  if (g_pCapi) return CAPI_OK;
  HMODULE crypt32 = LoadLibraryA("crypt32.dll");
  if (!crypt32) return CAPI_E_UNAVAILABLE;
  HMODULE advapi32 = LoadLibraryA("advapi32.dll");
  if (!advapi32) {
    FreeLibrary(crypt32);
    return CAPI_E_UNAVAILABLE;
  }
  // The parentheses zero the table, so its slots start out null.
  CapiTable* table = new (std::nothrow) CapiTable();
  if (!table) {
    FreeLibrary(crypt32);
    FreeLibrary(advapi32);
    return CAPI_E_OUTOFMEMORY;
  }
  table->crypt32 = crypt32;
  table->advapi32 = advapi32;
  // Set before the functions are resolved because CapiUnbind works on g_pCapi; otherwise the
  // failure path below would free nothing.
  g_pCapi = table;
  if (!ResolveAll(*table)) {
    CapiUnbind();
    return CAPI_E_FAILED;
  }
  return CAPI_OK;
}

void CapiUnbind() {
  if (!g_pCapi) return;
  // The handles live in the table, so the libraries are freed before it is deleted. Function
  // addresses copied from it must not be called afterwards.
  FreeLibrary(g_pCapi->crypt32);
  FreeLibrary(g_pCapi->advapi32);
  delete g_pCapi;
  g_pCapi = nullptr;
}

// Reduces the error code to false; a caller that needs the reason has to call CapiBind itself.
bool CapiEnsureBound() { return g_pCapi || CapiBind() == CAPI_OK; }

}  // namespace marlintk
