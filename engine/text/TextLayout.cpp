// Text layout. Index: fonts (fontconfig, FreeType faces, HarfBuzz fonts); the atlas; UTF-8 and scripts;
// shaping a paragraph; breaking lines; placing; best fit.

#include "engine/text/TextLayout.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/rendering/Texture2D.h"
#include "engine/services/Debug.h"

namespace engine::text {

namespace {

// Languages with a face each, in fallback order after the text's own.
const char* const kLanguages[] = {"en", "ko", "ja", "zh-cn", "zh-tw", "th"};
constexpr int kLanguageCount = 6;
// Side in pixels of the square atlas. Creating and clearing the texture, the shelf limits in
// Rasterise and the scale from pixels to texture coordinates all use this one constant, so they
// stay in step when it changes.
constexpr int kAtlasSize = 2048;

// Chooses a preferred face rather than naming a writing system exactly. Common marks characters
// that have no preference of their own and stay on the face of the text before them.
enum class Script { Common, Latin, Hangul, Kana, Han, Thai };

// Ranges are tested in order and the first match wins. Only ASCII digits, spaces and signs become
// Common, so that "가 1" stays on one face.
Script ScriptOf(char32_t c) {
    if (c >= 0xAC00 && c <= 0xD7A3) return Script::Hangul;
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F)) return Script::Hangul;
    if (c >= 0x3040 && c <= 0x30FF) return Script::Kana;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF))
        return Script::Han;
    if (c >= 0x3000 && c <= 0x303F) return Script::Han;  // CJK punctuation
    if (c >= 0xFF00 && c <= 0xFFEF) return Script::Han;  // full-width forms
    if (c >= 0x0E00 && c <= 0x0E7F) return Script::Thai;
    if (c < 0x80 && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return Script::Common;
    // Everything left over lands here, accented letters as well as arrows and other symbols. They
    // try face 0 first, then the other loaded faces, then FallbackFaceFor.
    return Script::Latin;
}

// Without ICU's rules: lines may break between two characters of these scripts without a space.
bool BreaksAnywhere(Script s) {
    return s == Script::Han || s == Script::Kana || s == Script::Thai;
}

// Turns bytes into code points, one U+FFFD for each byte that cannot start or complete a sequence.
// Layout works on these indexes throughout: clusters, break positions and line texts all count
// code points, not bytes.
std::vector<char32_t> DecodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The count of continuation bytes comes from the lead byte's high bits: 0xE2 >> 4 is 14,
        // so two follow. A stray continuation byte such as 0x80 matches no pattern and gives -1.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // For a multi-byte lead this is true when its last byte would lie past the end of the
        // string, so the loop below cannot read out of range. For ASCII the limit is raised by one
        // and the test never fires.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the payload bits of the lead byte; each continuation byte then adds six. C3 A9
        // gives 3, then (3 << 6) | 0x29 = 0xE9.
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((n >> 6) != 2) ok = false;
            c = (c << 6) | (n & 0x3F);
        }
        out.push_back(ok ? c : 0xFFFD);
        // After a broken sequence only the lead byte is skipped, so a good character behind it
        // survives: C3 41 decodes to U+FFFD and then 'A'.
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

// The reverse of DecodeUtf8, used to give each line back as a string. U+FFFD is written like any
// other character, so malformed input comes out as replacement characters and not as its original
// bytes.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Plain handles without a destructor: copying a Face into the vector, or growing the vector,
// shares ft and hb, and Impl's destructor releases them once. A face that failed to load has ft
// and hb null. pixelSize is the size last set through SetSize, 0 before the first.
struct Face {
    std::string language;
    std::string file;
    int index = 0;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    int pixelSize = 0;
};

// The pixel size is part of the key because each size has its own bitmap. There is no subpixel
// position in it, since LayoutAt rounds glyphs to whole pixels. The defaulted comparison gives
// std::map its order.
struct GlyphKey {
    int face;
    unsigned glyph;
    int size;
    auto operator<=>(const GlyphKey&) const = default;
};
// Texture coordinates of the bitmap, its size in pixels, and its offset from the pen: left to the
// right of it, top upwards from the baseline. Width 0 means there is nothing to draw, as for a
// space.
struct AtlasGlyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int width = 0, height = 0, left = 0, top = 0;
};

