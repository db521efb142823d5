#include "framework/base/JpegCodec.h"

#include "framework/base/GraphicErrors.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace {

// A limit on the pixels of one picture, so that a file cannot make the reader
// allocate more than a few hundred megabytes.
constexpr std::uint64_t MaxPixels = 1ull << 26;

struct TErrorManager {
  jpeg_error_mgr Public; // first, so that libjpeg's pointer is ours too
  std::jmp_buf Exit;
  char Message[JMSG_LENGTH_MAX];
  bool Warned; // libjpeg met damaged data and went on (a file cut short)
};

extern "C" void ErrorExit(j_common_ptr info) {
  auto* errors = reinterpret_cast<TErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->Message);
  std::longjmp(errors->Exit, 1);
}

// Corrupt data is reported as a warning and the decoder carries on with grey
// blocks; a picture read from a damaged file is refused all the same.
extern "C" void EmitMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<TErrorManager*>(info->err);
  if (level >= 0 || errors->Warned) return;
  errors->Warned = true;
  (*info->err->format_message)(info, errors->Message);
}

void InitErrors(TErrorManager& errors) {
  jpeg_std_error(&errors.Public);
  errors.Public.error_exit = ErrorExit;
  errors.Public.emit_message = EmitMessage;
  errors.Message[0] = '\0';
  errors.Warned = false;
}

// The functions that hold a setjmp hold only C objects; they return false with
// the message in the error manager.
bool Decode(const std::uint8_t* data, std::size_t size, TRgbImage& image, TErrorManager& errors) {
  jpeg_decompress_struct info;
  info.err = &errors.Public;
  if (setjmp(errors.Exit)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (static_cast<std::uint64_t>(info.output_width) * info.output_height > MaxPixels) {
    std::snprintf(errors.Message, sizeof errors.Message, "Picture too large (%ux%u)", info.output_width,
                  info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  image.Width = static_cast<int>(info.output_width);
  image.Height = static_cast<int>(info.output_height);
  image.Pixels.resize(static_cast<std::size_t>(image.Width) * image.Height * 3);
  while (info.output_scanline < info.output_height && !errors.Warned) {
    JSAMPROW row = image.Pixels.data() + static_cast<std::size_t>(info.output_scanline) * image.Width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  if (!errors.Warned) jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return !errors.Warned;
}

bool Encode(const TRgbImage& image, int quality, unsigned char*& out, unsigned long& outSize,
            TErrorManager& errors) {
  jpeg_compress_struct info;
  info.err = &errors.Public;
  if (setjmp(errors.Exit)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = static_cast<JDIMENSION>(image.Width);
  info.image_height = static_cast<JDIMENSION>(image.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPLE*>(image.Pixels.data() + static_cast<std::size_t>(info.next_scanline) *
                                                               image.Width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

} // namespace

TRgbImage DecodeJpeg(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) throw EInvalidGraphic("JPEG image is empty");
  TRgbImage image;
  TErrorManager errors;
  InitErrors(errors);
  if (!Decode(Data, Size, image, errors))
    throw EInvalidGraphic(std::string("JPEG image is not valid: ") + errors.Message);
  return image;
}

std::vector<std::uint8_t> EncodeJpeg(const TRgbImage& Image, int Quality) {
  if (Image.Width <= 0 || Image.Height <= 0 ||
      Image.Pixels.size() != static_cast<std::size_t>(Image.Width) * Image.Height * 3)
    throw EInvalidGraphicOperation("Cannot write an empty picture as JPEG");
  TErrorManager errors;
  InitErrors(errors);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool written = Encode(Image, Quality, out, outSize, errors);
  std::vector<std::uint8_t> bytes;
  if (written) bytes.assign(out, out + outSize);
  std::free(out);
  if (!written) throw EInvalidGraphicOperation(std::string("JPEG encoding error: ") + errors.Message);
  return bytes;
}
