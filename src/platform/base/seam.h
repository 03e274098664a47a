// An interface whose implementation in use can be swapped: the windows, the console batch mode
// and the tests each install their own.
#pragma once

namespace platform {

template <class Interface>
class Seam {
 public:
  // The installed implementation, or fallback when none is installed.
  static Interface& Current(Interface& fallback) { return current_ ? *current_ : fallback; }
  // Installs an implementation (not owned); nullptr returns to the fallback.
  static void Install(Interface* i) { current_ = i; }

  // Installs an implementation for the guard's lifetime, then restores the one before.
  class Scoped {
   public:
    explicit Scoped(Interface& i) : previous_(current_) { current_ = &i; }
    ~Scoped() { current_ = previous_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

   private:
    Interface* previous_;
  };

 private:
  static inline Interface* current_ = nullptr;
};

}  // namespace platform