// One glyph as HarfBuzz placed it, in pixels. The cluster ties it back to the paragraph's code
// points, which is how Break recognises spaces and LayoutAt recovers the text of a line.
struct Shaped {
    int face;
    unsigned glyph;
    float advance, xOffset, yOffset;
    int cluster;  // index of the first code point of its cluster
};

}  // namespace

// All state behind TextEngine. LayoutAt drives the rest: Shape picks a face for each character and
// shapes the runs, Break splits them into lines, and Rasterise fills the atlas as glyphs are
// placed.
struct TextEngine::Impl {
    FT_Library library = nullptr;
    // One per language of kLanguages (duplicates share nothing; cheap enough), then the fonts found for
    // characters none of those has.
    std::vector<Face> faces;
    // A null entry records that ICU had no rules for the language, so the lookup is neither
    // repeated nor logged again.
    std::map<std::string, std::unique_ptr<icu::BreakIterator>> breakers;  // by language
    std::map<std::string, int> familyFaces;                               // by family name, -1: none
    std::map<char32_t, int> fallbackFor;  // a character no language face has → its face, or -1
    std::shared_ptr<Texture2D> atlas;
    std::map<GlyphKey, AtlasGlyph> glyphs;
    // The atlas fills in rows ("shelves"): shelfX and shelfY are where the next glyph goes,
    // shelfHeight the tallest glyph in the current row. Starting at 1 leaves an empty border at
    // the texture's edge.
    int shelfX = 1, shelfY = 1, shelfHeight = 0;
    std::uint64_t shapes = 0;

    Impl() {
        atlas = std::make_shared<Texture2D>(kAtlasSize, kAtlasSize, TextureFormat::RGBA32, "GlyphAtlas");
        // Without FreeType no face is added, ready() reports false, and LayoutAt returns early
        // with no lines or glyphs.
        if (FT_Init_FreeType(&library) != 0) return;
        {
#if defined(__SANITIZE_ADDRESS__)
            // fontconfig loses a block (288 B) parsing its configuration in FcInit, a bare FcInit() too;
            // its stack stops inside the library, so no suppression can name it without naming all of
            // fontconfig (which would hide a pattern we leaked). Only what FcInit allocates is let off.
            __lsan::ScopedDisabler fontconfigsOwn;
#endif
            FcInit();
        }
        for (const char* lang : kLanguages) {
            Face f;
            f.language = lang;
            const std::string query = std::string("sans-serif:lang=") + lang;
            FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(query.c_str()));
            // fontconfig expects both substitutions before FcFontMatch: the first applies the
            // user's configuration, the second fills in what the pattern left open.
            FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result = FcResultNoMatch;
            FcPattern* match = FcFontMatch(nullptr, pattern, &result);
            if (match) {
                FcChar8* file = nullptr;
                int index = 0;
                // The string belongs to the match pattern, so it has to be copied into f.file
                // before the pattern is destroyed. The index selects a face inside a collection
                // file.
                if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                    f.file = reinterpret_cast<char*>(file);
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
            if (!f.file.empty() && FT_New_Face(library, f.file.c_str(), f.index, &f.ft) == 0) {
                f.hb = hb_ft_font_create_referenced(f.ft);
            } else {
                Debug::LogWarning("[Text] no font for language " + f.language);
                f.ft = nullptr;
            }
            // Added even when loading failed, so that positions 0 to 5 keep matching kLanguages.
            // LanguageIndex, FaceFor and GuessHan return or use those numbers directly; skipping a
            // missing language would shift all the later ones.
            faces.push_back(f);
        }
    }
    ~Impl() {
        for (Face& f : faces) {
            if (f.hb) hb_font_destroy(f.hb);  // releases its reference to the face
            if (f.ft) FT_Done_Face(f.ft);
        }
        // Must come after the faces are released: FT_Done_FreeType discards whatever faces the
        // library still holds, and the handles above would then be stale.
        if (library) FT_Done_FreeType(library);
    }

    bool ready() const {
        return std::any_of(faces.begin(), faces.end(), [](const Face& f) { return f.ft != nullptr; });
    }

