// The exported entry points of object types: the type lookup and the
// describe of a type by name.

#include "oci-emulator/oci/ObjectCache.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/oci/TypeDescribe.h"

namespace {

std::string Name(const OraText* text, ub4 length) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), length);
}

} // namespace

extern "C" {

sword OCITypeByName(OCIEnv* env, OCIError* err, const OCISvcCtx* svc, const OraText* schema_name,
                    ub4 s_length, const OraText* type_name, ub4 t_length, const OraText* /*version_name*/,
                    ub4 /*v_length*/, OCIDuration /*pin_duration*/, OCITypeGetOpt /*get_option*/,
                    OCIType** tdo) {
  return GuardedCall(err, [&](TErrorHandle*) {
    auto& environment = Live<TEnvHandle>(env, OCI_HTYPE_ENV);
    auto& service = Live<TSvcCtxHandle>(svc, OCI_HTYPE_SVCCTX);
    if (tdo == nullptr) throw EOciError(OraIllegalAttribute);
    service.ConnectedServer();
    const std::string name = Name(type_name, t_length);
    std::optional<TObjectType> type =
        FindObjectType(service.SessionDatabase(), Name(schema_name, s_length), name);
    if (!type) throw EOciError(OraObjectNotFound, "object " + name + " does not exist");
    *tdo = environment.Objects().TypeDescriptor(std::move(*type), CatalogueTypes(service.SessionDatabase()));
    return OCI_SUCCESS;
  });
}

sword OCIDescribeAny(OCISvcCtx* svchp, OCIError* errhp, void* objptr, ub4 objnm_len, ub1 objptr_typ,
                     ub1 /*info_level*/, ub1 objtyp, OCIDescribe* dschp) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto& describe = Live<TDescribeHandle>(dschp, OCI_HTYPE_DESCRIBE);
    // Only types are described by name here; tables and procedures come
    // through their statements.
    if (objptr_typ != OCI_OTYPE_NAME || objtyp != OCI_PTYPE_TYPE || objptr == nullptr)
      throw EOciError(OraBadMode);
    DescribeTypeByName(service, std::string_view(static_cast<const char*>(objptr), objnm_len), describe);
    return OCI_SUCCESS;
  });
}

} // extern "C"
