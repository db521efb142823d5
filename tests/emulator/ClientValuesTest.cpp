// The client's strings, numbers and dates as object instances hold them.

#include "EmuFixture.h"

#include <cstring>
#include <limits>

namespace {

class ClientValuesTest : public EmuTest {
protected:
  std::string Read(const OCIString* string) {
    const OraText* text = OCIStringPtr(FEnv, string);
    return text == nullptr ? "<none>"
                           : std::string(reinterpret_cast<const char*>(text), OCIStringSize(FEnv, string));
  }
  // Passes the byte length, so a UTF-8 character such as "ã" counts as two. Starting from a null
  // pointer, the first call yields a new string. Later calls on the same pointer keep that string,
  // as the address checks below show.
  sword Assign(const std::string& text, OCIString** string) {
    return OCIStringAssignText(FEnv, FError, Text(text), static_cast<ub4>(text.size()), string);
  }
};

// "São Paulo" is 9 characters but 10 bytes, because "ã" takes two bytes. Each resize counts bytes,
// yet it never keeps part of a character.
TEST_F(ClientValuesTest, AStringKeepsItsAddressAcrossAssignsAndResizes) {
  OCIString* string = nullptr;
  ASSERT_EQ(Assign("Rua Direita, 12", &string), OCI_SUCCESS) << ErrorText();
  OCIString* const first = string;
  EXPECT_EQ(Read(string), "Rua Direita, 12");
  ASSERT_EQ(Assign("São Paulo", &string), OCI_SUCCESS) << ErrorText();
  EXPECT_EQ(string, first);
  EXPECT_EQ(Read(string), "São Paulo");
  EXPECT_EQ(OCIStringSize(FEnv, string), 10u); // bytes, not characters
  // 4 bytes are "S" (1) + "ã" (2) + "o" (1), exactly "São", so nothing is cut.
  ASSERT_EQ(OCIStringResize(FEnv, FError, 4, &string), OCI_SUCCESS);
  EXPECT_EQ(string, first);
  EXPECT_EQ(Read(string), "São");
  // A 2-byte size would end after the first byte of "ã", so only "S", 1 byte, is kept.
  ASSERT_EQ(OCIStringResize(FEnv, FError, 2, &string), OCI_SUCCESS);
  EXPECT_EQ(Read(string), "S"); // never half a character
  // A size of 0 frees the string and nulls the caller's pointer; it does not leave an empty string
  // behind.
  ASSERT_EQ(OCIStringResize(FEnv, FError, 0, &string), OCI_SUCCESS);
  EXPECT_EQ(string, nullptr);
  // Freed: no longer a string of this environment.
  OCIString* freed = first;
  // The environment tracks its live strings, so the stale pointer is refused as a handle rather
  // than reused.
  EXPECT_EQ(Assign("x", &freed), OCI_INVALID_HANDLE);
  EXPECT_EQ(OCIStringPtr(FEnv, first), nullptr);
}

// A string belongs to the environment that made it: through a second environment, its pointer
// reads null and its size 0.
TEST_F(ClientValuesTest, AStringBelongsToItsEnvironment) {
  OCIString* string = nullptr;
  ASSERT_EQ(Assign("abc", &string), OCI_SUCCESS);
  OCIEnv* other = nullptr;
  ASSERT_EQ(OCIEnvCreate(&other, 11, nullptr, nullptr, nullptr, nullptr, 0, nullptr), OCI_SUCCESS);
  EXPECT_EQ(OCIStringPtr(other, string), nullptr);
  EXPECT_EQ(OCIStringSize(other, string), 0u);
  // Frees the second environment so only the fixture's own remains.
  OCIHandleFree(other, OCI_HTYPE_ENV);
}

// Each value goes in as an 8-byte signed integer and comes out at the case's width and sign. One
// that cannot fit gives OCI_ERROR with code 22053. One that fits is read back from the narrow
// bytes and must come out unchanged. For example, 128 is past 127, the 1-byte signed maximum; -1
// is negative for 2-byte unsigned; int32 max + 1 = 2147483648 is past 4-byte signed.
TEST_F(ClientValuesTest, IntegersGoThroughNumbersAtEveryWidth) {
  struct TCase {
    std::int64_t In;
    uword Length;
    uword Sign;
    bool Fits;
  };
  const TCase cases[] = {
      {-128, 1, OCI_NUMBER_SIGNED, true},
      {255, 1, OCI_NUMBER_UNSIGNED, true},
      {128, 1, OCI_NUMBER_SIGNED, false},
      {-1, 2, OCI_NUMBER_UNSIGNED, false},
      {std::numeric_limits<std::int32_t>::min(), 4, OCI_NUMBER_SIGNED, true},
      {std::numeric_limits<std::int32_t>::max() + std::int64_t(1), 4, OCI_NUMBER_SIGNED, false},
      {std::numeric_limits<std::int64_t>::min(), 8, OCI_NUMBER_SIGNED, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    OCINumber number;
    ASSERT_EQ(OCINumberFromInt(FError, &c.In, 8, OCI_NUMBER_SIGNED, &number), OCI_SUCCESS);
    // Eight zeroed bytes hold any Length up to 8; only the first Length bytes are written.
    unsigned char out[8] = {};
    const sword status = OCINumberToInt(FError, &number, c.Length, c.Sign, out);
    if (!c.Fits) {
      EXPECT_EQ(status, OCI_ERROR);
      EXPECT_EQ(ErrorCode(), 22053);
      continue;
    }
    ASSERT_EQ(status, OCI_SUCCESS) << ErrorText();
    std::int64_t back = 0;
    OCINumber again;
    // Converting the narrow bytes back with the same length and sign makes a wrong width or sign
    // show up in back.
    ASSERT_EQ(OCINumberFromInt(FError, out, c.Length, c.Sign, &again), OCI_SUCCESS);
    ASSERT_EQ(OCINumberToInt(FError, &again, 8, OCI_NUMBER_SIGNED, &back), OCI_SUCCESS);
    EXPECT_EQ(back, c.In);
  }
}

// One OCINumber is reused across conversions; each From call replaces its whole value.
TEST_F(ClientValuesTest, RealsAndIntegersMeetInOneNumber) {
  OCINumber number;
  const double price = 1234.56;
  ASSERT_EQ(OCINumberFromReal(FError, &price, sizeof price, &number), OCI_SUCCESS);
  double real = 0;
  ASSERT_EQ(OCINumberToReal(FError, &number, sizeof real, &real), OCI_SUCCESS);
  // The double comes back bit-exact, so the number keeps all of 1234.56's digits.
  EXPECT_EQ(real, price);
  sb4 rounded = 0;
  ASSERT_EQ(OCINumberToInt(FError, &number, sizeof rounded, OCI_NUMBER_SIGNED, &rounded), OCI_SUCCESS);
  // Converting to an integer rounds to the nearest value: .56 goes up to 1235, not down to 1234.
  EXPECT_EQ(rounded, 1235);
  const sb4 quantity = -7;
  ASSERT_EQ(OCINumberFromInt(FError, &quantity, sizeof quantity, OCI_NUMBER_SIGNED, &number), OCI_SUCCESS);
  float single = 0;
  ASSERT_EQ(OCINumberToReal(FError, &number, sizeof single, &single), OCI_SUCCESS);
  EXPECT_EQ(single, -7.0f);
  const double infinite = std::numeric_limits<double>::infinity();
  // Infinity has no number form: the conversion fails with code 1426.
  EXPECT_EQ(OCINumberFromReal(FError, &infinite, sizeof infinite, &number), OCI_ERROR);
  EXPECT_EQ(ErrorCode(), 1426);
}

// A value-initialized OCINumber converts to the integer 0 without error.
TEST_F(ClientValuesTest, ZeroBytesAreZeroAndOtherBytesNoNumber) {
  OCINumber number{};
  sb4 value = -1;
  ASSERT_EQ(OCINumberToInt(FError, &number, sizeof value, OCI_NUMBER_SIGNED, &value), OCI_SUCCESS);
  EXPECT_EQ(value, 0);
  // Sets one byte at either end of the 22-byte array to 0x7f, and the bytes are then no longer a
  // readable number. The conversion must fail with 22060 rather than yield some value.
  for (std::size_t damaged : {0, 21}) {
    // Reset each pass, so only one byte differs from zero at a time.
    number = OCINumber{};
    number.OCINumberPart[damaged] = 0x7f;
    double real = 0;
    EXPECT_EQ(OCINumberToReal(FError, &number, sizeof real, &real), OCI_ERROR) << damaged;
    EXPECT_EQ(ErrorCode(), 22060);
  }
}

TEST_F(ClientValuesTest, DatesTakeAndGiveTheirFields) {
  OCIDate date{};
  OCIDateSetDate(&date, 2024, 2, 29);
  OCIDateSetTime(&date, 23, 59, 58);
  OCIDate copy{};
  // The fields are read from the assigned copy, so the check covers OCIDateAssign as well as the
  // setters and getters. 2024-02-29 is a leap day.
  ASSERT_EQ(OCIDateAssign(FError, &date, &copy), OCI_SUCCESS);
  sb2 year = 0;
  ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
  OCIDateGetDate(&copy, &year, &month, &day);
  OCIDateGetTime(&copy, &hour, &minute, &second);
  EXPECT_EQ(std::make_tuple(year, month, day, hour, minute, second),
            std::make_tuple(sb2(2024), ub1(2), ub1(29), ub1(23), ub1(59), ub1(58)));
}

} // namespace
