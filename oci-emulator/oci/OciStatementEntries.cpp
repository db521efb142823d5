// The exported entry points of statements: prepare, bind, execute, describe,
// define and fetch, and the attributes of every handle.

#include "oci-emulator/oci/LobLocators.h"
#include "oci-emulator/oci/LongPieces.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/server/Rowids.h"
#include "oci-emulator/oci/Statement.h"
#include "oci-emulator/oci/TypeDescribe.h"

namespace {

// Answers the statement handle's attributes. Each case writes its value at the width that
// attribute uses, through Answer. Any attribute not listed throws OraIllegalAttribute.
sword StatementAttribute(TStmtHandle& stmt, void* attributep, ub4* sizep, ub4 attrtype) {
  switch (attrtype) {
  case OCI_ATTR_STMT_TYPE:
    Answer<ub2>(attributep, sizep, stmt.StatementType());
    return OCI_SUCCESS;
  case OCI_ATTR_SQLFNCODE:
    Answer<ub2>(attributep, sizep, stmt.FunctionCode());
    return OCI_SUCCESS;
  case OCI_ATTR_ROW_COUNT:
    Answer<ub4>(attributep, sizep, stmt.RowCount());
    return OCI_SUCCESS;
  case OCI_ATTR_PARAM_COUNT:
    Answer<ub4>(attributep, sizep, stmt.ParamCount());
    return OCI_SUCCESS;
  case OCI_ATTR_PARSE_ERROR_OFFSET:
    // The parse error offset is always answered as 0.
    Answer<ub2>(attributep, sizep, 0);
    return OCI_SUCCESS;
  case OCI_ATTR_ROWID: {
    // For this attribute, attributep is the caller's rowid descriptor, not a plain buffer. Live
    // checks that it is a live OCI_DTYPE_ROWID handle, and that check runs even when the statement
    // then reports no row.
    auto& rowid = Live<TRowidHandle>(attributep, OCI_DTYPE_ROWID);
    // "No data" tells the client the statement processed no row.
    if (!stmt.HasRowid()) return OCI_NO_DATA;
    // The statement's last rowid is encoded into the descriptor's own bytes, so the caller reads
    // it back through that descriptor.
    RowidBytes(stmt.LastRowid(), rowid.Bytes);
    return OCI_SUCCESS;
  }
  default:
    throw EOciError(OraIllegalAttribute);
  }
}

// Answers the attributes of one select-list column. Numeric facts are narrowed to the width each
// attribute is read at: data type and size as ub2, precision as sb2 and scale as sb1.
sword ParamAttribute(const TParamHandle& param, void* attributep, ub4* sizep, ub4 attrtype) {
  switch (attrtype) {
  case OCI_ATTR_NAME:
    AnswerText(attributep, sizep, param.Name);
    return OCI_SUCCESS;
  case OCI_ATTR_DATA_TYPE:
    Answer<ub2>(attributep, sizep, static_cast<ub2>(param.Type.DataType));
    return OCI_SUCCESS;
  case OCI_ATTR_DATA_SIZE:
    Answer<ub2>(attributep, sizep, static_cast<ub2>(param.Type.DataSize));
    return OCI_SUCCESS;
  case OCI_ATTR_PRECISION:
    Answer<sb2>(attributep, sizep, static_cast<sb2>(param.Type.Precision));
    return OCI_SUCCESS;
  case OCI_ATTR_SCALE:
    Answer<sb1>(attributep, sizep, static_cast<sb1>(param.Type.Scale));
    return OCI_SUCCESS;
  case OCI_ATTR_IS_NULL:
    // Answers 1 for a column that allows null and 0 for one that does not.
    Answer<ub1>(attributep, sizep, param.Nullable ? 1 : 0);
    return OCI_SUCCESS;
  case OCI_ATTR_TYPE_NAME: // of an object, collection or REF column; empty for the rest
    AnswerText(attributep, sizep, param.Type.TypeName);
    return OCI_SUCCESS;
  case OCI_ATTR_SCHEMA_NAME:
    AnswerText(attributep, sizep, param.Type.TypeSchema);
    return OCI_SUCCESS;
  default:
    throw EOciError(OraIllegalAttribute);
  }
}

// Hands back the server or session pointer stored on the service context, as OCIAttrSet left it.
// Any other attribute is illegal.
sword ServiceAttribute(const TSvcCtxHandle& service, void* attributep, ub4* sizep, ub4 attrtype) {
  if (attrtype == OCI_ATTR_SERVER)
    Answer<void*>(attributep, sizep, service.Server);
  else if (attrtype == OCI_ATTR_SESSION)
    Answer<void*>(attributep, sizep, service.Session);
  else
    throw EOciError(OraIllegalAttribute);
  return OCI_SUCCESS;
}

} // namespace

