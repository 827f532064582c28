// MarlinTk: the signature toolkit's exported classes and functions.
//
// The same sources build MarlinTk.dll and a static library. Users of the DLL include this header as
// it is; users of the static library get MARLINTK_STATIC from the library's build settings.
//
// Every class exposes its operations as virtual methods whose order is part of the interface:
// append, never reorder. Results are the toolkit's signed 16-bit codes (VekResult).
#pragma once

#include <windows.h>

#include <string>

#if defined(MARLINTK_STATIC)
#define MARLINTK_API
#elif defined(MARLINTK_BUILDING_DLL)
#define MARLINTK_API __declspec(dllexport)
#else
#define MARLINTK_API __declspec(dllimport)
#endif

struct _CERT_CONTEXT;
struct IVekPersistMem;

namespace marlintk {
struct HashObject;
struct IdentityRecord;
struct SignatureRecord;
}  // namespace marlintk

#define MARLINTK_CALL __cdecl

// Result codes of the toolkit's public operations: 0 for success, negative for a failure.
typedef short VekResult;

constexpr VekResult MTK_OK = 0;
constexpr VekResult MTK_E_FAILED = -1;       // an internal operation failed
constexpr VekResult MTK_E_OUTOFMEMORY = -2;  // out of memory
constexpr VekResult MTK_E_NULLARG = -3;      // a required argument is null or empty
constexpr VekResult MTK_E_CANNOTOPEN = -5;   // the file cannot be opened or created
constexpr VekResult MTK_E_CANNOTREAD = -6;   // the file could not be read
constexpr VekResult MTK_E_CORRUPT =
    -7;  // integrity digest mismatch, or a block that runs past its end
constexpr VekResult MTK_E_BADPASSWORD = -8;   // wrong password
constexpr VekResult MTK_E_BADID = -9;         // the id string does not match
constexpr VekResult MTK_E_MISSINGPART = -10;  // the object lacks a part the operation needs
constexpr VekResult MTK_E_BADVERSION =
    -11;  // not a signature file of this version, or unsupported flags
constexpr VekResult MTK_E_BUFFERTOOSMALL = -12;  // the caller's buffer is too small
constexpr VekResult MTK_E_NOHANDLE = -14;        // a required memory handle is missing
constexpr VekResult MTK_E_NOCAPI = -15;          // no CryptoAPI support
constexpr VekResult MTK_E_NOTBOUND = -22;        // CryptoAPI could not be bound

// Tags of the element lists every format of the system is built from.
enum : DWORD {
  TAG_CERT = 3,           // a DER-encoded X.509 certificate
  TAG_IMAGE = 6,          // image class identifier (16 bytes), then the image's persisted bytes
  TAG_SIGNATURE = 0x100,  // raw signature bytes, or in a token the whole signature blob
  TAG_KEYPAIR = 0x200,    // an exported key pair
  TAG_ID = 0x300,         // a whole identity blob
  TAG_END = 0xFFFFFFFF,   // end of a list; length 0
};

// Base of the compound containers (signature file, token). An element list is a sequence of
// elements, each a u32 tag, a u32 length and that many data bytes, closed by the end marker
// (TAG_END, length 0). Serialize and Unserialize build and walk such lists for derived classes.
class MARLINTK_API VekCompoundObject {
 public:
  // One element as read from a list: its tag, its length and where its data starts.
  struct tag_Object {
    DWORD tag;
    DWORD length;
    const BYTE* data;
  };

 protected:
  VekCompoundObject() = default;
  ~VekCompoundObject() = default;

  // Walks one element: stores its tag, data pointer and length and returns the next element, or
  // returns null at the end marker (out-parameters untouched) or for a null element. The element's
  // length is trusted; readers of outside data use ElementWalk (toolkit) to check it.
  virtual const BYTE* Unserialize(const BYTE* element, DWORD* tag, const BYTE** data,
                                  DWORD* length);

  // Writes one element at `out` and returns the place for the next one. Null `out`, or null `data`
  // with a non-zero length, writes nothing and returns null. The caller sized the buffer.
  virtual BYTE* Serialize(BYTE* out, DWORD tag, const void* data, DWORD length);
};

