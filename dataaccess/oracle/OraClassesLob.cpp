#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"

#include <algorithm>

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

std::uint32_t TOraLob::LengthLob() {
  CheckAlloc();
  CheckSession();
  if (!LobIsInit()) return 0;
  ub4 length = 0;
  Check(OCIEntryPoints.OCILobGetLength(FhSvcCtx, hOCIError(), FhLob, &length));
  return length;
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
    std::uint32_t remaining = LengthLob();
    ub4 offset = 1;
    while (remaining > 0) {
      ub4 amount = std::min(remaining, PieceSize);
      TPieceHeader* piece = nullptr;
      AllocPiece(piece, amount);
      try {
        Check(OCIEntryPoints.OCILobRead(FhSvcCtx, hOCIError(), FhLob, &amount, offset, PieceData(piece), amount,
                                        nullptr, nullptr, 0, 0));
      } catch (...) {
        FreePiece(piece);
        throw;
      }
      if (amount == 0) {
        FreePiece(piece);
        break;
      }
      piece->Used = amount;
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
  Check(oci.OCILobTrim(FhSvcCtx, hOCIError(), FhLob, 0));
  ub4 offset = 1;
  for (TPieceHeader* piece = GetFirstPiece(); piece != nullptr; piece = piece->Next) {
    ub4 amount = piece->Used;
    Check(oci.OCILobWrite(FhSvcCtx, hOCIError(), FhLob, &amount, offset, PieceData(piece), piece->Used,
                          OCI_ONE_PIECE, nullptr, nullptr, 0, 0));
    offset += amount;
  }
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
