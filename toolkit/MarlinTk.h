// MarlinTk: the signature toolkit's exported classes and functions.
//
// The same sources build MarlinTk.dll and a static library. Users of the DLL include this header as
// it is; users of the static library get MARLINTK_STATIC from the library's build settings.
//
// Every class exposes its operations as virtual methods whose order is part of the interface:
// append, never reorder. Results are the toolkit's signed 16-bit codes (VekResult).
#pragma once

#include <windows.h>

#if defined(MARLINTK_STATIC)
#define MARLINTK_API
#elif defined(MARLINTK_BUILDING_DLL)
#define MARLINTK_API __declspec(dllexport)
#else
#define MARLINTK_API __declspec(dllimport)
#endif

// Result codes of the toolkit's public operations: 0 for success, negative for a failure.
typedef short VekResult;

enum : VekResult {
  MTK_OK = 0,
  MTK_E_FAILED = -1,          // an internal operation failed
  MTK_E_OUTOFMEMORY = -2,     // out of memory
  MTK_E_NULLARG = -3,         // a required argument is null or empty
  MTK_E_CANNOTOPEN = -5,      // the file cannot be opened or created
  MTK_E_CANNOTREAD = -6,      // the file could not be read
  MTK_E_CORRUPT = -7,         // integrity digest mismatch, or a block that runs past its end
  MTK_E_BADPASSWORD = -8,     // wrong password
  MTK_E_BADID = -9,           // the id string does not match
  MTK_E_MISSINGPART = -10,    // the object lacks a part the operation needs
  MTK_E_BADVERSION = -11,     // not a signature file of this version, or unsupported flags
  MTK_E_BUFFERTOOSMALL = -12, // the caller's buffer is too small
  MTK_E_NOHANDLE = -14,       // a required memory handle is missing
  MTK_E_NOCAPI = -15,         // no CryptoAPI support
  MTK_E_NOTBOUND = -22,       // CryptoAPI could not be bound
};

// Tags of the element lists every format of the system is built from.
enum : DWORD {
  TAG_CERT = 3,             // a DER-encoded X.509 certificate
  TAG_IMAGE = 6,            // image class identifier (16 bytes), then the image's persisted bytes
  TAG_SIGNATURE = 0x100,    // raw signature bytes, or in a token the whole signature blob
  TAG_KEYPAIR = 0x200,      // an exported key pair
  TAG_ID = 0x300,           // a whole identity blob
  TAG_END = 0xFFFFFFFF,     // end of a list; length 0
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
  virtual const BYTE* Unserialize(const BYTE* element, DWORD* tag, const BYTE** data, DWORD* length);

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

 private:
  void Free();

  BYTE* m_pBlob;
  DWORD m_dwLength;
};
