/*
 * Finds a font file through fontconfig, opens it with FreeType and blends its glyphs into a
 * picture one at a time. Loading either returns a font with an open face or nothing, so measuring
 * and drawing need no check of their own. Both load glyphs into the face's single slot,
 * overwriting the previous one, so one font must not be used from two threads at once although the
 * methods are const.
 */
#include "tools/render/Label.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace zrender {

// The face must go before the library, which frees any faces it still owns. The null checks let a
// half-finished load clean up the same way.
struct LabelFont::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  ~Face() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

namespace {

// The file of the best match for a fontconfig pattern; empty when none.
std::string FindFontFile(const char* pattern) {
  if (!FcInit()) return {};
  std::string file;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return {};
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcChar8* path = nullptr;
  // The path belongs to the match, so it is copied into the string before the match is destroyed.
  if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
    file = reinterpret_cast<const char*>(path);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  return file;
}

}  // namespace

// Defined here because unique_ptr needs the complete Face to delete it.
LabelFont::~LabelFont() = default;

std::unique_ptr<LabelFont> LabelFont::Load(int pixelHeight, std::string* error) {
  std::unique_ptr<LabelFont> font(new LabelFont());
  font->face_ = std::make_unique<Face>();
  Face& f = *font->face_;
  if (FT_Init_FreeType(&f.library) != 0) {
    if (error) *error = "FreeType did not start";
    return nullptr;
  }
  // Fontconfig normally offers a nearest match even when the named family is missing, so the later
  // patterns mainly help when FreeType cannot open the first file.
  for (const char* pattern : {"DejaVu Sans:bold", "sans-serif:bold", "sans-serif"}) {
    const std::string file = FindFontFile(pattern);
    if (!file.empty() && FT_New_Face(f.library, file.c_str(), 0, &f.face) == 0) break;
    f.face = nullptr;
  }
  if (!f.face) {
    if (error) *error = "no font found for the labels (install fonts-dejavu-core)";
    return nullptr;
  }
  FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(pixelHeight));
  return font;
}

int LabelFont::Width(const std::string& text) const {
  int width = 0;
  // Advances are in 1/64 pixel: 640 >> 6 adds 10. Glyphs that fail to load add nothing.
  for (unsigned char c : text)
    if (FT_Load_Char(face_->face, c, FT_LOAD_DEFAULT) == 0) width += static_cast<int>(face_->face->glyph->advance.x >> 6);
  return width;
}

int LabelFont::Draw(Image* image, int x, int y, const std::string& text, uint8_t r, uint8_t g, uint8_t b,
                    int maxWidth) const {
  const int limit = std::min(image->width, x + maxWidth);
  const uint8_t colour[3] = {r, g, b};
  for (unsigned char c : text) {
    if (FT_Load_Char(face_->face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot glyph = face_->face->glyph;
    const int advance = static_cast<int>(glyph->advance.x >> 6);
    // Stops before a letter whose advance would cross the limit, so text ends on a whole letter.
    if (x + advance > limit) break;
    const FT_Bitmap& bm = glyph->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        const int px = x + glyph->bitmap_left + static_cast<int>(col);
        // bitmap_top is measured upwards from the baseline while picture rows run down, hence the
        // minus.
        const int py = y - glyph->bitmap_top + static_cast<int>(row);
        if (px < 0 || py < 0 || px >= limit || py >= image->height) continue;
        const unsigned cover = bm.buffer[static_cast<int>(row) * bm.pitch + static_cast<int>(col)];
        uint8_t* d = image->Pixel(px, py);
        // Blends by coverage: 255 gives the text colour, 0 leaves the pixel as it was. Alpha is
        // not touched.
        for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((colour[k] * cover + d[k] * (255 - cover) + 127) / 255);
      }
    x += advance;
  }
  return x;
}

}  // namespace zrender
