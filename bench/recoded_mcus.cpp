// Counts the MCUs whose coefficients differ between a JPEG and the JPEG written
// from it, read with libjpeg from both files, and the rectangle they lie in:
// what a JPEG kept as JPEG coded again.
//
//   recoded_mcus SOURCE.jpg OUTPUT.jpg
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg keeps only a jpeg_error_mgr pointer; deriving from that struct lets Jump cast it back
// and reach the jump buffer stored beside it.
struct Errors : jpeg_error_mgr {
    std::jmp_buf jump;
};

// Stands in for libjpeg's error_exit, which must not return to its caller: control goes back to
// the setjmp in Read, which then returns false.
[[noreturn]] void Jump(j_common_ptr info)
{
    std::longjmp(static_cast<Errors*>(info->err)->jump, 1);
}

// Every block of every component, as 64 coefficients, and the layout.
struct Blocks {
    int mcusAcross = 0;
    int mcusDown = 0;
    // Sampling factors of each component: its blocks across and down in one MCU.
    std::vector<int> h, v;
    std::vector<std::vector<JCOEF>> components;  // whole MCUs, row by row
};

bool Read(jpeg_decompress_struct& info, Errors& errors, std::FILE* file, Blocks& blocks)
{
    // Set before the first libjpeg call, since an error in any of them jumps here.
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // These are the quantized coefficients as stored, with no inverse transform, so equal blocks
    // compare exactly equal.
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
    // Rounded up, so a partial MCU at the edge counts: with a largest factor of 2 an MCU is 16
    // pixels wide, and a width of 100 gives (100 + 15) / 16 = 7.
    blocks.mcusAcross = static_cast<int>((info.image_width + 8 * info.max_h_samp_factor - 1) / (8 * info.max_h_samp_factor));
    blocks.mcusDown = static_cast<int>((info.image_height + 8 * info.max_v_samp_factor - 1) / (8 * info.max_v_samp_factor));
    for (int c = 0; c < info.num_components; ++c) {
        const int h = info.comp_info[c].h_samp_factor;
        const int v = info.comp_info[c].v_samp_factor;
        blocks.h.push_back(h);
        blocks.v.push_back(v);
        const std::size_t across = static_cast<std::size_t>(blocks.mcusAcross) * h;
        std::vector<JCOEF> component(across * blocks.mcusDown * v * DCTSIZE2);
        for (int row = 0; row < blocks.mcusDown * v; ++row) {
            // One block row at a time, read only. libjpeg pads its arrays to whole MCUs, so the
            // padding blocks exist too.
            JBLOCKARRAY line = info.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&info), arrays[c],
                                                            static_cast<JDIMENSION>(row), 1, FALSE);
            std::memcpy(component.data() + row * across * DCTSIZE2, line[0], across * sizeof(JBLOCK));
        }
        blocks.components.push_back(std::move(component));
    }
    // Comes after the copying, because it frees the coefficient arrays.
    jpeg_finish_decompress(&info);
    return true;
}

bool ReadFile(const char* path, Blocks& blocks)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    // Zeroed, so that the destroy below is harmless even if creation fails.
    jpeg_decompress_struct info{};
    Errors errors{};
    info.err = jpeg_std_error(&errors);
    // Set after jpeg_std_error, which installs a handler that exits the process.
    errors.error_exit = Jump;
    const bool read = Read(info, errors, file, blocks);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return read;
}

bool McuDiffers(const Blocks& a, const Blocks& b, int x, int y)
{
    for (std::size_t c = 0; c < a.components.size(); ++c) {
        const std::size_t across = static_cast<std::size_t>(a.mcusAcross) * a.h[c];
        for (int by = y * a.v[c]; by < (y + 1) * a.v[c]; ++by) {
            // With 7 MCUs across and factors of 2, a row has 14 blocks; MCU (2, 1) starts at (2 *
            // 14 + 2 * 2) * 64 = 2048.
            const std::size_t at = (by * across + static_cast<std::size_t>(x) * a.h[c]) * DCTSIZE2;
            if (std::memcmp(a.components[c].data() + at, b.components[c].data() + at,
                            static_cast<std::size_t>(a.h[c]) * DCTSIZE2 * sizeof(JCOEF)) != 0)
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    Blocks source, output;
    if (argc != 3 || !ReadFile(argv[1], source) || !ReadFile(argv[2], output)
        || source.mcusAcross != output.mcusAcross || source.mcusDown != output.mcusDown
        || source.components.size() != output.components.size()) {
        std::fprintf(stderr, "usage: recoded_mcus SOURCE.jpg OUTPUT.jpg (two JPEGs of one layout)\n");
        return 2;
    }
    // The rectangle starts inside out, so the first differing MCU sets all four sides.
    int count = 0, left = source.mcusAcross, top = source.mcusDown, right = -1, bottom = -1;
    for (int y = 0; y < source.mcusDown; ++y) {
        for (int x = 0; x < source.mcusAcross; ++x) {
            if (!McuDiffers(source, output, x, y))
                continue;
            ++count;
            left = x < left ? x : left;
            top = y < top ? y : top;
            right = x > right ? x : right;
            bottom = y > bottom ? y : bottom;
        }
    }
    // The MCUs that differ, all the picture's, and the MCUs of the rectangle they lie in.
    const int spanned = count == 0 ? 0 : (right - left + 1) * (bottom - top + 1);
    std::printf("%d %d %d\n", count, source.mcusAcross * source.mcusDown, spanned);
    return 0;
}
