/*
 * Throws the EListError that TList's checked index operations raise out of range.
 */
#include "framework/base/Lists.h"

#include "framework/base/SysUtils.h"

void ListIndexError(int index) {
  throw EListError(Format("List index out of bounds (%d)", index));
}