extern "C" {

// Copies exactly stmt_len bytes of the text, so the text need not end in NUL. A nil text pointer
// gives an empty string.
sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language,
                     ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& statement = Live<TStmtHandle>(stmtp, OCI_HTYPE_STMT);
    std::string text =
        stmt == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(stmt), stmt_len);
    // Clients pass the length of the C string with its terminating NUL.
    while (!text.empty() && text.back() == '\0')
      text.pop_back();
    // A nil text, a length of 0 or a text of nothing but NULs all end up empty here. They fail as
    // invalid SQL before Prepare runs, so the statement is not prepared by this call.
    if (text.empty()) throw EOciError(OraInvalidSql);
    statement.Prepare(std::move(text));
    return OCI_SUCCESS;
  });
}

// Binds host buffers to a placeholder by name and resets every field of the bind. A second bind of
// the same name therefore drops the skips, object value and callbacks a previous call set.
sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindpp, OCIError* errhp, const OraText* placeholder,
                    sb4 placeh_len, void* valuep, sb4 value_sz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                    ub4 maxarr_len, ub4* curelep, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& statement = Live<TStmtHandle>(stmtp, OCI_HTYPE_STMT);
    // A nil result pointer, a nil placeholder or a length of 0 or less is reported as an illegal
    // variable.
    if (bindpp == nullptr || placeholder == nullptr || placeh_len <= 0) throw EOciError(OraIllegalVariable);
    if (mode != OCI_DEFAULT && mode != OCI_DATA_AT_EXEC) throw EOciError(OraBadMode);
    // The data type is checked first, so an unsupported type stores nothing.
    TBindHandle::CheckType(dty);
    // Data-at-exec binds also face CheckPiecewise on their type and array length.
    if (mode == OCI_DATA_AT_EXEC) CheckPiecewise(dty, maxarr_len);
    std::string name(reinterpret_cast<const char*>(placeholder), static_cast<std::size_t>(placeh_len));
    // The colon is stripped before the quotes are. For example, :"Name" and "Name" both become
    // Name, while :name stays name with its case unchanged.
    if (!name.empty() && name.front() == ':') name.erase(0, 1);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    TBindHandle& bind = statement.BindByName(name);
    bind.Value = valuep;
    bind.ValueSize = value_sz;
    bind.Dty = dty;
    bind.Indicator = static_cast<sb2*>(indp);
    bind.Lengths = alenp;
    // Skips of 0 mean a plain array. OCIBindArrayOfStruct must therefore come after this call, or
    // its skips are lost.
    bind.ValueSkip = bind.IndicatorSkip = bind.LengthSkip = 0;
    // A PL/SQL table; SQL reads it as a plain array, as Oracle does.
    bind.MaxElements = maxarr_len;
    bind.Elements = curelep;
    bind.Object = {};
    bind.DataAtExec = mode == OCI_DATA_AT_EXEC;
    // Callbacks start cleared. OCIBindDynamic fills them, and it accepts them only because
    // DataAtExec is set here.
    bind.InContext = bind.OutContext = nullptr;
    bind.InCallback = nullptr;
    bind.OutCallback = nullptr;
    *bindpp = reinterpret_cast<OCIBind*>(&bind);
    return OCI_SUCCESS;
  });
}

