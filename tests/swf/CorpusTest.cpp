// Runs the engine over the visual corpus (../shared/corpus/visual): each case is rendered after
// its frames and compared with its expected image by its own tolerance and outlier count.
// Cases listed as supported must pass; the others are reported with the feature they need.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FontFiles.h"
#include "swf/Player.h"

namespace fs = std::filesystem;

namespace {

// Every case of the corpus: supported ones must pass; the rest name what they need.
struct CaseStatus {
    // Must equal the case's directory name exactly, since the test looks cases up by directory
    // filename in a map built from this table.
    const char* name;
    // A non-null text is printed as the reason when the case is reported as unsupported, and it
    // takes precedence over the family label in kFamilies.
    const char* missing;  // nullptr: expected to pass
};

// Only entries with a null reason are required to pass. Unlisted cases are still run when their
// spec raises no objection, and are reported with a family label or "not yet examined".
const CaseStatus kCases[] = {
    {"simple_shapes__gradients__focal_radial", nullptr},
    {"simple_shapes__gradients__gradients", nullptr},
    {"simple_shapes__gradients__reflect", nullptr},
    {"simple_shapes__gradients__repeat", nullptr},
    {"simple_shapes__winding_rule", nullptr},
    {"color_transform_issue_9698", nullptr},
    {"gradient_issue_9892", nullptr},
    {"gradient_radial_same_ratios", nullptr},
    {"gradient_same_ratios", nullptr},
    {"gradient_nonsequential_ratios", nullptr},
    {"cache_as_bitmap__nested_color_transform", nullptr},
    {"cache_as_bitmap__nested_matrix", nullptr},
    {"cache_as_bitmap__shape_changed", nullptr},
    {"simple_shapes__layers", nullptr},
    {"edittext__edittext_negative_bounds", nullptr},
    {"simple_shapes__masks", nullptr},
    {"simple_shapes__masks_equal_clipdepth", nullptr},
    {"simple_shapes__heavy_tesselation", nullptr},
    {"cache_as_bitmap__avm1_color", nullptr},
    {"cache_as_bitmap__color_transform", nullptr},
    {"cache_as_bitmap__nested_rotation", nullptr},
    {"cache_as_bitmap__avm2_button", "ActionScript 3"},
    {"cache_as_bitmap__contains_grown_filter", nullptr},
    {"cache_as_bitmap__drawing_api", nullptr},
    {"cache_as_bitmap__text", "device fonts: its picture draws Times New Roman with the sans-serif face its player was given"},
    {"fonts__leading_define_font", nullptr},
    {"edittext__edittext_device_transform_small_shear", nullptr},
    {"opaque_background", nullptr},
    {"simple_shapes__scroll_rect_mask", nullptr},
    {"simple_shapes__text_field_mask", "ActionScript 3 text fields"},
    {"text__String_path_variable_button", "device fonts: its picture draws _typewriter with its player's default sans-serif face"},
    {"drawing_api__cursor", nullptr},
    {"drawing_api__fills_and_lines", nullptr},
    {"filters__avm1_convolution_initialization", "filters: a ConvolutionFilter's first member as the constructor leaves it"},
    {"filters__drop_shadow_angles", nullptr},
    {"filters__drop_shadow", "device fonts: its labels K and I are drawn in its player's default face"},
    {"filters__glow", "device fonts: its labels K and I are drawn in its player's default face"},
    {"filters__glow_with_alpha_strength", "device fonts in its labels; glows of 20 pixels a little fainter than its player's"},
    {"filters__color_matrix", "four pixels of an aliased diagonal edge of the filtered bitmap"},
    {"filters__drop_shadow_scales_with_screen", "a rotated filtered bitmap: one aliased edge row differs"},
    {"filters__blur_size_grows", "a blur then a glow of 30 pixels: edges up to 13 levels off"},
    {"filters__blur_scales_with_screen", "the blurred clip under a scaled stage is 3 pixels larger and 2 lower in its picture than drawn here"},
    {"filters__any_blur_scales_with_screen", nullptr},
    {"filters__bevel_full", "bevels: the edge colours and their reach differ from its player's"},
    {"filters__bevel_inner", "bevels: the edge colours and their reach differ from its player's"},
    {"filters__bevel_outer", "bevels: the edge colours and their reach differ from its player's"},
    {"blend_modes__add", nullptr},
    {"blend_modes__overlay", nullptr},
    {"blend_modes__layer_alpha", nullptr},
    {"blend_modes__erase_no_layer", nullptr},
    {"blend_modes__alpha_no_layer", nullptr},
    {"blend_modes__darken", nullptr},
    {"blend_modes__difference", nullptr},
    {"blend_modes__hardlight", nullptr},
    {"blend_modes__invert", nullptr},
    {"blend_modes__layer_erase", nullptr},
    {"blend_modes__multiply", nullptr},
    {"blend_modes__overlay_onto_stage", nullptr},
    {"blend_modes__screen", nullptr},
    {"blend_modes__subtract", nullptr},
};

// Families of cases that need what a later release builds.
const std::pair<const char*, const char*> kFamilies[] = {
    {"blend_modes__", "blend modes"},
    {"filters__", "filters"},
    {"video__", "video"},
    {"edittext__", "editable text"},
    {"focus_highlight__", "input and focus"},
    {"fonts__", "text fields made by script"},
    {"scale_rotation_cache", "ActionScript 3"},
};

// The environment variable, when set, overrides the compiled-in default; the test then looks in
// its "visual" subdirectory.
std::string corpusDir() {
    if (const char* env = std::getenv("FLASHSAVER_CORPUS_DIR")) return env;
    return FLASHSAVER_CORPUS_DIR;
}

// A pixel is an outlier when any channel differs from the expected one by more than tolerance; the
// defaults of zero demand an exact match.
struct Check {
    int tolerance = 0;
    long maxOutliers = 0;
};

// A viewport size of 0 means the movie's own stage size is used; numFrames and quality keep their
// defaults unless test.toml sets them.
struct CaseRules {
    int numFrames = 1;
    std::string quality = "high";
    std::vector<Check> checks;
    int viewportWidth = 0, viewportHeight = 0;
    std::string unsupported;  // why the runner can't judge it the way the case wants
};

// Finds key anywhere in the line, then the first '=' after it, and parses with atoi, which skips
// spaces and stops at the first non-digit. For "viewport_dimensions = { width = 640, height = 480
// }" and key "height" it gives 480. A present key with a non-numeric value gives 0, not the
// fallback.
int intAfter(const std::string& line, const std::string& key, int fallback) {
    size_t p = line.find(key);
    if (p == std::string::npos) return fallback;
    p = line.find('=', p);
    if (p == std::string::npos) return fallback;
    return std::atoi(line.c_str() + p + 1);
}

// Reads the few keys of test.toml the runner uses. A case with ticks and one picture taken after
// the last tick runs that many frames; cases with several pictures are not judged yet.
CaseRules readSpec(const fs::path& toml) {
    CaseRules judging;
    std::ifstream in(toml);
    std::string line;
    std::set<std::string> images;
    // trigger keeps the last trigger value seen in any image section, not one per picture.
    int ticks = 0, trigger = 0;
    bool haveCurrent = false;
    Check current;
    // Adds the pending Check only if an image section header opened it, then resets, so a second
    // call without a new header adds nothing.
    auto finish = [&] {
        if (haveCurrent) judging.checks.push_back(current);
        haveCurrent = false;
        current = Check();
    };
    while (std::getline(in, line)) {
        // Everything after the first '#' is dropped before any key is matched.
        std::string t = line.substr(0, line.find('#'));
        // find(...) == 0 requires the key at the very start of the line, so an indented num_frames
        // is not read.
        if (t.find("num_frames") == 0) judging.numFrames = intAfter(t, "num_frames", 1);
        if (t.find("num_ticks") == 0) ticks = intAfter(t, "num_ticks", 0);
        if (t.find("known_failure") != std::string::npos) judging.unsupported = "known failure of the reference";
        // Matches both a table header such as [image_comparisons.output] and a dotted key such as
        // image_comparisons.output.tolerance = 1.
        size_t ic = t.find("image_comparisons.");
        if (ic != std::string::npos) {
            // The image's name: output, "output", "output.01"...
            size_t a = ic + std::string("image_comparisons.").size();
            std::string name;
            // A quoted name like "output.01" is taken between its quotes so its dot survives; an
            // unquoted one stops at '.', ']', '=' or a space, so
            // image_comparisons.output.tolerance yields "output".
            if (a < t.size() && t[a] == '"') name = t.substr(a + 1, t.find('"', a + 1) - a - 1);
            else name = t.substr(a, t.find_first_of(".]= ", a) - a);
            // A set, so several keys naming one image count it once.
            images.insert(name);
            if (t.find("trigger") != std::string::npos) trigger = intAfter(t.substr(t.find("trigger")), "trigger", 0);
            // Only a header line opens a new Check; a dotted-key line contributes just its name
            // and any trigger, and the continue below skips reading its other values.
            if (t[0] == '[') {
                finish();
                haveCurrent = true;
            }
            // Skipping the generic '[' test below matters: it would otherwise close the section
            // this header just opened.
            continue;
        }
        // Any other table header ends the image section, so later tolerance or max_outliers keys
        // are not attributed to it.
        if (!t.empty() && t[0] == '[') finish();
        if (haveCurrent) {
            if (t.find("tolerance") == 0) current.tolerance = intAfter(t, "tolerance", 0);
            if (t.find("max_outliers") == 0) current.maxOutliers = intAfter(t, "max_outliers", 0);
            if (t.find("trigger") == 0) trigger = intAfter(t, "trigger", 0);
        }
        // Takes the first quoted string after "quality"; without a closing quote the quality stays
        // unchanged.
        size_t q = t.find("quality");
        if (q != std::string::npos) {
            size_t a = t.find('"', q), b = a == std::string::npos ? a : t.find('"', a + 1);
            if (b != std::string::npos) judging.quality = t.substr(a + 1, b - a - 1);
        }
        if (t.find("viewport_dimensions") != std::string::npos) {
            judging.viewportWidth = intAfter(t, "width", 0);
            judging.viewportHeight = intAfter(t, "height", 0);
        }
    }
    // Flushes the last image section, which no following header closed.
    finish();
    if (images.size() > 1 && judging.unsupported.empty()) judging.unsupported = "several pictures taken on the movie's triggers";
    if (images.empty() && judging.unsupported.empty()) judging.unsupported = "no picture to compare";
    // num_ticks overrides num_frames. With num_ticks = 10 and trigger = 10 the case runs 10 frames
    // and is judged; with trigger = 5 it is marked unsupported though numFrames is still set.
    if (ticks > 0) {
        if (trigger > 0 && trigger != ticks && judging.unsupported.empty()) judging.unsupported = "picture taken on a trigger";
        judging.numFrames = ticks;
    }
    // With no image section at all, a single exact check is used.
    if (judging.checks.empty()) judging.checks.push_back(Check());
    return judging;
}

// Uses libpng's simplified API; returns false if the file cannot be opened or decoded, though w
// and h are already set when only the second step fails.
bool readPng(const fs::path& path, int& w, int& h, std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE, which sizes the buffer from it; libpng
    // converts the file to 8-bit RGBA, and a stride of 0 means rows are packed.
    image.format = PNG_FORMAT_RGBA;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

struct Outcome {
    bool pass = false;
    std::string detail;
};

Outcome runCase(const fs::path& dir, const CaseRules& judging) {
    Outcome out;
    std::ifstream in(dir / "test.swf", std::ios::binary);
    // A missing test.swf leaves bytes empty, and the failure then shows up as a load error.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Device text is drawn with the Liberation fonts, which stand in for the system's fonts the
    // pictures were made with (same metrics, other shapes).
    static const auto fonts = std::make_shared<swftools::FontFiles>();
    auto loaded = swf::Player::load(bytes.data(), bytes.size(), swf::ScriptOptions{}, fonts);
    if (!loaded.player) {
        out.detail = "load failed: " + loaded.error;
        return out;
    }
    // The loaded movie already shows its first frame, so numFrames 3 means two advances and
    // numFrames 1 means none.
    for (int f = 1; f < judging.numFrames; ++f) loaded.player->advance();
    int ew, eh;
    std::vector<uint8_t> expected;
    if (!readPng(dir / "output.expected.png", ew, eh, expected)) {
        out.detail = "expected image unreadable";
        return out;
    }
    int w = judging.viewportWidth ? judging.viewportWidth : loaded.player->stageWidth();
    int h = judging.viewportHeight ? judging.viewportHeight : loaded.player->stageHeight();
    // A size mismatch fails the case before anything is rendered, since pixels would not line up
    // index by index.
    if (w != ew || h != eh) {
        out.detail = "size " + std::to_string(w) + "x" + std::to_string(h) + " differs from expected " +
                     std::to_string(ew) + "x" + std::to_string(eh);
        return out;
    }
    std::vector<uint32_t> pixels(size_t(w) * h);
    // Pixels are packed 32-bit values with alpha in the top byte; the row stride is given in
    // bytes.
    swf::Surface s{pixels.data(), w, h, w * 4};
    swf::RenderOptions o;
    // Any quality string other than low, medium or best renders at High.
    o.quality = judging.quality == "low" ? swf::Quality::Low : judging.quality == "medium" ? swf::Quality::Medium
                : judging.quality == "best" ? swf::Quality::Best : swf::Quality::High;
    loaded.player->render(s, o);
    // Starts as a pass; any check whose outliers exceed its allowance clears it.
    out.pass = true;
    std::ostringstream detail;
    for (const Check& c : judging.checks) {
        long outliers = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t p = pixels[i];
            int a = p >> 24;
            int got[4] = {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff), a};
            // Divides out alpha, as the rendered colour is premultiplied and the expected PNG is
            // not. For a = 128 and stored red 64: (64*255 + 64) / 128 = 128. Fully transparent and
            // opaque pixels are left as they are.
            if (a != 0 && a != 255)
                for (int k = 0; k < 3; ++k) got[k] = std::min(255, (got[k] * 255 + a / 2) / a);
            // The expected buffer is RGBA, matching the r, g, b, a order of got.
            const uint8_t* e = &expected[i * 4];
            // The break makes a pixel count once however many channels are off.
            for (int k = 0; k < 4; ++k)
                if (std::abs(got[k] - e[k]) > c.tolerance) {
                    ++outliers;
                    break;
                }
        }
        detail << " [tolerance " << c.tolerance << ": " << outliers << " outliers, " << c.maxOutliers << " allowed]";
        if (outliers > c.maxOutliers) out.pass = false;
    }
    out.detail = detail.str();
    return out;
}

