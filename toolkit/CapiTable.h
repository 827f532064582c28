// The CryptoAPI entry points the toolkit uses, bound at run time by name so that the toolkit loads
// on systems without CryptoAPI and reports the lack instead of failing to start.
#pragma once

#include <windows.h>
#include <wincrypt.h>

namespace marlintk {

// Slots in binding order of the original table: two module handles, then 37 entry points, and one
// added since. Every entry point must resolve, also those no operation calls yet, so that a binding
// means the same on every system.
struct CapiTable {
  HMODULE crypt32;
  HMODULE advapi32;
  decltype(&::CryptReleaseContext) CryptReleaseContext;
  decltype(&::CryptAcquireContextA) CryptAcquireContextA;
  decltype(&::CryptCreateHash) CryptCreateHash;
  decltype(&::CryptSetHashParam) CryptSetHashParam;
  decltype(&::CryptImportKey) CryptImportKey;
  decltype(&::CryptSignHashA) CryptSignHashA;
  decltype(&::CryptDestroyHash) CryptDestroyHash;
  decltype(&::CryptDestroyKey) CryptDestroyKey;
  decltype(&::CryptVerifySignatureA) CryptVerifySignatureA;
  decltype(&::CryptExportKey) CryptExportKey;
  decltype(&::CryptHashData) CryptHashData;
  decltype(&::CryptGetHashParam) CryptGetHashParam;
  decltype(&::CryptGetProvParam) CryptGetProvParam;
  decltype(&::CryptDeriveKey) CryptDeriveKey;
  decltype(&::CryptGenKey) CryptGenKey;
  decltype(&::CryptGetUserKey) CryptGetUserKey;
  decltype(&::CryptEncrypt) CryptEncrypt;
  decltype(&::CryptDecrypt) CryptDecrypt;
  decltype(&::CertCreateCertificateContext) CertCreateCertificateContext;
  decltype(&::CryptImportPublicKeyInfo) CryptImportPublicKeyInfo;
  decltype(&::CertCloseStore) CertCloseStore;
  decltype(&::CertFreeCertificateContext) CertFreeCertificateContext;
  decltype(&::CertOpenStore) CertOpenStore;
  decltype(&::CertEnumCertificatesInStore) CertEnumCertificatesInStore;
  decltype(&::CertOpenSystemStoreA) CertOpenSystemStoreA;
  decltype(&::CertNameToStrA) CertNameToStrA;
  decltype(&::CertGetIssuerCertificateFromStore) CertGetIssuerCertificateFromStore;
  decltype(&::CertVerifyTimeValidity) CertVerifyTimeValidity;
  decltype(&::CertCompareCertificateName) CertCompareCertificateName;
  decltype(&::CertVerifySubjectCertificateContext) CertVerifySubjectCertificateContext;
  decltype(&::CertGetCertificateContextProperty) CertGetCertificateContextProperty;
  decltype(&::CryptEncodeObject) CryptEncodeObject;
  decltype(&::CryptExportPublicKeyInfoEx) CryptExportPublicKeyInfoEx;
  decltype(&::CryptSignAndEncodeCertificate) CryptSignAndEncodeCertificate;
  decltype(&::CertDuplicateCertificateContext) CertDuplicateCertificateContext;
  decltype(&::CryptGetKeyParam) CryptGetKeyParam;
  decltype(&::CryptHashCertificate) CryptHashCertificate;
  // Added after the original table: the common name a token's name is checked against.
  decltype(&::CertGetNameStringA) CertGetNameStringA;
};

// The process-wide table; null while the layer is unbound. The layer is used from one thread.
extern CapiTable* g_pCapi;

// Binds the table if it is absent: 0, -9 when a library does not load, -23 without memory, -1 when
// an entry point is missing (the layer then stays unbound, so the next operation tries again).
short CapiBind();

// Frees both libraries and the table. Records holding CryptoAPI handles must be gone by then.
void CapiUnbind();

// What every layer operation does first: true when the table is there or could be bound.
bool CapiEnsureBound();

}  // namespace marlintk
