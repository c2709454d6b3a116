#include "IdCardSupport.h"

#include <dlfcn.h>
#include <jpeglib.h>
#include <openssl/evp.h>

#include <cstdlib>

namespace cardeon_test {

namespace emu = vexo_card_emu;

std::vector<std::string> ExpectedTextFields(const emu::IdHolder& h) {
    const std::string gender = h.sex == "1" ? "男" : h.sex == "2" ? "女" : "未说明";
    switch (h.kind) {
    case emu::IdKind::Foreigner:
        return {"I", h.name, h.nameEn, gender, h.sex, "美国", h.nation, h.birth, "", h.number, h.authority,
                h.validFrom, h.validTo, h.version};
    case emu::IdKind::HongKongMacaoTaiwan:
        return {"J", h.name, "", gender, h.sex, "", h.passNumber, h.birth, h.address, h.number, h.authority,
                h.validFrom, h.validTo, h.version};
    case emu::IdKind::Resident:
    default:
        return {"A", h.name, "", gender, h.sex, h.nation == "01" ? "汉" : "?", h.nation, h.birth, h.address, h.number,
                h.authority, h.validFrom, h.validTo, ""};
    }
}

std::vector<std::string> SplitRecord(const std::string& record) {
    std::vector<std::string> parts(1);
    for (char c : record) {
        if (c == ':') parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

std::string Unbase64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return std::string();
    size_t pad = 0;
    for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++pad;
    out.resize(size_t(n) - pad);
    return out;
}

DecodedJpeg DecodeJpeg(const std::string& jpeg) {
    DecodedJpeg result;
    if (jpeg.size() < 4 || (unsigned char)jpeg[0] != 0xFF || (unsigned char)jpeg[1] != 0xD8) return result;
    jpeg_decompress_struct d;
    jpeg_error_mgr e;
    d.err = jpeg_std_error(&e);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    result.width = int(d.output_width);
    result.height = int(d.output_height);
    result.rgb.resize(size_t(result.width) * size_t(result.height) * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = result.rgb.data() + size_t(d.output_scanline) * size_t(result.width) * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return result;
}

std::string ExpectedPhotoJpeg(const Bytes& message, const std::string& welkorPath) {
    void* welkor = dlopen(welkorPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto unpack = welkor ? reinterpret_cast<int (*)(char*, char*, int)>(dlsym(welkor, "unpack")) : nullptr;
    std::vector<char> in(message.begin(), message.end()), pixels(38556, 0);
    const bool decoded = unpack && unpack(in.data(), pixels.data(), 498) == 1;
    if (welkor) dlclose(welkor);
    if (!decoded) return std::string();
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 102;
    c.image_height = 126;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 70, TRUE);
    jpeg_start_compress(&c, TRUE);
    for (int row = 125; row >= 0; --row) {  // the decoder's rows run bottom up
        JSAMPROW p = reinterpret_cast<unsigned char*>(pixels.data()) + row * 306;
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string jpeg(reinterpret_cast<char*>(out), size);
    std::free(out);
    return jpeg;
}

}  // namespace cardeon_test
