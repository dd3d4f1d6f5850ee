#pragma once
// Errors are values: an operation yields its value or one error, which is a human-readable text
// for the player and the kind of failure it is, decided once where it happens so that callers
// branch on the kind and pass the text on unchanged.
#include <cassert>
#include <concepts>
#include <string>
#include <utility>
#include <variant>

namespace frostmarch {

enum class ErrorKind {
  Failed,       // nothing suggests that trying again would help
  Transient,    // a transfer failure worth another attempt (connection, time-out, cut-off body)
  Paused,       // the player paused the work; what was done so far is kept
  NotFound,     // the server answered 404
  Untrusted,    // the server's TLS certificate was refused: not worth another attempt
  Insecure,     // the address, or a redirect on the way, is not HTTPS: not worth another attempt
  Busy,         // the same work is already running
  InvalidCall,  // an unknown command or arguments that do not fit it
  DiskFull,     // the drive refused a write for want of room (full disk, quota)
  TooLittleSpace, // before any write: the drive has less free room than the work needs
  NoPermission, // the system refused access to a file or folder (rights, read-only drive)
  Damaged,      // bytes that do not read as what they should be (archive, digest, size)
  BadSignature, // a new launcher whose signed statement is missing or does not hold
  ServerFault,  // the server's files cannot be used as published (an archive this launcher cannot read,
                // names no system can hold, a patch list naming what it must not): trying again will
                // not help, the server's staff must mend them
};

struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::Failed;
  // The file, folder or address the failure is about, when one is known: the page shows it beside its
  // sentence (the text may name it too, for the log). The innermost place that knows it sets it.
  std::string place;
};

inline Error make_error(std::string message, ErrorKind kind = ErrorKind::Failed) {
  return Error{std::move(message), kind, {}};
}

// The failure as it was, about `place` unless a place nearer to the cause was named already.
inline Error at_place(Error error, std::string place) {
  if (error.place.empty()) error.place = std::move(place);
  return error;
}

// A pause ends the work with this one text; callers tell it by its kind.
inline Error paused_by_user() { return make_error("Paused by user", ErrorKind::Paused); }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}
  // A result of a type that converts to T, e.g. a command's JSON value into its reply.
  template <class U>
    requires(!std::same_as<U, T> && std::convertible_to<U, T>)
  Result(Result<U> other) : data_(std::in_place_index<1>, Error{}) {
    if (other.ok()) {
      data_.template emplace<0>(std::move(other).value());
    } else {
      data_.template emplace<1>(std::move(other).take_error());
    }
  }

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T& value() const& { assert(ok()); return std::get<0>(data_); }
  T& value() & { assert(ok()); return std::get<0>(data_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(data_)); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { assert(!ok()); return std::get<1>(data_).message; }
  ErrorKind error_kind() const { assert(!ok()); return std::get<1>(data_).kind; }
  const Error& failure() const { assert(!ok()); return std::get<1>(data_); }
  Error take_error() && { assert(!ok()); return std::get<1>(std::move(data_)); }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { assert(failed_); return error_.message; }
  ErrorKind error_kind() const { assert(failed_); return error_.kind; }
  const Error& failure() const { assert(failed_); return error_; }
  Error take_error() && { return std::move(error_); }

 private:
  Error error_;
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace frostmarch
