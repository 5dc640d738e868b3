/*
 * Checks that resources built into the test program can be found by number or name with the
 * expected bytes, and that a table registered at run time hides them until it is unregistered.
 * Resource goes through find, load, lock and size as a program would, and SourceFile supplies the
 * bytes to compare with. The last test covers the module's file name, both real and overridden.
 */
#include "platform/win32/resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/win32/error.h"
#include "platform/win32/module.h"

using namespace win;

namespace {

std::string SourceFile(const char* name) {
    std::ifstream f(std::string(KELO_SOURCE_DIR) + "/tests/platform/win32/resources/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The length comes from SizeofResource, so zero bytes inside the data are kept; a failed lookup
// gives a text that shows up in the comparison.
std::string Resource(LPCWSTR name, LPCWSTR type) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC r = FindResourceW(self, name, type);
    if (!r) return "<missing>";
    HGLOBAL g = LoadResource(self, r);
    const void* p = LockResource(g);
    return std::string(static_cast<const char*>(p), SizeofResource(self, r));
}

}  // namespace

TEST(Resources, EmbeddedByTheBuildFromTheManifest) {
    EXPECT_EQ(Resource(MAKEINTRESOURCEW(201), L"ZIP"), SourceFile("blob.bin"));
    // "#201" is the string form of number 201, and the type matches regardless of case.
    EXPECT_EQ(Resource(L"#201", L"zip"), SourceFile("blob.bin"));
    EXPECT_EQ(Resource(MAKEINTRESOURCEW(129), L"xml"), SourceFile("layout.xml"));
    EXPECT_EQ(Resource(MAKEINTRESOURCEW(7), RT_RCDATA), "hello resource");
    EXPECT_EQ(Resource(L"greeting", L"TEXT"), "hello resource");

    // The error tells which part failed: ZIP exists but has no 202, while no PNG type exists at
    // all.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(202), L"ZIP"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(201), L"PNG"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(LockResource(nullptr), nullptr);
}

TEST(Resources, LaterTablesWinAndCanBeRemoved) {
    static const unsigned char data[] = "override";
    // The end pointer is data + 8, just past the eight letters, which leaves out the terminating
    // zero.
    static const ResourceEntry table[] = {{L"XML", 0, nullptr, 129, data, data + 8}};
    RegisterResourceTable(table, 1);
    EXPECT_EQ(Resource(MAKEINTRESOURCEW(129), L"XML"), "override");
    UnregisterResourceTable(table);
    EXPECT_EQ(Resource(MAKEINTRESOURCEW(129), L"XML"), SourceFile("layout.xml"));
}

TEST(Module, FileNameIsTheProgramInWindowsFormAndCanBeSet) {
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::wstring p(buf, n);
    EXPECT_EQ(p.substr(0, 3), L"C:\\");
    EXPECT_NE(p.find(L"kelo_win32_resources_test"), std::wstring::npos);

    SetModuleFileNameOverride(L"c:\\program files\\tarnel\\kelo.exe");
    n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    EXPECT_EQ(std::wstring(buf, n), L"c:\\program files\\tarnel\\kelo.exe");
    wchar_t small[8];
    // Eight units hold the seven characters of "c:\prog" and the terminator; a cut name returns
    // the buffer size.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(small, L"c:\\prog");
    SetModuleFileNameOverride(L"");
}
