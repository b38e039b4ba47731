/*
 * Renders an SVG text into PNG bytes with librsvg and cairo, whose functions are looked up by name
 * at run time. rsvg() loads the library and fills a table of function pointers, which stays for
 * later calls. renderPng then parses the text, asks its size, creates a surface and a drawing
 * context, renders, and streams the PNG through writeToSink. Objects of the libraries are held in
 * Owned, so an early return releases them in reverse order of creation.
 */
#include "png_render.h"

#include <dlfcn.h>
#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace orvidan::num {
namespace {

// The C interface of librsvg, GLib and cairo that the rendering uses, as the
// libraries' own headers declare it; the objects stay opaque.
struct RsvgRectangle {
  double x;
  double y;
  double width;
  double height;
};
// takeMessage reads the message straight from this struct, so its fields must keep GLib's order
// and types.
struct GError {
  std::uint32_t domain;
  int code;
  char* message;
};
using CairoWrite = int (*)(void* closure, const unsigned char* data, unsigned int length);

// These numbers must equal cairo's own enum values, since they cross the library boundary as plain
// ints.
constexpr int kCairoFormatArgb32 = 0;
constexpr int kCairoStatusSuccess = 0;
constexpr int kCairoStatusWriteError = 11;
constexpr const char* kLibrary = "librsvg-2.so.2";
// When set, names the file to load instead (tests name a missing one).
constexpr const char* kLibraryVariable = "ORVIDAN_NUM_RSVG_LIBRARY";

// The compiler cannot check these signatures against the loaded library: a wrong one still
// compiles and goes wrong at the call.
struct Rsvg {
  void* (*newFromData)(const unsigned char* data, std::size_t length, GError** error) = nullptr;
  int (*intrinsicSize)(void* handle, double* width, double* height) = nullptr;
  int (*render)(void* handle, void* cairo, const RsvgRectangle* viewport, GError** error) =
      nullptr;
  void (*unref)(void* object) = nullptr;
  void (*freeError)(GError* error) = nullptr;
  void* (*createSurface)(int format, int width, int height) = nullptr;
  void (*destroySurface)(void* surface) = nullptr;
  void* (*create)(void* surface) = nullptr;
  void (*destroy)(void* cairo) = nullptr;
  int (*status)(void* cairo) = nullptr;
  int (*writePng)(void* surface, CairoWrite write, void* closure) = nullptr;
};

template <class F>
bool bind(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

// The loaded library, or null with the reason in `why`; a failure is tried
// again on the next call.
const Rsvg* rsvg(std::string& why) {
  static Rsvg loaded;
  // newFromData doubles as the mark that loading succeeded, since `loaded` is assigned below from
  // a complete table.
  if (loaded.newFromData != nullptr) return &loaded;
  const char* chosen = std::getenv(kLibraryVariable);
  const char* name = chosen != nullptr && *chosen != '\0' ? chosen : kLibrary;
  // RTLD_NOW resolves the library's undefined symbols here, so a broken installation fails with a
  // reason instead of in the middle of rendering.
  void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : name;
    return nullptr;
  }
  // cairo and GLib come with librsvg: dlsym finds them among its dependencies.
  Rsvg found;
  if (!bind(library, "rsvg_handle_new_from_data", found.newFromData) ||
      !bind(library, "rsvg_handle_get_intrinsic_size_in_pixels", found.intrinsicSize) ||
      !bind(library, "rsvg_handle_render_document", found.render) ||
      !bind(library, "g_object_unref", found.unref) ||
      !bind(library, "g_error_free", found.freeError) ||
      !bind(library, "cairo_image_surface_create", found.createSurface) ||
      !bind(library, "cairo_surface_destroy", found.destroySurface) ||
      !bind(library, "cairo_create", found.create) ||
      !bind(library, "cairo_destroy", found.destroy) ||
      !bind(library, "cairo_status", found.status) ||
      !bind(library, "cairo_surface_write_to_png_stream", found.writePng)) {
    why = std::string(name) + ": chybi funkce librsvg 2.52 nebo cairo";
    ::dlclose(library);
    return nullptr;
  }
  // The handle from dlopen is neither kept nor closed on this path, so the pointers stay valid
  // until the process ends.
  loaded = found;
  return &loaded;
}

// Hands cairo's PNG bytes to the sink; a failed write stops cairo.
struct PngSink {
  ByteSink* sink;
  bool failed = false;
};

int writeToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<PngSink*>(closure);
  if (!out->sink->write(std::string_view(reinterpret_cast<const char*>(data), length))) {
    // Tells renderPng that the sink refused the bytes, as against cairo failing by itself.
    out->failed = true;
    return kCairoStatusWriteError;
  }
  return kCairoStatusSuccess;
}

// Owns one object of the libraries until the end of the scope.
class Owned {
 public:
  Owned(void* object, void (*release)(void*)) : object_(object), release_(release) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (object_ != nullptr) release_(object_);
  }
  void* get() const { return object_; }

 private:
  void* object_;
  void (*release_)(void*);
};

// The GError's message, which is then freed.
std::string takeMessage(const Rsvg& library, GError* error, const char* otherwise) {
  if (error == nullptr) return otherwise;
  // The text belongs to the error and must be copied before freeError.
  std::string message = error->message != nullptr ? error->message : otherwise;
  library.freeError(error);
  return message;
}

}  // namespace

bool isPngName(const char* path) {
  const std::size_t length = std::strlen(path);
  // The length test keeps the pointer from going before the start of a shorter name; ".png" alone
  // passes.
  return length >= 4 && ::strcasecmp(path + length - 4, ".png") == 0;
}

bool pngAvailable(std::string& why) { return rsvg(why) != nullptr; }

bool renderPng(std::string_view svg, ByteSink& sink, std::string& why) {
  why.clear();
  const Rsvg* library = rsvg(why);
  if (library == nullptr) return false;
  GError* error = nullptr;
  Owned handle(library->newFromData(reinterpret_cast<const unsigned char*>(svg.data()),
                                    svg.size(), &error),
               library->unref);
  if (handle.get() == nullptr) {
    why = takeMessage(*library, error, "SVG nelze precist");
    return false;
  }
  double width = 0;
  double height = 0;
  // Written as !(width >= 1) so that NaN is refused too.
  if (library->intrinsicSize(handle.get(), &width, &height) == 0 || !(width >= 1) ||
      !(height >= 1)) {
    why = "obrazek nema rozmery v pixelech";
    return false;
  }
  // Rounded up to keep a partial last pixel: a width of 320.4 gives 321 columns.
  const int columns = static_cast<int>(std::ceil(width));
  const int rows = static_cast<int>(std::ceil(height));
  Owned surface(library->createSurface(kCairoFormatArgb32, columns, rows),
                library->destroySurface);
  // cairo returns an error object rather than null when it cannot create a surface, and a context
  // made on it carries the error, so one status check covers both.
  Owned cairo(library->create(surface.get()), library->destroy);
  if (library->status(cairo.get()) != kCairoStatusSuccess) {
    why = "nedostatek pameti pro obrazek";
    return false;
  }
  // The unrounded size, so the picture is not stretched to the rounded surface.
  const RsvgRectangle viewport{0, 0, width, height};
  if (library->render(handle.get(), cairo.get(), &viewport, &error) == 0) {
    why = takeMessage(*library, error, "SVG nelze vykreslit");
    return false;
  }
  PngSink out{&sink};
  const int written = library->writePng(surface.get(), writeToSink, &out);
  if (written == kCairoStatusSuccess) return true;
  if (!out.failed) why = "PNG nelze zapsat";
  return false;
}

}  // namespace orvidan::num
