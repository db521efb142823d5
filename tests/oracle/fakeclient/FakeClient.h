#pragma once
// The control side of the fake Oracle client that the loader tests load in
// place of a real one. The fake exports a few OCI entry points with the
// client's signatures, writes down how it was called, and can be told what to
// answer. The tests reach these functions by name in the loaded library.

extern "C" {
// The calls so far, one line each: the entry's name and the arguments that
// matter to the caller ("OCIEnvCreate 11", "OCIHandleFree 2").
using FakeClientCalls_t = const char*();
// Forgets the calls and every instruction below.
using FakeClientReset_t = void();
// Makes every later call of the entry return the status.
using FakeClientFail_t = void(const char* entry, int status);
// NLS_LANG as the last environment found it when it was created
// (OCIEnvCreate or OCIInitialize); "<unset>" when it was not set, "" before.
using FakeClientNlsLang_t = const char*();
// What OCIErrorGet answers: its result, the error number (written only when
// writeCode is nonzero) and the text, cut to the caller's buffer.
using FakeClientSetError_t = void(int result, int writeCode, int code, const char* text);
}
