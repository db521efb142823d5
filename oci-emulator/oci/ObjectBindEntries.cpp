// The exported entry points that name a bind's or define's object, collection
// or REF (ObjectBinds.h).

#include "oci-emulator/oci/BindDefine.h"
#include "oci-emulator/oci/ObjectCache.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"

namespace {

// The binding a call names, its TDO checked against the handle's
// environment and the handle's external type.
TObjectBinding Binding(THandle& handle, ub2 dty, const OCIType* type, void** values, void** indicators) {
  if (!IsObjectType(dty)) throw EOciError(OraInconsistentTypes);
  if (values == nullptr) throw InvalidArgument("pgvpp");
  const TTypeDescriptor& descriptor = handle.Env->Objects().Type(type);
  // A REF names an object type's rows; a named type may be either kind.
  if (dty == SQLT_REF && !descriptor.IsObject()) throw InvalidArgument("type");
  return {&descriptor, values, indicators};
}

} // namespace

extern "C" {

sword OCIBindObject(OCIBind* bindp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* /*pvszsp*/,
                    void** indpp, ub4* /*indszp*/) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& bind = Live<TBindHandle>(bindp, OCI_HTYPE_BIND);
    bind.Object = Binding(bind, bind.Dty, type, pgvpp, indpp);
    return OCI_SUCCESS;
  });
}

sword OCIDefineObject(OCIDefine* defnp, OCIError* errhp, const OCIType* type, void** pgvpp, ub4* /*pvszsp*/,
                      void** indpp, ub4* /*indszp*/) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& define = Live<TDefineHandle>(defnp, OCI_HTYPE_DEFINE);
    define.Object = Binding(define, define.Dty, type, pgvpp, indpp);
    return OCI_SUCCESS;
  });
}

} // extern "C"
