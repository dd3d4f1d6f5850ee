#pragma once
// The two kinds of COM object the WebView2 window deals with: references to the runtime's objects,
// released when they go, and handler objects of our own that the runtime calls back.
#include <windows.h>

#include <atomic>
#include <functional>
#include <utility>

#include "shell/webview2/webview2_interfaces.hpp"

namespace frostmarch::webview2 {

// Holds one reference to a runtime object of an interface declared in webview2_interfaces.hpp.
template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the runtime handed out (an out parameter).
  explicit ComRef(Interface* adopted) : object_(adopted) {}
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~ComRef() { reset(); }

  // A reference of our own to an object the runtime only lends (an argument of a callback).
  static ComRef borrow(Interface* lent) {
    if (lent != nullptr) lent->methods->unknown.AddRef(lent);
    return ComRef(lent);
  }

  void reset() {
    if (Interface* object = std::exchange(object_, nullptr)) object->methods->unknown.Release(object);
  }
  Interface* get() const { return object_; }
  Interface** out() {
    reset();
    return &object_;
  }
  explicit operator bool() const { return object_ != nullptr; }
  // Calls a method of the table: ref.call(&Interface::Methods::Navigate, address).
  template <class Method, class... Args>
  HRESULT call(Method method, Args&&... args) const {
    return (object_->methods->*method)(object_, std::forward<Args>(args)...);
  }

 private:
  Interface* object_ = nullptr;
};

// A handler object whose one method, Invoke, runs `body`. It starts with one reference, which the
// creator releases once it has handed the handler to the runtime (the runtime keeps its own).
template <class Interface, class... Args>
class Callback {
 public:
  static Interface* make(const GUID& iid, std::function<HRESULT(Args...)> body) {
    auto* callback = new Callback(iid, std::move(body));
    return &callback->face_;
  }

 private:
  Callback(const GUID& iid, std::function<HRESULT(Args...)> body) : iid_(iid), body_(std::move(body)) {}

  // The runtime sees only face_, the first member, so its address is the object's.
  static Callback* of(Interface* face) { return reinterpret_cast<Callback*>(face); }
  static HRESULT STDMETHODCALLTYPE query_interface(Interface* self, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, of(self)->iid_)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    add_ref(self);
    *object = self;
    return S_OK;
  }
  static ULONG STDMETHODCALLTYPE add_ref(Interface* self) { return ++of(self)->references_; }
  static ULONG STDMETHODCALLTYPE release(Interface* self) {
    const ULONG left = --of(self)->references_;
    if (left == 0) delete of(self);
    return left;
  }
  static HRESULT STDMETHODCALLTYPE invoke(Interface* self, Args... args) { return of(self)->body_(args...); }

  static constexpr typename Interface::Methods kMethods{{query_interface, add_ref, release}, invoke};

  Interface face_{&kMethods};
  std::atomic<ULONG> references_{1};
  GUID iid_;
  std::function<HRESULT(Args...)> body_;
};

// Hands a new handler to `subscribe` (which passes it to the runtime) and drops the creator's reference.
template <class Interface, class... Args, class Subscribe>
HRESULT with_callback(const GUID& iid, std::function<HRESULT(Args...)> body, Subscribe subscribe) {
  Interface* handler = Callback<Interface, Args...>::make(iid, std::move(body));
  const HRESULT result = subscribe(handler);
  handler->methods->unknown.Release(handler);
  return result;
}

}  // namespace frostmarch::webview2
