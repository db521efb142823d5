// Object, VARRAY and nested-table types: the statements that make and drop
// them, and what the type lookup and the describe by name answer for them.

#include "EmuFixture.h"

#include "oci-emulator/oci/OciExports.h"

#include <string>
#include <vector>

namespace {

// One attribute or element as the describe answers it.
struct TDescribedAttr {
  std::string Name;
  ub2 DataType = 0;
  ub2 DataSize = 0;
  ub1 Precision = 0;
  sb1 Scale = 0;
  ub2 TypeCode = 0;
  std::string TypeName; // "SCHEMA.NAME" of a named type or REF
  // The defaulted comparison checks every field, so comparing two vectors of attributes checks
  // every field of every attribute in order.
  bool operator==(const TDescribedAttr&) const = default;
};

// Lets gtest print both sides of a failed comparison of attributes, with precision and scale cast
// to int so they print as numbers and not as characters.
std::ostream& operator<<(std::ostream& out, const TDescribedAttr& a) {
  return out << a.Name << " type " << a.DataType << " size " << a.DataSize << " (" << int(a.Precision) << ","
             << int(a.Scale) << ") code " << a.TypeCode << " " << a.TypeName;
}

// For an object type, Attributes holds its attributes in declared order; for a collection,
// CollectionCode and MaxElements are filled and Attributes holds one unnamed entry for the
// element.
struct TDescribedType {
  std::string Schema, Name;
  ub2 TypeCode = 0;
  ub2 CollectionCode = 0;
  ub4 MaxElements = 0;
  std::vector<TDescribedAttr> Attributes; // a collection's element alone
};

class ObjectTypesTest : public EmuTest {
protected:
  // Each test starts logged on, and FLogon carries the service context that the helpers below pass
  // to every call.
  void SetUp() override {
    EmuTest::SetUp();
    FLogon = LogonOk();
  }

  // Reads a text attribute of a parameter descriptor; a null pointer from the call comes back as
  // an empty string, and the byte count sets the length, so no terminator is needed.
  std::string ParamText(void* param, ub4 attribute) {
    OraText* text = nullptr;
    ub4 size = 0;
    EXPECT_EQ(OCIAttrGet(param, OCI_DTYPE_PARAM, &text, &size, attribute, FError), OCI_SUCCESS)
        << ErrorText();
    return text == nullptr ? std::string() : std::string(reinterpret_cast<char*>(text), size);
  }
  template <class T> T Param(void* param, ub4 attribute) {
    return Attribute<T>(param, attribute, OCI_DTYPE_PARAM);
  }

  // Gathers the same fields for an object attribute and for a collection element, so the tests can
  // compare both with one kind of expected row.
  TDescribedAttr DescribeAttr(void* param) {
    TDescribedAttr a;
    a.Name = ParamText(param, OCI_ATTR_NAME);
    a.DataType = Param<ub2>(param, OCI_ATTR_DATA_TYPE);
    a.DataSize = Param<ub2>(param, OCI_ATTR_DATA_SIZE);
    a.Precision = Param<ub1>(param, OCI_ATTR_PRECISION);
    a.Scale = Param<sb1>(param, OCI_ATTR_SCALE);
    a.TypeCode = Param<ub2>(param, OCI_ATTR_TYPECODE);
    // OCI_TYPECODE_OBJECT has the value of SQLT_NTY, so this picks embedded objects and
    // collections as well as REFs; plain scalars keep an empty TypeName.
    if (a.DataType == OCI_TYPECODE_OBJECT || a.DataType == SQLT_REF)
      a.TypeName = ParamText(param, OCI_ATTR_SCHEMA_NAME) + "." + ParamText(param, OCI_ATTR_TYPE_NAME);
    return a;
  }