// Skips of 0 keep the plain array (BindDefine.h). Return codes of binds are
// not written, so their skip has nothing to step over.
sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 alskip,
                           ub4 /*rcskip*/) {
  // Stores the distance in bytes between successive elements of each bind array. A value of 0
  // keeps the plain array of the element type.
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& bind = Live<TBindHandle>(bindp, OCI_HTYPE_BIND);
    bind.ValueSkip = pvskip;
    bind.IndicatorSkip = indskip;
    bind.LengthSkip = alskip;
    return OCI_SUCCESS;
  });
}

// Runs the statement iters times, or only describes it. A success-with-info fault left on the
// server by the run is moved onto the error handle, and the call's status becomes
// OCI_SUCCESS_WITH_INFO.
sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                     const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle* error) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto& statement = Live<TStmtHandle>(stmtp, OCI_HTYPE_STMT);
    // Only row offset 0 is accepted, and any mode bit other than describe-only and
    // commit-on-success is a bad mode.
    if (rowoff != 0 || (mode & ~(OCI_DESCRIBE_ONLY | OCI_COMMIT_ON_SUCCESS)) != 0) throw EOciError(OraBadMode);
    const bool describeOnly = (mode & OCI_DESCRIBE_ONLY) != 0;
    const sword status = statement.Execute(service, iters, describeOnly);
    // A failed execute threw and commits nothing; one that ran (its fetch
    // may have found fewer rows than asked) commits all the session's work.
    if ((mode & OCI_COMMIT_ON_SUCCESS) != 0 && !describeOnly) service.SessionDatabase().Commit();
    TServerHandle& server = *service.Server;
    // Only a plain success can be upgraded. Any other status returns as it is and leaves the
    // server's fault untouched.
    if (status != OCI_SUCCESS || server.Fault.Kind != OciEmuSuccessWithInfo) return status;
    const int number = server.Fault.Number;
    // The fault is cleared so the next call on this server does not report it again.
    server.Fault = {};
    // Without an error handle the number is dropped, but the status still tells the caller there
    // is information.
    if (error != nullptr) error->Set(EOciError(number));
    return OCI_SUCCESS_WITH_INFO;
  });
}

// Gives the parameter descriptor at pos from one of two sources. A type's parameter list yields
// its entry at pos, and a statement yields its select-list column at pos. Any other handle type is
// an invalid handle.
sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    if (htype == OCI_DTYPE_PARAM) {
      // A live parameter descriptor that is not a type parameter, such as a column's, has no
      // entries, so it counts as an invalid handle.
      auto* list = dynamic_cast<TTypeParam*>(&Live<THandle>(hndlp, htype));
      if (list == nullptr) throw EInvalidHandle{};
      // The handle is checked before parmdpp, so a bad handle is reported ahead of a nil output
      // pointer.
      if (parmdpp == nullptr) throw EOciError(OraNoDescriptor);
      *parmdpp = &TypeParamEntry(*list, pos);
      return OCI_SUCCESS;
    }
    if (htype != OCI_HTYPE_STMT) throw EInvalidHandle{};
    auto& statement = Live<TStmtHandle>(hndlp, OCI_HTYPE_STMT);
    if (parmdpp == nullptr) throw EOciError(OraNoDescriptor);
    *parmdpp = &statement.Param(pos);
    return OCI_SUCCESS;
  });
}

