// An interface whose implementation in use can be swapped: the windows, the console batch mode
// and the tests each install their own.
//
// A seam belongs to one thread: the one that installed the implementation in use, or, while none
// is installed, the first that reached the fallback. What stands behind a seam is a user
// interface that is not thread-safe, so worker threads hand their news to the owning thread
// instead of calling it. Debug builds stop the program at a call from any other thread.
#pragma once

#include <atomic>
#include <thread>
#include <typeinfo>

namespace platform {

// Ends the program with a message naming the seam's interface (its type name as the compiler
// spells it). Debug builds call it when a seam is reached from a thread that does not own it.
[[noreturn]] void SeamReachedFromWrongThread(const char* interfaceTypeName);

template <class Interface>
class Seam {
 public:
  // The installed implementation, or fallback when none is installed.
  static Interface& Current(Interface& fallback) {
    ClaimIfUnowned();
#ifndef NDEBUG
    if (!OwnedByCallingThread()) SeamReachedFromWrongThread(typeid(Interface).name());
#endif
    Interface* i = current_.load(std::memory_order_acquire);
    return i ? *i : fallback;
  }
  // The same with a fallback of type Fallback, made on first use and kept for the program's life.
  template <class Fallback>
  static Interface& CurrentOr() {
    static Fallback fallback;
    return Current(fallback);
  }
  // Installs an implementation (not owned); nullptr returns to the fallback. The calling thread
  // becomes the owner.
  static void Install(Interface* i) {
    owner_.store(std::this_thread::get_id(), std::memory_order_release);
    current_.store(i, std::memory_order_release);
  }
  // True when the calling thread owns the seam, or nobody does yet.
  static bool OwnedByCallingThread() {
    const std::thread::id owner = owner_.load(std::memory_order_acquire);
    return owner == std::thread::id() || owner == std::this_thread::get_id();
  }

  // Installs an implementation for the guard's lifetime, owned by the calling thread, then
  // restores the one before and its owner.
  class Scoped {
   public:
    explicit Scoped(Interface& i)
        : previous_(current_.load(std::memory_order_acquire)),
          previousOwner_(owner_.load(std::memory_order_acquire)) {
      Install(&i);
    }
    ~Scoped() {
      owner_.store(previousOwner_, std::memory_order_release);
      current_.store(previous_, std::memory_order_release);
    }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    Interface* previous_;
    std::thread::id previousOwner_;
  };

 private:
  static void ClaimIfUnowned() {
    std::thread::id none;
    if (owner_.load(std::memory_order_acquire) == none)
      owner_.compare_exchange_strong(none, std::this_thread::get_id(), std::memory_order_acq_rel);
  }

  static inline std::atomic<Interface*> current_ = nullptr;
  static inline std::atomic<std::thread::id> owner_{};
};

}  // namespace platform
