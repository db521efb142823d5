#pragma once
// A logged-on session with a small family of types, and helpers that make
// the object calls as the Oracle layer makes them:
//
//   ADDR_T     (STREET VARCHAR2(30), NO NUMBER(5))
//   PHONES_T   VARRAY(3) OF VARCHAR2(20)
//   PERSON_T   (NAME VARCHAR2(30), SALARY NUMBER(10,2), HOME ADDR_T,
//               PHONES PHONES_T, BORN DATE, BOSS REF PERSON_T)
//   NUMS_T     TABLE OF NUMBER

#include "EmuFixture.h"

#include <string>
#include <vector>

class ObjectTest : public EmuTest {
protected:
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
    Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(30), NO NUMBER(5))");
    Run(FLogon, "CREATE TYPE PHONES_T AS VARRAY(3) OF VARCHAR2(20)");
    Run(FLogon, "CREATE TYPE PERSON_T AS OBJECT (NAME VARCHAR2(30), SALARY NUMBER(10,2), HOME ADDR_T, "
                "PHONES PHONES_T, BORN DATE, BOSS REF PERSON_T)");
    Run(FLogon, "CREATE TYPE NUMS_T AS TABLE OF NUMBER");
  }

  OCIType* Type(const std::string& name) {
    OCIType* tdo = nullptr;
    EXPECT_EQ(OCITypeByName(FEnv, FError, FLogon.Service, Text(""), 0, Text(name),
                            static_cast<ub4>(name.size()), nullptr, 0, OCI_DURATION_SESSION, 0, &tdo),
              OCI_SUCCESS)
        << ErrorText();
    return tdo;
  }

  // OCIObjectNew as the layer calls it: 108 for an object type, 122 for a
  // collection type.
  void* New(const std::string& typeName, OCITypeCode code = OCI_TYPECODE_OBJECT) {
    void* instance = nullptr;
    EXPECT_EQ(OCIObjectNew(FEnv, FError, FLogon.Service, code, Type(typeName), nullptr, OCI_DURATION_SESSION,
                           1, &instance),
              OCI_SUCCESS)
        << ErrorText();
    return instance;
  }

  void* Indicators(void* instance) {
    void* indicators = nullptr;
    EXPECT_EQ(OCIObjectGetInd(FEnv, FError, instance, &indicators), OCI_SUCCESS) << ErrorText();
    return indicators;
  }

  // The names and lengths of an attribute path, as the path calls take them.
  struct TPath {
    explicit TPath(const std::vector<std::string>& path) {
      for (const std::string& name : path) {
        Names.push_back(Text(name));
        Lengths.push_back(static_cast<ub4>(name.size()));
      }
    }
    std::vector<const OraText*> Names;
    std::vector<ub4> Lengths;
  };

  sword SetAttr(void* instance, const std::string& typeName, const std::vector<std::string>& path,
                OCIInd status, const void* value, void* indicators = nullptr) {
    TPath names(path);
    return OCIObjectSetAttr(FEnv, FError, instance, indicators, Type(typeName), names.Names.data(),
                            names.Lengths.data(), static_cast<ub4>(path.size()), nullptr, 0, status, nullptr,
                            value);
  }

  struct TAttr {
    sword Status = OCI_ERROR;
    OCIInd Indicator = 0;
    void* Value = nullptr;
  };
  TAttr GetAttr(void* instance, const std::string& typeName, const std::vector<std::string>& path,
                void* indicators = nullptr) {
    TPath names(path);
    TAttr attr;
    void* attrIndicators = nullptr;
    OCIType* attrType = nullptr;
    attr.Status = OCIObjectGetAttr(FEnv, FError, instance, indicators, Type(typeName), names.Names.data(),
                                   names.Lengths.data(), static_cast<ub4>(path.size()), nullptr, 0,
                                   &attr.Indicator, &attrIndicators, &attr.Value, &attrType);
    return attr;
  }

  // The REF (to a PERSON_T unless typeName says) of the one row a query's
  // first column gives, defined as the layer defines it: through
  // OCIDefineObject, or with the slot as the define's buffer.
  OCIRef* FetchRef(const std::string& sql, bool defineObject = true,
                   const std::string& typeName = "PERSON_T") {
    OCIStmt* stmt = Prepare(sql);
    EXPECT_EQ(Execute(FLogon, stmt), OCI_SUCCESS) << ErrorText();
    OCIRef* ref = nullptr;
    OCIDefine* define = nullptr;
    sb2 indicator = 0;
    if (defineObject) {
      EXPECT_EQ(
          OCIDefineByPos(stmt, &define, FError, 1, nullptr, 0, SQLT_REF, &indicator, nullptr, nullptr, 0),
          OCI_SUCCESS)
          << ErrorText();
      EXPECT_EQ(OCIDefineObject(define, FError, Type(typeName), reinterpret_cast<void**>(&ref), nullptr,
                                nullptr, nullptr),
                OCI_SUCCESS)
          << ErrorText();
    } else {
      EXPECT_EQ(OCIDefineByPos(stmt, &define, FError, 1, &ref, sizeof ref, SQLT_REF, &indicator, nullptr,
                               nullptr, 0),
                OCI_SUCCESS)
          << ErrorText();
    }
    EXPECT_EQ(OCIStmtFetch(stmt, FError, 1, OCI_FETCH_NEXT, 0), OCI_SUCCESS) << ErrorText();
    OCIHandleFree(stmt, OCI_HTYPE_STMT);
    return ref;
  }

  sword Pin(OCIRef* ref, void** instance) {
    return OCIObjectPin(FEnv, FError, ref, nullptr, OCI_PIN_ANY, OCI_DURATION_SESSION, OCI_LOCK_NONE,
                        instance);
  }

  // The element's address, or nil when it does not exist.
  void* Element(const OCIColl* coll, sb4 index, void** indicators = nullptr) {
    boolean exists = 1;
    void* element = nullptr;
    EXPECT_EQ(OCICollGetElem(FEnv, FError, coll, index, &exists, &element, indicators), OCI_SUCCESS)
        << ErrorText();
    return exists ? element : nullptr;
  }
  sb4 Size(const OCIColl* coll) {
    sb4 size = -1;
    EXPECT_EQ(OCICollSize(FEnv, FError, coll, &size), OCI_SUCCESS) << ErrorText();
    return size;
  }

  OCIString* String(const std::string& text) {
    OCIString* string = nullptr;
    EXPECT_EQ(OCIStringAssignText(FEnv, FError, Text(text), static_cast<ub4>(text.size()), &string),
              OCI_SUCCESS);
    return string;
  }
  std::string Read(const OCIString* string) {
    const OraText* text = OCIStringPtr(FEnv, string);
    return text == nullptr ? "<none>"
                           : std::string(reinterpret_cast<const char*>(text), OCIStringSize(FEnv, string));
  }

  OCINumber Number(int value) {
    OCINumber number{};
    EXPECT_EQ(OCINumberFromInt(FError, &value, sizeof value, OCI_NUMBER_SIGNED, &number), OCI_SUCCESS);
    return number;
  }
  int Integer(const void* number) {
    int value = -1;
    EXPECT_EQ(OCINumberToInt(FError, static_cast<const OCINumber*>(number), sizeof value, OCI_NUMBER_SIGNED,
                             &value),
              OCI_SUCCESS)
        << ErrorText();
    return value;
  }

  TLogon FLogon;
};
