#pragma once
// Attributes of the client's parameter descriptors (a column of a select
// list, an attribute or element of a type). Reading one asks nothing of the
// server, so a failure goes to the process-wide Check.

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OciDefs.h"

#include <string>

template <typename T> T ParamValue(OCIParam* Param, ub4 Attribute) {
  T value{};
  Check(OCIEntryPoints.OCIAttrGet(Param, OCI_DTYPE_PARAM, &value, nullptr, Attribute, hOCIError()));
  return value;
}

inline std::string ParamText(OCIParam* Param, ub4 Attribute) {
  OraText* text = nullptr;
  ub4 size = 0;
  Check(OCIEntryPoints.OCIAttrGet(Param, OCI_DTYPE_PARAM, &text, &size, Attribute, hOCIError()));
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text), size) : std::string();
}