TEST(Corpus, SupportedCasesPass) {
    const fs::path root = fs::path(corpusDir()) / "visual";
    // Without the corpus the test is skipped rather than failed.
    if (!fs::is_directory(root)) GTEST_SKIP() << "corpus not found at " << root << "; skipping the corpus cases";
    std::map<std::string, const char*> status;
    for (const CaseStatus& c : kCases) status[c.name] = c.missing;
    std::vector<fs::path> dirs;
    for (const auto& e : fs::directory_iterator(root))
        if (e.is_directory()) dirs.push_back(e.path());
    // Sorted so the printed report has a stable order.
    std::sort(dirs.begin(), dirs.end());
    int passing = 0, expected = 0;
    for (const fs::path& dir : dirs) {
        const std::string name = dir.filename().string();
        auto it = status.find(name);
        const bool mustPass = it != status.end() && it->second == nullptr;
        CaseRules judging = readSpec(dir / "test.toml");
        // A case listed as supported is run even when its spec raised an objection, using whatever
        // rules were read; others are only reported.
        if (!judging.unsupported.empty() && !mustPass) {
            const char* why = it != status.end() ? it->second : nullptr;
            // Prefix match on the directory name; a reason from kCases is kept in preference to
            // the family label.
            for (const auto& fam : kFamilies)
                if (!why && name.rfind(fam.first, 0) == 0) why = fam.second;
            std::printf("  not yet supported: %-50s %s (%s)\n", name.c_str(), why ? why : "", judging.unsupported.c_str());
            continue;
        }
        Outcome r = runCase(dir, judging);
        // Counts every case that passes, listed or not, for the summary line.
        if (r.pass) ++passing;
        if (mustPass) {
            ++expected;
            // Only listed supported cases can fail the test.
            EXPECT_TRUE(r.pass) << name << ":" << r.detail;
            std::printf("  %s %-50s%s\n", r.pass ? "pass             " : "FAIL             ", name.c_str(), r.detail.c_str());
        } else {
            const char* why = it != status.end() ? it->second : nullptr;
            for (const auto& fam : kFamilies)
                if (!why && name.rfind(fam.first, 0) == 0) why = fam.second;
            if (!why) why = "not yet examined";
            std::printf("  not yet supported: %-50s %s%s\n", name.c_str(), why, r.pass ? " (passes anyway)" : "");
        }
    }
    // The total includes cases that were reported as unsupported and never run.
    std::printf("corpus: %d of %zu cases pass (%d listed as supported)\n", passing, dirs.size(), expected);
    // Adds the passing count to gtest's recorded properties, such as its XML report.
    RecordProperty("corpus_passing", passing);
}

}  // namespace