  // The status of OCIDescribeAny of a type by name, and what it answered.
  sword Describe(const std::string& name, TDescribedType& type) {
    OCIDescribe* describe = nullptr;
    // The describe handle is freed below on success and on failure alike, so a refused name leaves
    // nothing allocated.
    OCIHandleAlloc(FEnv, reinterpret_cast<void**>(&describe), OCI_HTYPE_DESCRIBE, 0, nullptr);
    const sword status =
        OCIDescribeAny(FLogon.Service, FError, const_cast<char*>(name.c_str()), static_cast<ub4>(name.size()),
                       OCI_OTYPE_NAME, 0, OCI_PTYPE_TYPE, describe);
    // On failure nothing is read, so the caller's type keeps whatever it held, and the error stays
    // on FError for ErrorCode().
    if (status == OCI_SUCCESS) {
      void* param = Attribute<void*>(describe, OCI_ATTR_PARAM, OCI_HTYPE_DESCRIBE);
      type.Schema = ParamText(param, OCI_ATTR_SCHEMA_NAME);
      type.Name = ParamText(param, OCI_ATTR_NAME);
      type.TypeCode = Param<ub2>(param, OCI_ATTR_TYPECODE);
      if (type.TypeCode == OCI_TYPECODE_OBJECT) {
        const ub2 count = Param<ub2>(param, OCI_ATTR_NUM_TYPE_ATTRS);
        void* list = Param<void*>(param, OCI_ATTR_LIST_TYPE_ATTRS);
        // OCIParamGet numbers a list from 1, so the loop runs from 1 to count inclusive; a count
        // of zero adds nothing.
        for (ub4 i = 1; i <= count; ++i) {
          void* attr = nullptr;
          EXPECT_EQ(OCIParamGet(list, OCI_DTYPE_PARAM, FError, &attr, i), OCI_SUCCESS) << ErrorText();
          type.Attributes.push_back(DescribeAttr(attr));
        }
      } else {
        // Any type that is not an object is read as a collection: its kind, its element limit, and
        // the one parameter for its element.
        type.CollectionCode = Param<ub2>(param, OCI_ATTR_COLLECTION_TYPECODE);
        type.MaxElements = Param<ub4>(param, OCI_ATTR_NUM_ELEMS);
        type.Attributes.push_back(DescribeAttr(Param<void*>(param, OCI_ATTR_COLLECTION_ELEMENT)));
      }
    }
    OCIHandleFree(describe, OCI_HTYPE_DESCRIBE);
    return status;
  }

  // Wraps Describe for names that must exist, and names the type in the failure message.
  TDescribedType Described(const std::string& name) {
    TDescribedType type;
    EXPECT_EQ(Describe(name, type), OCI_SUCCESS) << name << ": " << ErrorText();
    return type;
  }

  // Asks for the header of the type only, kept for the session; an empty schema means the
  // logged-on user's schema, as the test below expects.
  sword TypeByName(const std::string& schema, const std::string& name, OCIType** tdo) {
    return OCITypeByName(FEnv, FError, FLogon.Service, Text(schema), static_cast<ub4>(schema.size()),
                         Text(name), static_cast<ub4>(name.size()), nullptr, 0, OCI_DURATION_SESSION,
                         OCI_TYPEGET_HEADER, tdo);
  }

  TLogon FLogon;
};

// The type code of a VARCHAR2 attribute, which differs from its data type SQLT_CHR.
constexpr ub2 Varchar2Code = 9;

TEST_F(ObjectTypesTest, AttributesAnswerTheirDeclaredTypes) {
  Run(FLogon, "CREATE TYPE ITEM_T AS OBJECT (NAME VARCHAR2(30), PRICE NUMBER(10,2), QTY NUMBER(5), "
              "CREATED DATE, CODE CHAR(2), PLAIN NUMBER, NINE NUMBER(9), ROUNDED NUMBER(5,-2), NOTE CLOB, "
              "SCAN BLOB)");
  const TDescribedType type = Described("ITEM_T");
  EXPECT_EQ(type.Schema, "SCOTT");
  EXPECT_EQ(type.Name, "ITEM_T");
  EXPECT_EQ(type.TypeCode, OCI_TYPECODE_OBJECT);
  // The test expects 22 bytes for every NUMBER, 7 for DATE and 4000 for each LOB; an unconstrained
  // NUMBER answers precision 0 and scale -127, and NUMBER(5,-2) keeps its negative scale.
  const std::vector<TDescribedAttr> expected = {
      {"NAME", SQLT_CHR, 30, 0, 0, Varchar2Code, ""}, {"PRICE", SQLT_NUM, 22, 10, 2, SQLT_NUM, ""},
      {"QTY", SQLT_NUM, 22, 5, 0, SQLT_NUM, ""},      {"CREATED", SQLT_DAT, 7, 0, 0, SQLT_DAT, ""},
      {"CODE", SQLT_AFC, 2, 0, 0, SQLT_AFC, ""},      {"PLAIN", SQLT_NUM, 22, 0, -127, SQLT_NUM, ""},
      {"NINE", SQLT_NUM, 22, 9, 0, SQLT_NUM, ""},     {"ROUNDED", SQLT_NUM, 22, 5, -2, SQLT_NUM, ""},
      {"NOTE", SQLT_CLOB, 4000, 0, 0, SQLT_CLOB, ""}, {"SCAN", SQLT_BLOB, 4000, 0, 0, SQLT_BLOB, ""},
  };
  EXPECT_EQ(type.Attributes, expected);
}

TEST_F(ObjectTypesTest, CollectionsAnswerTheirKindLimitAndElement) {
  Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40))");
  Run(FLogon, "CREATE TYPE NUMS_T AS VARRAY(10) OF NUMBER");
  // A trailing semicolon is accepted here, and OR REPLACE creates a type that does not yet exist.
  Run(FLogon, "CREATE OR REPLACE TYPE ADDRS_T AS TABLE OF ADDR_T;");
  const TDescribedType nums = Described("NUMS_T");
  EXPECT_EQ(nums.TypeCode, OCI_TYPECODE_NAMEDCOLLECTION);
  EXPECT_EQ(nums.CollectionCode, OCI_TYPECODE_VARRAY);
  EXPECT_EQ(nums.MaxElements, 10u);
  // The element of a collection has no name, so the expected row starts with an empty string.
  EXPECT_EQ(nums.Attributes, (std::vector<TDescribedAttr>{{"", SQLT_NUM, 22, 0, -127, SQLT_NUM, ""}}));
  const TDescribedType addrs = Described("ADDRS_T");
  EXPECT_EQ(addrs.CollectionCode, OCI_TYPECODE_TABLE);
  // A nested table has no limit, and answers 0 for its number of elements.
  EXPECT_EQ(addrs.MaxElements, 0u);
  EXPECT_EQ(addrs.Attributes,
            (std::vector<TDescribedAttr>{{"", SQLT_NTY, 0, 0, 0, OCI_TYPECODE_OBJECT, "SCOTT.ADDR_T"}}));
}

