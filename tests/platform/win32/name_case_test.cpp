// Names that Windows compares without regard to case (window classes, registry
// keys, registered messages) match only a capital with its own small letter,
// also in the UTF-8 locale the program runs in, where the C library lowers the
// dotted capital I to i and the Kelvin sign to k.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/win32/registry.h"
#include "platform/win32/messages.h"
#include "platform/win32/text.h"
#include "platform/win32/windows.h"
#include "tests/support/test_home.h"

using namespace win;

namespace {

// The process's locale for one test.
class Utf8Locale {
public:
    Utf8Locale() : old_(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C.UTF-8"); }
    ~Utf8Locale() { std::setlocale(LC_ALL, old_.c_str()); }

private:
    std::string old_;
};

struct NameCase {
    const wchar_t* made;
    const wchar_t* asked;
    bool same;
};

const NameCase kNames[] = {
    {L"KeloProbe", L"kELOpROBE", true},
    {L"Probe\u00c4\u03a3", L"PROBE\u00e4\u03c3", true},       // Ä Σ and ä σ
    {L"Probe\u0130", L"probe\u0130", true},                   // İ is its own capital
    {L"Probe\u0130", L"Probei", false},                       // ... not i's
    {L"Probe\u0130", L"ProbeI", false},
    {L"Probe\u212a", L"Probek", false},                       // the Kelvin sign is not k
    {L"Probe\u212a", L"ProbeK", false},
    {L"Probe\u2126", L"Probe\u03c9", false},                  // the Ohm sign is not omega
};

TEST(NameCase, WindowClassesMatchOnlyTheirOwnCapitals) {
    Utf8Locale locale;
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.asked).size() << (c.same ? " same" : " other"));
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = c.made;
        ASSERT_NE(RegisterClassW(&wc), 0);
        WNDCLASSEXW info{};
        EXPECT_EQ(GetClassInfoExW(nullptr, c.asked, &info) != FALSE, c.same);
        HWND w = CreateWindowExW(0, c.made, L"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(FindWindowW(c.asked, nullptr) == w, c.same);
        DestroyWindow(w);
        EXPECT_TRUE(UnregisterClassW(c.made, nullptr));
    }
}

TEST(NameCase, RegistryNamesAndMessageNamesMatchOnlyTheirOwnCapitals) {
    kelo_test::TestHome home;
    Utf8Locale locale;
    HKEY run = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\microsoft\\Windows\\currentversion\\RUN", 0,
                            KEY_ALL_ACCESS, &run),
              ERROR_SUCCESS);
    const std::wstring program = L"C:\\bin\\true";
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.asked).size() << (c.same ? " same" : " other"));
        ASSERT_EQ(RegSetValueExW(run, c.made, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                                 static_cast<DWORD>((program.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(run, c.asked, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS, c.same);
        EXPECT_EQ(RegDeleteValueW(run, c.made), ERROR_SUCCESS);

        const std::wstring message = std::wstring(L"KeloCaseMessage") + c.made;
        EXPECT_EQ(RegisterWindowMessageW(message.c_str()) ==
                      RegisterWindowMessageW((L"kelocasemessage" + std::wstring(c.asked)).c_str()),
                  c.same);
    }
    RegCloseKey(run);
}

TEST(NameCase, FoldingKeepsWhatLowersToAnotherLettersSmallForm) {
    Utf8Locale locale;
    EXPECT_EQ(FoldCase(L"ABC\u00c4\u03a3\u0130\u212a\u2126"), L"abc\u00e4\u03c3\u0130\u212a\u2126");
}

}  // namespace
