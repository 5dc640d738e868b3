#include "core/system_name.h"

#include <gtest/gtest.h>

#include "platform/win32/system.h"

using win::SystemAnswers;

TEST(SystemName, ProductNamesByVersion) {
    struct Case {
        win::DWORD major, minor, platform;
        win::BYTE type;
        win::WORD arch;
        bool r2;
        std::wstring name;
    } cases[] = {
        {4, 0, 2, 1, 0, false, L"Microsoft Windows NT 4.0 "},
        {4, 0, 1, 1, 0, false, L"Microsoft Windows 95 "},
        {4, 10, 1, 1, 0, false, L"Microsoft Windows 98 "},
        {4, 90, 1, 1, 0, false, L"Microsoft Windows Me "},
        {5, 0, 2, 1, 0, false, L"Microsoft Windows 2000 "},
        {5, 1, 2, 1, 0, false, L"Microsoft Windows XP "},
        {5, 2, 2, 1, 9, false, L"Microsoft Windows XP Professional x64 Edition "},
        {5, 2, 2, 3, 9, false, L"Microsoft Windows Server 2003 "},
        {5, 2, 2, 1, 0, true, L"Microsoft Windows Server 2003 R2 "},
        {6, 0, 2, 1, 9, false, L"Microsoft Windows Vista "},
        {6, 0, 2, 3, 9, false, L"Microsoft Windows Server 2008 "},
        {6, 1, 2, 1, 9, false, L"Microsoft Windows 7 "},
        {6, 1, 2, 3, 9, false, L"Microsoft Windows Server 2008 R2 "},
        {6, 2, 2, 1, 9, false, L"Microsoft Windows 8 "},
        {6, 3, 2, 3, 9, false, L"Microsoft Windows Server 2012 R2 "},
        {10, 0, 2, 1, 9, false, L"Microsoft Windows 10 "},
        {10, 0, 2, 3, 9, false, L"Windows Server 2016 Technical Preview"},
        {6, 4, 2, 1, 9, false, L""},
        {4, 3, 2, 1, 9, false, L""},
        {10, 1, 2, 1, 9, false, L"未知操作系统"},
        {7, 0, 2, 1, 9, false, L"未知操作系统"},
        {3, 51, 2, 1, 9, false, L"未知操作系统"},
        {11, 0, 2, 1, 9, false, L"未知操作系统"},
    };
    for (const Case& c : cases) {
        SystemAnswers a;
        a.major = c.major;
        a.minor = c.minor;
        a.platform = c.platform;
        a.productType = c.type;
        a.architecture = c.arch;
        a.serverR2 = c.r2;
        a.csdVersion = L"SP";
        win::SetSystemAnswers(a);
        EXPECT_EQ(GetOsName(), c.name + L"SP") << c.major << "." << c.minor;
    }
    win::ResetSystemAnswers();
    EXPECT_EQ(GetOsName(), L"Microsoft Windows 7 Service Pack 1");
    SystemAnswers failing;
    failing.versionFails = true;
    win::SetSystemAnswers(failing);
    EXPECT_EQ(GetOsName(), L"");
    win::ResetSystemAnswers();
}
