/*
 * Tests TIconList, a list of icons that may hold empty entries, through its stream form, its
 * change notifications and its index operations. Icon builds an icon from test bytes, and Written
 * and Read pass a list through a memory stream. TCounted counts OnChange calls while checking that
 * the list itself is the sender. The stream form is a 32-bit little-endian count, then for each
 * entry a 32-bit size and that many icon bytes, with size 0 for an empty entry. The last test
 * loads icons from the program's resources and passes one through the clipboard.
 */
#include "framework/base/Lists.h"
#include "tests/support/IconFiles.h"
#include "tests/support/MessageOf.h"
#include "ui/ClipIcon.h"
#include "ui/IcoList.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TIcon> Icon(QRgb colour, int size = 8) {
  const std::vector<std::uint8_t> bytes = IconFile(size, size, 4, colour);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  auto icon = std::make_unique<TIcon>();
  icon->LoadFromStream(stream);
  return icon;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Low byte first, matching the list's stream form.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> Written(const TIconList& list) {
  TMemoryStream stream;
  list.WriteData(stream);
  return {stream.Memory(), stream.Memory() + stream.Size()};
}

void Read(TIconList& list, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream stream;
  // Nothing is written for empty input, so ReadData meets an empty stream.
  if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  list.ReadData(stream);
}

struct TCounted {
  TIconList List;
  int Changes = 0;
  TCounted() {
    // The check runs inside each notification, so one from any other sender fails the test.
    List.OnChange = [this](TPersistent* sender) {
      EXPECT_EQ(sender, &List);
      ++Changes;
    };
  }
};

} // namespace

TEST(IconList, StreamsCountThenSizedBlocksWithZeroForAnEmptyEntry) {
  const auto red = Icon(qRgb(255, 0, 0)), blue = Icon(qRgb(0, 0, 255), 16);
  TIconList list;
  list.Add(red.get());
  list.Add(nullptr);
  list.Add(blue.get());
  std::vector<std::uint8_t> expected;
  PutU32(expected, 3);
  for (const TIcon* icon : {red.get(), static_cast<TIcon*>(nullptr), blue.get()}) {
    PutU32(expected, icon ? static_cast<std::uint32_t>(icon->Data().size()) : 0);
    if (icon) expected.insert(expected.end(), icon->Data().begin(), icon->Data().end());
  }
  EXPECT_EQ(Written(list), expected);

  TCounted back;
  Read(back.List, expected);
  // Reading a whole list gives one notification, not one per entry.
  EXPECT_EQ(back.Changes, 1);
  ASSERT_EQ(back.List.GetCount(), 3);
  EXPECT_EQ(back.List.Get(0)->Data(), red->Data());
  EXPECT_EQ(back.List.Get(1), nullptr);
  EXPECT_EQ(back.List.Get(2)->Data(), blue->Data());
  // Writing the list read back reproduces the same bytes, empty entry included.
  EXPECT_EQ(Written(back.List), expected);
}

// The counts and sizes a stream states are not trusted: each entry is read
// from the bytes present, and a cut stream keeps the entries read before it.
TEST(IconList, AStreamShorterThanItsCountsSayFailsWithAReadError) {
  const auto red = Icon(qRgb(255, 0, 0));
  std::vector<std::uint8_t> oneEntry;
  PutU32(oneEntry, static_cast<std::uint32_t>(red->Data().size()));
  oneEntry.insert(oneEntry.end(), red->Data().begin(), red->Data().end());
  struct TCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int kept;
  };
  std::vector<TCase> cases;
  std::vector<std::uint8_t> huge;
  // A count of 2^31 with nothing after it; the read fails on the first missing size and keeps no
  // entry.
  PutU32(huge, 0x80000000u);
  cases.push_back({"a count of 2^31 over nothing", huge, 0});
  std::vector<std::uint8_t> cut;
  PutU32(cut, 2);
  cut.insert(cut.end(), oneEntry.begin(), oneEntry.end());
  // The second entry claims 100 bytes but only 10 follow, so only the first entry is kept.
  PutU32(cut, 100);
  cut.insert(cut.end(), 10, 0);
  cases.push_back({"an entry cut short", cut, 1});
  // The 4 count bytes, the first entry, then only 2 of the second entry's 4 size bytes.
  std::vector<std::uint8_t> noSize(cut.begin(), cut.begin() + 4 + static_cast<std::ptrdiff_t>(oneEntry.size()) + 2);
  cases.push_back({"a size cut short", noSize, 1});
  // Two bytes can't hold the 4-byte count.
  cases.push_back({"no count", {1, 0}, 0});
  for (const TCase& c : cases) {
    TCounted target;
    target.List.Add(red.get());
    target.List.Add(red.get());
    // The list held two entries before; each case replaces them and still notifies once, even on
    // failure.
    target.Changes = 0;
    EXPECT_EQ(MessageOf<EReadError>([&] { Read(target.List, c.bytes); }), "Stream read error") << c.name;
    EXPECT_EQ(target.List.GetCount(), c.kept) << c.name;
    EXPECT_EQ(target.Changes, 1) << c.name;
  }
}

