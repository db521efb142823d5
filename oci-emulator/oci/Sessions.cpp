/*
 * Connects server and session handles to a TDatabase opened on the resolved file. AttachServer
 * records the path and the generation to claim, which ServerBanner later reports. BeginSession
 * authenticates on a freshly opened database and only then ends the session's previous connection
 * and installs the new one. DetachServer ends each registered session that points at the server.
 */
#include "oci-emulator/oci/Sessions.h"

#include "oci-emulator/server/Accounts.h"
#include "oci-emulator/server/ConnectString.h"

#include <cstdlib>

namespace {

constexpr const char* Oracle8iBanner = "Oracle8i Enterprise Edition Release 8.1.7.0.0 - Production";
constexpr const char* Oracle7Banner = "Oracle7 Server Release 7.3.4.0.0 - Production";

// Read at every attach, so that a test can switch generations between
// connections of one process.
bool ClaimsOracle7() {
  const char* generation = std::getenv("OCIEMU_BANNER");
  // Only the exact spelling "Oracle7" claims Oracle7; unset, empty or "Oracle8i" claims Oracle8i.
  if (generation == nullptr || *generation == '\0' || std::string(generation) == "Oracle8i") return false;
  if (std::string(generation) == "Oracle7") return true;
  // A misspelt setting would otherwise test the wrong generation unnoticed.
  throw EOciError(OraNotAvailable, "ORACLE not available: OCIEMU_BANNER must be Oracle7 or Oracle8i, not " +
                                       std::string(generation));
}

} // namespace

void AttachServer(TServerHandle& server, const std::string& connect) {
  // Both the generation and the path are settled before any field is assigned, so an attach that
  // throws leaves the handle unchanged.
  const bool oracle7 = ClaimsOracle7();
  server.DatabasePath = ResolveConnectString(connect);
  server.Oracle7 = oracle7;
  // Clears the lost flag and fault left by an earlier connection on the same handle.
  server.Lost = false;
  server.Fault = {};
}

void DetachServer(TServerHandle& server) {
  server.CheckConnected();
  HandleRegistry::ForEach(OCI_HTYPE_SESSION, [&](THandle& handle) {
    auto& session = static_cast<TSessionHandle&>(handle);
    if (session.Server == &server) EndSession(session);
  });
  server.DatabasePath.clear();
}

void BeginSession(TSvcCtxHandle& service, TSessionHandle& session, ub4 credentials) {
  TServerHandle& server = service.ConnectedServer();
  // Credentials are checked before any database is opened.
  if (credentials != OCI_CRED_RDBMS && credentials != OCI_CRED_EXT) throw EOciError(OraBadMode);
  auto database = std::make_shared<TDatabase>(server.DatabasePath);
  std::string account;
  if (credentials == OCI_CRED_EXT) {
    account = ExternalAccount(database->Handle());
  } else {
    // A refused account throws here, before EndSession, so the session's previous connection and
    // its work stay as they were.
    CheckAccount(database->Handle(), session.UserName, session.Password);
    account = AccountName(session.UserName);
  }
  EndSession(session);
  database->State().Account = std::move(account);
  database->State().Oracle7 = server.Oracle7;
  session.Database = std::move(database);
  session.Server = &server;
  service.Session = &session;
}

void EndSession(TSessionHandle& session) {
  // A second call finds Database already reset and only clears Server.
  if (session.Database) session.Database->Rollback();
  session.Database.reset();
  session.Server = nullptr;
}

void LogOffSession(TSessionHandle& session) {
  try {
    if (session.Database) session.Database->Commit();
  } catch (...) {
    // The failing commit still ends the session, rolling back, and the original error is rethrown.
    EndSession(session);
    throw;
  }
  EndSession(session);
}

void BreakSession(TSvcCtxHandle& service) {
  // Only looks: the connection's pending faults belong to the calls of the
  // thread that runs the statement.
  TServerHandle* server = static_cast<TServerHandle*>(HandleRegistry::Find(service.Server, OCI_HTYPE_SERVER));
  // The handles are looked up in the registry rather than dereferenced, so a freed server or
  // session yields an ORA error instead of a dangling access.
  if (server == nullptr || server->Lost || server->DatabasePath.empty()) throw EOciError(OraNotConnected);
  auto* session = static_cast<TSessionHandle*>(HandleRegistry::Find(service.Session, OCI_HTYPE_SESSION));
  if (session == nullptr || !session->Database) throw EOciError(OraNotLoggedOn);
  session->Database->Break();
}

const char* ServerBanner(const TServerHandle& server) {
  return server.Oracle7 ? Oracle7Banner : Oracle8iBanner;
}