// A value object that travels inside the containers as a byte block.
//   SetObject(blob): rebuilds the object from a block that carries its own length.
//   GetObjLen(&n): the exact size GetObjectA will write.
//   GetObjectA(buffer, &n): n is the capacity on entry and the bytes written on return; a capacity
//     below the size gives MTK_E_BUFFERTOOSMALL and changes nothing.
class MARLINTK_API IVekSerialObject {
 public:
  virtual VekResult SetObject(const BYTE* blob) = 0;
  virtual VekResult GetObjectA(BYTE* buffer, DWORD* length) = 0;
  virtual VekResult GetObjLen(DWORD* length) = 0;

 protected:
  ~IVekSerialObject() = default;
};

class MARLINTK_API IVekTime {
 public:
  // Breaks the stored time down as UTC (utc non-zero) or local time. Returns 1, or 0 when the time
  // cannot be broken down (the record is then left untouched).
  virtual int GetAsSystemTime(SYSTEMTIME* time, int utc) const = 0;
  // Seconds since 1970-01-01 00:00:00 UTC.
  virtual long GetTime() const = 0;

 protected:
  ~IVekTime() = default;
};

// A point in time as the signed 32-bit seconds count that signature files and tokens store.
class MARLINTK_API VekTime : public IVekTime {
 public:
  explicit VekTime(long seconds);
  // Takes `local` as local time; `daylight` is the C runtime's isdst flag (-1: let the runtime
  // decide). Out-of-range fields are normalised (month 13 is January of the next year). A date the
  // 32-bit count cannot hold gives -1.
  VekTime(const SYSTEMTIME& local, int daylight);
  VekTime(const VekTime& other) = default;
  VekTime& operator=(const VekTime& other) = default;

  int GetAsSystemTime(SYSTEMTIME* time, int utc) const override;
  long GetTime() const override;

 private:
  long m_lTime;
};

// The persisted bytes of a signature image while they travel inside a token. The block is the
// image's 32-byte header (kind at 0, payload length N at 28) and N payload bytes.
class MARLINTK_API VekImage : public IVekSerialObject {
 public:
  VekImage();
  VekImage(const VekImage&) = delete;
  VekImage& operator=(const VekImage&) = delete;

  VekResult SetObject(const BYTE* blob) override;
  VekResult GetObjectA(BYTE* buffer, DWORD* length) override;
  VekResult GetObjLen(DWORD* length) override;
  virtual ~VekImage();

  // SetObject for a blob that must lie within `available` bytes: one whose header or payload runs
  // past them gives MTK_E_CORRUPT and leaves the object empty.
  VekResult SetObject(const BYTE* blob, DWORD available);

 private:
  void Free();

  BYTE* m_pBlob;
  DWORD m_dwLength;
};

// An MD5 or SHA-1 digest. Create chooses the algorithm by bits 4 to 7 of its argument: 16 = MD5
// (16-byte digest), 32 = SHA-1 (20-byte digest). Digest and length are readable only after the
// first successful Hash.
class MARLINTK_API VekDigest {
 public:
  VekDigest();
  VekDigest(const VekDigest&) = delete;
  VekDigest& operator=(const VekDigest&) = delete;

  virtual ~VekDigest();
  virtual VekResult Create(DWORD algorithm);
  virtual VekResult Hash(const BYTE* data, DWORD length);
  // `length` holds the capacity on entry and the digest size on return.
  virtual VekResult GetDigest(BYTE* buffer, DWORD* length);
  virtual VekResult GetDigestLen(DWORD* length);

 private:
  marlintk::HashObject* m_pHash;
};

