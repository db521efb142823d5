// Turning an OCI status into an Oracle error number and text.

#include "tests/oracle/OracleClientFixture.h"

#include <string>

namespace {

class OraErrorTest : public OracleClientTest {
protected:
  // Loads the FAKE_OCI_817 client library and resets its state, so no error set by an earlier test
  // carries over.
  void SetUp() override {
    OracleClientTest::SetUp();
    OCIDLL = FAKE_OCI_817;
    InitOCI();
    FakeReset();
  }

  // The next OCIErrorGet returns result and gives text, writing code only when writeCode is set.
  void SetClientError(int result, bool writeCode, int code, const std::string& text) {
    FakeControl<FakeClientSetError_t>("FakeClientSetError")(result, writeCode, code, text.c_str());
  }
};

TEST_F(OraErrorTest, StatusGivesNumberAndText) {
  struct TCase {
    const char* Name;
    sword Status;
    int Result; // of OCIErrorGet
    bool WriteCode;
    int Code;
    std::string ClientText;
    int ExpectedCode;
    std::string ExpectedText;
  };
  // Statuses read without a record map to fixed numbers: NEED_DATA to 99, INVALID_HANDLE to 2,
  // NO_DATA to 100, anything unknown to 3. An OCI_ERROR record's code wins, with "ORA-<code>" when
  // it has no text. Otherwise the number is read from the text, or is 1 when it can't be. A
  // warning keeps its status name as text.
  for (const TCase& c : {
           TCase{"success keeps the caller's text", OCI_SUCCESS, 0, false, 0, "", 0, "caller"},
           TCase{"need data", OCI_NEED_DATA, 0, false, 0, "", 99, "OCI_NEED_DATA"},
           TCase{"invalid handle", OCI_INVALID_HANDLE, 0, false, 0, "", 2, "OCI_INVALID_HANDLE"},
           TCase{"not a status", -3, 0, false, 0, "", 3, "Unknown error: ORA--3"},
           TCase{"error with record", OCI_ERROR, 0, true, 942, "ORA-00942: table or view does not exist\n",
                 942, "ORA-00942: table or view does not exist\n"},
           TCase{"record without text", OCI_ERROR, 0, true, 1403, "", 1403, "ORA-1403"},
           TCase{"number only in the text", OCI_ERROR, OCI_ERROR, false, 0, "ORA-01017: invalid username",
                 1017, "ORA-01017: invalid username"},
           TCase{"text without a number", OCI_ERROR, OCI_ERROR, false, 0, "ORA-x0001 odd", 1,
                 "ORA-x0001 odd"},
           TCase{"no record", OCI_NO_DATA, OCI_NO_DATA, false, 0, "", 100, "OCI_NO_DATA"},
           TCase{"warning lookup", OCI_SUCCESS_WITH_INFO, OCI_SUCCESS_WITH_INFO, true, 24344, "ORA-24344: x",
                 24344, "OCI_SUCCESS_WITH_INFO"},
           TCase{"lookup refused", OCI_ERROR, OCI_INVALID_HANDLE, false, 0, "partial", 1, "partial"},
       }) {
    SCOPED_TRACE(c.Name);
    SetClientError(c.Result, c.WriteCode, c.Code, c.ClientText);
    std::string text = "caller";
    // The text argument is overwritten except on success; GetOraErrorCode must agree on the
    // number.
    EXPECT_EQ(GetOraError(c.Status, text), c.ExpectedCode);
    EXPECT_EQ(text, c.ExpectedText);
    EXPECT_EQ(GetOraErrorCode(c.Status), c.ExpectedCode);
  }
}

// Both lookups read record 1 into 512 bytes, first on the default error handle and then on the
// handle passed in.
TEST_F(OraErrorTest, LookupReadsRecordOneOfTheDefaultErrorHandleIntoFiveHundredTwelveBytes) {
  SetClientError(0, true, 1, "ORA-00001: unique constraint violated");
  std::string text;
  GetOraError(OCI_ERROR, text);
  int other = 0;
  GetOraError(OCI_ERROR, text, reinterpret_cast<OCIError*>(&other));
  EXPECT_EQ(FakeCalls(), "OCIErrorGet err 1 512 2\nOCIErrorGet other 1 512 2\n");
}

TEST_F(OraErrorTest, LongTextIsCutToTheBuffer) {
  SetClientError(0, true, 6550, "ORA-06550: " + std::string(600, 'x'));
  std::string text;
  GetOraError(OCI_ERROR, text);
  // 600 characters plus the prefix overflow the 512-byte buffer, leaving 511 characters and one
  // byte for the terminator.
  EXPECT_EQ(text.size(), 511u);
}

// Check raises only for failing statuses, with trailing blanks and CR LF trimmed from the message;
// a warning raises nothing.
TEST_F(OraErrorTest, CheckRaisesOracleErrorWithTrimmedTextButNeverForWarnings) {
  SetClientError(0, true, 942, "ORA-00942: table or view does not exist \r\n");
  EXPECT_NO_THROW(Check(OCI_SUCCESS));
  EXPECT_NO_THROW(Check(OCI_SUCCESS_WITH_INFO));
  try {
    Check(OCI_ERROR);
    ADD_FAILURE() << "no exception";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), 942);
    EXPECT_EQ(e.Message(), "ORA-00942: table or view does not exist");
  }
  try {
    Check(-3);
    ADD_FAILURE() << "no exception";
  } catch (const EOraError& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_EQ(e.Message(), "Unknown error: ORA--3");
  }
}

// Under the OCI73 call style both the lookup and Check refuse with a plain exception.
TEST_F(OraErrorTest, LookupNeedsTheOci8CallStyle) {
  OCICallStyle = OCI73;
  std::string text;
  EXPECT_EQ(PlainMessageOf([&] { GetOraError(OCI_ERROR, text); }), "Need Oracle 8 Call Interface");
  EXPECT_EQ(PlainMessageOf([] { Check(OCI_ERROR); }), "Need Oracle 8 Call Interface");
}

// The text is raised exactly as given, with no Oracle number.
TEST_F(OraErrorTest, RaiseErrorIsAPlainException) {
  EXPECT_EQ(PlainMessageOf([] { RaiseError("OCISvcCtx is not defined"); }), "OCISvcCtx is not defined");
}

} // namespace
