// The executable's own Windows resources, read back the way the shell and the loader read them.
#include "win_handle.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <set>
#include <string>

namespace {

// Every resource must carry this one language, and load() looks up only this language version, so
// a resource in any other language is never found by it.
const WORD EnglishUnitedStates = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

#pragma pack(push, 2)
// Layout of one entry of a group icon directory as stored in the resource. Packing to 2 makes it
// 14 bytes (4 BYTEs, 2 WORDs, a DWORD, a WORD) rather than the 16 that natural DWORD alignment
// would give.
struct GroupIconEntry
{
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
// Three WORDs (6 bytes) followed by count entries; with one entry the whole resource is 6 + 14 =
// 20 bytes.
struct GroupIconHeader
{
    WORD reserved;
    WORD type;
    WORD count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// A null data pointer with size 0 means the resource was not found.
struct Resource
{
    const BYTE *data = nullptr;
    DWORD size = 0;
};

// Searches only the running executable's own module. The pointer returned points into the loaded
// module's resource data, so there is nothing to free.
Resource load(const wchar_t *type, const wchar_t *name)
{
    const HMODULE self = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceExW(self, type, name, EnglishUnitedStates);
    if (!found)
        return {};
    const HGLOBAL loaded = LoadResource(self, found);
    return {static_cast<const BYTE *>(LockResource(loaded)), SizeofResource(self, found)};
}

// The set arrives through the LONG_PTR context argument; returning TRUE keeps the enumeration
// going over every type.
BOOL CALLBACK collectType(HMODULE, LPWSTR type, LONG_PTR types)
{
    // Only numeric types are expected; a named one is kept as an impossible value.
    reinterpret_cast<std::set<ULONG_PTR> *>(types)->insert(
        IS_INTRESOURCE(type) ? reinterpret_cast<ULONG_PTR>(type) : ~ULONG_PTR(0));
    return TRUE;
}

// Collects each language a given type and name exist in; TRUE continues the enumeration.
BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages)
{
    reinterpret_cast<std::set<WORD> *>(languages)->insert(language);
    return TRUE;
}

// The sets are compared whole, so any extra resource type fails the test, as does a missing one.
TEST(ResourcesTest, OnlyIconManifestAndVersionAllInUsEnglish)
{
    std::set<ULONG_PTR> types;
    EnumResourceTypesW(GetModuleHandleW(nullptr), collectType, reinterpret_cast<LONG_PTR>(&types));
    const std::set<ULONG_PTR> expected = {
        reinterpret_cast<ULONG_PTR>(RT_ICON), reinterpret_cast<ULONG_PTR>(RT_GROUP_ICON),
        reinterpret_cast<ULONG_PTR>(RT_MANIFEST), reinterpret_cast<ULONG_PTR>(RT_VERSION)};
    EXPECT_EQ(types, expected);

    // The group icon is looked up by its string name; the other three are looked up by integer
    // IDs.
    const struct
    {
        const wchar_t *type;
        const wchar_t *name;
    } resources[] = {{RT_GROUP_ICON, L"IDI_ICON1"},
                     {RT_ICON, MAKEINTRESOURCEW(1)},
                     {RT_MANIFEST, MAKEINTRESOURCEW(1)},
                     {RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO)}};
    // Each resource must exist in exactly one language, US English. A second translation would
    // make the set larger than one.
    for (const auto &r : resources) {
        std::set<WORD> languages;
        EnumResourceLanguagesW(GetModuleHandleW(nullptr), r.type, r.name, collectLanguage,
                               reinterpret_cast<LONG_PTR>(&languages));
        EXPECT_EQ(languages, std::set<WORD>{EnglishUnitedStates})
            << "resource type " << reinterpret_cast<ULONG_PTR>(r.type);
    }
}

TEST(ResourcesTest, GroupIconNamesOne128PixelTrueColourImage)
{
    const Resource group = load(RT_GROUP_ICON, L"IDI_ICON1");
    ASSERT_TRUE(group.data) << "no group icon IDI_ICON1";
    // 6 header bytes plus one 14-byte entry gives 20; any other size means a different entry count
    // or layout, and the casts below would misread it.
    ASSERT_EQ(group.size, 6u + sizeof(GroupIconEntry));
    const auto *header = reinterpret_cast<const GroupIconHeader *>(group.data);
    EXPECT_EQ(header->reserved, 0);
    EXPECT_EQ(header->type, 1); // icon, not cursor
    ASSERT_EQ(header->count, 1);
    // Reading entries[0] is only valid because the size and count checks above passed.
    const GroupIconEntry &entry = header->entries[0];
    EXPECT_EQ(entry.width, 128);
    EXPECT_EQ(entry.height, 128);
    EXPECT_EQ(entry.colourCount, 0);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bitCount, 24);
    // 40 header bytes + 128 × 128 × 3 colour bytes (49152) + 128 mask rows of 16 bytes (2048) =
    // 51240.
    EXPECT_EQ(entry.bytesInResource, 51240u);
    EXPECT_EQ(entry.id, 1);
}

