#pragma once
// Brackets a change of a string list or collection in BeginUpdate/EndUpdate, so
// that its change notification fires once, when the outermost update ends.

// Runs `body` inside an update that ends however the body is left. (Not a scope
// guard: ending an update runs change handlers, which may throw.)
template <class Target, class Body> void InUpdate(Target& target, Body&& body) {
  target.BeginUpdate();
  try {
    body();
  } catch (...) {
    target.EndUpdate();
    throw;
  }
  target.EndUpdate();
}
