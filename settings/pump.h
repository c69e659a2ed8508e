#pragma once
// "Let pending window messages through": the core calls Pump() between slices of a
// blocking socket wait, after each codec line and during long copies, so that the windows
// stay responsive and a Cancel button can act. The windows process their events in it;
// tests count the calls or cancel at a chosen one.

namespace kestrel {

class TPump {
 public:
  virtual ~TPump() = default;
  virtual void Pump() = 0;
};

// For callers that have no window to keep alive (the command-line front end, benchmarks).
class TNullPump final : public TPump {
 public:
  void Pump() override {}
  static TNullPump& Instance();
};

}  // namespace kestrel
