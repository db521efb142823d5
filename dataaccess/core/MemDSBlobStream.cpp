// Streams over blob and memo fields: every call goes to the record source with
// the field's number and the record buffer the stream was made on.

#include "dataaccess/core/MemDS.h"

#include "framework/base/Application.h"
#include "framework/base/SysUtils.h"

#include <algorithm>

namespace {

TBlobField* AsBlobField(TField* Field) {
  return dynamic_cast<TBlobField*>(Field);
}

} // namespace

TBlobStream::TBlobStream(TField* Field, TBlobStreamMode Mode)
    : FField(Field), FDataSet(dynamic_cast<TMemDataSet*>(Field->DataSet())), FFieldNo(Field->FieldNo()) {
  QV_ASSERT(FDataSet, "MemDS");
  if (!FDataSet->GetActiveRecBuf(FBuffer)) return;

  if (FDataSet->State() == dsFilter)
    DatabaseError(Format("Cannot access field '%s' in a filter", Field->DisplayName().c_str()), FDataSet);
  const TBlobField* Blob = AsBlobField(Field);
  if (!(Blob && Blob->Modified()) && Mode != bmRead) {
    if (Field->ReadOnly())
      DatabaseError(Format("Field '%s' cannot be modified", Field->DisplayName().c_str()), FDataSet);
    if (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert)
      DatabaseError("Dataset not in edit or insert mode", FDataSet);
  }
  FOpened = true;
  if (Mode == bmWrite) SetSize(0);
}

TBlobStream::~TBlobStream() {
  if (!FModified) return;
  if (TBlobField* Blob = AsBlobField(FField)) Blob->SetModified(true);
  // A destructor must not throw: what the field-change handlers raise goes to the
  // application's handler, as any other exception nobody is left to catch.
  try {
    FDataSet->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(FField));
  } catch (...) {
    HandleException();
  }
}

std::int64_t TBlobStream::Read(void* Buffer, std::int64_t Count) {
  if (!FOpened || FPosition < 0) return 0;
  // The record store reads to the end when asked for 0 bytes, so a request that
  // cannot be met must not reach it.
  Count = std::min(Count, Size() - FPosition);
  if (Count <= 0) return 0;
  const std::uint32_t Done = FDataSet->Data()->ReadBlob(
      FFieldNo, FBuffer, static_cast<std::uint32_t>(FPosition), static_cast<std::uint32_t>(Count), Buffer);
  FPosition += Done;
  return Done;
}

std::int64_t TBlobStream::Write(const void* Buffer, std::int64_t Count) {
  if (!FOpened || FPosition < 0 || Count <= 0) return 0;
  FDataSet->Data()->WriteBlob(FFieldNo, FBuffer, static_cast<std::uint32_t>(FPosition),
                              static_cast<std::uint32_t>(Count), Buffer);
  FPosition += Count;
  FModified = true;
  return Count;
}

std::int64_t TBlobStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  FPosition = SeekTarget(FPosition, Offset, Origin);
  return FPosition;
}

std::int64_t TBlobStream::Size() {
  return FOpened ? FDataSet->Data()->GetBlobSize(FFieldNo, FBuffer) : 0;
}

void TBlobStream::SetSize(std::int64_t Size) {
  if (!FOpened || Size < 0) return;
  FDataSet->Data()->TruncateBlob(FFieldNo, FBuffer, static_cast<std::uint32_t>(Size));
  FModified = true;
}

void TBlobStream::Truncate() {
  SetSize(FPosition);
}

std::unique_ptr<TStream> TMemDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  return std::make_unique<TBlobStream>(Field, Mode);
}
