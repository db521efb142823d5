// Feeds arbitrary bytes as filter text to a small record source and evaluates
// what parses against a record with values and one with nulls, under every
// combination of the filter options. Bad text may only raise the library's
// exceptions, and a text that fails to parse must leave the previous filter in
// force. The two halves of the input also go through the wildcard match.
//
// A user may paste a filter of any size, so run it with a -max_len of a few
// hundred kilobytes: the seeds hold AND and OR chains of ten thousand terms,
// a hundred thousand nested parentheses and a mask of thousands of stars, none
// of which may exhaust the stack or take quadratic time.

#include "dataaccess/core/MemData.h"
#include "tests/dacore/LooseRecords.h"

#include "framework/base/DateTime.h"
#include "framework/base/Exceptions.h"
#include "framework/base/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

class FuzzData : public TLooseRecords {
public:
  FuzzData() {
    OpenWithRecords(2);
    void* Values = Records()[0];
    PutFieldAsVariant(1, Values, "Abc*é");
    PutFieldAsVariant(2, Values, 2.5);
    PutFieldAsVariant(3, Values, 7);
    PutFieldAsVariant(4, Values, TDateTime(EncodeDate(2003, 2, 1)));
    PutFieldAsVariant(5, Values, true);
  }

  void EvaluateAll() {
    for (void* Record : Records()) {
      try {
        FilterAccepts(Record);
      } catch (const Exception&) {
        // Text that is no date, compared with a date field.
      }
    }
  }

protected:
  void InternalInitFields() override {
    AddField("S", dtString, 21);
    AddField("F", dtFloat, 8);
    AddField("I", dtInteger, 4);
    AddField("D", dtDate, 8);
    AddField("B", dtBoolean, 2);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size) {
  const std::string Text(reinterpret_cast<const char*>(Bytes), Size);

  const std::string_view Str = std::string_view(Text).substr(0, Size / 2);
  const std::string_view Mask = std::string_view(Text).substr(Size / 2);
  const int Match = MaskMatch(Str, Mask);
  if (Match < 0 || Match > 2) std::abort();

  static const std::string Previous = "F > 1";
  FuzzData Data;
  Data.SetFilterText(Previous);
  try {
    Data.SetFilterText(Text);
  } catch (const Exception&) {
    if (Data.FilterText() != Previous || !Data.IsFiltered()) std::abort();
  }
  for (int Options = 0; Options < 4; ++Options) {
    Data.FilterCaseInsensitive = (Options & 1) != 0;
    Data.FilterNoPartialCompare = (Options & 2) != 0;
    Data.EvaluateAll();
  }
  return 0;
}
