#pragma once
// Keeps the process out of the system's idle throttling from its creation to
// its destruction: created first in main and destroyed last. This platform
// throttles no idle application, so there is no activity to hold.

class PreventAppNap {
 public:
  PreventAppNap();
  ~PreventAppNap();
  PreventAppNap(const PreventAppNap&) = delete;
  PreventAppNap& operator=(const PreventAppNap&) = delete;
};
