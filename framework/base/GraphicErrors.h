#pragma once
// The errors of pictures: data that is no valid picture of its kind, and an
// operation a picture class cannot do.

#include "framework/base/Exceptions.h"

class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

class EInvalidGraphicOperation : public Exception {
public:
  using Exception::Exception;
};