// Defines an output buffer for select-list column position and resets every field, as
// OCIBindByName does for binds. A nil result pointer is reported as an illegal attribute.
sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnpp, OCIError* errhp, ub4 position, void* valuep,
                     sb4 value_sz, ub2 dty, void* indp, ub2* rlenp, ub2* rcodep, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& statement = Live<TStmtHandle>(stmtp, OCI_HTYPE_STMT);
    if (defnpp == nullptr) throw EOciError(OraIllegalAttribute);
    if (mode != OCI_DEFAULT && mode != OCI_DYNAMIC_FETCH) throw EOciError(OraBadMode);
    TDefineHandle::CheckType(dty);
    // A dynamic-fetch define is checked as piecewise with an array length of 0.
    if (mode == OCI_DYNAMIC_FETCH) CheckPiecewise(dty, 0);
    TDefineHandle& define = statement.DefineByPos(position);
    define.Value = valuep;
    define.ValueSize = value_sz;
    define.Dty = dty;
    define.Indicator = static_cast<sb2*>(indp);
    define.ReturnLength = rlenp;
    define.ReturnCode = rcodep;
    // Defines also carry a skip for return codes, because their codes are written on fetch.
    define.ValueSkip = define.IndicatorSkip = define.LengthSkip = define.CodeSkip = 0;
    define.Object = {};
    define.Dynamic = mode == OCI_DYNAMIC_FETCH;
    define.Context = nullptr;
    define.Callback = nullptr;
    *defnpp = reinterpret_cast<OCIDefine*>(&define);
    return OCI_SUCCESS;
  });
}

// Callbacks belong to a piecewise bind or define only (LongPieces.h).
sword OCIBindDynamic(OCIBind* bindp, OCIError* errhp, void* ictxp, OCICallbackInBind icbfp, void* octxp,
                     OCICallbackOutBind ocbfp) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& bind = Live<TBindHandle>(bindp, OCI_HTYPE_BIND);
    if (!bind.DataAtExec) throw EOciError(OraBadMode);
    bind.InContext = ictxp;
    bind.InCallback = icbfp;
    bind.OutContext = octxp;
    bind.OutCallback = ocbfp;
    return OCI_SUCCESS;
  });
}

sword OCIDefineDynamic(OCIDefine* defnp, OCIError* errhp, void* octxp, OCICallbackDefine ocbfp) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& define = Live<TDefineHandle>(defnp, OCI_HTYPE_DEFINE);
    // Callbacks are refused unless the define was made with OCI_DYNAMIC_FETCH.
    if (!define.Dynamic) throw EOciError(OraBadMode);
    define.Context = octxp;
    define.Callback = ocbfp;
    return OCI_SUCCESS;
  });
}

// Unlike binds, defines keep the return-code skip, since fetch writes their codes.
sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip, ub4 rlskip,
                             ub4 rcskip) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& define = Live<TDefineHandle>(defnp, OCI_HTYPE_DEFINE);
    define.ValueSkip = pvskip;
    define.IndicatorSkip = indskip;
    define.LengthSkip = rlskip;
    define.CodeSkip = rcskip;
    return OCI_SUCCESS;
  });
}

// Fetches nrows rows forward only; OCI_DEFAULT counts as fetch-next.
sword OCIStmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle* error) {
    auto& statement = Live<TStmtHandle>(stmtp, OCI_HTYPE_STMT);
    // Scrollable cursors came after this client generation.
    if (orientation != OCI_FETCH_NEXT && orientation != OCI_DEFAULT) throw EOciError(OraBadMode);
    const sword status = statement.Fetch(nrows);
    // When the fetch returns with information, the error handle receives OraTruncatedFetch. The
    // status goes back unchanged, and with no error handle only the status is returned.
    if (status == OCI_SUCCESS_WITH_INFO && error != nullptr) error->Set(EOciError(OraTruncatedFetch));
    return status;
  });
}