    // A FreeType face has one current size, shared by shaping, metrics and rasterising, so each of
    // them calls this first. HarfBuzz keeps its own scale and must be told about the change, or
    // advances would still be those of the previous size.
    void SetSize(Face& f, int px) {
        if (f.pixelSize == px) return;
        FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(px));
        hb_ft_font_changed(f.hb);
        f.pixelSize = px;
    }

    // Maps a language tag to an index in kLanguages. The Traditional Chinese tags are tested
    // before the general "zh" prefix, which would otherwise send them to 3. An unrecognised tag
    // gives 0.
    int LanguageIndex(std::string_view tag) const {
        if (tag.starts_with("ko")) return 1;
        if (tag.starts_with("ja")) return 2;
        if (tag == "zh-Hant" || tag == "zh-tw" || tag == "zh-TW" || tag == "zh-hk" || tag == "zh-HK")
            return 4;
        if (tag.starts_with("zh")) return 3;
        if (tag.starts_with("th")) return 5;
        return 0;
    }

    // The face for one character: by script (Han follows the text's language), then any face that has it.
    // The face of a family asked for by name, loaded once; -1 when fontconfig has no such family (its
    // best match for an unknown name is some other font, which is not what was asked for).
    int FamilyFace(const std::string& family) {
        if (family.empty() || !library) return -1;
        // The entry is created as -1 before the search, so a failed lookup is remembered and its
        // warning logged once, however many layouts ask for that family.
        auto [it, fresh] = familyFaces.try_emplace(family, -1);
        if (!fresh) return it->second;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        Face f;
        f.language = family;
        if (match) {
            FcChar8* name = nullptr;
            FcChar8* file = nullptr;
            // fontconfig hands back some font for any request, so the family name it reports has
            // to equal the requested one exactly, letter case included.
            if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
                family == reinterpret_cast<char*>(name) &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                f.file = reinterpret_cast<char*>(file);
                FcPatternGetInteger(match, FC_INDEX, 0, &f.index);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        if (f.file.empty() || FT_New_Face(library, f.file.c_str(), f.index, &f.ft) != 0) {
            Debug::LogWarning("[Text] no font family '" + family + "'");
            return -1;
        }
        f.hb = hb_ft_font_create_referenced(f.ft);
        faces.push_back(f);
        return it->second = static_cast<int>(faces.size()) - 1;
    }

    // Tries four sources in order: the requested family, the face preferred for the script, any
    // loaded face, and finally a search of the installed fonts. A family that lacks a character
    // therefore loses just that character. Returns -1 when none has it.
    int FaceFor(char32_t c, Script script, int hanLanguage, int familyFace = -1) {
        if (familyFace >= 0 && FT_Get_Char_Index(faces[static_cast<std::size_t>(familyFace)].ft, c) != 0)
            return familyFace;
        int preferred = 0;
        switch (script) {
            case Script::Hangul:
                preferred = 1;
                break;
            case Script::Kana:
                preferred = 2;
                break;
            case Script::Han:
                preferred = hanLanguage;
                break;
            case Script::Thai:
                preferred = 5;
                break;
            default:
                preferred = 0;
                break;
        }
        // A language whose font did not load has a null ft and counts as having no characters.
        auto has = [&](int i) {
            const Face& f = faces[static_cast<std::size_t>(i)];
            return f.ft && FT_Get_Char_Index(f.ft, c) != 0;
        };
        if (has(preferred)) return preferred;
        for (int i = 0; i < static_cast<int>(faces.size()); ++i) {
            if (has(i)) return i;
        }
        return FallbackFaceFor(c);
    }

    // Symbols and scripts outside the languages (arrows, signs): whichever installed font has them.
    int FallbackFaceFor(char32_t c) {
        // As in FamilyFace, -1 is stored first, so a character no font has costs one fontconfig
        // search and not one for each layout.
        auto [it, fresh] = fallbackFor.try_emplace(c, -1);
        if (!fresh || !library) return it->second;
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, c);
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        Face f;
        if (match) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            // The best match may still lack it: then no font here has it.
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
                FcCharSetHasChar(has, c) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                f.file = reinterpret_cast<char*>(file);
                FcPatternGetInteger(match, FC_INDEX, 0, &f.index);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        FcCharSetDestroy(wanted);
        if (f.file.empty()) return -1;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (faces[i].file == f.file && faces[i].index == f.index) return it->second = static_cast<int>(i);
        }
        if (FT_New_Face(library, f.file.c_str(), f.index, &f.ft) != 0) return -1;
        f.hb = hb_ft_font_create_referenced(f.ft);
        faces.push_back(f);
        return it->second = static_cast<int>(faces.size()) - 1;
    }

    // Returns the glyph's place in the atlas, drawing it on first use. The reference points into
    // the glyph map, which a later call may clear when the atlas is full, so copy what is needed
    // before calling again.
    const AtlasGlyph& Rasterise(int faceIndex, unsigned glyph, int px) {
        const GlyphKey key{faceIndex, glyph, px};
        auto it = glyphs.find(key);
        if (it != glyphs.end()) return it->second;
        AtlasGlyph g;
        Face& f = faces[static_cast<std::size_t>(faceIndex)];
        SetSize(f, px);
        if (FT_Load_Glyph(f.ft, glyph, FT_LOAD_RENDER) == 0) {
            const FT_Bitmap& bm = f.ft->glyph->bitmap;
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.left = f.ft->glyph->bitmap_left;
            g.top = f.ft->glyph->bitmap_top;
            if (g.width > 0 && g.height > 0) {
                // Each glyph takes one pixel more than its width, so neighbours do not touch. At
                // shelfX 2030 a glyph 20 wide needs 2051 of 2048, so a new shelf starts below the
                // tallest glyph of this one.
                if (shelfX + g.width + 1 > kAtlasSize) {
                    shelfX = 1;
                    shelfY += shelfHeight + 1;
                    shelfHeight = 0;
                }
                if (shelfY + g.height + 1 > kAtlasSize) {
                    // Full: start over (glyphs in use are rasterised again on their next layout).
                    Debug::LogWarning("[Text] glyph atlas full; cleared");
                    glyphs.clear();
                    atlas->Reinitialize(kAtlasSize, kAtlasSize);
                    shelfX = shelfY = 1;
                    shelfHeight = 0;
                }
                for (int y = 0; y < g.height; ++y) {
                    for (int x = 0; x < g.width; ++x) {
                        // Rows are pitch bytes apart, which may be more than the width. The
                        // coverage value goes into all four channels.
                        const std::uint8_t v = bm.buffer[y * bm.pitch + x];
                        atlas->SetPixel(shelfX + x, shelfY + y, Color32(v, v, v, v));
                    }
                }
                const float s = 1.0f / kAtlasSize;
                g.u0 = shelfX * s;
                g.v0 = shelfY * s;
                g.u1 = (shelfX + g.width) * s;
                g.v1 = (shelfY + g.height) * s;
                shelfX += g.width + 1;
                shelfHeight = std::max(shelfHeight, g.height);
            }
        }
        // Stored even when the glyph failed to load or has no pixels, so it is not loaded again at
        // each layout.
        return glyphs.emplace(key, g).first->second;
    }

    // Shapes one paragraph: runs of one face, each through HarfBuzz.
    std::vector<Shaped> Shape(const std::vector<char32_t>& text, int px, int hanLanguage, bool* missing,
                              int familyFace = -1) {
        // Works in two passes: first a face for each code point, then one HarfBuzz call for each
        // stretch of equal faces. Glyphs come out in run order, with clusters that index the whole
        // paragraph.
        std::vector<Shaped> out;
        std::vector<int> faceOf(text.size());
        int last = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Script s = ScriptOf(text[i]);
            // Spaces, digits and marks stay with the run around them.
            const bool neutral = s == Script::Common || (text[i] >= 0x0300 && text[i] <= 0x036F);
            // A neutral character takes the previous face without a check that the face has it; if
            // it does not, shaping yields glyph 0 and the text is flagged as missing glyphs. At
            // the start of a paragraph there is no previous face, so it goes through FaceFor.
            int f = neutral && i > 0 ? last : FaceFor(text[i], s, hanLanguage, familyFace);
            if (f < 0) {
                *missing = true;
                f = last;
            }
            faceOf[i] = f;
            last = f;
        }
        hb_buffer_t* buffer = hb_buffer_create();
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = start;
            while (end < text.size() && faceOf[end] == faceOf[start]) ++end;
            Face& face = faces[static_cast<std::size_t>(faceOf[start])];
            // Reached when no face could be found and the fallback to the last one landed on a
            // language without a font. The run then yields no glyphs and takes no width.
            if (!face.ft) {
                start = end;
                continue;
            }
            SetSize(face, px);
            hb_buffer_clear_contents(buffer);
            // The whole paragraph is passed with the run's offset and length, not a copy of the
            // run. HarfBuzz then sees the characters around it, and cluster values are paragraph
            // indexes, which Break and LayoutAt use to look up the text.
            hb_buffer_add_utf32(buffer, reinterpret_cast<const std::uint32_t*>(text.data()),
                                static_cast<int>(text.size()), static_cast<unsigned>(start),
                                static_cast<int>(end - start));
            // Direction, script and language are guessed anew for each run; clearing the contents
            // above dropped those of the previous one.
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(face.hb, buffer, nullptr, 0);
            unsigned count = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned g = 0; g < count; ++g) {
                if (info[g].codepoint == 0) *missing = true;
                // HarfBuzz positions on a FreeType font are in 1/64 pixel: an advance of 640
                // becomes 10.
                out.push_back({faceOf[start], info[g].codepoint, pos[g].x_advance / 64.0f,
                               pos[g].x_offset / 64.0f, pos[g].y_offset / 64.0f,
                               static_cast<int>(info[g].cluster)});
            }
            start = end;
        }
        hb_buffer_destroy(buffer);
        ++shapes;
        return out;
    }

    struct Line {
        std::vector<Shaped> glyphs;
        float width = 0;
    };

    // ICU's line break rules for a language, made once; null when ICU has none.
    icu::BreakIterator* LineBreaker(const std::string& language) {
        auto found = breakers.find(language);
        if (found != breakers.end()) return found->second.get();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createLineInstance(icu::Locale(language.c_str()), status));
        if (U_FAILURE(status)) {
            Debug::LogWarning(std::string("[Text] no line break rules for '") + language +
                              "': " + u_errorName(status));
            made.reset();
        }
        return breakers.emplace(language, std::move(made)).first->second.get();
    }

    // breakBefore[k]: a line may end before code point k. ICU finds the opportunities (words of Thai and
    // other scripts without spaces through its dictionaries); between two Hangul syllables there is none,
    // as Korean keeps its words whole and breaks at spaces.
    std::vector<bool> BreakOpportunities(const std::vector<char32_t>& text, const std::string& language) {
        // One entry more than there are code points, so the position after the last is a valid
        // index. Position 0 stays false in both branches below.
        std::vector<bool> before(text.size() + 1, false);
        icu::BreakIterator* breaker = LineBreaker(language);
        if (!breaker) {
            for (std::size_t k = 1; k < text.size(); ++k) {
                const char32_t c = text[k - 1];
                before[k] = c == ' ' || c == 0x3000 || BreaksAnywhere(ScriptOf(c)) ||
                            BreaksAnywhere(ScriptOf(text[k]));
            }
            return before;
        }
        icu::UnicodeString utf16;
        // ICU counts UTF-16 units, the layout counts code points. For 'a', an emoji, 'b' the table
        // is 0, 1, -1, 2, so ICU's boundary 3 becomes code point 2.
        std::vector<int> codepointAt;  // UTF-16 index -> code point index, -1 inside a surrogate pair
        for (std::size_t k = 0; k < text.size(); ++k) {
            codepointAt.push_back(static_cast<int>(k));
            utf16.append(static_cast<UChar32>(text[k]));
            codepointAt.resize(static_cast<std::size_t>(utf16.length()), -1);
        }
        breaker->setText(utf16);
        for (int b = breaker->next(); b != icu::BreakIterator::DONE; b = breaker->next()) {
            // ICU also reports the end of the text as a boundary; that is no place for a break.
            if (b <= 0 || b >= utf16.length()) continue;
            const int k = codepointAt[static_cast<std::size_t>(b)];
            if (k > 0) before[static_cast<std::size_t>(k)] = true;
        }
        // Runs after ICU's results are in, to take back the breaks it allows inside Korean words.
        // In "가나 다" the break before 나 is cleared and the one before 다 stays, because a space
        // precedes it.
        for (std::size_t k = 1; k < text.size(); ++k) {
            if (ScriptOf(text[k - 1]) == Script::Hangul && ScriptOf(text[k]) == Script::Hangul)
                before[k] = false;
        }
        return before;
    }

    // Greedy breaking: at spaces, or between characters of scripts that break anywhere; a unit wider than
    // the line is broken where it must be.
    std::vector<Line> Break(const std::vector<char32_t>& text, const std::vector<Shaped>& shaped,
                            float maxWidth, bool wrap, const std::string& language) {
        // Starts with one empty line, so an empty paragraph still takes up a line: this is how
        // blank lines in the text keep their height.
        std::vector<Line> lines(1);
        const std::vector<bool> breakBefore =
            wrap ? BreakOpportunities(text, language) : std::vector<bool>(text.size() + 1, false);
        // Units: glyphs of one cluster.
        std::size_t i = 0;
        int lastBreakGlyph = -1;  // index in the current line after which it may break
        while (i < shaped.size()) {
            // Glyphs of one cluster, such as a letter and its combining mark, are measured and
            // moved together and never end up on different lines.
            std::size_t j = i;
            float w = 0;
            while (j < shaped.size() && shaped[j].cluster == shaped[i].cluster) w += shaped[j++].advance;
            const char32_t c = text[static_cast<std::size_t>(shaped[i].cluster)];
            const bool space = c == ' ' || c == 0x3000;
            Line& line = lines.back();
            // Spaces never start a new line; they may run past the edge and are dropped if a wrap
            // follows. A line that is still empty takes its first cluster however wide it is, so
            // the loop advances even when maxWidth is 0.
            if (wrap && !space && line.width + w > maxWidth && !line.glyphs.empty()) {
                Line next;
                // Moves what follows the last break onto the new line. With units 10 wide and
                // maxWidth 45, "ab cde" overflows at 'd': "c" moves down, the space is dropped,
                // and "ab" is left with width 20. Without an earlier break the line is simply cut
                // before the current cluster.
                if (lastBreakGlyph >= 0 && lastBreakGlyph + 1 < static_cast<int>(line.glyphs.size())) {
                    next.glyphs.assign(line.glyphs.begin() + lastBreakGlyph + 1, line.glyphs.end());
                    line.glyphs.resize(static_cast<std::size_t>(lastBreakGlyph) + 1);
                }
                // Trailing spaces do not count.
                while (!line.glyphs.empty() &&
                       text[static_cast<std::size_t>(line.glyphs.back().cluster)] == ' ') {
                    line.glyphs.pop_back();
                }
                line.width = 0;
                for (const auto& g : line.glyphs) line.width += g.advance;
                for (const auto& g : next.glyphs) next.width += g.advance;
                lines.push_back(std::move(next));
                lastBreakGlyph = -1;
            }
            // Looked up again because push_back above may have moved the lines, leaving the
            // earlier reference dangling.
            Line& cur = lines.back();
            // Applies from the second line on; spaces that open a paragraph are kept as its
            // indent.
            if (space && cur.glyphs.empty() && lines.size() > 1) {
                i = j;  // no leading space on a wrapped line
                continue;
            }
            for (std::size_t k = i; k < j; ++k) cur.glyphs.push_back(shaped[k]);
            cur.width += w;
            if (j < shaped.size() && breakBefore[static_cast<std::size_t>(shaped[j].cluster)]) {
                lastBreakGlyph = static_cast<int>(cur.glyphs.size()) - 1;
            }
            i = j;
        }
        return lines;
    }

    // Lays the text out at one pixel size: splits it into paragraphs, shapes and breaks each,
    // decides how many lines are kept, then places the glyphs. The result's y grows downwards from
    // the top of the rectangle.
    TextLayoutResult LayoutAt(const TextSettings& s, const std::vector<char32_t>& text, int px) {
        TextLayoutResult r;
        r.fontSize = static_cast<float>(px);
        r.codepointCount = static_cast<int>(text.size());
        // Han characters are shared between Chinese, Japanese and Korean but drawn differently, so
        // one face is chosen for the whole text, from the language if set and otherwise from the
        // text itself.
        const int han = s.language.empty() ? GuessHan(text) : LanguageIndex(s.language);
        const Face* metricsFace = nullptr;
        for (const Face& f : faces) {
            if (f.ft) {
                metricsFace = &f;
                break;
            }
        }
        if (!metricsFace || px <= 0) return r;
        SetSize(const_cast<Face&>(*metricsFace), px);
        // FreeType metrics are in 1/64 pixel. The first loaded face sets the line metrics
        // whichever faces the glyphs come from, so lines stay evenly spaced in mixed text.
        const float ascender = metricsFace->ft->size->metrics.ascender / 64.0f;
        const float lineHeight = metricsFace->ft->size->metrics.height / 64.0f * s.lineSpacing;
        const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
        std::vector<Line> lines;
        std::vector<char32_t> paragraph;
        std::vector<std::pair<std::vector<char32_t>, std::vector<Line>>> paragraphs;
        auto flush = [&] {
            std::vector<Shaped> shaped = Shape(paragraph, px, han, &r.missingGlyphs, FamilyFace(s.family));
            r.shapedGlyphCount += static_cast<int>(shaped.size());
            // ICU's locale is the language without its script ("zh-Hans" is "zh"); its dictionaries
            // serve every script whatever the locale.
            const std::string breakLanguage = s.language.substr(0, s.language.find('-'));
            std::vector<Line> broken = Break(paragraph, shaped, s.rectSize.x, wrap, breakLanguage);
            paragraphs.emplace_back(paragraph, std::move(broken));
            paragraph.clear();
        };
        for (char32_t c : text) {
            if (c == '\n') {
                flush();
                continue;
            }
            // Dropping '\r' makes "\r\n" a single line break.
            if (c != '\r') paragraph.push_back(c);
        }
        // The last paragraph has no '\n' to end it. "a\n" therefore gives two lines, the second
        // empty, and an empty text gives one.
        flush();
        int lineCount = 0;
        for (auto& [para, ls] : paragraphs) lineCount += static_cast<int>(ls.size());
        // Line spacing applies between lines but not to the last: with a natural height of 20 and
        // spacing 1.5, three lines take 2 * 30 + 20 = 80.
        float height = lineCount > 0 ? lineHeight * static_cast<float>(lineCount - 1) +
                                           metricsFace->ft->size->metrics.height / 64.0f
                                     : 0;
        int keptLines = lineCount;
        if (s.verticalOverflow == VerticalWrapMode::Truncate && height > s.rectSize.y + 0.5f) {
            const float first = metricsFace->ft->size->metrics.height / 64.0f;
            // Counts whole lines that fit, with half a pixel of tolerance. With the same 20 and 30
            // and a rectangle 60 high: 1 + int(40.5 / 30) = 2 lines, 50 high. If not even the
            // first fits, none is kept.
            keptLines = s.rectSize.y + 0.5f < first
                            ? 0
                            : 1 + static_cast<int>((s.rectSize.y + 0.5f - first) / lineHeight);
            keptLines = std::min(keptLines, lineCount);
            height = keptLines > 0 ? lineHeight * static_cast<float>(keptLines - 1) + first : 0;
        }
        // Relies on the order of TextAnchor, three columns to a row: MiddleRight is 5, so column 2
        // and row 1. Reordering the enum would break alignment.
        const int col = static_cast<int>(s.alignment) % 3, row = static_cast<int>(s.alignment) / 3;
        // Becomes negative when overflowing text is taller than the rectangle: centred text then
        // sticks out equally above and below, lower text only above.
        const float top = row == 0 ? 0 : row == 1 ? (s.rectSize.y - height) * 0.5f : s.rectSize.y - height;
        float maxWidth = 0;
        int index = 0;
        for (auto& [para, ls] : paragraphs) {
            for (std::size_t li = 0; li < ls.size(); ++li) {
                const Line& line = ls[li];
                // Leaves the inner loop only; index no longer grows, so each later paragraph stops
                // at its first line too.
                if (index >= keptLines) break;
                // The line's text: from its first cluster to the next line's, trailing spaces dropped.
                if (!line.glyphs.empty()) {
                    int from = line.glyphs.front().cluster, to = from;
                    for (const Shaped& g : line.glyphs) {
                        from = std::min(from, g.cluster);
                        to = std::max(to, g.cluster);
                    }
                    int end = li + 1 < ls.size() && !ls[li + 1].glyphs.empty()
                                  ? ls[li + 1].glyphs.front().cluster
                                  : static_cast<int>(para.size());
                    // Never ends before the line's own last cluster, whatever the next line starts
                    // with.
                    end = std::max(end, to + 1);
                    while (end > from && para[static_cast<std::size_t>(end - 1)] == ' ') --end;
                    std::string utf8;
                    for (int k = from; k < end; ++k) AppendUtf8(utf8, para[static_cast<std::size_t>(k)]);
                    r.lines.push_back(std::move(utf8));
                } else {
                    r.lines.emplace_back();
                }
                maxWidth = std::max(maxWidth, line.width);
                const float left = col == 0   ? 0
                                   : col == 1 ? (s.rectSize.x - line.width) * 0.5f
                                              : s.rectSize.x - line.width;
                const float baseline = top + ascender + lineHeight * static_cast<float>(index);
                float pen = left;
                for (const Shaped& g : line.glyphs) {
                    const AtlasGlyph& a = Rasterise(g.face, g.glyph, px);
                    if (a.width > 0) {
                        // The quad is rounded to whole pixels but the pen is not, so rounding
                        // errors do not add up along the line. The y offset is subtracted because
                        // HarfBuzz counts upwards and the layout downwards.
                        r.glyphs.push_back({std::round(pen + g.xOffset) + static_cast<float>(a.left),
                                            std::round(baseline - g.yOffset) - static_cast<float>(a.top),
                                            static_cast<float>(a.width), static_cast<float>(a.height), a.u0,
                                            a.v0, a.u1, a.v1});
                    }
                    pen += g.advance;
                }
                ++index;
            }
        }
        r.lineCount = keptLines;
        r.size = Vector2(maxWidth, height);
        return r;
    }

    // The first kana or Hangul decides: in "漢字かな" the か selects the Japanese face for the Han
    // characters as well. Text with neither gets index 3.
    int GuessHan(const std::vector<char32_t>& text) const {
        for (char32_t c : text) {
            if (ScriptOf(c) == Script::Kana) return 2;
            if (ScriptOf(c) == Script::Hangul) return 1;
        }
        return 3;
    }
};

