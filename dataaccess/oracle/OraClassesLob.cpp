#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

// The bytes of the first Characters characters of the UTF-8 Text, at most
// Size: what the server counted as characters, in the bytes of the pieces.
std::size_t CharactersBytes(const char* Text, std::size_t Size, std::uint32_t Characters) {
  std::size_t At = 0;
  for (; Characters > 0 && At < Size; --Characters) {
    const auto Lead = static_cast<unsigned char>(Text[At]);
    const std::size_t Declared = Lead >= 0xF0 && Lead < 0xF8   ? 4
                                 : Lead >= 0xE0 && Lead < 0xF0 ? 3
                                 : Lead >= 0xC0 && Lead < 0xE0 ? 2
                                                               : 1;
    std::size_t Bytes = 1;
    while (Bytes < Declared && At + Bytes < Size &&
           (static_cast<unsigned char>(Text[At + Bytes]) & 0xC0) == 0x80)
      ++Bytes;
    At += Bytes;
  }
  return At;
}

} // namespace

TOraLob::TOraLob(OCISvcCtx* SvcCtx) : FhSvcCtx(SvcCtx) {}

TOraLob::~TOraLob() {
  try {
    TOraLob::FreeLob();
  } catch (...) {
    // A destructor cannot report it; the locator is let go either way.
  }
}

void TOraLob::CheckValue() {
  if (FNeedRead) ReadLob();
}

std::uint32_t TOraLob::GetSize() {
  return FNeedRead ? LengthLob() : TBlob::GetSize();
}

// Until now the value is the server's and the pieces stand for nothing. A
// change that keeps part of it (a write at an offset, a truncation) needs it
// read first; one that replaces it whole needs it only when the edit keeps a
// copy to cancel back to. Either way the pieces are the value from here on.
// A failed read leaves the value unread and unchanged.
void TOraLob::BeforeChange(bool WholeValue) {
  if (!FNeedRead) return;
  if (!WholeValue || RollbackEnabled()) CheckValue();
  FNeedRead = false;
}

void TOraLob::AllocLob() {
  if (FhLob != nullptr) return;
  if (!OCIInited) InitOCI();
  auto& oci = OCIEntryPoints;
  Check(oci.OCIDescriptorAlloc(hOCIEnv, reinterpret_cast<void**>(&FhLob), OCI_DTYPE_LOB, 0, nullptr));
  FOwnsLocator = true;
  ub4 empty = 0;
  Check(oci.OCIAttrSet(FhLob, OCI_DTYPE_LOB, &empty, 0, OCI_ATTR_LOBEMPTY, hOCIError()));
}

void TOraLob::FreeLob() {
  FreeLocator(OCI_DTYPE_LOB);
}

void TOraLob::FreeLocator(ub4 DescriptorType) {
  if (FhLob == nullptr) return;
  OCILobLocator* const locator = FhLob;
  const bool owned = FOwnsLocator;
  // Let go first: a failed free must not leave the locator to be freed again.
  FhLob = nullptr;
  FOwnsLocator = false;
  if (owned) Check(OCIEntryPoints.OCIDescriptorFree(locator, DescriptorType));
}

OCILobLocator* TOraLob::GetOCILobLocator() {
  if (FhLob == nullptr) AllocLob();
  return FhLob;
}

OCILobLocator** TOraLob::GetOCILobLocatorPtr() {
  if (FhLob == nullptr) AllocLob();
  return &FhLob;
}

void TOraLob::SetOCILobLocator(OCILobLocator* Value) {
  FreeLob();
  FhLob = Value;
  if (Value != nullptr) FOwnsLocator = false;
}

bool TOraLob::LobIsInit() {
  CheckAlloc();
  boolean flag = 0;
  Check(OCIEntryPoints.OCILobLocatorIsInit(hOCIEnv, hOCIError(), FhLob, &flag));
  return flag != 0;
}

// A CLOB's length, offsets and amounts count characters, the pieces bytes:
// the size in bytes of a CLOB is known only from its text, which is read for
// it (and not kept). The text is UTF-8.
std::uint32_t TOraLob::LengthLob() {
  CheckAlloc();
  CheckSession();
  if (!LobIsInit()) return 0;
  auto& oci = OCIEntryPoints;
  ub4 length = 0;
  Check(oci.OCILobGetLength(FhSvcCtx, hOCIError(), FhLob, &length));
  ub1 form = 0;
  Check(oci.OCILobCharSetForm(hOCIEnv, hOCIError(), FhLob, &form));
  if (form == 0 || length == 0) return length;
  std::string buffer(PieceSize, '\0');
  std::uint32_t bytes = 0;
  for (ub4 offset = 1; offset <= length;) {
    ub4 amount = length - offset + 1;
    Check(oci.OCILobRead(FhSvcCtx, hOCIError(), FhLob, &amount, offset, buffer.data(), PieceSize, nullptr,
                         nullptr, 0, 0));
    if (amount == 0) break;
    bytes += static_cast<std::uint32_t>(CharactersBytes(buffer.data(), buffer.size(), amount));
    offset += amount;
  }
  return bytes;
}