// Questions about a certificate. Every method fails with MTK_E_FAILED on an empty object or a null
// out-pointer.
class MARLINTK_API IVekCertRead {
 public:
  virtual VekResult GetCertVersion(DWORD* version) = 0;
  // Always 0x00070A00, whatever the certificate.
  virtual VekResult GetCertKeyAlg(DWORD* algorithm) = 0;
  // The subject as rendered by CertNameToStr (X.500 form, "CN=Jane Doe"), cut to capacity - 1
  // characters and zero-terminated; capacity 0 fails.
  virtual VekResult GetCertSubject(char* buffer, DWORD capacity) = 0;
  virtual VekResult GetCertSubjectLength(DWORD* length) = 0;
  virtual VekResult GetCertIssuer(char* buffer, DWORD capacity) = 0;
  virtual VekResult GetCertIssuerLength(DWORD* length) = 0;
  // Both dates as UTC.
  virtual VekResult GetCertValidityPeriod(SYSTEMTIME* notBefore, SYSTEMTIME* notAfter) = 0;
  // Serial number bytes, least significant first. No buffer: stores the count. A capacity below
  // the count stores the count and fails.
  virtual VekResult GetCertSerialNumber(BYTE* buffer, DWORD* length) = 0;
  // Digest of the whole DER certificate; algorithm 16 = MD5, 32 = SHA-1 (bits 4 to 7), another
  // value stores length 0 and fails. No buffer: stores the digest size.
  virtual VekResult GetCertThumbprint(BYTE* buffer, DWORD* length, DWORD algorithm) = 0;

 protected:
  ~IVekCertRead() = default;
};

// The certificate readers, shared by the identity and the signature, which say which certificate
// they answer for.
class MARLINTK_API VekCertReader : public IVekCertRead {
 public:
  VekResult GetCertVersion(DWORD* version) override;
  VekResult GetCertKeyAlg(DWORD* algorithm) override;
  VekResult GetCertSubject(char* buffer, DWORD capacity) override;
  VekResult GetCertSubjectLength(DWORD* length) override;
  VekResult GetCertIssuer(char* buffer, DWORD capacity) override;
  VekResult GetCertIssuerLength(DWORD* length) override;
  VekResult GetCertValidityPeriod(SYSTEMTIME* notBefore, SYSTEMTIME* notAfter) override;
  VekResult GetCertSerialNumber(BYTE* buffer, DWORD* length) override;
  VekResult GetCertThumbprint(BYTE* buffer, DWORD* length, DWORD algorithm) override;

  // True when the certificate's subject common name is `name`, byte for byte in the ANSI code
  // page. False for an empty object.
  bool SubjectCommonNameIs(const char* name) const;

 protected:
  ~VekCertReader() = default;
  // The certificate to answer for; null for an empty object.
  virtual const _CERT_CONTEXT* CertContext() const = 0;
};

class VekDigSig;

// A digital identity: an RSA key pair, held in a key container of its own while the object lives,
// with a self-signed X.509 v1 certificate for the signer's name.
//
// Identity blob (GetObjectA / SetObject), little-endian: u32 version 0x00010000, u32 0x200, u32 K,
// K bytes of PRIVATEKEYBLOB, u32 3, u32 C, C bytes of DER certificate.
class MARLINTK_API VekDigId : public IVekSerialObject, public VekCertReader {
 public:
  VekDigId();
  VekDigId(const VekDigId&) = delete;
  VekDigId& operator=(const VekDigId&) = delete;

  VekResult SetObject(const BYTE* blob) override;
  VekResult GetObjectA(BYTE* buffer, DWORD* length) override;
  // Fails, storing 0, for an empty identity.
  VekResult GetObjLen(DWORD* length) override;
  virtual ~VekDigId();
  // A new 1024-bit key pair and a certificate naming `subject` as subject and issuer, valid from
  // `notBefore` to `notAfter` (UTC). On failure the object is left empty.
  virtual VekResult CreateSelfSigned(const char* subject, SYSTEMTIME notBefore,
                                     SYSTEMTIME notAfter);
  // Signs the 20-byte SHA-1 value held by `digest` into `signature`, which keeps a copy of the
  // certificate. A failure leaves `signature` as it was.
  virtual VekResult Sign(VekDigest& digest, VekDigSig& signature);

  // SetObject for a blob that must lie within `length` bytes: a key or certificate that runs past
  // them fails and leaves the identity empty.
  VekResult SetObject(const BYTE* blob, DWORD length);

 protected:
  const _CERT_CONTEXT* CertContext() const override;

 private:
  void Reset();

  marlintk::IdentityRecord* m_pIdentity;
};

// A digital signature with a copy of the signer's certificate.
//
// Signature blob, little-endian: u32 version 1, then an element list: TAG_SIGNATURE with the raw
// signature, TAG_CERT with the DER certificate, end marker.
class MARLINTK_API VekDigSig : public IVekSerialObject, public VekCertReader {
 public:
  VekDigSig();
  VekDigSig(const VekDigSig&) = delete;
  VekDigSig& operator=(const VekDigSig&) = delete;

