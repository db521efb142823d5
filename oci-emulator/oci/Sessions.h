#pragma once
// What the connection calls of both call styles share: attaching a server,
// beginning and ending a session, breaking into its running statement, and the
// banner the server introduces itself with. The OCI 8 entry points and the
// OCI 7 logon data area both go through these.

#include "oci-emulator/oci/Handles.h"

#include <string>

// Resolves the connect string and picks the server generation to claim
// (OCIEMU_BANNER, see TestHook.h). Throws the attach errors of
// ConnectString.h.
void AttachServer(TServerHandle& server, const std::string& connect);

// Closes the server's sessions (rolling back their open work) and detaches.
void DetachServer(TServerHandle& server);

// Logs the session on to the service context's server and makes it the
// service context's session. OCI_CRED_RDBMS checks the session's user name
// and password; OCI_CRED_EXT ignores them and takes the account named after
// the operating-system user. Throws ORA-01017 when the account is refused.
void BeginSession(TSvcCtxHandle& service, TSessionHandle& session, ub4 credentials);

// Ends a session's work: what it had not committed is rolled back, as the
// server does for a session that goes away without logging off (a lost
// connection, a detach, a freed handle). Safe to call twice.
void EndSession(TSessionHandle& session);

// The session's logoff (OCISessionEnd, ologof): as Oracle's normal logoff,
// it commits the open transaction, then ends the session. A commit that
// fails still ends it, with its work rolled back, and throws.
void LogOffSession(TSessionHandle& session);

// Interrupts the call running on the service context's session (TRunningCall
// of Database.h), from any thread; that call then fails with ORA-01013.
// Nothing running: nothing happens, now or later. Throws ORA-03114 when the
// connection is gone.
void BreakSession(TSvcCtxHandle& service);

// The banner OCIServerVersion answers with.
const char* ServerBanner(const TServerHandle& server);
