#pragma once
// A system library opened when it is first needed, not linked in: a library linked in is
// loaded, with all it needs, at every start of every program, whether it is used or not.

namespace kestrel {

class TSharedLibrary {
 public:
  // Opens the library by its versioned name ("libssl.so.3"); it stays open for the
  // process (some cannot be unloaded), also after this object is gone.
  explicit TSharedLibrary(const char* name);

  // Sets `call` to the function `name` of the library or of one it needs; nullptr when
  // there is none.
  template <class TCall>
  void Find(TCall& call, const char* name) {
    call = reinterpret_cast<TCall>(Symbol(name));
    found_ = found_ && call != nullptr;
  }
  // True when the library opened and every Find found its function.
  bool AllFound() const { return found_; }

 private:
  void* Symbol(const char* name) const;

  void* handle_;
  bool found_;
};

}  // namespace kestrel