TEST(ResourcesTest, IconImageIsAColourBitmapWithItsMask)
{
    const Resource image = load(RT_ICON, MAKEINTRESOURCEW(1));
    ASSERT_TRUE(image.data) << "no icon image 1";
    ASSERT_EQ(image.size, 51240u);
    const auto *info = reinterpret_cast<const BITMAPINFOHEADER *>(image.data);
    EXPECT_EQ(info->biSize, 40u);
    EXPECT_EQ(info->biWidth, 128);
    // A height of 256 for a 128-pixel icon is expected: the height counts the XOR colour rows and
    // the AND mask rows together.
    EXPECT_EQ(info->biHeight, 256); // the colour rows and the mask rows together
    EXPECT_EQ(info->biPlanes, 1);
    EXPECT_EQ(info->biBitCount, 24);
    EXPECT_EQ(info->biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(info->biClrUsed, 0u);

    // Where the mask lets the background through, the colour must be black, or it would tint
    // (XOR into) whatever lies behind the icon.
    const BYTE *colour = image.data + 40;
    // Colour rows of 384 bytes and mask rows of 16 bytes are already multiples of 4, so neither
    // has padding and offsets are plain products.
    const BYTE *mask = colour + 128 * 128 * 3;
    int colouredTransparentPixels = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            // A set mask bit means transparent. For example, x = 10 reads byte y × 16 + 1 and
            // tests bit 0x80 >> 2 = 0x20.
            const bool transparent = mask[y * 16 + x / 8] & (0x80 >> (x % 8));
            const BYTE *pixel = colour + (y * 128 + x) * 3;
            if (transparent && (pixel[0] | pixel[1] | pixel[2]))
                ++colouredTransparentPixels;
        }
    }
    EXPECT_EQ(colouredTransparentPixels, 0);

    // And the system turns it into a 128 x 128 icon.
    const HICON icon = CreateIconFromResourceEx(const_cast<BYTE *>(image.data), image.size, TRUE,
                                                0x00030000, 0, 0, LR_DEFAULTCOLOR);
    ASSERT_TRUE(icon);
    // GetIconInfo creates copies of the colour and mask bitmaps that the caller must delete, which
    // the DeleteObject calls below do.
    ICONINFO parts{};
    ASSERT_TRUE(GetIconInfo(icon, &parts));
    BITMAP bitmap{};
    EXPECT_TRUE(GetObjectW(parts.hbmColor, sizeof bitmap, &bitmap));
    EXPECT_EQ(bitmap.bmWidth, 128);
    EXPECT_EQ(bitmap.bmHeight, 128);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    DestroyIcon(icon);
}

