#include "fonts/font_library.h"

#include <fontconfig/fontconfig.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "core/environment.h"
#include "fonts/face_p.h"
#include "fonts/font_match_cache_p.h"
#include "fonts/shaper_p.h"

#include FT_CID_H
#include FT_TRUETYPE_TABLES_H

namespace tp::pdf {

namespace {

bool HasTable(FT_Face ft, const char (&tag)[5]) {
    FT_ULong length = 0;
    const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    return FT_Load_Sfnt_Table(ft, t, 0, nullptr, &length) == 0 && length > 0;
}

std::string PostScriptNameOf(FT_Face ft) {
    std::string name;
    if (const char* ps = FT_Get_Postscript_Name(ft)) name = ps;
    if (name.empty() && ft->family_name) name = ft->family_name;
    // PDF names and subset tags allow neither blanks nor delimiters.
    std::string clean;
    for (char c : name) {
        if (c > ' ' && c < 127 && std::string_view("()<>[]{}/%#").find(c) == std::string::npos) {
            clean += c;
        }
    }
    return clean.empty() ? "Font" : clean;
}

// fontconfig's pattern for a family in a weight and slant; null family means any.
FcPattern* RequestPattern(const std::string& family, int weight, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    return pattern;
}

// Characters that are never drawn (joiners, direction marks, variation selectors): no font
// needs to have them.
bool Invisible(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

// Whether a missing `c` is worth saying: an assigned character meant to be seen. Code points
// that are not characters, private-use ones (no font can be known to have them) and invisible
// ones are left out.
bool WorthSaying(char32_t c) {
    if (c < 0x20 || c > 0x10FFFF || Invisible(c)) return false;
    const auto type = static_cast<UCharCategory>(u_charType(static_cast<UChar32>(c)));
    return type != U_UNASSIGNED && type != U_SURROGATE && type != U_PRIVATE_USE_CHAR &&
           type != U_CONTROL_CHAR &&
           !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_NONCHARACTER_CODE_POINT);
}

// The script `c` belongs to, or nothing for symbols, punctuation and marks that any script uses.
std::optional<UScriptCode> ScriptOf(char32_t c) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
    if (U_FAILURE(status) || script == USCRIPT_COMMON || script == USCRIPT_INHERITED ||
        script == USCRIPT_UNKNOWN) {
        return std::nullopt;
    }
    return script;
}

// Says that no installed font has `c`, in one line on stderr: the character, its name, and what
// to install; for a letter, that the rest of its script is most likely missing too.
void SayMissing(char32_t c) {
    char name[128] = "";
    UErrorCode status = U_ZERO_ERROR;
    u_charName(static_cast<UChar32>(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
    if (U_FAILURE(status)) name[0] = 0;
    std::string what = std::string("U+") + [c] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
        return std::string(hex);
    }();
    if (name[0]) what += std::string(" ") + name;
    if (const auto script = ScriptOf(c)) {
        std::string scriptName = uscript_getName(*script);
        std::replace(scriptName.begin(), scriptName.end(), '_', ' ');
        std::fprintf(stderr,
                     "tagprint: no installed font has %s, nor likely the rest of the %s script: "
                     "they print as empty boxes. Install a font for it (on Debian: "
                     "fonts-noto-core, or fonts-noto for every script)\n",
                     what.c_str(), scriptName.c_str());
    } else {
        std::fprintf(stderr,
                     "tagprint: no installed font has %s: it prints as an empty box. Install a "
                     "font with it (on Debian: fonts-symbola)\n",
                     what.c_str());
    }
}

}  // namespace

struct TP_HIDDEN FontLibrary::Impl {
    FT_Library ft = nullptr;
    std::vector<std::unique_ptr<Face>> faces;
    std::map<std::pair<std::string, int>, const Face*> byFile;  // null: not usable
    std::map<std::tuple<std::string, int, bool>, const Face*> byRequest;
    struct FaceCharHash {
        std::size_t operator()(const std::pair<const Face*, char32_t>& k) const {
            return std::hash<const Face*>()(k.first) * 31 + k.second;
        }
    };
    std::unordered_map<std::pair<const Face*, char32_t>, const Face*, FaceCharHash> fallbackByChar;
    std::unordered_map<const Face*, std::vector<const Face*>> fallbacksOf;
    std::vector<PlacedGlyph> scratch;
    std::vector<const Face*> facesOfText;
    Shaper shaper;
    struct Shaped {
        const Face* base = nullptr;
        std::u32string text;
        std::vector<PlacedGlyph> glyphs;
    };
    std::array<Shaped, 8> recent;
    std::size_t nextRecent = 0;
    // What has been said of characters no font has: each character is looked at once, a script
    // is said once, and past a dozen lines the rest goes unsaid.
    std::unordered_set<char32_t> missing;
    std::set<UScriptCode> missingScripts;
    int missingLines = 0;
    FcCharSet* anyFont = nullptr;  // the characters of every installed font, made on first need
    // Faces matched in earlier runs; fontconfig is loaded only when a request is not among them
    // or a character needs a fallback.
    bool fontconfigLoaded = false;
    bool standIn = false;  // an empty configuration is current (StandInForFontconfig)
    std::optional<fonts::FontMatchCache> matches;
    std::string matchesPath;