void TOraLob::ReadLob() {
  CheckAlloc();
  CheckSession();
  // Pieces that stand for a value not read yet are dropped without counting
  // as a change: a change would read the value first, and an edit would keep
  // them as the value to cancel back to.
  if (FNeedRead) {
    while (TPieceHeader* piece = GetFirstPiece())
      FreePiece(piece);
  } else {
    Clear();
  }
  if (LobIsInit()) {
    auto& oci = OCIEntryPoints;
    // Bytes of a BLOB, characters of a CLOB, whose pieces get whole
    // characters (up to 4 bytes each) as many as they take.
    ub4 remaining = 0;
    Check(oci.OCILobGetLength(FhSvcCtx, hOCIError(), FhLob, &remaining));
    ub1 form = 0;
    Check(oci.OCILobCharSetForm(hOCIEnv, hOCIError(), FhLob, &form));
    const bool text = form != 0;
    ub4 offset = 1;
    while (remaining > 0) {
      ub4 amount = text ? remaining : std::min(remaining, PieceSize);
      const ub4 capacity =
          text ? static_cast<ub4>(std::min<std::uint64_t>(std::uint64_t(remaining) * 4, PieceSize)) : amount;
      TPieceHeader* piece = nullptr;
      AllocPiece(piece, capacity);
      try {
        Check(oci.OCILobRead(FhSvcCtx, hOCIError(), FhLob, &amount, offset, PieceData(piece), capacity,
                             nullptr, nullptr, 0, 0));
      } catch (...) {
        FreePiece(piece);
        throw;
      }
      if (amount == 0) {
        FreePiece(piece);
        break;
      }
      // A CLOB's piece holds the bytes of the characters read.
      piece->Used = text ? static_cast<std::uint32_t>(
                               CharactersBytes(static_cast<const char*>(PieceData(piece)), capacity, amount))
                         : amount;
      AppendPiece(piece);
      remaining -= amount;
      offset += amount;
    }
  }
  FNeedRead = false;
}

// A value not read yet is what the locator names on the server: an execute
// that took the locator has copied it already, and trimming would empty the
// row's value for pieces that were never it.
void TOraLob::WriteLob() {
  CheckAlloc();
  CheckSession();
  CheckInit();
  if (FNeedRead) return;
  auto& oci = OCIEntryPoints;
  ub1 form = 0;
  Check(oci.OCILobCharSetForm(hOCIEnv, hOCIError(), FhLob, &form));
  Check(oci.OCILobTrim(FhSvcCtx, hOCIError(), FhLob, 0));
  ub4 offset = 1;
  // A CLOB is written in whole characters, counted by the server: the first
  // bytes of a character that a piece ends inside of go with the next piece.
  std::string carried;
  for (TPieceHeader* piece = GetFirstPiece(); piece != nullptr; piece = piece->Next) {
    if (form == 0) {
      ub4 amount = piece->Used;
      Check(oci.OCILobWrite(FhSvcCtx, hOCIError(), FhLob, &amount, offset, PieceData(piece), piece->Used,
                            OCI_ONE_PIECE, nullptr, nullptr, 0, 0));
      offset += amount;
      continue;
    }
    carried.append(static_cast<const char*>(PieceData(piece)), piece->Used);
    ub4 amount = static_cast<ub4>(carried.size()); // at least its characters
    Check(oci.OCILobWrite(FhSvcCtx, hOCIError(), FhLob, &amount, offset, carried.data(),
                          static_cast<ub4>(carried.size()), OCI_ONE_PIECE, nullptr, nullptr, 0, 0));
    offset += amount;
    carried.erase(0, CharactersBytes(carried.data(), carried.size(), amount));
  }
  if (!carried.empty()) RaiseError("The text ends inside a character");
}

void TOraLob::CheckAlloc() const {
  if (FhLob == nullptr) RaiseError("Lob is not allocated");
}

void TOraLob::CheckSession() const {
  if (FhSvcCtx == nullptr) RaiseError("OCISvcCtx is not defined");
}

void TOraLob::CheckInit() {
  if (!LobIsInit()) RaiseError("Lob locator must be inited");
}
