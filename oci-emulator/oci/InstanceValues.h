#pragma once
// The one conversion between the client's values (instances, elements and
// their parts, ValueMemory.h) and the server's (ObjectValues.h), both ways:
// what binds, defines, pins and flushes carry across.
//
// Client to server: a null indicator is a Null value, so is an empty string
// (the server keeps no empty text), and a nested table's deleted elements
// are left out, as the server keeps none. Server to client: the value is
// filled into the client's memory in place, so its strings, collections and
// REFs keep their addresses; a Null object comes out with every indicator
// in it null.

#include "oci-emulator/oci/ValueMemory.h"
#include "oci-emulator/server/ObjectValues.h"

TObjectValue ValueOf(TObjectCache& cache, const TValueShape& shape, const std::byte* data,
                     const OCIInd* indicators);

// ORA-00932 for a value of a kind the shape does not hold; ORA-22909 for more
// elements than a VARRAY takes.
void FillValue(TObjectCache& cache, const TValueShape& shape, const TObjectValue& value, std::byte* data,
               OCIInd* indicators);