    ~Impl() {
        if (anyFont) FcCharSetDestroy(anyFont);
        faces.clear();
        if (ft) FT_Done_FreeType(ft);
    }

    std::unique_ptr<Face::Impl> Open(const std::string& file, int index) {
        auto face = std::make_unique<Face::Impl>();
        if (FT_New_Face(ft, file.c_str(), index, &face->ft) != 0) {
            face->ft = nullptr;
            return nullptr;
        }
        FT_Face f = face->ft;
        if (!FT_IS_SFNT(f) || !FT_IS_SCALABLE(f) || f->units_per_EM == 0) return nullptr;
        face->cff = HasTable(f, "CFF ");
        if (!face->cff && !HasTable(f, "glyf")) return nullptr;
        if (FT_Select_Charmap(f, FT_ENCODING_UNICODE) != 0) {
            if (FT_Select_Charmap(f, FT_ENCODING_MS_SYMBOL) != 0) return nullptr;
            face->symbolCmap = true;
        }
        face->file = file;
        face->index = index;
        face->postScriptName = PostScriptNameOf(f);
        face->family = f->family_name ? f->family_name : "";
        face->italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        face->weight = (f->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
        face->fixedPitch = FT_IS_FIXED_WIDTH(f);
        face->glyphCount = static_cast<int>(std::min<FT_Long>(f->num_glyphs, 0x10000));
        const double em = f->units_per_EM;
        face->unitsPerEm = f->units_per_EM;
        face->ascent = f->ascender / em;
        face->descent = -f->descender / em;
        face->underlinePosition = -f->underline_position / em;
        face->underlineThickness = f->underline_thickness / em;
        face->bbox = {static_cast<int>(f->bbox.xMin), static_cast<int>(f->bbox.yMin),
                      static_cast<int>(f->bbox.xMax), static_cast<int>(f->bbox.yMax)};
        face->capHeight = face->ascent * 0.7;
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
            if (os2->usWeightClass >= 1 && os2->usWeightClass <= 1000) {
                face->weight = os2->usWeightClass;
            }
            if (os2->version >= 2 && os2->sCapHeight > 0) face->capHeight = os2->sCapHeight / em;
        }
        if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST))) {
            face->italicAngle = post->italicAngle / 65536.0;
        }
        if (face->cff) {
            FT_Bool cid = 0;
            face->cidKeyed = FT_Get_CID_Is_Internally_CID_Keyed(f, &cid) == 0 && cid;
        }
        return face;
    }

    void LoadFontconfig() {
        if (fontconfigLoaded) return;
        if (standIn) {
            FcInitReinitialize();
        } else {
            FcInit();
        }
        fontconfigLoaded = true;
    }

    fonts::FontMatchCache& Matches() {
        if (!matches) {
            matchesPath = fonts::FontMatchCache::DefaultPath();
            matches = fonts::FontMatchCache::Read(matchesPath,
                                                  fonts::FontMatchCache::CurrentEnvironment());
        }
        return *matches;
    }

    // What fontconfig's answers came from: its configuration files and the folders they are in,
    // its font folders, and the places a user's configuration and fonts would be.
    static std::vector<std::string> FontconfigSources(const Face& matched) {
        std::vector<std::string> paths{matched.File()};
        auto take = [&paths](FcStrList* list, bool withFolder) {
            if (!list) return;
            while (FcChar8* entry = FcStrListNext(list)) {
                const std::string path = reinterpret_cast<const char*>(entry);
                paths.push_back(path);
                const std::size_t slash = path.rfind('/');
                if (withFolder && slash != std::string::npos && slash > 0)
                    paths.push_back(path.substr(0, slash));
            }
            FcStrListDone(list);
        };
        FcConfig* config = FcConfigGetCurrent();
        take(FcConfigGetConfigFiles(config), true);
        take(FcConfigGetFontDirs(config), false);
        const std::string home = GetEnv("HOME");
        const std::string configHome =
            !GetEnv("XDG_CONFIG_HOME").empty() ? GetEnv("XDG_CONFIG_HOME") : home + "/.config";
        const std::string dataHome =
            !GetEnv("XDG_DATA_HOME").empty() ? GetEnv("XDG_DATA_HOME") : home + "/.local/share";
        for (const std::string& path :
             {configHome + "/fontconfig", configHome + "/fontconfig/fonts.conf",
              configHome + "/fontconfig/conf.d", home + "/.fonts.conf", home + "/.fonts.conf.d",
              home + "/.fonts", dataHome + "/fonts"})
            paths.push_back(path);
        if (const std::string file = GetEnv("FONTCONFIG_FILE"); !file.empty())
            paths.push_back(file);
        return paths;
    }

    // The first face fontconfig sorts for `pattern` that is usable and, when `c` is given, has it.
    const Face* Sorted(FcPattern* pattern, FontLibrary& library, char32_t c, bool needChar) {
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        const Face* found = nullptr;
        for (int i = 0; set && i < set->nfont && !found; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            if (needChar) {
                FcCharSet* chars = nullptr;
                if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
                    !FcCharSetHasChar(chars, c)) {
                    continue;
                }
            }
            // Named instances of variable fonts are read as their default instance, which is
            // what the subsetter embeds.
            const Face* face = library.Load(reinterpret_cast<const char*>(file), index & 0xFFFF);
            if (face && (!needChar || face->Glyph(c) != 0)) found = face;
        }
        if (set) FcFontSetDestroy(set);
        FcPatternDestroy(pattern);
        return found;
    }

    // The face fontconfig matches best for `pattern` when it is usable, else the first usable
    // one it sorts for it. The best match is the sort's first entry without sorting every
    // installed font, a third of a one-page job's time.
    const Face* Matched(FcPattern* pattern, FontLibrary& library) {
        LoadFontconfig();
        FcPattern* substituted = FcPatternDuplicate(pattern);
        FcConfigSubstitute(nullptr, substituted, FcMatchPattern);
        FcDefaultSubstitute(substituted);
        FcResult result = FcResultNoMatch;
        const Face* face = nullptr;
        if (FcPattern* best = FcFontMatch(nullptr, substituted, &result)) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(best, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(best, FC_INDEX, 0, &index);
                face = library.Load(reinterpret_cast<const char*>(file), index & 0xFFFF);
            }
            FcPatternDestroy(best);
        }
        FcPatternDestroy(substituted);
        if (face) {
            FcPatternDestroy(pattern);
            return face;
        }
        return Sorted(pattern, library, 0, false);
    }

    // Whether any installed font has `c`: a character no font has is known at once, without
    // sorting every font for it (text from data can hold thousands of such characters).
    bool AnyFontHas(char32_t c) {
        if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
        if (!anyFont) {
            anyFont = FcCharSetCreate();
            FcPattern* pattern = FcPatternCreate();
            FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
            if (FcFontSet* set = FcFontList(nullptr, pattern, objects)) {
                for (int i = 0; i < set->nfont; ++i) {
                    FcCharSet* chars = nullptr;
                    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) ==
                        FcResultMatch) {
                        FcCharSetMerge(anyFont, chars, nullptr);
                    }
                }
                FcFontSetDestroy(set);
            }
            FcObjectSetDestroy(objects);
            FcPatternDestroy(pattern);
        }
        return FcCharSetHasChar(anyFont, c);
    }

    const Face* Fallback(const Face& base, char32_t c, FontLibrary& library) {
        const std::pair<const Face*, char32_t> key{&base, c};
        auto cached = fallbackByChar.find(key);
        if (cached != fallbackByChar.end()) {
            if (!cached->second) Missing(c);
            return cached->second;
        }
        const Face* found = nullptr;
        auto& known = fallbacksOf[&base];
        for (const Face* face : known) {
            if (face->Glyph(c) != 0) {
                found = face;
                break;
            }
        }
        if (!found && c >= 0x20) LoadFontconfig();
        if (!found && c >= 0x20 && AnyFontHas(c)) {
            FcPattern* pattern = RequestPattern(base.Family(), base.Weight(), base.Italic());
            FcCharSet* chars = FcCharSetCreate();
            FcCharSetAddChar(chars, c);
            FcPatternAddCharSet(pattern, FC_CHARSET, chars);
            FcCharSetDestroy(chars);
            found = Sorted(pattern, library, c, true);
            if (found) known.push_back(found);
        }
        if (!found) Missing(c);
        fallbackByChar.emplace(key, found);
        return found;
    }

    void Missing(char32_t c) {
        constexpr int kMostLines = 12;
        if (!WorthSaying(c) || !missing.insert(c).second) return;
        if (const auto script = ScriptOf(c); script && !missingScripts.insert(*script).second) {
            return;
        }
        if (missingLines < kMostLines) {
            SayMissing(c);
        } else if (missingLines == kMostLines) {
            std::fprintf(stderr,
                         "tagprint: more characters no installed font has are not listed\n");
        }
        ++missingLines;
    }

    // Shaped text, kept out of the per-character loop that most text takes. The last texts
    // shaped are kept: a text is measured before it is drawn, often more than once, and shaping
    // is the dearest step of laying it out.
    [[gnu::noinline, gnu::cold]] void Shape(const Face& base, std::u32string_view text,
                                            std::vector<PlacedGlyph>& out, FontLibrary& library) {
        for (const Shaped& r : recent) {
            if (r.base == &base && r.text == text) {
                out = r.glyphs;
                return;
            }
        }
        ChooseFaces(base, text, library);
        shaper.Layout(text, facesOfText, out);
        Shaped& slot = recent[nextRecent++ % recent.size()];
        slot.base = &base;
        slot.text.assign(text);
        slot.glyphs = out;
    }

    // The face each character of `text` is drawn with. A character of a shaped script or a mark
    // stays in the face of the character before it when that face has it, and an invisible one
    // (a joiner, a direction mark) always does, so that a word is shaped in one face and marks
    // sit on their letters.
    void ChooseFaces(const Face& base, std::u32string_view text, FontLibrary& library) {
        facesOfText.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char32_t c = text[i];
            const Face* previous = i > 0 ? facesOfText[i - 1] : nullptr;
            const Face* face = &base;
            if (previous && (Invisible(c) || (NeedsShaping(c) && previous->Glyph(c) != 0))) {
                face = previous;
            } else if (base.Glyph(c) == 0 && !Invisible(c)) {
                const Face* fallback = Fallback(base, c, library);
                if (fallback && fallback->Glyph(c) != 0) face = fallback;
            }
            facesOfText[i] = face;
        }
    }
};