TEST(ResourcesTest, ManifestAsksForInvokerRightsAndCommonControlsSix)
{
    const Resource manifest = load(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_TRUE(manifest.data) << "no manifest with id 1";
    // Built from the explicit size, because the resource data is not NUL-terminated.
    const std::string text(reinterpret_cast<const char *>(manifest.data), manifest.size);
    // rfind with position 0 only matches at the start, so this checks that the text begins with
    // the XML declaration.
    ASSERT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << text;
    const char *required[] = {
        "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">",
        "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
        "type=\"win32\"",
        "name=\"Microsoft.Windows.Common-Controls\"",
        "version=\"6.0.0.0\"",
        "processorArchitecture=\"*\"",
        "publicKeyToken=\"6595b64144ccf1df\"",
        "language=\"*\"",
    };
    // Each fragment is searched for on its own, so attribute order within an element does not
    // matter.
    for (const char *part : required)
        EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part;
}

// What Explorer's file properties show, read as they read it: from the file, not the module.
TEST(ResourcesTest, VersionInformationNamesTheProductAndItsVersion)
{
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD ignored = 0;
    // The second argument is required by the call but carries nothing useful. A size of 0 means
    // the file has no version resource.
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    ASSERT_GT(size, 0u) << "no version information";
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The root path "\\" yields the fixed-size VS_FIXEDFILEINFO block inside the buffer, not a
    // copy.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const unsigned expected[] = {TAMBLEX_VERSION_MAJOR, TAMBLEX_VERSION_MINOR,
                                 TAMBLEX_VERSION_PATCH, 0};
    const unsigned file[] = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                             HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    const unsigned product[] = {
        HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
        HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(file[i], expected[i]) << "file version part " << i;
        EXPECT_EQ(product[i], expected[i]) << "product version part " << i;
    }
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    const struct
    {
        const wchar_t *name;
        std::wstring value;
    } strings[] = {{L"ProductName", L"Tamblex Slideshow Controller"},
                   {L"FileDescription", L"Tamblex Slideshow Controller"},
                   {L"CompanyName", L"Tamblex"},
                   {L"ProductVersion", TAMBLEX_VERSION_TEXT},
                   {L"FileVersion", TAMBLEX_VERSION_TEXT},
                   {L"OriginalFilename", L"tamblex-slideshow-controller.exe"}};
    for (const auto &s : strings) {
        // The block key selects the string table whose values are checked; a table under any other
        // key is not found.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + s.name;
        wchar_t *value = nullptr;
        EXPECT_TRUE(
            VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void **>(&value), &length))
            << std::string(key.begin(), key.end());
        // When the query fails, value stays null and compares as an empty string, so the mismatch
        // is reported instead of dereferencing null.
        EXPECT_EQ(value ? std::wstring(value) : std::wstring(), s.value)
            << std::string(key.begin(), key.end());
    }
}

// The loader applies the manifest when it creates the process: with it, "comctl32.dll" resolves
// to the side-by-side common controls version 6 under WinSxS; without it, to the version 5 in
// the system directory. (The version that DllGetVersion reports cannot tell them apart on every
// system, the file's place can.)
TEST(ResourcesTest, LoaderAppliesTheManifestAndPicksCommonControlsSix)
{
    // The name is resolved through the process's activation context, so the manifest decides which
    // copy is loaded. The path is read before FreeLibrary drops the handle.
    const HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_TRUE(controls);
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(controls, path, MAX_PATH);
    FreeLibrary(controls);
    ASSERT_GT(length, 0u);
    std::wstring lowered(path, length);
    // Lowercased because path case is not fixed, and both searches below use lowercase text.
    for (wchar_t &c : lowered)
        c = static_cast<wchar_t>(towlower(c));
    EXPECT_NE(lowered.find(L"\\winsxs\\"), std::wstring::npos)
        << std::string(lowered.begin(), lowered.end());
    EXPECT_NE(lowered.find(L"microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::wstring::npos)
        << std::string(lowered.begin(), lowered.end());
}

} // namespace
