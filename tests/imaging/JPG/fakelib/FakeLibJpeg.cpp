/* A stand-in libjpeg for the run-time binding's tests: exports the binding's
 * names and forwards them to the system libjpeg.so.62, injecting a fault that
 * the environment variable FAKE_LIBJPEG_FAULT chooses:
 *   error:<function>:<msg_code>[:<n>]  raise the error through error_exit
 *                                      instead of making the n-th call (default 1st)
 *   warn:<function>:<msg_code>[:<n>]   emit the warning, then make the call
 * Calls are counted per function from the moment the variable takes its value.
 * fake_libjpeg_live_objects() tells how many coder objects are alive.
 * Built with FAKE_LIBJPEG_NO_MEM it lacks jpeg_mem_dest and jpeg_mem_src, as
 * an old build without memory source and destination would. */
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <jpeglib.h>

namespace {

void* RealLibrary() {
    static void* handle = dlopen("libjpeg.so.62", RTLD_NOW | RTLD_LOCAL);
    if (!handle) abort();
    return handle;
}

template <typename F>
F Real(F, const char* name) {
    void* address = dlsym(RealLibrary(), name);
    if (!address) abort();
    return reinterpret_cast<F>(address);
}

/* Raises or emits the configured fault when this call of `function` is the chosen one. */
void Inject(const char* function, j_common_ptr cinfo) {
    static std::string current;
    static int calls = 0;
    const char* setting = getenv("FAKE_LIBJPEG_FAULT");
    if (!setting) setting = "";
    if (current != setting) {
        current = setting;
        calls = 0;
    }
    char kind[16] = {};
    char name[64] = {};
    int code = 0;
    int nth = 1;
    if (sscanf(setting, "%15[^:]:%63[^:]:%d:%d", kind, name, &code, &nth) < 3) return;
    if (strcmp(name, function) != 0 || ++calls != nth) return;
    cinfo->err->msg_code = code;
    if (strcmp(kind, "error") == 0) {
        cinfo->err->error_exit(cinfo);
        abort(); /* error_exit never returns */
    }
    cinfo->err->emit_message(cinfo, -1);
}

j_common_ptr Common(j_compress_ptr c) { return reinterpret_cast<j_common_ptr>(c); }
j_common_ptr Common(j_decompress_ptr d) { return reinterpret_cast<j_common_ptr>(d); }

}  // namespace

#define FAKE_FORWARD(fn, cinfo, ...)          \
    Inject(#fn, Common(cinfo));               \
    return Real(&fn, #fn)(cinfo, ##__VA_ARGS__)

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
/* Compression and decompression objects created and not yet destroyed. */
int liveObjects = 0;
}  // namespace

FAKE_EXPORT int fake_libjpeg_live_objects() { return liveObjects; }

FAKE_EXPORT struct jpeg_error_mgr* jpeg_std_error(struct jpeg_error_mgr* err) {
    return Real(&jpeg_std_error, "jpeg_std_error")(err);
}
FAKE_EXPORT void jpeg_CreateCompress(j_compress_ptr cinfo, int version, size_t structsize) {
    Inject("jpeg_CreateCompress", Common(cinfo));
    Real(&jpeg_CreateCompress, "jpeg_CreateCompress")(cinfo, version, structsize);
    ++liveObjects;
}
FAKE_EXPORT void jpeg_stdio_dest(j_compress_ptr cinfo, FILE* outfile) { FAKE_FORWARD(jpeg_stdio_dest, cinfo, outfile); }
FAKE_EXPORT void jpeg_set_defaults(j_compress_ptr cinfo) { FAKE_FORWARD(jpeg_set_defaults, cinfo); }
FAKE_EXPORT void jpeg_set_quality(j_compress_ptr cinfo, int quality, boolean force_baseline) {
    FAKE_FORWARD(jpeg_set_quality, cinfo, quality, force_baseline);
}
FAKE_EXPORT void jpeg_start_compress(j_compress_ptr cinfo, boolean write_all_tables) {
    FAKE_FORWARD(jpeg_start_compress, cinfo, write_all_tables);
}
FAKE_EXPORT JDIMENSION jpeg_write_scanlines(j_compress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION num_lines) {
    FAKE_FORWARD(jpeg_write_scanlines, cinfo, scanlines, num_lines);
}
FAKE_EXPORT void jpeg_finish_compress(j_compress_ptr cinfo) { FAKE_FORWARD(jpeg_finish_compress, cinfo); }
FAKE_EXPORT void jpeg_destroy_compress(j_compress_ptr cinfo) {
    Inject("jpeg_destroy_compress", Common(cinfo));
    const bool live = cinfo->mem != nullptr;
    Real(&jpeg_destroy_compress, "jpeg_destroy_compress")(cinfo);
    if (live) --liveObjects;
}
FAKE_EXPORT void jpeg_CreateDecompress(j_decompress_ptr cinfo, int version, size_t structsize) {
    Inject("jpeg_CreateDecompress", Common(cinfo));
    Real(&jpeg_CreateDecompress, "jpeg_CreateDecompress")(cinfo, version, structsize);
    ++liveObjects;
}
FAKE_EXPORT void jpeg_stdio_src(j_decompress_ptr cinfo, FILE* infile) { FAKE_FORWARD(jpeg_stdio_src, cinfo, infile); }
FAKE_EXPORT int jpeg_read_header(j_decompress_ptr cinfo, boolean require_image) {
    FAKE_FORWARD(jpeg_read_header, cinfo, require_image);
}
FAKE_EXPORT boolean jpeg_start_decompress(j_decompress_ptr cinfo) { FAKE_FORWARD(jpeg_start_decompress, cinfo); }
FAKE_EXPORT JDIMENSION jpeg_read_scanlines(j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines) {
    FAKE_FORWARD(jpeg_read_scanlines, cinfo, scanlines, max_lines);
}
FAKE_EXPORT boolean jpeg_finish_decompress(j_decompress_ptr cinfo) { FAKE_FORWARD(jpeg_finish_decompress, cinfo); }
FAKE_EXPORT void jpeg_destroy_decompress(j_decompress_ptr cinfo) {
    Inject("jpeg_destroy_decompress", Common(cinfo));
    const bool live = cinfo->mem != nullptr;
    Real(&jpeg_destroy_decompress, "jpeg_destroy_decompress")(cinfo);
    if (live) --liveObjects;
}
#ifndef FAKE_LIBJPEG_NO_MEM
FAKE_EXPORT void jpeg_mem_dest(j_compress_ptr cinfo, unsigned char** outbuffer, unsigned long* outsize) {
    FAKE_FORWARD(jpeg_mem_dest, cinfo, outbuffer, outsize);
}
FAKE_EXPORT void jpeg_mem_src(j_decompress_ptr cinfo, const unsigned char* inbuffer, unsigned long insize) {
    FAKE_FORWARD(jpeg_mem_src, cinfo, inbuffer, insize);
}
#endif
