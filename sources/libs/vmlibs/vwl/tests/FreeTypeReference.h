#pragma once
// FreeType's own advances for the test font, unhinted like the toolkit's
// default font, so that tests state widths without asking the code under test.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace VM::VWL::Testing {

class FreeTypeReference {
public:
    explicit FreeTypeReference(int pixelSize) {
        std::ifstream in(VWL_TEST_FONT, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        FT_Init_FreeType(&m_library);
        if (!m_bytes.empty() &&
            FT_New_Memory_Face(m_library, m_bytes.data(), static_cast<FT_Long>(m_bytes.size()), 0, &m_face) == 0)
            FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(pixelSize));
    }
    ~FreeTypeReference() {
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    FreeTypeReference(const FreeTypeReference&) = delete;
    FreeTypeReference& operator=(const FreeTypeReference&) = delete;

    bool loaded() const { return m_face != nullptr; }

    // The sum of the rounded advances of a UTF-8 text (one- and two-byte sequences).
    int width(const std::string& text) const {
        int sum = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            FT_ULong c = static_cast<unsigned char>(text[i]);
            if ((c & 0xE0) == 0xC0 && i + 1 < text.size())
                c = ((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
            FT_Load_Char(m_face, c, FT_LOAD_NO_HINTING);
            sum += static_cast<int>(std::rint(m_face->glyph->advance.x / 64.0));
        }
        return sum;
    }

private:
    std::vector<std::uint8_t> m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

}  // namespace VM::VWL::Testing
