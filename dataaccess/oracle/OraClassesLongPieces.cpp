// LONG and LONG RAW values in pieces under OCI 8: the command's bind
// callbacks and its polling of the client's piece requests, and the record
// set's define callback.
//
// A value lives in a blob (MemData.h) as pieces of the blob's PieceSize. Out
// of the layer, the client is handed each piece's data and Used; into it, it
// is handed new pieces of PieceSize bytes with the address of their Used as
// the length, which it sets to what it wrote. A value ends with a piece
// shorter than its buffer; such pieces are compressed afterwards, and an
// empty one goes.
//
// The callbacks run inside the client library, so no exception may leave
// them: each keeps its exception in the command (KeepCallbackError) and
// answers the client with an error, and the command raises the kept
// exception once the client call has returned.

#include "dataaccess/oracle/OraClassesCommand.h"
#include "dataaccess/oracle/OraClassesParam.h"
#include "dataaccess/oracle/OraClassesRecordSet.h"

#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraObjectsValues.h"
#include "framework/base/Exceptions.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace {

constexpr const char* Module = "OraClasses";

// An empty value's one piece: the client needs a buffer even for no bytes.
ub1 EmptyPiece = 0;

// Clients from 8.1.6 on write row r's indicator of a dynamic define r words
// past the address its callback hands out; earlier ones write it there.
bool IndicatorMovesWithRow() {
  int Major = 0, Minor = 0, Release = 0;
  if (std::sscanf(OCIVersionSt.c_str(), "%d.%d.%d", &Major, &Minor, &Release) != 3) return false;
  if (Major != 8) return Major > 8;
  return Minor > 1 || (Minor == 1 && Release >= 6);
}

// A new piece of the blob's PieceSize, appended, as the client's next
// buffer: it writes the data and sets Used to what it wrote.
TPieceHeader* AppendEmptyPiece(TBlob& Blob) {
  TPieceHeader* Piece;
  Blob.AllocPiece(Piece, Blob.PieceSize);
  Piece->Used = Blob.PieceSize;
  Blob.AppendPiece(Piece);
  return Piece;
}

} // namespace

void TOCICommand::RaiseCallbackError() {
  if (!FCallbackError) return;
  std::exception_ptr Error;
  std::swap(Error, FCallbackError);
  std::rethrow_exception(Error);
}

TOraParamDesc& TOCICommand::PieceParam(const void* BindHandle) const {
  for (int i = 0; i < ParamCount(); ++i) {
    TOraParamDesc* P = Param(i);
    if (P->BindHandle() != BindHandle) continue;
    QV_ASSERT(P->GetBlob() != nullptr, Module);
    return *P;
  }
  AssertionFailed(Module, __LINE__);
}

// The first call for a value starts at its first piece; each later call hands
// out the next.
sb4 TOCICommand::InBindCallback(void* Context, OCIBind* Bind, ub4 /*Iteration*/, ub4 /*Index*/, void** Buffer,
                                ub4* Length, ub1* Piece, void** Indicator) {
  auto* Command = static_cast<TOCICommand*>(Context);
  try {
    TOraParamDesc& Param = Command->PieceParam(Bind);
    if (*Piece == OCI_FIRST_PIECE) Param.SetPieceIndex(0);
    TPieceHeader* Next = Param.GetBlob()->GetFirstPiece();
    for (int i = 0; Next != nullptr && i < Param.PieceIndex(); ++i)
      Next = Next->Next;
    if (Next == nullptr) {
      *Buffer = nullptr;
      *Length = 0;
      *Indicator = nullptr;
      *Piece = OCI_LAST_PIECE;
      return OCI_CONTINUE;
    }
    *Buffer = PieceData(Next);
    *Length = Next->Used;
    *Indicator = Param.GetIndicatorPtr();
    *Piece = Next->Next == nullptr    ? OCI_LAST_PIECE
             : Param.PieceIndex() > 0 ? OCI_NEXT_PIECE
                                      : OCI_FIRST_PIECE;
    Param.SetPieceIndex(Param.PieceIndex() + 1);
    return OCI_CONTINUE;
  } catch (...) {
    Command->KeepCallbackError();
    return OCI_ERROR;
  }
}

// A value offered as one piece is a new value: what the blob held goes.
sb4 TOCICommand::OutBindCallback(void* Context, OCIBind* Bind, ub4 /*Iteration*/, ub4 /*Index*/,
                                 void** Buffer, ub4** Length, ub1* Piece, void** Indicator,
                                 ub2** ReturnCode) {
  auto* Command = static_cast<TOCICommand*>(Context);
  try {
    TOraParamDesc& Param = Command->PieceParam(Bind);
    TBlob& Blob = *Param.GetBlob();
    if (*Piece == OCI_ONE_PIECE) Blob.Clear();
    TPieceHeader* Next = AppendEmptyPiece(Blob);
    *Buffer = PieceData(Next);
    *Length = PieceUsedPtr(Next);
    *Indicator = Param.GetIndicatorPtr();
    *Piece = OCI_NEXT_PIECE;
    *ReturnCode = nullptr;
    return OCI_CONTINUE;
  } catch (...) {
    Command->KeepCallbackError();
    return OCI_ERROR;
  }
}