// Dispatches on the handle type. A parameter descriptor is tried as a type parameter first and
// otherwise read as a column parameter. A describe handle answers only OCI_ATTR_PARAM, and only
// once it has a root.
sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep, ub4 attrtype,
                 OCIError* errhp) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    switch (trghndltyp) {
    case OCI_HTYPE_STMT:
      return StatementAttribute(Live<TStmtHandle>(trgthndlp, trghndltyp), attributep, sizep, attrtype);
    case OCI_DTYPE_PARAM:
      if (auto* typeParam = dynamic_cast<TTypeParam*>(&Live<THandle>(trgthndlp, trghndltyp)))
        return TypeParamAttribute(*typeParam, attributep, sizep, attrtype);
      return ParamAttribute(Live<TParamHandle>(trgthndlp, trghndltyp), attributep, sizep, attrtype);
    case OCI_HTYPE_DESCRIBE: {
      const auto& describe = Live<TDescribeHandle>(trgthndlp, trghndltyp);
      if (attrtype != OCI_ATTR_PARAM || !describe.Root) throw EOciError(OraIllegalAttribute);
      Answer<void*>(attributep, sizep, describe.Root.get());
      return OCI_SUCCESS;
    }
    case OCI_HTYPE_SVCCTX:
      return ServiceAttribute(Live<TSvcCtxHandle>(trgthndlp, trghndltyp), attributep, sizep, attrtype);
    default:
      // Tells a pointer that is no live handle of this type (invalid handle) apart from a live
      // handle with no readable attributes (illegal attribute).
      if (HandleRegistry::Find(trgthndlp, trghndltyp) == nullptr) throw EInvalidHandle{};
      throw EOciError(OraIllegalAttribute);
    }
  });
}

// Sets attributes on the handle types listed below. Server and session pointers are checked live
// for their own type before they are stored.
sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype, OCIError* errhp) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    if (trghndltyp == OCI_HTYPE_SVCCTX) {
      auto& service = Live<TSvcCtxHandle>(trgthndlp, trghndltyp);
      if (attrtype == OCI_ATTR_SERVER)
        service.Server = &Live<TServerHandle>(attributep, OCI_HTYPE_SERVER);
      else if (attrtype == OCI_ATTR_SESSION)
        service.Session = &Live<TSessionHandle>(attributep, OCI_HTYPE_SESSION);
      // The character set on a service context is no public attribute; the
      // server's text is UTF-8 whatever the client says.
      else if (attrtype != OCI_ATTR_CHARSET_ID)
        throw EOciError(OraIllegalAttribute);
      return OCI_SUCCESS;
    }
    if (trghndltyp == OCI_HTYPE_SESSION) {
      auto& session = Live<TSessionHandle>(trgthndlp, trghndltyp);
      // Copies exactly size bytes rather than reading a C string, so a NUL inside the value is
      // kept. A nil pointer stores an empty string.
      const std::string value =
          attributep == nullptr ? std::string() : std::string(static_cast<const char*>(attributep), size);
      if (attrtype == OCI_ATTR_USERNAME)
        session.UserName = value;
      else if (attrtype == OCI_ATTR_PASSWORD)
        session.Password = value;
      else
        throw EOciError(OraIllegalAttribute);
      return OCI_SUCCESS;
    }
    // A client names its character set on binds and defines to have text
    // converted; the server's text is UTF-8 and travels so whatever it says.
    if ((trghndltyp == OCI_HTYPE_BIND || trghndltyp == OCI_HTYPE_DEFINE) && attrtype == OCI_ATTR_CHARSET_ID) {
      // Called only for its check that the handle is live; the character set value itself is
      // ignored.
      Live<THandle>(trgthndlp, trghndltyp);
      return OCI_SUCCESS;
    }
    if (trghndltyp == OCI_DTYPE_LOB) {
      // Only the attribute type reaches the locator; attributep and size are not passed on.
      SetLocatorAttribute(Live<TLobLocatorHandle>(trgthndlp, trghndltyp), attrtype);
      return OCI_SUCCESS;
    }
    // As in OCIAttrGet, a dead or wrong handle is an invalid handle, and a live one is an illegal
    // attribute.
    if (HandleRegistry::Find(trgthndlp, trghndltyp) == nullptr) throw EInvalidHandle{};
    throw EOciError(OraIllegalAttribute);
  });
}

} // extern "C"
