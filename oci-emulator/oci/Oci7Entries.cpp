// The exported OCI 7 calls of a logon data area (LDA): logon and logoff,
// commit, rollback, break and error texts, and OCISvcCtxToLda, which lets
// OCI 7 calls work on a session an OCI 8 service context began.
//
// The area's ClientState is the service context the LDA works on, checked
// against the handle registry at every call. ClientTail[0] says who owns it:
// olog makes its own environment, server, session and service context, which
// ologof frees; an LDA from OCISvcCtxToLda only borrows the service context,
// and the area can be dropped without a call.
//
// Every call leaves its outcome in the area, as OCI 7 clients read it
// (Oci7Areas.h).

#include "oci-emulator/oci/Oci7Areas.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/oci/Sessions.h"

#include <cstdlib>

namespace {

constexpr ub1 LdaOwnsSession = 1;

// olog also takes the whole logon in the user argument: "user/password@connect".
void SplitLogon(std::string& user, std::string& password, std::string& connect) {
  if (!password.empty()) return;
  const auto at = user.find('@');
  if (at != std::string::npos && connect.empty()) connect = user.substr(at + 1);
  if (at != std::string::npos) user.erase(at);
  const auto slash = user.find('/');
  if (slash == std::string::npos) return;
  password = user.substr(slash + 1);
  user.erase(slash);
}

template <class T> T& NewHandle(TEnvHandle& env) {
  auto handle = std::make_unique<T>(&env);
  T& result = *handle;
  HandleRegistry::Adopt(std::move(handle));
  return result;
}

} // namespace

extern "C" {

sword olog(Lda_Def* lda, ub1* hda, OraText* uid, sword uidl, OraText* pswd, sword pswdl, OraText* conn,
           sword connl, ub4 mode) {
  return Oci7Call(lda, [&] {
    // The non-blocking logon mode needs the OCI 7 polling calls, which no
    // caller uses.
    if (mode != OCI_LM_DEF) throw EOciError(OraBadMode);
    std::string user = Oci7Text(uid, uidl);
    std::string password = Oci7Text(pswd, pswdl);
    std::string connect = Oci7Text(conn, connl);
    SplitLogon(user, password, connect);

    auto ownedEnv = std::make_unique<TEnvHandle>();
    TEnvHandle& env = *ownedEnv;
    HandleRegistry::Adopt(std::move(ownedEnv));
    try {
      auto& server = NewHandle<TServerHandle>(env);
      auto& session = NewHandle<TSessionHandle>(env);
      auto& service = NewHandle<TSvcCtxHandle>(env);
      AttachServer(server, connect);
      service.Server = &server;
      session.UserName = user;
      session.Password = password;
      BeginSession(service, session, user.empty() ? OCI_CRED_EXT : OCI_CRED_RDBMS);
      lda->ClientState = &service;
      lda->ClientTail[0] = LdaOwnsSession;
    } catch (...) {
      HandleRegistry::Free(&env, OCI_HTYPE_ENV);
      throw;
    }
  });
}

sword ologof(Lda_Def* lda) {
  return Oci7Call(lda, [&] {
    TSvcCtxHandle& service = LdaService(lda);
    if (lda->ClientTail[0] != LdaOwnsSession)
      throw EOciError(OraNotLoggedOn, "not logged on: this logon data area borrows an OCI 8 session, which "
                                      "OCISessionEnd ends");
    TEnvHandle* env = service.Env;
    lda->ClientState = nullptr;
    lda->ClientTail[0] = 0;
    // A lost connection still frees what the logon made.
    try {
      TServerHandle& server = service.ConnectedServer();
      LogOffSession(Live<TSessionHandle>(service.Session, OCI_HTYPE_SESSION));
      DetachServer(server);
    } catch (...) {
      HandleRegistry::Free(env, OCI_HTYPE_ENV);
      throw;
    }
    HandleRegistry::Free(env, OCI_HTYPE_ENV);
  });
}

sword ocom(Lda_Def* lda) {
  return Oci7Call(lda, [&] {
    TSvcCtxHandle& service = LdaService(lda);
    service.ConnectedServer();
    service.SessionDatabase().Commit();
  });
}

sword orol(Lda_Def* lda) {
  return Oci7Call(lda, [&] {
    TSvcCtxHandle& service = LdaService(lda);
    service.ConnectedServer();
    service.SessionDatabase().Rollback();
  });
}

sword obreak(Lda_Def* lda) {
  return Oci7Call(lda, [&] { BreakSession(LdaService(lda)); });
}

sword oerhms(Lda_Def* lda, sb2 rcode, OraText* buf, sword bufsiz) try {
  if (buf == nullptr || bufsiz <= 0) return 0;
  // Either code set: the version 2 code of "no data found" is 4.
  const int number = rcode == 4 ? 1403 : std::abs(rcode);
  std::string message = OraMessage(number);
  if (number == 0) message = "normal, successful completion";
  if (message.empty())
    message = "Message " + std::to_string(number) + " not found;  product=RDBMS; facility=ORA";
  const std::string text = EOciError(number, message).Text();
  return static_cast<sword>(CopyText(text, buf, static_cast<std::size_t>(bufsiz)));
} catch (...) {
  if (buf != nullptr && bufsiz > 0) buf[0] = '\0';
  return 0;
}

sword OCISvcCtxToLda(OCISvcCtx* svchp, OCIError* errhp, Lda_Def* ldap) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    if (ldap == nullptr) throw EOciError(OraNotLoggedOn);
    service.ConnectedServer();
    service.SessionDatabase();
    ldap->ClientState = &service;
    ldap->ClientTail[0] = 0;
    FinishOci7Call(ldap, 0);
    return OCI_SUCCESS;
  });
}

} // extern "C"