TEST_F(ObjectTypesTest, ObjectAttributesNameTheirTypesAndATypeMayReferToItself) {
  Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40))");
  Run(FLogon, "CREATE TYPE PHONES_T AS VARRAY(3) OF VARCHAR2(20)");
  // Written in lower case to show that unquoted names are stored upper-cased; PARENT refers to the
  // type being made, which is allowed for a REF.
  Run(FLogon, "create type node_t as object (label varchar2(10), home addr_t, phones phones_t, "
              "parent ref node_t)");
  const std::vector<TDescribedAttr> expected = {
      {"LABEL", SQLT_CHR, 10, 0, 0, Varchar2Code, ""},
      {"HOME", SQLT_NTY, 0, 0, 0, OCI_TYPECODE_OBJECT, "SCOTT.ADDR_T"},
      {"PHONES", SQLT_NTY, 0, 0, 0, OCI_TYPECODE_NAMEDCOLLECTION, "SCOTT.PHONES_T"},
      {"PARENT", SQLT_REF, 0, 0, 0, SQLT_REF, "SCOTT.NODE_T"},
  };
  EXPECT_EQ(Described("NODE_T").Attributes, expected);
}

TEST_F(ObjectTypesTest, NamesAreFoundAsSqlReadsThem) {
  Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40))");
  // Unquoted names are upper-cased before lookup, with or without a schema prefix, and a quoted
  // upper-case name matches exactly.
  for (const char* name : {"addr_t", "scott.addr_t", "SCOTT.ADDR_T", "\"ADDR_T\""})
    EXPECT_EQ(Described(name).Name, "ADDR_T") << name;
  TDescribedType type;
  // A quoted lower-case name keeps its case and so matches nothing, and a schema other than SCOTT
  // has no such type; each answers error 4043.
  for (const char* name : {"NONE_T", "\"addr_t\"", "OTHER.ADDR_T"}) {
    EXPECT_EQ(Describe(name, type), OCI_ERROR) << name;
    EXPECT_EQ(ErrorCode(), 4043) << name;
  }
}

TEST_F(ObjectTypesTest, TypeByNameGivesOneDescriptorPerTypeForTheEnvironment) {
  Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40))");
  OCIType* first = nullptr;
  OCIType* second = nullptr;
  ASSERT_EQ(TypeByName("", "ADDR_T", &first), OCI_SUCCESS) << ErrorText();
  ASSERT_EQ(TypeByName("SCOTT", "ADDR_T", &second), OCI_SUCCESS) << ErrorText();
  EXPECT_NE(first, nullptr);
  // Both lookups, with the schema left empty and with it named, must give the very same descriptor
  // pointer.
  EXPECT_EQ(first, second);
  OCIType* none = nullptr;
  EXPECT_EQ(TypeByName("", "NONE_T", &none), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 4043);
  EXPECT_EQ(TypeByName("OTHER", "ADDR_T", &none), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 4043);
}