  VekResult SetObject(const BYTE* blob) override;
  VekResult GetObjectA(BYTE* buffer, DWORD* length) override;
  VekResult GetObjLen(DWORD* length) override;
  virtual ~VekDigSig();
  // 0 when the signature was made over the 20-byte SHA-1 value `digest` holds by the key of the
  // certificate carried with it. Checks nothing else about the certificate.
  virtual VekResult Verify(VekDigest& digest);

  // SetObject for a blob that must lie within `length` bytes: an element that runs past them, or a
  // list without its end marker, fails and leaves the signature empty.
  VekResult SetObject(const BYTE* blob, DWORD length);

 protected:
  const _CERT_CONTEXT* CertContext() const override;

 private:
  friend class VekDigId;
  void Replace(marlintk::SignatureRecord* record);

  marlintk::SignatureRecord* m_pSignature;
};

// A signature file (.gly): the signature image, the signer's name and a digital identity, protected
// by a password. Written by Save, read by Open; see VekGLYFile.cpp for the layout.
class MARLINTK_API VekGLYFile : public VekCompoundObject {
 public:
  struct MARLINTK_API VekGLYFileParams {
    VekGLYFileParams();  // protected, created now (local time), extra word 0
    WORD wFlags;         // 0x0800: protect the file with the password; 0: store in clear
    SYSTEMTIME stTime;   // creation time
    WORD wExtra;         // stored and restored verbatim
  };

  VekGLYFile();
  VekGLYFile(const VekGLYFile&) = delete;
  VekGLYFile& operator=(const VekGLYFile&) = delete;

  virtual ~VekGLYFile();
  // Reads and checks a file and loads its content. path, password and id must be non-null and
  // path non-empty (MTK_E_NULLARG). A failed Open may leave the object partly filled.
  virtual VekResult Open(const char* path, const char* password, const char* id);
  // Writes the file. Needs an image (MTK_E_MISSINGPART); id may be null or empty. An existing file
  // is replaced only once the new one is completely written.
  virtual VekResult Save(const char* path, const char* password, const char* id);
  // Bit 15 of the file's flags word (an id string is present); 0 when the file cannot be read.
  virtual int HasId(const char* path);
  // 1 when the low 15 bits of the file's flags word are not zero; 0 when it cannot be read.
  virtual int HasPassword(const char* path);
  virtual VekResult SetUserName(const char* name);
  // Length of the name plus its terminator.
  virtual DWORD GetUserNameLen();
  // Copies at most capacity - 1 characters and a terminator.
  virtual VekResult GetUserNameA(char* buffer, DWORD capacity);
  // Keeps a counted reference to the image in place of any image held before.
  virtual VekResult SetImage(IVekPersistMem* image);
  // The held image's interface `iid`, with a reference the caller releases.
  virtual VekResult GetImage(REFIID iid, void** image);
  virtual VekResult SetParams(const VekGLYFileParams* params);
  virtual VekResult GetParams(VekGLYFileParams* params);

  // The digital identity; created empty. The signature wizard calls CreateSelfSigned on it.
  VekDigId* m_pDigId;

 private:
  std::string m_strUserName;
  IVekPersistMem* m_pImage;
  VekGLYFileParams m_Params;
};

// A signature token: the signer's name, the signing time, the signature image and the digital
// signature, sealed with a key text. Built by GetToken, opened by SetToken.
class MARLINTK_API VekToken : public VekCompoundObject {
 public:
  struct MARLINTK_API VekTokenParams {
    VekTokenParams();   // sealed, created now (local time)
    WORD wFlags;        // 0x0800: seal with the key text; 0: store in clear
    SYSTEMTIME stTime;  // signing time
  };

  VekToken();
  VekToken(const VekToken&) = delete;
  VekToken& operator=(const VekToken&) = delete;

  virtual ~VekToken();
  // Opens a token and loads its content; the token carries its own length.
  virtual VekResult SetToken(const char* keyText, const BYTE* token);
  // Builds the token into `buffer`: *length holds the capacity on entry, the token's length on
  // return. The capacity must be at least GetTokenLen's answer.
  virtual VekResult GetToken(const char* keyText, BYTE* buffer, DWORD* length);
  virtual VekResult GetTokenLen(DWORD* length);
  virtual VekResult SetUserName(const char* name);
  virtual DWORD GetUserNameLen();
  virtual VekResult GetUserNameA(char* buffer, DWORD capacity);
  virtual VekResult SetParams(const VekTokenParams* params);
  virtual VekResult GetParams(VekTokenParams* params);

