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
  Clear();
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

void TOraLob::WriteLob() {
  CheckAlloc();
  CheckSession();
  CheckInit();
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