FontLibrary& FontLibrary::Instance() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->ft) != 0) throw std::runtime_error("FreeType cannot start");
}

FontLibrary::~FontLibrary() = default;

void FontLibrary::StandInForFontconfig() {
    if (impl_->fontconfigLoaded || impl_->standIn) return;
    if (FcConfig* empty = FcConfigCreate()) {
        impl_->standIn = FcConfigSetCurrent(empty) == FcTrue;
        FcConfigDestroy(empty);  // the current configuration holds its own reference
    }
}

const Face* FontLibrary::Load(const std::string& file, int index) {
    auto key = std::make_pair(file, index);
    auto it = impl_->byFile.find(key);
    if (it != impl_->byFile.end()) return it->second;
    const Face* face = nullptr;
    if (auto opened = impl_->Open(file, index)) {
        impl_->faces.push_back(std::unique_ptr<Face>(new Face(std::move(opened))));
        face = impl_->faces.back().get();
    }
    impl_->byFile.emplace(std::move(key), face);
    return face;
}

const Face& FontLibrary::Match(const FaceRequest& request) {
    auto key = std::make_tuple(request.family, request.weight, request.italic);
    auto it = impl_->byRequest.find(key);
    if (it != impl_->byRequest.end()) return *it->second;
    fonts::FontMatchCache& matches = impl_->Matches();
    const fonts::CachedMatch* cached = matches.Find(key);
    const Face* face = cached ? Load(cached->file, cached->index) : nullptr;
    if (!face) {
        face =
            impl_->Matched(RequestPattern(request.family, request.weight, request.italic), *this);
        if (!face) {
            throw std::runtime_error("no font with TrueType or CFF outlines is installed for \"" +
                                     request.family + "\"");
        }
        matches.Add(key, {face->File(), face->Index()}, Impl::FontconfigSources(*face));
        matches.Write(impl_->matchesPath);
    }
    impl_->byRequest.emplace(std::move(key), face);
    return *face;
}

