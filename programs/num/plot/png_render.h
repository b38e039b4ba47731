// PNG pictures: an SVG picture rendered into PNG bytes by librsvg (Debian's
// librsvg2-2, with cairo), which is mapped on the first use only, so that a
// machine without it still runs every other command, and the other commands
// do not load it; $ORVIDAN_NUM_RSVG_LIBRARY, when set, names the file to load
// instead. Once loaded it stays for the process. One thread.
#pragma once

#include <string>
#include <string_view>

#include "byte_sink.h"

namespace orvidan::num {

// True when the picture's name ends in .png (letter case ignored).
bool isPngName(const char* path);

// True when librsvg can be loaded; otherwise `why` tells the loader's reason.
bool pngAvailable(std::string& why);

// Renders the SVG document `svg` at its own size and writes it as PNG into
// `sink`. False with the reason in `why` when librsvg cannot load or render
// it; false with `why` empty when the sink failed.
bool renderPng(std::string_view svg, ByteSink& sink, std::string& why);

}  // namespace orvidan::num