  // SetToken for a token lying in a block of `available` bytes: a stored length or element that
  // runs past it gives MTK_E_CORRUPT.
  VekResult SetToken(const char* keyText, const BYTE* token, DWORD available);

  VekDigSig* m_pDigSig;
  VekImage* m_pImage;

 private:
  std::string m_strUserName;
  VekTokenParams m_Params;
};

// One field of InputBox.
struct InputField {
  int masked;         // non-zero: the edit shows '*' for each character
  const char* label;  // shown above the edit
  char* buffer;       // the initial text on entry, the entered text on return
  WORD spare;         // not read; callers set 1
  WORD capacity;      // size of buffer: at most capacity - 1 characters are read back
};

extern "C" {

// Shows the signature file dialog until the user picks a signature file and a password that open
// it (0) or cancels (-1); -3 for a null path, password or remember. `path` (at least 520 bytes)
// holds the last file used, or a folder, on entry and the chosen file's full path on return;
// `nameCapacity` is the file-name capacity of the open-file dialog (250); `password` (at least 250
// bytes, or `passwordCapacity` when that is given) holds the remembered password on entry and the
// password that opened the file on return; `remember` holds the check box state.
MARLINTK_API int MARLINTK_CALL GetValidatedGLYFile(HWND owner, char* path, int nameCapacity,
                                                   char* password, int passwordCapacity,
                                                   int* remember);

// Asks for one text (dialog 103) or two (dialog 105). Either field may be null; with only the
// second given it takes the first place; with both null returns -1 at once. Returns 1 when the
// user confirms (the buffers then hold the texts), 0 otherwise.
MARLINTK_API short MARLINTK_CALL InputBox(HWND owner, InputField* field1, InputField* field2,
                                          const char* title, const char* okText,
                                          const char* cancelText);

// The standard open-file dialog. `filter` is the platform's pair list ("Signature Files (*.gly)",
// "*.gly", ending with an empty string); the default extension comes from its first pattern.
// Returns 0 with the chosen full path in `file`, or -1 (cancelled or failed; `file` unchanged).
MARLINTK_API short MARLINTK_CALL GrabFileName(HWND owner, const char* title,
                                              const char* initialFolder, const char* filter,
                                              char* file, int capacity);

// Signs `length` bytes of document content with the signature file at `path`: returns the token
// block (resized to hold the token) or null, with 0 or a negative code in *result.
MARLINTK_API HGLOBAL MARLINTK_CALL Sign(HGLOBAL token, const char* suffix, const char* path,
                                        const char* password, HGLOBAL document, LONG length,
                                        LONG* result);

// Opens `token` against `length` bytes of document content and checks its signature: returns the
// image block (resized to hold the image blob) or null, with 0 or a negative code in *result. The
// name block receives the signer's name and signing time, the certificate block a summary of the
// signer's certificate.
MARLINTK_API HGLOBAL MARLINTK_CALL Verify(HGLOBAL image, HGLOBAL name, HGLOBAL certificate,
                                          HGLOBAL token, const char* suffix, HGLOBAL document,
                                          LONG length, LONG* result);

// Writes the certificate information record of `certificate` (the signer's certificate summary
// that Verify writes) into `block`, resizing it: returns the block, or null when a step fails. A
// movable block (GMEM_MOVEABLE) keeps its handle, and the caller keeps owning it either way.
MARLINTK_API HGLOBAL MARLINTK_CALL BuildCertificateInfo(IVekCertRead* certificate, HGLOBAL block);

// Binds CryptoAPI if it is not bound: 0, or MTK_E_NOTBOUND. The toolkit binds lazily anyway.
MARLINTK_API VekResult MARLINTK_CALL InitMarlinTk();

// Unbinds CryptoAPI. No toolkit object holding CryptoAPI handles may be alive.
MARLINTK_API void MARLINTK_CALL UninitMarlinTk();

}  // extern "C"
