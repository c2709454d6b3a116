/*
 * Turns environment variables and scene text into the plain structs that the rest of the emulator
 * works from. ReadConfig fetches its settings through Env and passes the camera list to
 * ParseCameras, which cuts it at ';' and has ParseCamera read one entry at a time. Parsing reports
 * no errors: unknown keys are skipped, and a number that atoi cannot read becomes 0. ParseScene
 * works apart from the environment, laying a short text over a base scene.
 */
#include "EmuConfig.h"

#include <cstdlib>
#include <linux/videodev2.h>
#include <sstream>

namespace vexo_camera_emu {

namespace {

// Empty pieces are dropped, so "a;;b" gives two parts and an empty text gives none.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// The fallback stands in only for an unset variable; one that is set but empty yields an empty
// string.
std::string Env(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// 0 marks an unknown name, which ParseCamera leaves out of the list.
uint32_t FourCC(const std::string& text) {
    if (text == "MJPG") return V4L2_PIX_FMT_MJPEG;
    if (text == "YUYV") return V4L2_PIX_FMT_YUYV;
    return 0;
}

CameraSpec ParseCamera(const std::string& text) {
    CameraSpec spec;
    const size_t colon = text.find(':');
    // Without a colon the whole text is taken, so "3" is node 3 with the default settings.
    spec.node = std::atoi(text.substr(0, colon).c_str());
    const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    for (const std::string& item : Split(rest, ',')) {
        const size_t eq = item.find('=');
        // An item without '=' is all key with an empty value. A bare "hue" therefore switches hue
        // on, since "" differs from "0".
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        if (key == "meta") spec.meta = true;
        else if (key == "name") spec.name = value;
        else if (key == "vid") spec.vid = value;
        else if (key == "pid") spec.pid = value;
        else if (key == "serial") spec.serial = value;
        else if (key == "buffers") spec.buffers = static_cast<uint32_t>(std::atoi(value.c_str()));
        else if (key == "gray") spec.grayJpeg = value != "0";
        else if (key == "bigbuf") spec.bigBuffers = value != "0";
        else if (key == "hue") spec.hue = value != "0";
        else if (key == "nocap") spec.noCapability = value != "0";
        else if (key == "nomap") spec.noMapping = value != "0";
        else if (key == "formats") {
            for (const std::string& f : Split(value, '+'))
                if (uint32_t code = FourCC(f)) spec.formats.push_back(code);
        } else if (key == "sizes") {
            for (const std::string& s : Split(value, '+')) {
                const size_t x = s.find('x');
                if (x == std::string::npos) continue;
                spec.sizes.push_back({static_cast<uint32_t>(std::atoi(s.substr(0, x).c_str())),
                                      static_cast<uint32_t>(std::atoi(s.substr(x + 1).c_str()))});
            }
        }
    }
    // Done after the loop, so the position of "meta" among the keys does not matter. Other nodes
    // end up with at least one format and one size, which EmuNode::SetFormat needs when it takes
    // element 0.
    if (spec.meta) {
        spec.formats.clear();
        spec.sizes.clear();
    } else {
        if (spec.formats.empty()) spec.formats = {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG};
        if (spec.sizes.empty()) spec.sizes = {{1920, 1080}, {1280, 720}, {640, 480}};
    }
    return spec;
}

}  // namespace

std::vector<CameraSpec> ParseCameras(const std::string& text) {
    std::vector<CameraSpec> cameras;
    for (const std::string& item : Split(text, ';')) cameras.push_back(ParseCamera(item));
    return cameras;
}

SceneSpec ParseScene(const std::string& text, const SceneSpec& base) {
    SceneSpec scene = base;
    // The first line that is not empty, without its newline.
    const std::string word = Split(text, '\n').empty() ? "" : Split(text, '\n').front();
    if (word.rfind("none", 0) == 0) scene.sheet = false;
    else if (!word.empty()) {
        // An angle also brings the sheet back when the base scene has none; an empty text keeps
        // the base as it is.
        scene.sheet = true;
        scene.angle = std::atof(word.c_str());
    }
    return scene;
}

EmuConfig ReadConfig() {
    EmuConfig config;
    config.cameras = ParseCameras(Env("VEXO_CAMERA_EMU_CAMERAS", "0:"));
    config.scene.angle = std::atof(Env("VEXO_CAMERA_EMU_ANGLE", "10").c_str());
    config.scene.sheet = Env("VEXO_CAMERA_EMU_SHEET", "1") != "0";
    config.scene.barcode = Env("VEXO_CAMERA_EMU_BARCODE");
    config.sceneFile = Env("VEXO_CAMERA_EMU_SCENE_FILE");
    config.stopAfter = std::atol(Env("VEXO_CAMERA_EMU_STOP_AFTER", "-1").c_str());
    config.fps = std::atoi(Env("VEXO_CAMERA_EMU_FPS", "30").c_str());
    // EmuNode::Produce divides by this value, so it must not be 0.
    if (config.fps < 1) config.fps = 30;
    config.log = Env("VEXO_CAMERA_EMU_LOG");
    return config;
}

// The pointer leads into config.cameras and holds only while that vector is unchanged. With
// duplicate node numbers the first entry wins.
const CameraSpec* FindCamera(const EmuConfig& config, int node) {
    for (const CameraSpec& camera : config.cameras)
        if (camera.node == node) return &camera;
    return nullptr;
}

}  // namespace vexo_camera_emu