TEST(IconList, OneNotificationPerBatch) {
  const auto red = Icon(qRgb(255, 0, 0));
  TIconList five;
  for (int i = 0; i < 5; ++i) five.Add(red.get());

  TCounted target;
  target.List.Assign(&five);
  EXPECT_EQ(target.Changes, 1);
  EXPECT_EQ(target.List.GetCount(), 5);
  EXPECT_NE(target.List.Get(0), five.Get(0)); // copies, not shared
  target.Changes = 0;
  target.List.Clear();
  EXPECT_EQ(target.Changes, 1);

  target.Changes = 0;
  // Updates nest: changes made inside are reported once, when the outermost EndUpdate closes the
  // batch.
  target.List.BeginUpdate();
  target.List.BeginUpdate();
  target.List.Add(red.get());
  target.List.Add(nullptr);
  target.List.EndUpdate();
  EXPECT_EQ(target.Changes, 0);
  target.List.EndUpdate();
  EXPECT_EQ(target.Changes, 1);

  target.Changes = 0;
  // Assigning a single icon leaves a list of that one entry; assigning null empties it.
  target.List.Assign(red.get());
  EXPECT_EQ(target.Changes, 1);
  EXPECT_EQ(target.List.GetCount(), 1);
  target.List.Assign(nullptr);
  EXPECT_EQ(target.List.GetCount(), 0);
}

TEST(IconList, AHeldIconsChangeIsTheListsAndADeletedOneIsGone) {
  const auto red = Icon(qRgb(255, 0, 0)), blue = Icon(qRgb(0, 0, 255));
  TCounted target;
  target.List.Add(red.get());
  target.List.Add(red.get());
  target.List.Put(2, blue.get()); // appends
  ASSERT_EQ(target.List.GetCount(), 3);
  TIcon* held = target.List.Get(0);
  target.Changes = 0;
  // Changing an icon held by the list counts as a change of the list.
  held->Assign(blue.get());
  EXPECT_EQ(target.Changes, 1);
  EXPECT_EQ(held->Data(), blue->Data());

  target.List.Exchange(0, 2);
  EXPECT_EQ(target.List.IndexOf(held), 2);
  target.List.Move(2, 1);
  EXPECT_EQ(target.List.IndexOf(held), 1);
  target.Changes = 0;
  held->Assign(red.get());
  EXPECT_EQ(target.Changes, 1);
  target.List.Delete(1);
  // Once deleted, the icon is no longer found, and the list shrinks to two entries.
  EXPECT_EQ(target.List.IndexOf(held), -1);
  EXPECT_EQ(target.List.GetCount(), 2);
  EXPECT_EQ(MessageOf<EListError>([&] { target.List.Get(2); }), "List index out of bounds (2)");
  // Put accepts index Count as an append, but 5 is past that.
  EXPECT_EQ(MessageOf<EListError>([&] { target.List.Put(5, red.get()); }), "List index out of bounds (5)");
}

TEST(IconList, ResourcesAndTheClipboard) {
  TIconList list;
  EXPECT_EQ(list.AddResource(":/tests/red.ico"), 0);
  // The inserted icon takes index 0 and the one added before moves to index 1.
  list.InsertResource(0, ":/tests/red.ico");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.Get(0)->Width(), 16);
  EXPECT_EQ(list.Get(1)->Image().pixel(8, 8), qRgb(200, 0, 0));
  EXPECT_EQ(MessageOf<EInvalidGraphic>([&] { list.AddResource(":/tests/none.ico"); }),
            "Resource :/tests/none.ico is not in the program");
  EXPECT_EQ(list.GetCount(), 2);

  ASSERT_TRUE(TPicture::SupportsClipboardFormat(IconClipboardFormat()));
  TPicture source;
  source.SetGraphic(Icon(qRgb(0, 128, 0)));
  source.CopyToClipboard();
  TPicture target;
  target.PasteFromClipboard();
  const auto* pasted = dynamic_cast<const TIcon*>(target.Graphic());
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Data(), static_cast<const TIcon*>(source.Graphic())->Data());
}