TEST_F(ObjectTypesTest, TypeStatementsRefuseWhatTheServerCannotKeep) {
  Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40))");
  // Each pair is a statement and the error it must raise; the duplicate name and the duplicate
  // attribute both give 955, and syntax faults give 922.
  const std::pair<const char*, int> cases[] = {
      {"CREATE TYPE ADDR_T AS OBJECT (CITY VARCHAR2(40))", 955},
      {"CREATE TYPE DOCS_T AS TABLE OF CLOB", 902},
      {"CREATE TYPE PICS_T AS VARRAY(2) OF BLOB", 902},
      {"CREATE TYPE BAD_T AS OBJECT (A NONE_T)", 902},
      {"CREATE TYPE LOOP_T AS OBJECT (A LOOP_T)", 902},
      {"CREATE TYPE REFS_T AS OBJECT (A REF NUMBER)", 902},
      {"CREATE TYPE TWICE_T AS OBJECT (A NUMBER, A DATE)", 955},
      {"CREATE TYPE LIST_T AS VARRAY OF NUMBER", 922},
      {"CREATE TYPE LOOSE_T AS OBJECT (A NUMBER) EXTRA", 922},
      {"DROP TYPE NONE_T", 4043},
  };
  for (const auto& [sql, error] : cases)
    EXPECT_EQ(Try(FLogon, sql), std::make_pair(OCI_ERROR, error)) << sql;
  // The refused CREATE of ADDR_T with a CITY attribute must not have replaced the existing type.
  EXPECT_EQ(Described("ADDR_T").Attributes.at(0).Name, "STREET");
}

TEST_F(ObjectTypesTest, ATypeInUseIsNeitherDroppedNorReplaced) {
  Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40))");
  Run(FLogon, "CREATE TYPE PERSON_T AS OBJECT (NAME VARCHAR2(30), HOME ADDR_T, BOSS REF PERSON_T)");
  // PERSON_T embeds ADDR_T, so both DROP and CREATE OR REPLACE of ADDR_T are refused with 2303.
  EXPECT_EQ(Try(FLogon, "DROP TYPE ADDR_T"), std::make_pair(OCI_ERROR, 2303));
  EXPECT_EQ(Try(FLogon, "CREATE OR REPLACE TYPE ADDR_T AS OBJECT (CITY VARCHAR2(40))"),
            std::make_pair(OCI_ERROR, 2303));
  // A REF to itself is no dependent.
  Run(FLogon, "CREATE OR REPLACE TYPE PERSON_T AS OBJECT (NAME VARCHAR2(40), BOSS REF PERSON_T)");
  // Once PERSON_T no longer embeds ADDR_T, a table column becomes the only dependent, and it too
  // blocks the drop until the table is gone.
  Run(FLogon, "CREATE TABLE HOMES (ID NUMBER, HOME ADDR_T)");
  EXPECT_EQ(Try(FLogon, "DROP TYPE ADDR_T"), std::make_pair(OCI_ERROR, 2303));
  Run(FLogon, "DROP TABLE HOMES");
  Run(FLogon, "DROP TYPE ADDR_T");
  TDescribedType type;
  EXPECT_EQ(Describe("ADDR_T", type), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 4043);
  // A size of 40 shows that the replacement of PERSON_T took effect.
  EXPECT_EQ(Described("PERSON_T").Attributes.at(0).DataSize, 40);
}

TEST_F(ObjectTypesTest, TypesOfTheAdministrationScriptBelongToTheSchema) {
  const std::string path = FFolder + "/types.db";
  // The script separates statements with lines holding a single slash; the account is added after
  // the types are made, and the types are still expected under SCOTT.
  CreateDatabase(path, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40));\n/\n"
                       "CREATE TYPE ADDRS_T AS TABLE OF ADDR_T\n/\n");
  AddAccount(path, "scott", "tiger");
  TLogon logon;
  ASSERT_EQ(Logon(logon, path), OCI_SUCCESS) << ErrorText();
  // Later helpers read FLogon, so the logon to the new database must replace the one made in
  // SetUp.
  FLogon = logon;
  const TDescribedType type = Described("ADDRS_T");
  EXPECT_EQ(type.Schema, "SCOTT");
  EXPECT_EQ(type.Attributes.at(0).TypeName, "SCOTT.ADDR_T");
}

TEST_F(ObjectTypesTest, TypeCallsMeetALostConnection) {
  Run(FLogon, "CREATE TYPE ADDR_T AS OBJECT (STREET VARCHAR2(40))");
  // After the injected loss, the first call reports 3113 and a later call reports 3114, as the two
  // checks below expect.
  ociemu_inject(FLogon.Service, OciEmuLoseConnection, 0);
  OCIType* tdo = nullptr;
  EXPECT_EQ(TypeByName("", "ADDR_T", &tdo), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 3113);
  TDescribedType type;
  EXPECT_EQ(Describe("ADDR_T", type), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 3114);
}

} // namespace