// Created on the first call, which also loads the language fonts, so that call is much slower than
// later ones.
TextEngine& TextEngine::Shared() {
    static TextEngine engine;
    return engine;
}

TextEngine::TextEngine() : impl_(std::make_unique<Impl>()) {}
TextEngine::~TextEngine() = default;

TextLayoutResult TextEngine::Layout(const TextSettings& s) {
    const std::vector<char32_t> text = DecodeUtf8(s.text);
    if (!s.bestFit) return impl_->LayoutAt(s, text, std::max(1, static_cast<int>(std::lround(s.fontSize))));
    // Best fit: the largest size whose lines all fit the rectangle (unwrapped lines fit its width too).
    const int lo = std::max(1, s.minSize), hi = std::max(lo, s.maxSize);
    // Sizes are tried without truncation, since truncated text would be cut to the rectangle's
    // height and seem to fit. The size found is then laid out again with the caller's own
    // settings.
    TextSettings overflow = s;
    overflow.verticalOverflow = VerticalWrapMode::Overflow;
    // Goes down one pixel at a time and shapes the whole text at each size. With sizes 10 to 12 it
    // tries 12 and 11; 10 is then used without a test, so text may still not fit at the minimum.
    for (int px = hi; px > lo; --px) {
        TextLayoutResult r = impl_->LayoutAt(overflow, text, px);
        if (r.size.y <= s.rectSize.y + 0.5f && r.size.x <= s.rectSize.x + 0.5f)
            return impl_->LayoutAt(s, text, px);
    }
    return impl_->LayoutAt(s, text, lo);
}

// The size without vertical truncation. The rectangle still matters: its width decides where lines
// wrap, and with best fit it also decides the font size.
Vector2 TextEngine::Measure(const TextSettings& settings) {
    TextSettings s = settings;
    s.verticalOverflow = VerticalWrapMode::Overflow;
    return Layout(s).size;
}

// The same texture object for the engine's lifetime: a full atlas is cleared in place, not
// replaced.
const std::shared_ptr<Texture2D>& TextEngine::atlas() const {
    return impl_->atlas;
}
// Counts paragraphs shaped, not layouts: a text of two paragraphs adds two, and best fit adds them
// again for each size it tries.
std::uint64_t TextEngine::shapeCount() const {
    return impl_->shapes;
}
bool TextEngine::ready() const {
    return impl_->ready();
}

// Listed in face index order: the languages first, including those whose font did not load, then
// family and fallback fonts in the order they were opened.
std::vector<std::string> TextEngine::FontDescriptions() const {
    std::vector<std::string> out;
    for (const Face& f : impl_->faces)
        out.push_back(f.language + ": " + f.file + " #" + std::to_string(f.index));
    return out;
}

}  // namespace engine::text