// --- Polling -------------------------------------------------------------------------------
//
// For a client that asks for pieces (OCI_NEED_DATA) instead of calling the
// callbacks. The layer registers its callbacks with every piecewise bind, so
// a client that honours them never asks.

TOCICommand::TPieceRequest TOCICommand::AskedPiece() {
  TPieceRequest Request;
  GetPieceInfo(Request.Handle, Request.InOut, Request.Iteration, Request.Index, Request.Piece);
  return Request;
}

sword TOCICommand::PollPieces(sword Status) {
  if (Status != OCI_NEED_DATA) return Status;
  TPieceRequest Request = AskedPiece();
  while (Status == OCI_NEED_DATA) {
    TBlob& Blob = *PieceParam(Request.Handle).GetBlob();
    Status = Request.InOut == OCI_PARAM_IN ? SendPieces(Blob, Request)
                                           : ReceivePieces(Blob, Request, OCI_HTYPE_BIND, nullptr,
                                                           [this] { return InternalExecute(OCI_DEFAULT); });
  }
  return Status;
}

bool TOCICommand::WantsPiece(sword Status) const {
  if (FOCICallStyle == OCI73) return Status == V2NeedInputPiece || Status == V2NeedOutputPiece;
  return Status == OCI_NEED_DATA;
}

// An empty blob sends one empty last piece.
sword TOCICommand::SendPieces(TBlob& Blob, TPieceRequest& Request) {
  TPieceHeader* Piece = Blob.GetFirstPiece();
  if (Piece == nullptr) {
    ub4 Length = 0;
    SetPieceInfo(Request.Handle, OCI_HTYPE_BIND, nullptr, Length, &EmptyPiece, OCI_LAST_PIECE);
    const sword Status = InternalExecute(OCI_DEFAULT);
    if (WantsPiece(Status)) Request = AskedPiece();
    return Status;
  }
  sword Status = OCI_NEED_DATA;
  for (; Piece != nullptr; Piece = Piece->Next) {
    ub4 Length = Piece->Used;
    SetPieceInfo(Request.Handle, OCI_HTYPE_BIND, nullptr, Length, PieceData(Piece),
                 Piece->Next == nullptr ? OCI_LAST_PIECE : Request.Piece);
    Status = InternalExecute(OCI_DEFAULT);
    if (!WantsPiece(Status)) break;
    Request = AskedPiece();
    if (Request.Piece == OCI_FIRST_PIECE || Request.Piece == OCI_ONE_PIECE) break;
  }
  return Status;
}

sword TOCICommand::ReceivePieces(TBlob& Blob, TPieceRequest& Request, ub4 HandleType, sb2* Indicator,
                                 const std::function<sword()>& Next) {
  Blob.Clear();
  sword Status;
  do {
    TPieceHeader* Piece;
    Blob.AllocPiece(Piece, Blob.PieceSize);
    ub4 Length = Blob.PieceSize;
    try {
      SetPieceInfo(Request.Handle, HandleType, Indicator, Length, PieceData(Piece), Request.Piece);
      Status = Next();
    } catch (...) {
      Blob.FreePiece(Piece);
      throw;
    }
    Piece->Used = Length;
    if (Length < Blob.PieceSize) Blob.CompressPiece(Piece);
    if (Piece != nullptr) Blob.AppendPiece(Piece);
    if (WantsPiece(Status)) Request = AskedPiece();
  } while (WantsPiece(Status) && Request.Piece != OCI_FIRST_PIECE && Request.Piece != OCI_ONE_PIECE);
  return Status;
}

// --- The record set's define callback ------------------------------------------------------

// Row r of a fetch is the r-th item from FetchItem.
sb4 TOCIRecordSet::DefineCallback(void* Context, OCIDefine* Define, ub4 Iteration, void** Buffer,
                                  ub4** Length, ub1* Piece, void** Indicator, ub2** ReturnCode) {
  auto* RecordSet = static_cast<TOCIRecordSet*>(Context);
  try {
    TFieldDesc* Field = nullptr;
    for (int i = 0; i < RecordSet->GetFieldCount() && Field == nullptr; ++i)
      if (RecordSet->Fields()[i]->DefineHandle == Define) Field = RecordSet->Fields()[i];
    QV_ASSERT(Field != nullptr, Module);
    auto* Item = reinterpret_cast<TItemHeader*>(reinterpret_cast<char*>(RecordSet->FFetchItem) +
                                                std::size_t{Iteration} * ItemSize(RecordSet->FRecordSize));
    char* Record = ItemRecord(Item);
    auto* Blob = static_cast<TBlob*>(ReadSlot<TSharedObject*>(Record + Field->Offset));
    TPieceHeader* Next = AppendEmptyPiece(*Blob);
    *Buffer = PieceData(Next);
    *Length = PieceUsedPtr(Next);
    char* RowIndicator = reinterpret_cast<char*>(RecordSet->IndicatorPtr(Record, *Field));
    if (IndicatorMovesWithRow()) RowIndicator -= std::size_t{Iteration} * sizeof(sb2);
    *Indicator = RowIndicator;
    *Piece = OCI_NEXT_PIECE;
    *ReturnCode = nullptr;
    return OCI_CONTINUE;
  } catch (...) {
    RecordSet->FOCICommand->KeepCallbackError();
    return OCI_ERROR;
  }
}
