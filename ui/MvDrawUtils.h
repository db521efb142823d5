#pragma once
// Shared routines of the UI library.

// For an operation the library does not offer: the screen cursor goes back to
// the default, the box "Function not yet implemented" is shown, and the
// operation ends with the silent abort (EAbort).
[[noreturn]] void NotImplemented();
