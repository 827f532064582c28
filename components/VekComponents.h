// The capture components' public interface: class identifiers and COM interfaces.
//
// The identifiers are fixed for good: signature files and tokens store the image classes' CLSIDs,
// so a value here never changes once released.
#pragma once

#include <windows.h>
#include <unknwn.h>

// Image classes. A stored image is always the class's CLSID followed by its IVekPersistMem form.
inline constexpr CLSID CLSID_VekVecImage = {
    0x9074c1e7, 0x38f7, 0x44a8, {0xac, 0x03, 0x72, 0xf2, 0x80, 0x56, 0x7a, 0xd7}};
inline constexpr CLSID CLSID_VekStaticImage = {
    0x6a9625a6, 0x769a, 0x42ec, {0x82, 0x19, 0x20, 0x70, 0x57, 0x30, 0x23, 0xeb}};

inline constexpr IID IID_IVekPersistMem = {
    0x5ef6c2e8, 0x5506, 0x4d27, {0x95, 0xf8, 0x81, 0x0e, 0x0e, 0xe4, 0xda, 0x91}};

// In-memory persistence of the image objects. Every persisted image starts with a 32-byte header:
// u16 kind (1 vector image, 6 bitmap image) at offset 0 and the u32 payload length at offset 28.
struct IVekPersistMem : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
  // Reads a persisted form of *length bytes.
  virtual HRESULT STDMETHODCALLTYPE Load(const BYTE* data, ULONG* length) = 0;
  // Writes the persisted form; *length receives the bytes written.
  virtual HRESULT STDMETHODCALLTYPE Save(BYTE* buffer, ULONG* length) = 0;
  // An upper bound for Save.
  virtual HRESULT STDMETHODCALLTYPE GetSizeMax(ULONG* length) = 0;
  // Returns the object to its new state.
  virtual HRESULT STDMETHODCALLTYPE InitNew() = 0;
};
