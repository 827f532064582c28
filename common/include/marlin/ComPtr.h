// An owned COM interface pointer: releases its reference when it goes.
#pragma once

#include <unknwn.h>

#include <utility>

namespace marlin {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds.
  explicit ComPtr(T* p) : p_(p) {}
  ComPtr(const ComPtr& other) : p_(other.p_) {
    if (p_) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }

  // Shares a pointer the caller does not give away: adds a reference.
  static ComPtr Share(T* p) {
    if (p) p->AddRef();
    return ComPtr(p);
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For out-parameters of creation functions; releases what was held first.
  T** Receive() {
    Reset();
    return &p_;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  T* Detach() { return std::exchange(p_, nullptr); }

  // The same object through another interface, with a reference of its own; empty when the
  // object does not have it (QueryInterface's result in *hr when asked for).
  template <typename I>
  ComPtr<I> As(HRESULT* hr = nullptr) const {
    ComPtr<I> other;
    const HRESULT result =
        p_ ? p_->QueryInterface(__uuidof(I), reinterpret_cast<void**>(other.Receive())) : E_POINTER;
    if (hr) *hr = result;
    return other;
  }

  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

}  // namespace marlin
