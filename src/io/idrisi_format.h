#pragma once
// The Idrisi raster documentation file (.rdc) and the value text of its
// ASCII data file.

#include <string>
#include <string_view>

#include "raster/image_header.h"

namespace kuv::io {

// The 26 documentation lines the exports write, each ended by CR LF, with
// "file type   : binary" or "file type   : ascii".
std::string idrisiDocumentationText(const ImageHeader& header, bool binary);

// A value as the ASCII data file holds it: the 7-digit single text in the
// form "0.00000000000000E+0000" (250 gives 2.50000000000000E+0002).
std::string idrisiValueText(float value);
void appendIdrisiValue(std::string& out, float value);

// The value of a documentation line: the text after its last blank, trimmed.
std::string_view idrisiLineValue(std::string_view line);

}  // namespace kuv::io
