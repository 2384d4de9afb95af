// Writes the generated seeds of the JPEG and TGA targets: with the decoder tests' JPEG
// writer, small JPEGs in each colour space, some with an ICC profile cut into
// APP2 markers (in order, shuffled, one missing; tables, pipelines and tables that
// declare more than they hold), and TGAs of each depth and packing.
//   fuzz_make_seeds CORPUS_FOLDER      (writes into CORPUS_FOLDER/fuzz_jpeg and /fuzz_tga)

#include "JpegWriter.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using JpegWriter::Bytes;
using JpegWriter::iccMarkers;
using JpegWriter::linearRgbProfile;
using JpegWriter::makeJpeg;

// Replaces any file at path with the bytes. The folder must already exist.
void write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Holds the fields of an 18-byte TGA header that the seeds vary, and the pixel data that follows
// it.
struct Tga {
    std::uint8_t type, depth, descriptor, idLength, mapType, mapEntryBits;
    std::uint16_t width, height, mapLength;
    Bytes data;

    Bytes bytes() const {
        // The header is laid out little-endian: id length, map type and image type, then two zero
        // bytes for the first map entry, the map length and the entry bits. Next come four zero
        // bytes for the origin, then width, height, depth and descriptor.
        Bytes b = {idLength,
                   mapType,
                   type,
                   0,
                   0,
                   std::uint8_t(mapLength),
                   std::uint8_t(mapLength >> 8),
                   mapEntryBits,
                   0,
                   0,
                   0,
                   0,
                   std::uint8_t(width),
                   std::uint8_t(width >> 8),
                   std::uint8_t(height),
                   std::uint8_t(height >> 8),
                   depth,
                   descriptor};
        b.insert(b.end(), idLength, 0xEE);
        // A colour map is written only when mapType is 1, with each entry rounded up to whole
        // bytes. The fifth seed's 3 entries of 24 bits give 9 bytes of 0xDD, after its 5 id bytes
        // of 0xEE.
        b.insert(b.end(), std::size_t(mapType == 1 ? mapLength * ((mapEntryBits + 7) / 8) : 0), 0xDD);
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    // The two subfolders are not created here.
    const std::string jpeg = std::string(argv[1]) + "/fuzz_jpeg/";
    const std::string tga = std::string(argv[1]) + "/fuzz_tga/";

    const Bytes rgb = linearRgbProfile();
    // A Lab profile, despite the variable's name, stands in for a profile of a different space
    // than the picture's.
    const Bytes cmyk = JpegWriter::savedProfile(cmsCreateLab4Profile(nullptr));  // a profile of another space
    const JpegWriter::Options plain{75, false}, progressive{75, true};
    write(jpeg + "grey.jpg", makeJpeg(JCS_GRAYSCALE, {128}, {}, plain));
    write(jpeg + "ycbcr.jpg", makeJpeg(JCS_YCbCr, {200, 40, 90}, {}, plain));
    write(jpeg + "ycbcr-progressive.jpg", makeJpeg(JCS_YCbCr, {200, 40, 90}, {}, progressive));
    // The profile is cut into 3 markers, written in the order of the sequence numbers given. The
    // list {1, 3} further down leaves piece 2 out.
    write(jpeg + "rgb-profile-in-order.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(rgb, 3, {1, 2, 3}), plain));
    write(jpeg + "rgb-profile-shuffled.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(rgb, 3, {2, 1, 3}), plain));
    write(jpeg + "rgb-profile-missing-piece.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(rgb, 3, {1, 3}), plain));
    write(jpeg + "rgb-foreign-profile.jpg", makeJpeg(JCS_RGB, {30, 60, 90}, iccMarkers(cmyk, 1, {1}), plain));
    write(jpeg + "cmyk.jpg", makeJpeg(JCS_CMYK, {10, 20, 30, 40}, {}, plain));
    // The kinds of profile a skin picture may carry, and some it may not.
    const Bytes table = JpegWriter::cmykProfile();
    write(jpeg + "cmyk-table-profile.jpg", makeJpeg(JCS_CMYK, {10, 20, 30, 40}, iccMarkers(table, 1, {1}), plain));
    write(jpeg + "cmyk-pipeline-profile.jpg",
          makeJpeg(JCS_CMYK, {10, 20, 30, 40},
                   iccMarkers(JpegWriter::withTag(table, "D2B0", JpegWriter::pipelineTag(3)), 1, {1}), plain));
    write(jpeg + "cmyk-lut16-declaring-more.jpg",
          makeJpeg(JCS_CMYK, {10, 20, 30, 40},
                   iccMarkers(JpegWriter::withTag(JpegWriter::cmykProfileWithoutTable(), "A2B0",
                                                  JpegWriter::lut16Tag(90, 256)),
                              1, {1}),
                   plain));
    write(jpeg + "ycck.jpg", makeJpeg(JCS_YCCK, {10, 20, 30, 40}, {}, plain));

    // Fields in order: type, depth, descriptor, id length, map type, entry bits, width, height,
    // map length, data. Type 2 is uncompressed and type 10 is run-length; descriptor 0x20 puts the
    // origin at the top. In the sixth seed, 0x82 repeats one pixel 3 times and 0x00 carries one
    // raw pixel, which makes 4 pixels, its width. In the seventh, 0x85 repeats one pixel 6 times
    // for 3 by 2. In the eighth, 0x01 carries 2 raw 16-bit pixels and 0x80 repeats one, which
    // makes 3.
    const Tga tgas[] = {
        {2, 24, 0x20, 0, 0, 0, 2, 1, 0, {1, 2, 3, 4, 5, 6}},
        {2, 24, 0x00, 0, 0, 0, 1, 2, 0, {1, 2, 3, 4, 5, 6}},
        {2, 32, 0x20, 0, 0, 0, 2, 1, 0, {1, 2, 3, 0xFF, 4, 5, 6, 0x80}},
        {2, 16, 0x20, 0, 0, 0, 2, 1, 0, {0xFF, 0x7F, 0, 0}},
        {2, 24, 0x20, 5, 1, 24, 1, 1, 3, {7, 8, 9}},
        {10, 24, 0x20, 0, 0, 0, 4, 1, 0, {0x82, 1, 2, 3, 0x00, 4, 5, 6}},
        {10, 32, 0x00, 0, 0, 0, 3, 2, 0, {0x85, 1, 2, 3, 4}},
        {10, 16, 0x20, 0, 0, 0, 3, 1, 0, {0x01, 0xFF, 0x7F, 0, 0, 0x80, 1, 2}},
    };
    // Files are named seed-1.tga onward, in table order.
    int n = 0;
    for (const Tga& t : tgas)
        write(tga + "seed-" + std::to_string(++n) + ".tga", t.bytes());
    return 0;
}