bool FontLibrary::Layout(const Face& base, std::u32string_view text,
                         std::vector<PlacedGlyph>& out) {
    out.clear();
    out.reserve(text.size());
    const Face::Impl& b = base.impl();
    const double baseScale = 1.0 / b.unitsPerEm;
    const Face::Impl::AsciiGlyph* ascii = b.Ascii();
    for (std::uint32_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (NeedsShaping(c)) [[unlikely]] {
            impl_->Shape(base, text, out, *this);
            return true;
        }
        // Filled in where it stands: one place that adds a glyph stays inline in the loop.
        // Braced: clang 14, which builds the fuzz targets, makes no aggregate from parentheses.
        PlacedGlyph& g = out.emplace_back(PlacedGlyph{&base, 0.0, i, 0});
        if (c < 0x80 && ascii[c].glyph != 0) {
            g.advance = ascii[c].advance;
            g.glyph = ascii[c].glyph;
        } else if ((g.glyph = b.Glyph(c)) != 0) {
            g.advance = b.AdvanceUnits(g.glyph) * baseScale;
        } else {
            const Face* face = impl_->Fallback(base, c, *this);
            if (face && (g.glyph = face->Glyph(c)) != 0) g.face = face;
            g.advance = g.face->Advance(g.glyph);
        }
    }
    return false;
}

void FontLibrary::SayMissingAgain() {
    impl_->missing.clear();
    impl_->missingScripts.clear();
    impl_->missingLines = 0;
    // Texts laid out from here are looked at again, so they say what they lack.
    impl_->recent = {};
}

double FontLibrary::Width(const Face& base, std::u32string_view text) {
    Layout(base, text, impl_->scratch);
    double width = 0;
    for (const PlacedGlyph& g : impl_->scratch) width += g.advance;
    return width;
}

}  // namespace tp::pdf
